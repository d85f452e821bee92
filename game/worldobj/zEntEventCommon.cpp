/*
 * Carries out entity events that several world object kinds have in common. Null parameters are
 * accepted: show and hide then skip the effect, and the update distance counts as 0. Nothing is
 * kept between calls; the step time and the cull manager are read from globals.
 */
#include "game/worldobj/zEntEventCommon.h"

#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath3.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGlobals.h"

namespace {
// The pop effect is asked for with 77 as the first parameter.
bool wantsPop(const float* p) { return p && int32_t(p[0] + 0.5f) == 77; }
}  // namespace

void zEntEventShow(xEnt* ent, const float* p)
{
    xEntShow(ent);
    if (wantsPop(p)) zFXPopOn(*ent, p[1], p[2]);
}

void zEntEventHide(xEnt* ent, const float* p)
{
    xEntHide(ent);
    if (wantsPop(p)) zFXPopOff(*ent, p[1], p[2]);
}

void zEntEventSetUpdateDistance(xEnt* ent, const float* p)
{
    xUpdateCullMgr* mgr = globals.updateCullMgr;
    if (!mgr) return;
    const float d = p ? p[0] : 0.0f;
    // The callback is given the squared distance, so a parameter of 10 is handed over as 100.
    if (d <= 0.0f)
        xUpdateCull_SetCB(mgr, ent, xUpdateCull_AlwaysTrueCB, nullptr);
    else
        xUpdateCull_SetCB(mgr, ent, xUpdateCull_DistanceSquaredCB, xUpdateCull_FloatData(d * d));
}

void zEntEventLaunchShrapnel(xEnt* ent, xBase* debris)
{
    if (!ent->model) return;
    const float dt = gSceneUpdateTime;
    // Debris starts with the entity's speed over the last step. Without a frame, or with a zero
    // step, it stays zero and nothing is divided by zero.
    xVec3 vel = {0.0f, 0.0f, 0.0f};
    if (ent->frame && dt > 0.0f) vel = (ent->frame->mat.pos - ent->frame->oldmat.pos) / dt;
    // Only a debris asset whose launch the scene installed is launched.
    if (zShrapnelInitCallback launch = debris ? zShrapnel_AssetInitCB(debris) : nullptr)
        launch(debris, ent->model, &vel, nullptr);
}

void zEntEventBoulderRemark()
{
    zEntPlayer_SNDPlayStreamRandom(0, 16, 26, 28, 0.1f);
    zEntPlayer_SNDPlayStreamRandom(16, 35, 26, 29, 0.1f);
    zEntPlayer_SNDPlayStreamRandom(36, 100, 26, 30, 0.1f);
}
