#pragma once
// The NPC type registry: the types the NPC factory makes, and the brain and
// model tables that choose an NPC's type from its model.
#include <cstdint>

#include "engine/behave/xFactory.h"

// The type rows registered into the NPC factory, ended by a zero row.
const XGOFTypeInfo* zNPCTypes_TypeTable();
// Hashes the names of the brain and model tables (once).
void PrepTypeTable();
// The type a model makes: its brain's row, else its model name's row, else
// the common NPC (NT01).
int32_t NPCTypeForModel(uint32_t brainHash, uint32_t modelHash);

inline constexpr int32_t kNPCTypeCommon = xFactoryTypeId("NT01");
inline constexpr int32_t kNPCTypeTest = xFactoryTypeId("NTS4");
inline constexpr int32_t kNPCTypeSentry = xFactoryTypeId("NTZ0");
// The demo scene's own NPC model.
inline constexpr const char* kNPCSentryModelName = "npc_sentry_bind";
// Rows of the model and brain tables.
int32_t zNPCTypes_ModelRowCount();
int32_t zNPCTypes_BrainRowCount();
