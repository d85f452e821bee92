/*
 * Loads, draws and lets go of an environment's worlds through the platform layer. The geom pointer
 * tells whether there is a level: loading the main world points it at the embedded ienv, and once
 * it is null rendering does nothing.
 */
#include "engine/env/xEnv.h"

#include <initializer_list>

xEnv* gCurXEnv = nullptr;

const xBox* xEnvGetBBox(xEnv* env)
{
    return env ? iEnvGetBBox(env->geom) : nullptr;
}

void xEnvLoadBsp(xEnv* env, const void* data, uint32_t size, int32_t which)
{
    if (!env)
        return;
    // The other worlds fill ienv without making the environment drawable.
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

void xEnvForgetWorld(xEnv* env, const RpWorld* world)
{
    if (!env || !world)
        return;
    iEnv& e = env->ienv;
    // One world may sit in several slots, so all are checked.
    for (RpWorld** slot : {&e.world, &e.collision, &e.fx, &e.camera})
        if (*slot == world)
            *slot = nullptr;
    // Without its main world the environment holds no level.
    if (!e.world && !e.jsp)
        env->geom = nullptr;
}

void xEnvForgetJsp(xEnv* env, const xJSPHeader* jsp)
{
    if (!env || !jsp)
        return;
    iEnvForgetJsp(&env->ienv, jsp);
    if (!env->ienv.world && !env->ienv.jsp)
        env->geom = nullptr;
}

void xEnvRender(xEnv* env)
{
    if (env && env->geom)
        iEnvRender(env->geom);
}
