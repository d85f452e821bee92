#pragma once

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
// Frees the loaded world (its worlds go with it); nothing without one.
void xEnvFree(xEnv* env);
