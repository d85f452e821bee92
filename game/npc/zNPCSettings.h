#pragma once
// An NPC's settings: a small record of behaviour switches (may detect,
// patrol, wander, chase, use spline paths, reduced collision) that each NPC
// copies at every reset and may change through events.
#include <cstdint>

// As stored (after the dynamic-asset header of its package, in host order
// once prepared); also the NPC's own copy. 44 bytes.
struct zNPCSettings {
    uint32_t id;
    uint8_t baseType;
    uint8_t linkCount;
    uint16_t baseFlags;
    uint32_t assetType;
    uint16_t version;
    uint16_t handle;
    int32_t basisType;
    uint8_t allowDetect;      // 20
    uint8_t allowPatrol;      // 21
    uint8_t allowWander;      // 22
    uint8_t reduceCollide;    // 23
    uint8_t useSplines;       // 24
    uint8_t pad25[3];
    uint8_t allowChase;       // 28
    uint8_t flag29;
    uint8_t flag30;
    uint8_t flag31;
    uint32_t spawnValue;      // 32
    float spawnTime;          // 36
    int32_t spawnCount;       // 40
};
static_assert(sizeof(zNPCSettings) == 44, "the stored record");

// The dynamic type of the settings assets.
inline constexpr const char* kNPCSettingsTypeName = "game_object:NPCSettings";

// Builds the dummy settings once (at start-up).
void zNPCSettings_MakeDummy();
const zNPCSettings* zNPCSettings_GetDummy();
// The settings asset of the id, or the dummy when the id is 0, no asset has
// it, or the asset is not a whole settings record.
const zNPCSettings* zNPCSettings_Find(uint32_t id);
