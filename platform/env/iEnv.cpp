#include "platform/env/iEnv.h"

#include "sdk/rw/world/rpworld.h"

static_assert(sizeof(RwBBox) == sizeof(xBox), "one box layout for both layers");

const xBox* iEnvGetBBox(iEnv* env)
{
    if (!env || !env->world)
        return nullptr;
    // The middleware's box has the same layout: maximum corner, then minimum.
    return reinterpret_cast<const xBox*>(RpWorldGetBBox(env->world));
}

void iEnvStartup() {}

void iEnvEndRenderFX(iEnv*) {}
