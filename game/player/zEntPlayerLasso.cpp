// The third character's lasso record and its targets, and the callbacks of
// her lasso attack, swing, helicopter and melee.
#include "game/player/zEntPlayerLasso.h"

#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerAnim.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "engine/math/xMath.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCLassoAccess.h"
#include "game/shell/zRumble.h"

// Animation callbacks that drive the lasso attack, the swing, the helicopter hover and the melee
// moves. The attack callbacks share the record behind sLassoInfo: LassoStartCB decides whether the
// target counts as an NPC, and the throw, fly, destroy, yank and stop callbacks act on that
// choice. Their rope work consists of restarting the rope's timer and setting its flags and its
// end values, such as center1, radius1 and normal1. The swing callbacks use swingTarget instead
// and finish in EndSwing. The record pointers may still be null, so they are tested before use.
zLassoInfo* sLassoInfo = nullptr;
zLasso* sLasso = nullptr;
float sSwingTimeElapsed = 0.0f;
int32_t sTypeOfTarget = 0;

// The helicopter stops: its sound, its hover and its readiness.
void StopLCopterCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(23);
    idle_tmr = 0.0f;
    if (sLassoInfo) {
        sLassoInfo->hoverTimer = -1.0f;
        sLassoInfo->copterReady = 0;
    }
    if (sLasso) sLasso->flags = 0;
}

xEnt* zEntPlayer_LassoTarget() { return sLassoInfo ? sLassoInfo->target : nullptr; }
xEnt* zEntPlayer_LassoSwingTarget() { return sLassoInfo ? sLassoInfo->swingTarget : nullptr; }

void zEntPlayer_LassoClearTargets()
{
    if (!sLassoInfo) return;
    sLassoInfo->target = nullptr;
    sLassoInfo->swingTarget = nullptr;
}

// The roped NPC's lasso record, the time before a new target is looked for,
// and how far the lasso camera has let go (1: released).
const zNPCLassoInfo* sCurrentNPCInfo = nullptr;
float sTimeToRetarget = 0.0f;
float sLassoCamLinger = 0.0f;

namespace {
constexpr uint32_t kEventHit = 58;

xVec3 Forward()
{
    const xMat4x3* m = zEntPlayer_ModelMat();
    return m ? m->at : xVec3{0, 0, 1};
}
xVec3 Up()
{
    const xMat4x3* m = zEntPlayer_ModelMat();
    return m ? m->up : xVec3{0, 1, 0};
}
xVec3 Right()
{
    const xMat4x3* m = zEntPlayer_ModelMat();
    return m ? m->right : xVec3{1, 0, 0};
}
xVec3 Normalised(xVec3 v)
{
    xVec3 out = v;
    xVec3Normalize(&out, &v);
    return out;
}
// Gives 0 when the entity, its model or the model data is missing, so a rope radius taken from it
// collapses to 0 and callers need no check of their own.
float ModelRadius(const xEnt* e)
{
    return e && e->model && e->model->data ? e->model->data->boundingSphere.radius : 0.0f;
}
// The entity must not be null, unlike in ModelRadius, so callers test the target first.
xVec3 BoundCentre(const xEnt* e) { return *xBoundCenter(&e->bound); }
bool RandomQuarter() { return (xrand() & 3) == 3; }
// The base type is tested before the conversion, so a roped object or an empty record gives null.
// It reads the current target, so it has to be called before that target is cleared.
zNPCCommon* RopedNPC()
{
    xEnt* t = sLassoInfo ? sLassoInfo->target : nullptr;
    return t && t->base.baseType == kBaseNPC ? zNPCCommon_FromEnt(t) : nullptr;
}
}  // namespace

void LassoStartCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(23, 0.0f);
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    li.swingTarget = nullptr;
    zNPCCommon* npc = RopedNPC();
    // The mask drops the low byte of the type, so the test covers a whole family of types. A totem
    // ends up with npcTarget 0 and takes the object branch in the later callbacks.
    if (npc && (npc->SelfType() & 0xFFFFFF00u) != 0x4E545400u) {  // totems are roped as objects
        li.npcTarget = 1;
        sCurrentNPCInfo = npc->GimmeLassInfo();
        npc->LassoNotify(0);
        zLasso_SetGuide(li.target, zNPCLasso_HoldState(sCurrentNPCInfo));
    } else {
        li.npcTarget = 0;
    }
    zLasso_InitTimer(&li.rope, 0.125f);
    li.rope.flags = 0x12C3;
    li.rope.radius1 = 1.25f;
    li.rope.center += Up() * 0.5f;
    if (li.target && li.target->model && li.target->model->mat) {
        const xVec3 p = globals.player.frame ? globals.player.frame->mat.pos : xVec3{0, 0, 0};
        const xVec3 d = li.target->model->mat->pos - p;
        // The heading is measured about the vertical axis with 0 along +z. A target 3 units away
        // in both x and z gives a quarter of pi, about 0.785.
        li.yaw = xatan2(d.x, d.z);
    }
}

void LassoThrowCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(23);
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    zLasso_ResetTimer(&li.rope, 0.4f);
    li.rope.flags = 0x11;
    li.rope.radius1 = 0.75f * li.rope.radius;
    xVec3 n = Forward() * -li.reach;
    // The shorter the reach, the flatter the loop lies. With a level forward vector, a reach of
    // 0.5 gives 3 up against 0.5 back, while a reach of 1 gives 1 up against 1 back, a tilt of 45
    // degrees.
    n.y += 5.0f - 4.0f * li.reach;
    li.rope.normal1 = Normalised(n);
    li.rope.center1 = li.rope.center0 + Forward() * (-0.5f * li.reach);
    li.rope.center1.y += 0.3f + 0.7f * li.reach;
}

void LassoFlyCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(24, 0.0f);
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    zLasso_ResetTimer(&li.rope, 0.4f * li.reach);
    li.rope.flags = 1;
    // An object gets a fixed end position for the loop, worked out here. An NPC can move, so its
    // loop is led by the guide that LassoStartCB set.
    if (!li.npcTarget) {
        if (li.target) {
            const float r = ModelRadius(li.target);
            // The loop arrives ahead of the object's centre and above it by the same amount,
            // scaled by reach. A radius of 2 and a reach of 0.5 give 1 unit forward, 1 unit up and
            // a loop radius of 3.
            li.rope.center1 = BoundCentre(li.target) + Forward() * (r * li.reach) + Up() * (r * li.reach);
            li.rope.radius1 = 1.5f * r;
        }
        xVec3 n = Forward();
        n.y += 5.0f - 4.0f * li.reach;
        li.rope.normal1 = Normalised(n);
    } else {
        zLasso_InterpToGuide(&li.rope);
    }
    li.rope.slack1 = 0.5f;
}

void LassoDestroyCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(25, 0.17f);
    zEntPlayer_SNDPlayStreamRandom(43, 45, 0.2f);
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    if (!li.npcTarget) {
        zLasso_ResetTimer(&li.rope, 0.5f);
        // This only marks the object. The hit event goes out in LassoStopCB, so the loop has time
        // to tighten around the target first.
        li.destroyed = 1;
        li.rope.flags = 0x521;
        if (li.target) {
            li.rope.center1 = BoundCentre(li.target);
            li.rope.radius1 = 0.75f * ModelRadius(li.target);
        }
        li.rope.normal1 = {0.0f, 1.0f, 0.0f};
    } else {
        zNPCCommon* npc = RopedNPC();
        xModelInstance* m = li.target ? li.target->model : nullptr;
        // Read before the NPC is notified, so that it holds the state the NPC was in up to this
        // point. It is null if any link of the model's animation is missing.
        li.savedTargetState = m && m->anim && m->anim->single ? m->anim->single->state : nullptr;
        if (npc) npc->LassoNotify(2);
        li.rope.flags = 0x4C01;
    }
}

void LassoYankCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(25, 0.17f);
    zEntPlayer_SNDPlayStreamRandom(43, 45, 0.2f);
    if (sLassoInfo && sLassoInfo->npcTarget)
        if (zNPCCommon* npc = RopedNPC()) npc->LassoNotify(4);
}

void LassoStopCB(xAnimTransition*, xAnimSingle*, void*)
{
    idle_tmr = 0.0f;
    if (sLasso) sLasso->flags = 0;
    if (sLassoInfo) {
        zLassoInfo& li = *sLassoInfo;
        // The notification and the hit event both need the target, so they come before it is
        // cleared below. An object is hit only if LassoDestroyCB marked it, so a throw that ended
        // earlier leaves it unharmed.
        if (li.npcTarget && li.target) {
            if (zNPCCommon* npc = RopedNPC()) npc->LassoNotify(4);
        } else if (li.destroyed == 1 && li.target) {
            zEntEvent(&globals.player.base, &li.target->base, kEventHit);
        }
        li.destroyed = 0;
        li.target = nullptr;
    }
    zLasso_SetGuide(nullptr, nullptr);
    zRumbleStart(11);
}

void zEntPlayer_LassoNotify(int32_t event)
{
    // Moves the guide from the hold state chosen in LassoStartCB to the grab state. Other events
    // are ignored.
    if (event == 3)
        zLasso_SetGuide(zNPCLasso_GuideEntity(sCurrentNPCInfo), zNPCLasso_GrabState(sCurrentNPCInfo));
}

void LassoSwingBeginCB(xAnimTransition*, xAnimSingle*, void*)
{
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    // Swinging and roping exclude each other, so the attack target and the reticle's target are
    // dropped here, just as LassoStartCB drops the swing target.
    li.target = nullptr;
    gReticleTarget = nullptr;
    if (li.rope.flags & 0x1) {
        // The rope is already out: the loop stays where it is.
        li.rope.flags = 1;
        zLasso_ResetTimer(&li.rope, 0.133f);
        li.rope.center1 = li.rope.center0;
    } else {
        li.rope.flags = 0x1043;
        zLasso_InitTimer(&li.rope, 0.133f);
        li.rope.normal0 = Right();
        zEntPlayer_SNDPlay(23, 0.0f);
    }
    li.rope.slack1 = 0.5f;
    li.rope.radius1 = ModelRadius(li.swingTarget);
    li.rope.normal1 = Right();
    // Keeps the velocity the player enters the swing with, so changes to it must be made before
    // this callback runs.
    if (globals.player.frame) globals.swingStartVelocity = globals.player.frame->vel;
    sSwingTimeElapsed = 0.0f;
    zCameraSetBbounce(0);
    zCameraSetLongbounce(0);
    zCameraSetHighbounce(0);
}

void LassoSwingGroundedBeginCB(xAnimTransition* tran, xAnimSingle* single, void* object)
{
    JumpCB(tran, single, object);
    // The halving has to sit between the two calls: after JumpCB, so that it acts on the speed the
    // jump leaves, and before LassoSwingBeginCB, which copies the velocity as the start of the
    // swing.
    if (globals.player.frame) globals.player.frame->vel.y *= 0.5f;
    LassoSwingBeginCB(tran, single, object);
}

void LassoSwingTossCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDStop(23);
    zEntPlayer_SNDPlay(24, 0.0f);
    if (!sLassoInfo) return;
    zLassoInfo& li = *sLassoInfo;
    li.rope.flags = 1;
    zLasso_ResetTimer(&li.rope, 0.117f);
    if (xEnt* s = li.swingTarget) {
        const xVec3 up = s->model && s->model->mat ? s->model->mat->up : xVec3{0, 1, 0};
        li.rope.center1 = BoundCentre(s) - up * 0.6f;
        // The hitch's axis can be taken either way round. Choosing the direction that agrees with
        // the loop's present normal keeps the loop from turning by more than a quarter turn.
        li.rope.normal1 = xVec3Dot(&up, &li.rope.normal0) < 0.0f ? -up : up;
    }
    li.rope.radius1 = 0.1f;
}

