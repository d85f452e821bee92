/*
 * Builds the particle pool on the first start only and passes each start, update and render to
 * iParMgr.
 */
#include "engine/particles/xPar.h"

#include "platform/particles/iParMgr.h"

namespace {
bool sPoolBuilt = false;
}

void xParMgrInit() {
    if (!sPoolBuilt) {
        xParMemInit();
        sPoolBuilt = true;
    }
    iParMgrInit();
}

void xParMgrUpdate(float dt) { iParMgrUpdate(dt); }
void xParMgrRender() { iParMgrRender(); }
void xParMgrKillAllParticles() {}
