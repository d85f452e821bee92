// The second character's pick-up, carry and throw with the search for a throw
// target, its melee and stun slam callbacks, and the predicates the frame
// emits attack trails by.
#include <cmath>

#include "engine/math/xMath.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayerAnim.h"
#include "engine/entity/xEntFrame.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/player/zEntPlayerLasso.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zPlatform.h"
#include "game/worldobj/zThrown.h"
#include "platform/anim/iAnim.h"

xEnt* sGrabObject = nullptr;
// Set to zero as the stun fall begins and read by StunRadiusCB() to grade the rumble.
float stun_power_tmr = 0.0f;

namespace {
constexpr float kPickupPoseTime = 0.0333667f;  // the pick-up pose's first frame
constexpr uint8_t kCollTypePlayer = 0x10;

// The model's place, or the frame's when there is no model matrix, or the origin when there is
// neither. The entity itself must not be null.
xVec3 ModelPos(const xEnt* e)
{
    if (e->model && e->model->mat) return e->model->mat->pos;
    return e->frame ? e->frame->mat.pos : xVec3{0, 0, 0};
}

// The same with the frame preferred. The two can differ, so aiming measures from the frame while
// the target search measures from the model.
xVec3 FramePos(const xEnt* e) { return e->frame ? e->frame->mat.pos : ModelPos(e); }

uint32_t NPCType(xEnt* e)
{
    zNPCCommon* npc = zNPCCommon_FromEnt(e);
    return npc ? npc->SelfType() : 0;
}

// Faces the grab toward a point: the yaw and the turn rate that reaches it in
// 0.2 s.
void AimAt(const xEnt* ent, const xVec3& at)
{
    const xVec3 p = FramePos(ent);
    // The yaw is zero along +z and grows toward +x.
    globals.grabYaw = xatan2(at.x - p.x, at.z - p.z);
    const float yaw = ent->frame ? ent->frame->rot.angle : 0.0f;
    // The difference is wrapped to take the short way round: from a yaw of 3.0 to -3.0 it is 0.283
    // rather than -6.0, which gives about 1.42 radians a second.
    globals.grabTurnRate = xDangleClamp(globals.grabYaw - yaw) / 0.2f;
}

// A platform the player stands on that offers a throw point ahead of him.
xEnt* StandingTarget(xEnt* ent, const xVec3& forward)
{
    const xCollis* fl = ent->collis ? &ent->collis->colls[k_XCOLLIS_FLOOR] : nullptr;
    if (!fl || !(fl->flags & k_HIT_IT) || !fl->object || fl->object->baseType != kBasePlatform) return nullptr;
    zPlatform* plat = reinterpret_cast<zPlatform*>(fl->object);
    if (!(plat->pflags & 0x2) || !plat->ent.model || !plat->ent.model->mat) return nullptr;
    const xMat4x3* pm = plat->ent.model->mat;
    const xVec3 me = ModelPos(ent);
    xVec3 local;
    xMat4x3Tolocal(&local, pm, &me);
    // Moves the origin to the standing spot at z = 2 in the platform's space. The test below
    // allows 0.75 around it (0.5625 squared) and ignores height: at x 0.5, z 2.5 the sum is 0.5
    // and passes, at z 2.6 it is 0.61 and fails.
    local.z -= 2.0f;
    if (!(local.x * local.x + local.z * local.z < 0.5625f)) return nullptr;
    // The throw point lies on the far side of the platform, 4 units from the standing spot.
    const xVec3 point = {0.0f, 1.229f, -2.0f};
    xVec3 world;
    xMat4x3Toworld(&world, pm, &point);
    const xVec3 off = world - FramePos(ent);
    // Positive when the point is in the half of the plane the player faces; with his back to it
    // the platform is refused.
    if (!(off.x * forward.x + off.z * forward.z > 0.0f)) return nullptr;
    AimAt(ent, world);
    return &plat->ent;
}

// Whether an object can be thrown at, and the height it may be above the player.
bool Acceptable(xEnt* e, xEnt* carried, float* heightLimit)
{
    *heightLimit = globals.carry.throwMaxHeight;
    // zThrown_IsFruit() wants somewhere to write a value, which is not used here.
    float dummy = 0.0f;
    const bool fruit = carried && zThrown_IsFruit(carried, &dummy);
    switch (e->base.baseType) {
    case kBaseSimple:
        // One fruit can be thrown onto another, and such a target has its own height limit,
        // throwMaxStack.
        if (!fruit || !(e->moreFlags & 0x8) || !zThrown_IsFruit(e, &dummy)) return false;
        *heightLimit = globals.carry.throwMaxStack;
        return true;
    case kBaseDestructible:
        return reinterpret_cast<zEntDestructObj*>(e)->throw_target != 0;
    case kBaseNPC: {
        const uint32_t t = NPCType(e);
        // Refuses an entity without an NPC type and four types with consecutive codes.
        return t != 0 && t != 0x4E544130u && t != 0x4E544131u && t != 0x4E544132u && t != 0x4E544133u;
    }
    case kBaseButton: {
        const _zEntButton* b = reinterpret_cast<_zEntButton*>(e);
        if (!b->basset) return false;
        // The button answers to the kind of load: one pair of bits for fruit, another for one type
        // of NPC and a single bit for the rest. One bit in common with the button's own mask is
        // enough.
        uint32_t bits = 0x40;
        if (fruit) bits = 0x10080;
        else if (carried && carried->base.baseType == kBaseNPC && NPCType(carried) == 0x4E545434u) bits = 0x2040;
        return (b->basset->buttonActFlags & bits) != 0;
    }
    default:
        return false;
    }
}
}  // namespace

