// The callbacks of the collectible grab, the title character's wall jump
// with the wall test the frame runs for it, and the rolling-ball ride.
#include <cmath>

#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEntFrame.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerAnimInput.h"
#include "game/scene/zScene.h"
#include "game/shell/zGame.h"
#include "game/shell/zMusic.h"
#include "game/shell/zSaveLoad.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zSurface.h"
#include "sdk/rw/rp_clump.h"

using namespace zanim;

xVec3 sWallNormal = {0.0f, 0.0f, 0.0f};
zSurfaceProps* sWallCollisionSurface = nullptr;

namespace {
constexpr uint32_t kSndSlip = 46;
constexpr uint32_t kEventVisible = 3, kEventInvisible = 4;
constexpr uint32_t kEventFloskballOn = 467, kEventFloskballOff = 468;

xEnt* Player() { return &globals.player; }
xScene* Scene() { return globals.sceneCur; }

void SendByName(const char* name, uint32_t event)
{
    if (xBase* b = zSceneFindObject(xStrHash(name))) zEntEvent(b, event);
}

// Step 3 of the grab and its end: a boss battle only marks the autosave
// as waiting; elsewhere the grab arms it.
bool AutosaveDeferred()
{
    if (!zEntPlayer_InBossBattle()) return false;
    gWaitingToAutoSave = 1;
    return true;
}
}  // namespace

// The main collectible was touched: stop the player, let the camera swing
// round to show the character when nothing stands between them, and arm
// the autosave.
void SpatulaGrabCB(xAnimTransition*, xAnimSingle*, void* object)
{
    sSpatulaGrabbed = 0;
    tslide_inair_tmr = 0.0f;
    tslide_dbl_tmr = 0.0f;
    sCoastSpeed = 0.0f;
    tslide_ground = 0;
    xEnt* owner = object ? static_cast<xEnt*>(object) : Player();
    if (owner->frame) {
        xVec3& v = owner->frame->vel;
        v = {0.0f, v.y < 0.0f ? v.y : 0.0f, 0.0f};
    }
    globals.knockBackTimer = 0.0f;
    globals.knockAirTimer = 0.0f;
    if (globals.autoSaveEnabled && !AutosaveDeferred()) zSaveLoadPreAutoSave(true);

    xRay3 ray = {};
    ray.origin = *xBoundCenter(&globals.player.bound);
    xVec3 to = globals.camera.mat.pos - ray.origin;
    float len = to.length();
    if (len < 1e-5f) len = 1e-5f;
    ray.dir = to / len;
    if (ray.dir.length() < 0.5f) ray.dir = {0.0f, 1.0f, 0.0f};
    ray.max_t = len;
    ray.flags = 0x800;
    xCollis hit = {};
    if (Scene()) xRayHitsScene(Scene(), &ray, &hit);
    if (!(hit.flags & k_HIT_IT)) zCameraSetReward(1);
    zCameraDisableInput();

    static const float kCheerDelay[3] = {4.4f, 1.8f, 1.43f};
    const int32_t c = gCurrentPlayer >= 0 && gCurrentPlayer < 3 ? gCurrentPlayer : 0;
    zEntPlayer_SNDPlay(42, kCheerDelay[c]);
}

// The grab animation ended: save when armed, give back camera and control.
void SpatulaGrabStopCB(xAnimTransition*, xAnimSingle*, void*)
{
    idle_tmr = 0.0f;
    if (globals.autoSaveEnabled && !AutosaveDeferred()) {
        if (zSaveLoad_DoAutoSave() < 0) SendByName("MNU4 AUTO SAVE FAILED", kEventVisible);
        SendByName("SAVING GAME ICON UI", kEventInvisible);
        zSaveLoadPreAutoSave(false);
    }
    zCameraEnableTracking(0x80);
    xCameraSetFOV(&globals.camera, 75.0f);
    zCameraSetReward(0);
    zMusicSetVolume(1.0f, 0.75f);
    zCameraEnableInput();
    zEntPlayerControlOn(CONTROL_OWNER_SPATULA);
}

