#pragma once
// The game's entity: the engine entity plus the animation table of its
// animation list. Every game entity type starts here: the collision type,
// level and bound from the asset's type, the model from a model-information
// asset, the shared animation events, and model parameter lists.

#include "engine/entity/xEnt.h"

#include <cstdint>

class xSerial;
struct xAnimTable;
struct xModelInstance;

struct zEnt : xEnt {
    xAnimTable* atbl;  // null without an animation list or with an empty one
};

// Model-information ("MINF") assets, as stored (big-endian, read where they lie).
inline constexpr uint32_t kModelInfoHeaderSize = 20;
inline constexpr uint32_t kModelInfoEntrySize = 56;
// Entries a model-information asset may have, and how deep they may nest.
inline constexpr uint32_t kModelInfoMaxEntries = 32;
inline constexpr uint32_t kModelInfoMaxDepth = 4;
// Instances one entity's model information may make in all, so that nested
// assets naming each other many times over cannot exhaust the heap.
inline constexpr uint32_t kModelInfoMaxInstances = 256;

// One record of a model parameter list: the hash of the name, the number of
// words after the first, and the value's text from byte 5 (NUL-ended within
// the record's 8 + 4 * WordLength bytes). The hash is big-endian as stored.
struct xModelAssetParam {
    uint32_t HashID;
    uint8_t WordLength;
    uint8_t String[3];
};

void zEntInit(zEnt* ent, xEntAsset* asset, uint32_t assetType);
void zEntSetup(zEnt* ent);
void zEntReset(zEnt* ent);
void zEntUpdate(xEnt* ent, xScene* sc, float dt);
void zEntSave(zEnt* ent, xSerial* s);
void zEntLoad(zEnt* ent, xSerial* s);

void zEntParseModelInfo(xEnt* ent, uint32_t assetID);
// The root of the models a model-information asset describes, or null.
xModelInstance* zEntRecurseModelInfo(const void* info, xEnt* ent);
xModelInstance* zEntRecurseModelInfo(const void* info, uint32_t size, xEnt* ent, uint32_t depth);

// Events 195 to 202 (play, loop, stop, pause, resume, toggle, random, maybe).
void zEntAnimEvent(zEnt* ent, uint32_t animEvent, const float* animParam);
void zEntAnimEvent_AutoAnim(zEnt* ent, uint32_t animEvent, const float* animParam);

// The parameter list of a model-information asset and its length in bytes;
// null and 0 when the asset is not one or has none.
xModelAssetParam* zEntGetModelParams(uint32_t assetID, uint32_t* size);
const char* zParamGetString(const xModelAssetParam* param, uint32_t size, const char* tok, const char* def);
const char* zParamGetString(const xModelAssetParam* param, uint32_t size, char* tok, const char* def);
int32_t zParamGetInt(const xModelAssetParam* param, uint32_t size, const char* tok, int32_t def);
int32_t zParamGetInt(const xModelAssetParam* param, uint32_t size, char* tok, int32_t def);
float zParamGetFloat(const xModelAssetParam* param, uint32_t size, const char* tok, float def);
float zParamGetFloat(const xModelAssetParam* param, uint32_t size, char* tok, float def);
int32_t zParamGetFloatList(const xModelAssetParam* param, uint32_t size, const char* tok, int32_t count,
                           const float* def, float* result);
int32_t zParamGetFloatList(const xModelAssetParam* param, uint32_t size, char* tok, int32_t count, const float* def,
                           float* result);
int32_t zParamGetVector(const xModelAssetParam* param, uint32_t size, const char* tok, xVec3 def, xVec3* result);
int32_t zParamGetVector(const xModelAssetParam* param, uint32_t size, char* tok, xVec3 def, xVec3* result);

// The size of an entity's shadow; `which` picks the shadow record's radius.
void zEntGetShadowParams(xEnt* ent, xVec3* center, float* radius, int32_t which);

struct zEntShadowParams {
    uint32_t type;  // NPC type, four characters
    float vertOffset;
    float radius;
};
extern zEntShadowParams gShadowParams[5];

// Animated collision off on a model.
void xModelAnimCollStop(xModelInstance& model);
xMat4x3* xEntGetFrame(const xEnt* ent);
