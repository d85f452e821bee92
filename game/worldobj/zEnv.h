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

// Base set-up once every object exists.
void zEnvSetup(_zEnv* env);

void zEnvRender(_zEnv* env);

// Puts the main camera at the environment's starting camera.
void zEnvStartingCamera(_zEnv* env);

// The height the environment asset adds to the top of the level's box for
// the out-of-bounds test (0 without an environment object).
float zEnvOutOfBoundsHeight(const _zEnv* env);
class xSerial;
void zEnvSave(_zEnv* o, xSerial* s);
void zEnvLoad(_zEnv* o, xSerial* s);
