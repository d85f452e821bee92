/*
 * Loads, draws and releases a scene's level. The level is either a set of middleware worlds or a
 * tree level, whose clump is drawn atomic by atomic while an empty world fills the main slot.
 * iEnvRender records the environment and camera it used, and iEnvEndRenderFX depends on that
 * record to return the camera to the main world.
 */
#include "platform/env/iEnv.h"

#include <cstdint>
#include <cstring>

#include "engine/collision/xClumpColl.h"
#include "engine/collision/xJSP.h"
#include "engine/memory/xMemMgr.h"
#include "platform/light/iLight.h"
#include "sdk/rw/rw.h"
#include "sdk/rw/world/rpworld.h"

// Backs the cast in iEnvGetBBox. It compares sizes only, so a changed member order in either box
// would still compile.
static_assert(sizeof(RwBBox) == sizeof(xBox), "one box layout for both layers");

namespace {

iEnv* sLastRendered = nullptr;
RwCamera* sLastCamera = nullptr;

void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }

bool isJsp(const void* data, uint32_t size) {
    const char* tag = static_cast<const char*>(data);
    // The null and size tests come first, so fewer than four bytes are never read as a tag.
    return data && size >= 4 && tag[0] == 'J' && tag[1] == 'S' && tag[2] == 'P' && tag[3] == '\0';
}

RpAtomic* instanceAtomic(RpAtomic* atomic, void*) {
    RpAtomicInstance(atomic);
    // Returning null would end the walk over the clump's atomics early.
    return atomic;
}

bool atomicCulled(RpAtomic* atomic, const RwCamera* cam) {
    // Works on a copy, leaving the atomic's own sphere in model space. Only the centre is
    // transformed, so the radius holds for frames that do not scale.
    RwSphere s = *RpAtomicGetBoundingSphere(atomic);
    if (RwFrame* f = RpAtomicGetFrame(atomic)) RwV3dTransformPoints(&s.center, &s.center, 1, RwFrameGetLTM(f));
    return RwCameraFrustumTestSphere(cam, &s) == rwSPHEREOUTSIDE;
}

}  // namespace

const xBox* iEnvGetBBox(iEnv* env)
{
    if (!env || !env->world)
        return nullptr;
    // The middleware's box has the same layout: maximum corner, then minimum.
    return reinterpret_cast<const xBox*>(RpWorldGetBBox(env->world));
}

// Only stores the pointer: a world already in the slot is not destroyed, and a slot outside 0 to 3
// changes nothing.
void iEnvSetBSP(iEnv* env, int32_t slot, RpWorld* world)
{
    switch (slot)
    {
    case 0: env->world = world; break;
    case 1: env->collision = world; break;
    case 2: env->fx = world; break;
    case 3: env->camera = world; break;
    default: break;
    }
}

void iEnvLoad(iEnv* env, const void* data, uint32_t size, int32_t slot)
{
    if (!env)
        return;
    if (isJsp(data, size))
    {
        if (slot != 0)
            return;
        // The maximum corner comes first, so the box spans -1000 to 1000 on each axis.
        RwBBox box = {{1000, 1000, 1000}, {-1000, -1000, -1000}};
        env->world = RpWorldCreate(&box);
        xJSPHeader* jsp = static_cast<xJSPHeader*>(const_cast<void*>(data));
        // The header is used in place, not copied, so the data must outlive its use here.
        env->jsp = jsp;
        // The atomics are made ready through a camera in the world.
        RwCamera* cam = RwCameraCreate();
        RwRaster* raster = RwRasterCreate(640, 528, 0, rwRASTERTYPECAMERA);
        if (cam && env->world)
        {
            RwCameraSetRaster(cam, raster);
            RpWorldAddCamera(env->world, cam);
            if (jsp->clump)
                RpClumpForAllAtomics(jsp->clump, instanceAtomic, nullptr);
            RpWorldRemoveCamera(env->world, cam);
        }
        if (jsp->collTree && jsp->clump)
            xClumpColl_InstancePointers(jsp->collTree, jsp->clump);
        if (cam)
            RwCameraDestroy(cam);
        // The camera does not own its raster, so it is destroyed separately.
        if (raster)
            RwRasterDestroy(raster);
    }
    else
    {
        // iEnvRender tests jsp before world, so a header left here would be drawn instead of the
        // new world.
        if (slot == 0)
            env->jsp = nullptr;
        iEnvSetBSP(env, slot, static_cast<RpWorld*>(const_cast<void*>(data)));
    }
    if (slot == 0)
    {
        iLightInit(env->world);
        env->memlvl = static_cast<uint32_t>(xMemGetBase());
    }
}