// Finds what a throw would go for, or null. A platform throw point beats the scene search. A find
// also sets globals.grabYaw and grabTurnRate through AimAt(), while a null result leaves them as
// they were.
xEnt* GetOrlupTarget(xEnt* ent)
{
    if (!ent) return nullptr;
    const xMat4x3* m = ent->model ? ent->model->mat : nullptr;
    const xVec3 forward = m ? m->at : xVec3{0, 0, 1};
    if (xEnt* plat = StandingTarget(ent, forward)) return plat;

    const zGlobalCarry& c = globals.carry;
    const xVec3 me = ModelPos(ent);
    xEnt* best = nullptr;
    float bestCos = 0.0f, bestY = 0.0f;
    const zScene* z = globals.sceneCur;
    for (uint32_t i = 0; z && z->objects && i < z->objectCount; ++i) {
        xBase* b = z->objects[i];
        if (!b || !(b->flags & XBASE_ENTITY)) continue;
        xEnt* e = reinterpret_cast<xEnt*>(b);
        if (e == globals.carried || e == ent || !xEntIsVisible(e)) continue;
        float limit = 0.0f;
        if (!Acceptable(e, globals.carried, &limit)) continue;
        const xVec3 d = ModelPos(e) - me;
        const float h2 = d.x * d.x + d.z * d.z;
        // The limits themselves are outside the range. Refusing h2 at or below the squared minimum
        // also catches a target straight above or below, where h2 is 0 and the division that
        // follows would fail.
        if (h2 >= c.throwMaxDist * c.throwMaxDist || d.y <= c.throwMinHeight || d.y >= limit ||
            h2 <= c.throwMinDist * c.throwMinDist)
            continue;
        const float cosA = (d.x * forward.x + d.z * forward.z) / std::sqrt(h2);
        if (cosA < c.throwMaxCosAngle) continue;
        if (best) {
            // Height outweighs a small loss in aim. Against a best of 0.90, a higher target at
            // 0.86 wins (0.91 >= 0.90), while one no higher at 0.94 loses (0.89 < 0.90). The
            // result can therefore depend on the order of the scene's objects.
            const bool wins = d.y > bestY ? cosA + 0.05f >= bestCos : cosA - 0.05f >= bestCos;
            if (!wins) continue;
        }
        best = e;
        bestCos = cosA;
        bestY = d.y;
        // Called for each new best, so the last call belongs to the target returned.
        AimAt(ent, ModelPos(e));
    }
    return best;
}

