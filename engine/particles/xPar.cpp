#include "engine/particles/xPar.h"

#include "platform/particles/iParMgr.h"

namespace {

int32_t ParEventCB(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }

void InitBase(xBase* b, void* asset) {
    xBaseInit(b, static_cast<const xBaseAsset*>(asset));
    b->eventHandler = ParEventCB;
}

}  // namespace

// The batched sprite pool is not built yet: every sprite group goes to the
// platform renderer.
void render_par_sprite(void* system, xParGroup* group) { iParMgrRenderParSys_Sprite(system, group); }

const xParSysInfo sParSysInfo[7] = {
    {0, render_par_sprite},
    {1, iParMgrRenderParSys_Streak},
    {2, iParMgrRenderParSys_Flat},
    {3, iParMgrRenderParSys_Static},
    {4, iParMgrRenderParSys_Ground},
    {5, iParMgrRenderParSys_QuadStreak},
    {6, iParMgrRenderParSys_InvStreak},
};

void xParEmitterInit(void* emitter, void* asset) { InitBase(&static_cast<xParEmitter*>(emitter)->base, asset); }
void xParEmitterSetup(xParEmitter*) {}
void xParEmitterUpdate(xBase*, xScene*, float) {}
void xParEmitterDestroy() {}

void xParSysInit(void* system, void* asset) { InitBase(&static_cast<xParSys*>(system)->base, asset); }
void xParSysSetup(xParSys*) {}
void xParSysExit(xParSys*) {}
void xParSysRender(xBase*) {}
void xParSysUpdate(xBase*, xScene*, float) {}

void xParMgrRender() {}
void xParMgrUpdate(float) {}

void xPTankPoolSceneEnter() {}
void xPTankPoolSceneExit() {}
void xPTankPoolRender() {}

void xParMgrInit() {}
