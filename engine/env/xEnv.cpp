#include "engine/env/xEnv.h"

xEnv* gCurXEnv = nullptr;

const xBox* xEnvGetBBox(xEnv* env)
{
    return env ? iEnvGetBBox(env->geom) : nullptr;
}

void xEnvLoadBsp(xEnv* env, const void* data, uint32_t size, int32_t which)
{
    if (!env)
        return;
    if (which == 0)
        env->geom = &env->ienv;
    iEnvLoad(&env->ienv, data, size, which);
    gCurXEnv = env;
}

void xEnvSetup(xEnv* env)
{
    iEnvDefaultLighting(env ? env->geom : nullptr);
    gCurXEnv = env;
}

void xEnvFree(xEnv* env)
{
    if (!env || !env->geom)
        return;
    iEnvFree(env->geom);
    env->geom = nullptr;
}

void xEnvRender(xEnv* env)
{
    if (env && env->geom)
        iEnvRender(env->geom);
}
