// The scene's set-up pass. Only the steps whose modules exist are here: the
// engine scene's set-up and physics, and the space of the finished entity
// set (the quick cull and the collision grids).
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "game/grid/zGrid.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"

namespace {
constexpr float kGravity = -50.0f;
constexpr float kDrag = 0.08f;
constexpr uint16_t kPhysicsFlags = 5;  // gravity and friction on
}  // namespace

void zSceneSetup() {
    zScene* s = zSceneGetCurrent();
    if (!s) return;
    xSceneSetup(s);
    s->gravity = kGravity;
    s->drag = kDrag;
    s->physicsFlags = kPhysicsFlags;

    xQuickCullInit(xEntGetAllEntsBox());
    zGridInit(s);
    zSceneEnableScreenAdj(0);
}
