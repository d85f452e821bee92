#include "engine/env/xEnv.h"

xEnv* gCurXEnv = nullptr;

const xBox* xEnvGetBBox(xEnv* env)
{
    return env ? iEnvGetBBox(env->geom) : nullptr;
}

void xEnvFree(xEnv* env)
{
    if (!env || !env->geom)
        return;
    iEnvFree(env->geom);
    env->geom = nullptr;
}
