#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zEnv {
    xBase base;
};

void zEnvInit(void* object, void* asset);

void zEnvRender(_zEnv* env);

// Puts the main camera at the environment's starting camera.
void zEnvStartingCamera(_zEnv* env);

// The height the environment asset adds to the top of the level's box for
// the out-of-bounds test (0 without an environment object).
float zEnvOutOfBoundsHeight(const _zEnv* env);