void LassoSwingCB(xAnimTransition*, xAnimSingle* single, void*)
{
    if (sLasso) {
        sLasso->flags = 0xC21;
        zLasso_ResetTimer(sLasso, 0.0f);
    }
    // The swing is a two-axis grid the swing update steers.
    if (single) {
        single->bilinearLerp[0] = 1.0f;
        if (single->blend) single->blend->bilinearLerp[0] = 1.0f;
    }
    zCameraEnableLassoCam();
    zCameraSetLassoCamFactor(1.0f);
}

namespace {
// Shared by both ways out of a swing, landing and letting go. It clears the hitch and the rope,
// holds off retargeting for half a second and starts the camera's release.
void EndSwing()
{
    zEntPlayer_SNDStop(23);
    idle_tmr = 0.0f;
    sTimeToRetarget = 0.5f;
    if (sLassoInfo) sLassoInfo->swingTarget = nullptr;
    if (sLasso) sLasso->flags = 0;
    sLassoCamLinger = 1.0f;
}
}  // namespace

void LassoSwingGroundedCB(xAnimTransition*, xAnimSingle*, void*) { EndSwing(); }

void LassoSwingReleaseCB(xAnimTransition* tran, xAnimSingle* single, void* object)
{
    EndSwing();
    // Set after EndSwing when the player lets go in the air, and not on landing. StopLCopterCB
    // takes it away again.
    if (sLassoInfo) sLassoInfo->copterReady = 1;
    globals.canDoubleJump = 1;
    globals.doubleJumped = 0;
    JumpCB(tran, single, object);
}

void LCopterCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(23, 0.0f);
    zEntPlayer_SNDPlayStreamRandom(46, 48, 0.1f);
    // Sideways motion is dropped and any fall or rise is replaced by a slow descent of 1 unit per
    // second.
    if (globals.player.frame) globals.player.frame->vel = {0.0f, -1.0f, 0.0f};
    if (sLassoInfo) {
        zLassoInfo& li = *sLassoInfo;
        // Starts five seconds of hover. StopLCopterCB puts back -1, since 0 would not mean the
        // same as not hovering.
        li.hoverTimer = 5.0f;
        zLasso_InitTimer(&li.rope, 0.25f);
        li.rope.flags = 0x1243;
        li.rope.radius1 = 1.25f;
        li.rope.center += Up() * 0.25f;
    }
    tslide_inair_tmr = 0.0f;
    tslide_dbl_tmr = 0.0f;
    tslide_ground = 0;
    sCoastSpeed = 0.0f;
}

void MeleeCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(21, 0.0f);
    // True when the two lowest random bits are both set, so one swing in four on average also
    // plays a voice line.
    if (RandomQuarter()) zEntPlayer_SNDPlayStreamRandom(37, 39, 0.0f);
    if (sLassoInfo) sLassoInfo->target = nullptr;
    sShouldMelee = 0;
    sPlayerAttackInAir += 1;
}

void JumpMeleeCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(22, 0.0f);
    if (RandomQuarter()) zEntPlayer_SNDPlayStreamRandom(40, 42, 0.0f);
    if (globals.player.frame) globals.player.frame->vel.y *= 0.8f;
    sShouldMelee = 0;
    sPlayerAttackInAir += 1;
}

void MeleeStopCB(xAnimTransition*, xAnimSingle*, void*)
{
    idle_tmr = 0.0f;
    // The attack may have changed the speed, so it is rebuilt from the power-up timer and not
    // simply set to 1. A negative timer means that no power-up is running.
    globals.speedMultiplier = globals.powerUpTimer >= 0.0f ? globals.SundaeMult : 1.0f;
    sShouldMelee = 0;
}

void SpatulaMeleeStopCB(xAnimTransition* tran, xAnimSingle* single, void* object)
{
    MeleeStopCB(tran, single, object);
    SpatulaGrabCB(tran, single, object);
}