void iEnvFree(iEnv* env)
{
    if (!env)
        return;
    // iEnvEndRenderFX reads through this pointer, so it must not outlive the environment's worlds.
    if (sLastRendered == env)
        sLastRendered = nullptr;
    if (env->world)
        RpWorldDestroy(env->world);
    env->world = nullptr;
    if (env->fx)
        RpWorldDestroy(env->fx);
    env->fx = nullptr;
    if (env->collision)
        RpWorldDestroy(env->collision);
    env->collision = nullptr;
}

void iEnvForgetJsp(iEnv* env, const xJSPHeader* jsp)
{
    // The pointers must match, so letting go of one header cannot destroy the world of a level
    // loaded since.
    if (!env || !jsp || env->jsp != jsp)
        return;
    // The empty world stood in for this level alone.
    if (env->world)
        RpWorldDestroy(env->world);
    env->world = nullptr;
    env->jsp = nullptr;
}

void iEnvStartup() {}

void iEnvDefaultLighting(iEnv*) {}

void iEnvLightingBasics(iEnv*, const void*) {}

void Jsp_ClumpRender(RpClump* clump, const xJSPNodeInfo* nodeInfo)
{
    RwCamera* cam = RwCameraGetCurrentCamera();
    if (!clump || !cam)
        return;
    // These mirror the render state and start as back-face culling and depth writes on, which must
    // hold on entry. State is set only on a change: cull flags 0x4, 0x4, 0 cause two calls, not
    // three.
    bool doubleSided = false, noZWrite = false;
    for (size_t i = 0; i < clump->atomics.size(); ++i)
    {
        RpAtomic* atomic = clump->atomics[i];
        if (!(RpAtomicGetFlags(atomic) & rpATOMICRENDER) || atomicCulled(atomic, cam))
            continue;
        // Records pair with atomics by index, skipped ones included, so nodeInfo needs one per
        // atomic in clump order. Without records the flags are 0.
        const int32_t flags = nodeInfo ? nodeInfo[i].nodeFlags : 0;
        if (((flags & 0x4) != 0) != doubleSided)
        {
            doubleSided = (flags & 0x4) != 0;
            RwRenderStateSet(rwRENDERSTATECULLMODE, iv(doubleSided ? rwCULLMODECULLNONE : rwCULLMODECULLBACK));
        }
        if (((flags & 0x2) != 0) != noZWrite)
        {
            noZWrite = (flags & 0x2) != 0;
            RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(noZWrite ? 0 : 1));
        }
        if (RpAtomicCallBackRender cb = RpAtomicGetRenderCallBack(atomic))
            cb(atomic);
    }
}

void iEnvRender(iEnv* env)
{
    if (!env)
        return;
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDINVSRCALPHA));
    // Tested before world, because a tree level has a world too, but an empty one.
    if (env->jsp)
    {
        if (env->jsp->clump)
            Jsp_ClumpRender(env->jsp->clump, env->jsp->nodeList);
    }
    else if (env->world)
    {
        RpWorldRender(env->world);
    }
    sLastRendered = env;
    sLastCamera = RwCameraGetCurrentCamera();
}

void iEnvEndRenderFX(iEnv*)
{
    // Only when the effects pass moved the camera into the effects world.
    if (!sLastRendered || !sLastRendered->fx || !sLastCamera || RpCameraGetWorld(sLastCamera) != sLastRendered->fx)
        return;
    // A camera belongs to one world at a time, so it leaves the effects world before joining the
    // main one.
    RpWorldRemoveCamera(sLastRendered->fx, sLastCamera);
    if (sLastRendered->world)
        RpWorldAddCamera(sLastRendered->world, sLastCamera);
}
