#pragma once

#include <cstdint>

#include "engine/collision/xBox.h"
#include "platform/env/iEnv.h"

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
void xEnvRender(xEnv* env);
