#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct xEnvAsset;

struct _zEnv {
    xBase base;
    const xEnvAsset* easset;
};

// The environment being set up, null outside the scene's set-up.
extern _zEnv* gCurEnv;

void zEnvInit(void* object, void* asset);

void zEnvReset(_zEnv* env);
// Reset, and the rain and snow events (their first parameter the strength).
int32_t zEnvEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);

// Base set-up once every object exists.
void zEnvSetup(_zEnv* env);

// Draws the scene's world after its surfaces' animated textures.
void zEnvRender(_zEnv* env);

struct RpWorld;
// Each world material whose surface animates its first texture-frame entry
// over a group takes the texture of the group's current member (only a
// texture asset; anything else leaves the material as it is).
void zEnvSetSurfaceTextures(RpWorld* world);

// Puts the main camera at the environment's starting camera.
void zEnvStartingCamera(_zEnv* env);

// The height the environment asset adds to the top of the level's box for
// the out-of-bounds test (0 without an environment object).
float zEnvOutOfBoundsHeight(const _zEnv* env);
class xSerial;
void zEnvSave(_zEnv* o, xSerial* s);
void zEnvLoad(_zEnv* o, xSerial* s);
