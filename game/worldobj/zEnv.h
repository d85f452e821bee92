#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct _zEnv {
    xBase base;
};

void zEnvInit(void* object, void* asset);

void zEnvRender(_zEnv* env);