// Looks for a wall to jump off just ahead of the airborne player: a
// surface that allows it, steeper than 75 degrees, met face on.
void DoWallJumpCheck()
{
    static float sAtdist = 0.0f, sSweptrad = 0.0f, sVerticalCos = 0.0f;
    sWallJumpResult = 0;
    if (sAtdist == 0.0f) {
        sAtdist = 0.65f;
        sSweptrad = 0.4f;
        sVerticalCos = 0.2588f;
    }
    const xMat4x3* m = zEntPlayer_ModelMat();
    if (!m || !Scene()) return;
    const float radius = globals.player.bound.type == k_XBOUNDTYPE_SPHERE ? globals.player.bound.sph.r : kPlayerRadius;
    xVec3 start = m->pos;
    start.y += radius;
    xVec3 end = start;
    end.x += sAtdist * m->at.x;
    end.z += sAtdist * m->at.z;

    xSweptSphere sws;
    xSweptSpherePrepare(&sws, &start, &end, sSweptrad);
    if (!xSweptSphereToScene(&sws, Scene(), Player(), 0x16)) return;
    xSweptSphereGetResults(&sws);

    xSurface* surf = nullptr;
    if (sws.hitObject) {
        const xModelInstance* hm = sws.hitModel ? sws.hitModel : sws.hitObject->model;
        surf = hm ? hm->surf : nullptr;
    } else {
        surf = zSurfaceGetSurface(sws.materialId);
    }
    if (!surf || !zSurfaceGetWallJump(surf)) return;

    const xVec3 n = sws.hitNormal;
    if (std::fabs(n.y) >= sVerticalCos) return;
    if (n.dot(sws.hitPolyNormal) <= 0.999f) return;
    sWallNormal = n;
    sWallCollisionSurface = surf->props;
    sWallJumpResult = 1;
}

void WallJumpLaunchCallback(xAnimTransition*, xAnimSingle*, void*)
{
    globals.wallJumpPhase = 1;
    zCameraEnableWallJump(&globals.camera, sWallNormal);
    sWallJumpResult = 0;
}

// Leaving the launch pose: a jump scaled by the wall's surface, pushed off
// the wall and facing away from it.
void WallJumpCallback(xAnimTransition*, xAnimSingle*, void*)
{
    zPlayerSettings* ps = Settings();
    if (!ps) return;
    zJumpParam wall = ps->Wall;
    wall.height *= zSurfaceGetWallJumpHeightScale(sWallCollisionSurface);
    CalcJumpImpulse(&wall, nullptr);
    zEntPlayerJumpStart(Player(), &wall);
    zEntPlayer_SNDPlay(2, 0.0f);
    globals.wallJumpPhase = 2;
    globals.doubleJumped = 0;

    xEntFrame* f = zEntPlayer_Frame();
    if (!f) return;
    f->vel.x = f->vel.z = 0.0f;
    f->vel += sWallNormal * (ps->WallJumpVelocity * zSurfaceGetWallJumpVelocityScale(sWallCollisionSurface));
    f->dvel = {0.0f, 0.0f, 0.0f};
    f->oldvel = f->vel;
    if (xMat4x3* m = zEntPlayer_ModelMat()) {
        const xVec3 origin = {0.0f, 0.0f, 0.0f};
        xMat3x3LookAt(m, &sWallNormal, &origin);
    }
    f->dpos = {0.0f, 0.0f, 0.0f};
    f->drot.angle = 0.0f;
    f->oldmat.pos = f->mat.pos;
}

void WallJumpFlightLandCallback(xAnimTransition*, xAnimSingle*, void*) { globals.wallJumpPhase = 3; }
void WallJumpLandFlightCallback(xAnimTransition*, xAnimSingle*, void*) { globals.wallJumpPhase = 2; }

