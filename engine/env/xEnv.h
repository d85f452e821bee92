#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/objects/xBase.h"
#include "platform/env/iEnv.h"

// The environment object's asset ("ENV "), in host order once prepared.
struct xEnvAsset
{
    xBaseAsset base;
    uint32_t bspAssetID;
    uint32_t startCameraAssetID;
    uint32_t climateFlags; // 0x1 rain, 0x2 snow
    float climateStrengthMin;
    float climateStrengthMax;
    uint32_t bspLightKit;
    uint32_t objectLightKit; // the scene's entities' light kit
    uint32_t reserved0;
    uint32_t bspCollisionAssetID;
    uint32_t bspFXAssetID;
    uint32_t bspCameraAssetID;
    uint32_t bspMapperID;
    uint32_t reserved1[2];
    float loldHeight; // added to the world box's bottom for the out-of-bounds test
    // the links follow
};
static_assert(sizeof(xEnvAsset) == 68, "environment asset as stored");

struct xEnv
{
    iEnv* geom; // null until a world is loaded
    iEnv ienv;
};

// The environment last loaded or set up.
extern xEnv* gCurXEnv;

const xBox* xEnvGetBBox(xEnv* env);
// One world asset of the environment (which: 0 main, 1 collision, 2 effects, 3 camera).
void xEnvLoadBsp(xEnv* env, const void* data, uint32_t size, int32_t which);
void xEnvSetup(xEnv* env);
void xEnvFree(xEnv* env);
// Lets go of one world wherever the environment holds it; the world itself
// stays its asset's (whose unload destroys it).
void xEnvForgetWorld(xEnv* env, const RpWorld* world);
// Lets go of a tree level the environment holds (see iEnvForgetJsp).
void xEnvForgetJsp(xEnv* env, const xJSPHeader* jsp);
void xEnvRender(xEnv* env);
