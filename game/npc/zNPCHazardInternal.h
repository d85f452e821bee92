#pragma once
// What the hazard modules share beyond the public record: the resolved
// scene assets, the emitters and the small maths the kinds use.
#include <cstdint>

#include "engine/particles/xParEmitter.h"
#include "game/npc/zNPCHazard.h"

struct RwRaster;
struct UVAModelInfo;

inline constexpr float kHazPi = 3.14159265358979f;
inline constexpr int kHazShrapCount = 5;
// The model instance's alpha is in use (its flag word).
inline constexpr uint16_t kHazModelAlphaInUse = 0x4000;
// Lengths, radii and times at or below this are not divided by.
inline constexpr float kHazTiny = 1e-6f;
// Simple objects do not stop a shot.
inline constexpr uint8_t kHazSimpleObjType = 11;

// a / b, or fallback when b is too small to divide by.
inline float HazDiv(float a, float b, float fallback) { return b > kHazTiny ? a / b : fallback; }
// Life progress 1 - remain / life; a life that has run to nothing counts as
// over.
inline float HazProgress(float remain, float life) { return life > kHazTiny ? 1.0f - remain / life : 1.0f; }

bool HAZ_ord_sorttest(const NPCHazard* a, const NPCHazard* b);

extern NPCHazard* g_haz_uvAnimQue[NPC_HAZ_NOMORE];
extern UVAModelInfo g_haz_uvAnimInfo[NPC_HAZMDL_NOMORE];
extern RpAtomic* g_hazard_rawModel[NPC_HAZMDL_NOMORE];
extern RwRaster* g_rast_hazshad[NPC_HAZMDL_NOMORE];
extern void* g_data_hazshrap[kHazShrapCount];
extern xParEmitter* g_pemit_default;
extern xParEmitter* g_pemit_zapwarn;
extern xParEmitter* g_pemit_zapwave;
extern xParEmitter* g_pemit_zaprain;
extern xParEmitterCustomSettings g_parf_default;
extern xParEmitterCustomSettings g_parf_zapwarn;
extern xParEmitterCustomSettings g_parf_zapwave;
extern xParEmitterCustomSettings g_parf_zaprain;
extern uint32_t g_hash_hazanim[3];

// Vector forms of the curves: out = a + x (b - a), and the same eased.
void LERP(float x, xVec3* out, const xVec3* a, const xVec3* b);
void SMOOTH(float x, xVec3* out, const xVec3* a, const xVec3* b);

// Starts a debris asset from the model (its own init callback); nothing
// for a missing asset or model.
void HazShrapnelStart(void* asset, xModelInstance* model, xVec3* vel);
