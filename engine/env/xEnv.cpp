#include "engine/env/xEnv.h"

xEnv* gCurXEnv = nullptr;

const xBox* xEnvGetBBox(xEnv* env)
{
    return env ? iEnvGetBBox(env->geom) : nullptr;
}
