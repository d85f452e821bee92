#include "engine/particles/xPar.h"

namespace {

int32_t ParEventCB(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }

void InitBase(xBase* b, void* asset) {
    xBaseInit(b, static_cast<const xBaseAsset*>(asset));
    b->eventHandler = ParEventCB;
}

}  // namespace

void render_par_sprite(void*, xParGroup*) {}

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

void xPTankPoolSceneEnter() {}
void xPTankPoolSceneExit() {}
void xPTankPoolRender() {}

void xParMgrInit() {}
