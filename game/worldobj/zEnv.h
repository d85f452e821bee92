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