// The rolling-ball ride.
namespace {
xEntBoulder* Ball() { return reinterpret_cast<xEntBoulder*>(boulderVehicle); }

// Bubbles burst off the ball as it appears or goes; the second emission
// leads by the ball's motion over `lead` frames.
void BallBurst(xEntBoulder* ball, float lead)
{
    xModelInstance* bm = ball->ent.model;
    if (zParPTankEnabled()) {
        if (bm && bm->mat) zFX_SpawnBubbleHit(&bm->mat->pos, 50);
        return;
    }
    const xVec3 centre = *xBoundCenter(&ball->ent.bound);
    const float speed = ball->vel.length();
    const xVec3 dir = speed < 1e-5f ? xVec3{0.0f, 3.0f, 0.0f} : ball->vel * (3.0f / speed);
    xParEmitter* emitter = zEntPlayer_SpinBubbleEmitter();
    constexpr float kRate = 3000.0f, kLife = 0.75f, kBirth = 0.25f, kDeath = 0.5f, kAngle = 4.71239f;
    zFX_EmitSpinBubbles(emitter, centre, dir, kBirth, kDeath, kRate, kLife, kAngle, update_dt);
    const xVec3 ahead = centre + ball->vel * (lead * update_dt);
    zFX_EmitSpinBubbles(emitter, ahead, dir, kBirth, kDeath, kRate, kLife, kAngle, update_dt);
}

float BallRadius(const xEntBoulder* ball)
{
    return ball->ent.bound.type == k_XBOUNDTYPE_SPHERE ? ball->ent.bound.sph.r : 1.0f;
}
}  // namespace

void BoulderRollWindupCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(14, 0.0f);
    zEntPlayer_SNDPlayStreamRandom(20, 22, 0.2f);
    zEntPlayer_SNDStop(kSndSlip);
}

// The windup ended: the player turns into the ball, rolling on with the
// player's predicted motion.
void BoulderRollCB(xAnimTransition*, xAnimSingle*, void*)
{
    xEntBoulder* ball = Ball();
    if (!ball) return;
    xEnt* p = Player();
    xEntHide(p);
    xEntBoulder_Reset(ball, Scene());

    xModelInstance* bm = ball->ent.model;
    const xMat4x3* pm = zEntPlayer_ModelMat();
    const float r = BallRadius(ball);
    if (bm && bm->mat && pm) {
        xVec3 pos = pm->pos;
        pos.y += r;
        if (bm->data) {
            const RwSphere* s = RpAtomicGetBoundingSphere(bm->data);
            if (s) pos -= xVec3{s->center.x, s->center.y, s->center.z};
        }
        bm->mat->pos = pos;
    }
    p->update = zEntPlayer_BoulderVehicleUpdate;
    p->move = zEntPlayer_BoulderVehicleMove;
    p->render = zEntPlayer_BoulderVehicleRender;

    ball->vel = {globals.predictHeading.x * globals.predictSpeed, 0.0f,
                 globals.predictHeading.z * globals.predictSpeed};
    xVec3 axis = {ball->vel.z, 0.0f, -ball->vel.x};
    const float alen = axis.length();
    ball->rotVec = alen > 1e-5f ? axis / alen : xVec3{1.0f, 0.0f, 0.0f};
    ball->angVel = r > 0.0f ? ball->vel.length() / r : 0.0f;
    if (bm && bm->mat && pm) {
        bm->mat->right = pm->right;
        bm->mat->up = pm->up;
        bm->mat->at = pm->at;
    }
    BallBurst(ball, 10.0f);

    boulderRollShouldEnd = 0;
    zEntEvent(&p->base, kEventFloskballOn);
    if (Scene()) {
        xEntBeginUpdate(&ball->ent, Scene(), 1e-5f);
        xEntEndUpdate(&ball->ent, Scene(), 1e-5f);
    }
    if (ball->ent.frame) xEntBoulder_RealBUpdate(&ball->ent, &ball->ent.frame->mat.pos);
    ball->ent.lightKit = p->lightKit;
    if (bm) bm->lightKit = p->lightKit;
}

// The ride ends: the player comes back with its own hooks.
void BoulderRollDoneCB(xAnimTransition*, xAnimSingle*, void*)
{
    xEnt* p = Player();
    xEntShow(p);
    zEntPlayer_SNDPlay(16, 0.0f);
    if (xEntBoulder* ball = Ball()) BallBurst(ball, 5.0f);
    p->update = zEntPlayer_Update;
    p->move = zEntPlayer_Move;
    p->render = zEntPlayer_Render;
    if (boulderVehicle) xEntBoulder_Kill(boulderVehicle);
    boulderRollShouldStart = 0;
    zEntEvent(&p->base, kEventFloskballOff);
    idle_tmr = 0.0f;
}