// Takes sGrabObject as the load and records how it is held, which zEntPlayer_CarryPose() later
// reads. The sounds play even when there is nothing to take.
void OrlupGrabCB(xAnimTransition*, xAnimSingle*, void* object)
{
    xEnt* ent = static_cast<xEnt*>(object);
    xEnt* obj = sGrabObject;
    zEntPlayer_SNDPlay(19, 0.0f);
    // One time in four.
    if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStream(92);
    if (!ent || !obj) return;
    globals.carried = obj;
    globals.carryControlTaken = 0;

    const bool boulder = obj->base.baseType == kBaseBoulder;
    const xVec3 at = boulder ? *xBoundCenter(&obj->bound) : ModelPos(obj);
    const xVec3 p = FramePos(ent);
    globals.grabYaw = xatan2(at.x - p.x, at.z - p.z);
    // The player closes the gap to the load over this window of the pick-up.
    globals.grabLerpStart = globals.carry.grabLerpMin;
    globals.grabLerpEnd = globals.carry.grabLerpMax;
    globals.grabLerpLast = 0.0f;

    // Stays zero when the pick-up pose cannot be read, and the load then sits in the hand from the
    // start.
    globals.grabOffset = {0.0f, 0.0f, 0.0f};
    xAnimTable* table = ent->model && ent->model->anim ? ent->model->anim->table : nullptr;
    xAnimState* pose = table ? xAnimTableGetState(table, "Carry_PickupItem") : nullptr;
    if (pose && pose->data && pose->data->rawData && pose->data->rawData[0]) {
        xVec3 tran[2];
        xQuat quat[2];
        iAnimEvalBones(pose->data->rawData[0], kPickupPoseTime, 0, tran, quat, 2);
        // Places the pose where the player will be once he has turned to the load, not at his
        // present yaw.
        xMat4x3 place;
        xMat3x3RotY(&place, globals.grabYaw);
        place.pos = p;
        xVec3 bone;
        xMat4x3Toworld(&bone, &place, &tran[1]);
        xVec3 target = at;
        if (boulder) target.y += obj->bound.sph.r;
        // How far the hand is from the load as the pick-up begins. With the hand at height 1.2 and
        // the load at 0.5 it is 0.7, which the carry pose takes off in full at first and by half,
        // to 0.85, midway through the window.
        globals.grabOffset = bone - target;
    }

    // Takes the grab yaw out of the load's rotation, so that carryHold is relative to the player
    // and the load turns with him. Positions are zeroed because the hand bone supplies the place.
    xMat4x3 unturn;
    xMat3x3RotY(&unturn, -globals.grabYaw);
    unturn.pos = {0.0f, 0.0f, 0.0f};
    if (obj->model && obj->model->mat) {
        xMat4x3 rot = *obj->model->mat;
        rot.pos = {0.0f, 0.0f, 0.0f};
        xMat4x3Mul(&globals.carryHold, &unturn, &rot);
    } else {
        globals.carryHold = unturn;
    }
    globals.carryOffset = {0.0f, 0.0f, 0.0f};
    // Otherwise the player would collide with the load in his own hands.
    obj->chkby &= static_cast<uint8_t>(~kCollTypePlayer);
    zThrown_AddFruit(obj);
    if (obj->base.baseType == kBaseNPC)
        if (zNPCCommon* npc = zNPCCommon_FromEnt(obj)) npc->SetCarryState(1);
}

// How much of the gap is closed, from 0 to 1: with a window from 0.1 to 0.3, a time of 0.15 gives
// 0.25. An empty window gives 1, which also avoids dividing by zero.
float zEntPlayer_GrabLerp(float time)
{
    const float span = globals.grabLerpEnd - globals.grabLerpStart;
    if (!(span > 0.0f) || time >= globals.grabLerpEnd) return 1.0f;
    return time <= globals.grabLerpStart ? 0.0f : (time - globals.grabLerpStart) / span;
}

