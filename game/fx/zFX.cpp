#include "game/fx/zFX.h"

void zFXUpdate(float) {}
void zFX_SceneReset() {}
void zFX_SceneExit(zScene*) {}
void zFX_SpawnBubbleMenuTrail(const float*, unsigned int, const float*, const float*) {}

void zLasso_scenePrepare() {}

namespace {
// The bolts are kept, not drawn yet.
constexpr uint32_t kLightningSlots = 48;
constexpr uint32_t kLightningLive = 0x1;
constexpr uint32_t kLightningVisible = 0x40;
zLightning sLightning[kLightningSlots];
}  // namespace

void zLightningInit()
{
    for (zLightning& b : sLightning) b = {};
}

zLightning* zLightningAdd(const _tagLightningAdd* add)
{
    for (zLightning& b : sLightning) {
        if (b.flags & kLightningLive) continue;
        b.type = add->type;
        b.flags = add->flags | kLightningLive | kLightningVisible;
        b.start = add->start;
        b.end = add->end;
        b.time_left = add->time;
        return &b;
    }
    return nullptr;
}

void zLightningKill(zLightning* bolt)
{
    if (bolt) bolt->flags &= ~(kLightningLive | 0x100u);
}

void zLightningModifyEndpoints(zLightning* bolt, xVec3* start, xVec3* end)
{
    if (!bolt) return;
    bolt->start = start;
    bolt->end = end;
}
void zLightningUpdate(float) {}
void zLightningRender() {}

void zParCmdFindClipVolumes() {}

void zParPTankInit() {}
void zParPTankExit() {}
void zParPTankSceneEnter() {}
void zParPTankSceneExit() {}
void zParPTankUpdate(float) {}
void zParPTankRender() {}

void zShrapnel_SceneInit(zScene*) {}
void zShrapnel_Reset() {}
void zShrapnel_Update(float) {}
void zShrapnel_Render() {}

void zParCmdInit() {}
void zShrapnel_GameInit() {}
void zFX_SceneEnter(RpWorld*) {}
void zFX_SpawnBubbleWall() {}

// The bubble tank and the emitters are not built yet: nothing appears.
void zFX_SpawnBubbleTrail(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleHit(const xVec3*, uint32_t) {}
void zFX_SpawnBubbleSlam(const xVec3*, uint32_t, float, float, float) {}
void zFXOrlupStun(const xVec3*) {}
void zParPTankSpawnBubbles(const xVec3*, const xVec3*, uint32_t, float) {}
int32_t zParPTankEnabled() { return 1; }
xParEmitter* zParEmitterFind(const char*) { return nullptr; }
void zFX_EmitSpinBubbles(xParEmitter*, const xVec3&, const xVec3&, float, float, float, float, float, float) {}
void zParEmitterEmitAt(xParEmitter*, const xVec3&, float) {}
int32_t zParPTankConvertEmitRate(xParEmitter*, float) { return 0; }
void zParPTankSpawnSparkles(const xVec3*, int32_t) {}

// Debris is not built yet: no asset gets an init callback.
zShrapnelInitCallback zShrapnel_AssetInitCB(const void*) { return nullptr; }

// Pop effects and goo effects are not built yet.
void zFXPopOn(xEnt&, float, float) {}
void zFXPopOff(xEnt&, float, float) {}
void zFXGooEventSetWarb(xEnt*, const float*) {}
void zFXGooEventSetFreezeDuration(xEnt*, float) {}
void zFXGooEventMelt(xEnt*) {}
