#pragma once
// The particle engine: particles and groups, commands, systems, emitters,
// the pooled particle tanks, and the particle manager.
#include "engine/fx/xPTankPool.h"
#include "engine/particles/xParCmd.h"
#include "engine/particles/xParEmitter.h"
#include "engine/particles/xParGroup.h"
#include "engine/particles/xParSys.h"

// The particle manager: builds the pool on its first start and starts the
// platform renderers.
void xParMgrInit();
void xParMgrUpdate(float dt);
void xParMgrRender();
void xParMgrKillAllParticles();