void zEntPlayer_CarryPose(xAnimState* item, float time, const xMat4x3& player, xMat4x3* out)
{
    xMat4x3 bone;
    // Without animation data the load is placed at the player's own origin.
    xMat4x3Identity(&bone);
    void* raw = item && item->data && item->data->rawData ? item->data->rawData[0] : nullptr;
    if (raw) {
        xVec3 tran[2];
        xQuat quat[2];
        // The shift makes time 0 sample the same moment of the animation that OrlupGrabCB()
        // measured the offset from.
        iAnimEvalBones(raw, time + kPickupPoseTime, 0, tran, quat, 2);
        xQuatToMat(&quat[1], &bone);
        bone.pos = tran[1];
    }
    xMat4x3 local;
    // Applied from the inside out: the load's hold, then the bone, then the player's place in the
    // world.
    xMat4x3Mul(&local, &globals.carryHold, &bone);
    xMat4x3Mul(out, &local, &player);
    // Until the player has closed the gap the load stays short of the hand.
    out->pos += globals.carryOffset - globals.grabOffset * (1.0f - zEntPlayer_GrabLerp(time));
}

void OrlupGrabThrowCB(xAnimTransition*, xAnimSingle*, void* object)
{
    zEntPlayer_SNDPlay(20, 0.0f);
    // A reticle target of type 3 is taken as it is; otherwise the search runs and also turns the
    // aim.
    globals.throwTarget = (gReticleTarget && sTypeOfTarget == 3) ? gReticleTarget
                                                                  : GetOrlupTarget(static_cast<xEnt*>(object));
    globals.launchedAt = nullptr;
    xEnt* c = globals.carried;
    if (c && c->base.baseType == kBaseNPC)
        if (zNPCCommon* npc = zNPCCommon_FromEnt(c)) npc->SetCarryState(2);
}

void OrlupMeleeCB(xAnimTransition*, xAnimSingle*, void*)
{
    globals.orlupMeleeFlag = 1;
    zEntPlayer_SNDPlay(17, 0.0f);
}

void StunStartFallCB(xAnimTransition*, xAnimSingle*, void*) { stun_power_tmr = 0.0f; }

void StunRadiusCB(xAnimTransition*, xAnimSingle*, void*)
{
    zEntPlayer_SNDPlay(18, 0.0f);
    if ((xrand() & 3) == 3) zEntPlayer_SNDPlayStreamRandom(34, 36, 0.0f);
    // The strongest rumble is the default and is left for falls of 1 s or more. A slam at a
    // downward speed below 1 gets the weakest whatever the timer says; a fast one after 0.7 s gets
    // kind 11 for 0.3 s.
    int32_t kind = 10;
    float secs = 0.6f;
    if (tslide_lastrealvel.y > -1.0f) kind = 7, secs = 0.1f;
    else if (stun_power_tmr < 0.4f) kind = 9, secs = 0.15f;
    else if (stun_power_tmr < 1.0f) kind = 11, secs = 0.3f;
    zPadAddRumble(kind, secs, 0, 0);
}

namespace {
// Writes the time only when the named state is playing, so callers can try several names in turn
// with one variable.
bool StateTime(const xAnimSingle* s, const char* name, float* t)
{
    if (!s || !zEntPlayer_StateIs(s->state, name)) return false;
    *t = s->time;
    return true;
}
}  // namespace

// On throughout the fall, but in the jump just from 0.6 to 1.0 s, both ends included.
bool StunBubbleTrail(const xAnimSingle* s)
{
    float t = 0.0f;
    if (StateTime(s, "StunFall", &t)) return true;
    return StateTime(s, "StunJump", &t) && t >= 0.6f && t <= 1.0f;
}

// Covers the start from 0.3 s on, the whole attack and the first 0.125 s of a miss.
bool BubbleBashContrails(const xAnimSingle* s)
{
    float t = 0.0f;
    if (StateTime(s, "BbashStart01", &t)) return t >= 0.3f;
    if (StateTime(s, "BbashAttack01", &t)) return true;
    return StateTime(s, "BbashMiss01", &t) && t <= 0.125f;
}

// Covers the start from 0.9 s on and the whole attack.
bool BubbleBounceContrails(const xAnimSingle* s)
{
    float t = 0.0f;
    if (StateTime(s, "BbounceStart01", &t)) return t >= 0.9f;
    return StateTime(s, "BbounceAttack01", &t);
}
