#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zEnv {
    xBase base;
    const void* asset;  // the environment asset, read in place
};

void zEnvInit(void* object, void* asset);

void zEnvRender(_zEnv* env);

// Puts the main camera at the environment's starting camera.
void zEnvStartingCamera(_zEnv* env);

class xSerial;
void zEnvSave(_zEnv* o, xSerial* s);
void zEnvLoad(_zEnv* o, xSerial* s);
