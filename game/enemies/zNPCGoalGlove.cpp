// The glove's whirlwind: a straight charge to where the player stood and
// back, its spinning hands hitting the player and batting the rolling ball,
// with a trail of dust and bubbles.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zSurface.h"

namespace {

// The hand bones, ended by -1.
const int32_t g_idx_handbone[] = {10, 15, 25, 35, 40, -1};
// The rolling ball is tested every other frame.
int32_t skipballchecks = 1;
// Damage kinds the whirlwind shrugs off while it spins.
constexpr uint32_t kSpinProof = 0x80000000u | 0x02000000u | 0x00100000u | 0x00010000u;

// Falls back to 1 for a missing config or a speed that is not positive, because callers divide by
// the result.
float moveSpeed(zNPCRobot* npc) { return npc->config && npc->config->moveSpeed > 0.0f ? npc->config->moveSpeed : 1.0f; }

// Drops the height and returns a unit direction, with the flat length in len. (3, 5, 4) gives
// length 5 and (0.6, 0, 0.8); a length of almost nothing gives the zero vector instead of a
// division by zero.
xVec3 flatUnit(const xVec3& v, float* len) {
    xVec3 f{v.x, 0.0f, v.z};
    *len = f.length();
    return *len > 0.00001f ? f * (1.0f / *len) : xVec3{0.0f, 0.0f, 0.0f};
}

// The hand's point: the bone's position turned by bone 0, from the robot.
bool handPoint(zNPCRobot* npc, int32_t bone, float scale, xVec3* out, xVec3* outward) {
    const xMat4x3* root = npc->BoneMat(0);
    const xVec3* at = npc->BonePos(bone);
    if (!root || !at) return false;
    const xVec3 local = *at * scale;
    // The transform adds the root's own position, so that is taken off again and the robot's
    // position put in its place. What remains of the root matrix is its turn.
    xMat4x3Toworld(out, root, &local);
    *out = *out - root->pos + *xEntGetPos(npc);
    if (outward) {
        float l = 0.0f;
        // The outward direction is flattened in the root's space, before the turn, so a tilted
        // root tilts it too.
        const xVec3 c = flatUnit(*at, &l);
        xMat4x3Toworld(outward, root, &c);
        *outward = *outward - root->pos;
    }
    return true;
}

}  // namespace

zNPCGoalAlertGlove::zNPCGoalAlertGlove(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(6);
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

// Freezes one charge: start, target and direction stay put while the player moves on. Without a
// player the distance is 0 and the target is the robot's own spot.
void zNPCGoalAlertGlove::CalcAttackVector(zNPCRobot* npc) {
    const xVec3 me = *xEntGetPos(npc);
    xEnt* p = zEntPlayer_Entity();
    const xVec3 to = p && p->model ? *xEntGetPos(p) - me : xVec3{};
    attackDir = flatUnit(to, &attackDist);
    startPoint = me;
    targetPoint = me + attackDir * attackDist;
    returning = 0;
    // Allows twice the straight travel time: 10 units at speed 5 give 4 seconds, not 2.
    chargeTime = 2.0f * attackDist / moveSpeed(npc);
}

int32_t zNPCGoalAlertGlove::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        CalcAttackVector(npc);
        // These damage bits are off while the goal is active. Exit and Suspend both switch them
        // back on, so a new way out of the goal must do the same.
        npc->vulnerability &= ~kSpinProof;
        zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, npc);
    }
    // Process tests the hands below 0.75, so the first quarter of a second strikes nothing.
    handDelay = 1.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// Leaves the charge as it was, so an interrupted run goes on with its old end points and time
// left.
int32_t zNPCGoalAlertGlove::Resume(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->vulnerability &= ~kSpinProof;
        zNPC_SNDPlay3D(NPC_SND_GLOVE_HOVER, npc);
    }
    handDelay = 1.0f;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertGlove::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->vulnerability |= kSpinProof;
    zNPC_SNDStop(NPC_SND_GLOVE_HOVER);
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalAlertGlove::Suspend(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->vulnerability |= kSpinProof;
    zNPC_SNDStop(NPC_SND_GLOVE_HOVER);
    return xGoal::Suspend(dt, ctxt);
}

// Tells whether the player was struck; batting the ball is a side effect that does not show in the
// result.
bool zNPCGoalAlertGlove::CheckHands(zNPCRobot* npc) {
    xBound b{};
    b.type = k_XBOUNDTYPE_SPHERE;
    b.sph.r = npc->config ? npc->config->attackSize : 0.0f;
    xEnt* ball = globals.bowlBall;
    bool ballTarget = false;
    xVec3 n{};
    // Flips between 0 and 1. It starts at 1, so the first call tests the ball and the next one
    // skips it.
    skipballchecks ^= 1;
    if (ball && xEntIsVisible(ball) && !skipballchecks && ball->frame && ball->frame->vel.length() > 0.0f) {
        xVec3 v = *xEntGetPos(ball) - *xEntGetPos(npc);
        const float flatSq = v.x * v.x + v.z * v.z;
        // The ball must be from 2 below to 3 above the robot and at most 4 away on the flat; the
        // lower limit keeps the direction defined.
        if (v.y >= -2.0f && v.y <= 3.0f && flatSq >= 0.001f && flatSq <= 16.0f) {
            float l = 0.0f;
            v = flatUnit(v, &l);
            const xVec3 side{-v.z, 0.0f, v.x};  // v crossed with the up axis
            float nl = 0.0f;
            // Mostly sideways, half as much outwards: a ball along +x gives (0.5, 0, 1), scaled to
            // about (0.45, 0, 0.89).
            n = flatUnit(side + v * 0.5f, &nl);
            ballTarget = nl > 0.0f;
        }
    }
    bool hit = false;
    for (const int32_t* bone = g_idx_handbone; *bone >= 0; ++bone) {
        if (!handPoint(npc, *bone, 0.75f, &b.sph.center, nullptr)) continue;
        xCollis c{};
        // Once one hand has struck, the others no longer test the player, so a call deals damage
        // once at most.
        if (!hit && NPCC_chk_hitPlyr(&b, &c)) {
            zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
            hit = true;
        }
        xCollis bc{};
        if (ballTarget && NPCC_chk_hitEnt(ball, &b, &bc)) {
            xVec3 vel = ball->frame->vel;
            // A ball slower than 3 first gets a speed of 3 along the batting direction, so even a
            // slow one leaves briskly.
            if (vel.length() < 3.0f) vel = n * 3.0f;
            xVec3 normal = n;
            normal.y = 0.00001f;
            NPCC_Bounce(&vel, &normal, 1.25f);
            ball->frame->vel = vel;
        }
    }
    return hit;
}

void zNPCGoalAlertGlove::Whirlwind(zNPCRobot* npc) {
    for (int32_t i = 0; i < 4; ++i) {
        // One random number ties height to speed: r = 0 starts at the robot's position with speed
        // 3.4, r = 1 starts 0.55 higher with speed 0.4.
        const float r = xurand();
        xVec3 at = *xEntGetPos(npc);
        at.y += 0.55f * r;
        const float r1 = xurand(), r2 = xurand();
        xVec3 d{4.0f * (r1 - 0.5f), 0.4f * (1.0f - r), 4.0f * (r2 - 0.5f)};
        const float l = d.length();
        if (l > 0.00001f) d = d * (1.0f / l);
        const xVec3 vel = d * (0.4f + 3.0f * (1.0f - r));
        NPAR_EmitGloveDust(&at, &vel);
    }
}

void zNPCGoalAlertGlove::Turbulence(zNPCRobot* npc) {
    // Half the calls stop here and each hand then has an even chance, so a hand trails bubbles in
    // about a quarter of the calls.
    if (xurand() < 0.5f) return;
    for (const int32_t* bone = g_idx_handbone; *bone >= 0; ++bone) {
        if (xurand() < 0.5f) continue;
        xVec3 at{}, c{};
        if (!handPoint(npc, *bone, 1.0f, &at, &c)) continue;
        const xVec3 e{-c.z, 0.0f, c.x};  // c crossed with the up axis
        const xVec3 vel = xVec3{0.0f, 0.1f * (2.0f * xurand() - 1.0f), 0.0f} + c * (0.1f * xurand());
        const xVec3 rnd = xVec3{0.0f, -0.5f, 0.0f} - c + e * 4.0f;
        zFX_SpawnBubbleTrailNoNegRandVel(&at, 16, &vel, &rnd);
    }
}

int32_t zNPCGoalAlertGlove::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The prelude is consulted just between runs, when the time is used up, so it does not cut a
    // charge short.
    if (chargeTime < 0.0f) {
        const bool outside = !npc->arena.IncludesNPC(npc, 0.0f, nullptr);
        if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, true, outside)) return g;
    }
    if (psyche && psyche->TimerGet(0) > 0.25f && !npc->arena.IncludesPlayer(0.0f, nullptr)) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    // Must come before the heading is chosen: it clears returning and renews the time, so the new
    // charge starts in this same frame.
    if (returning && chargeTime < 0.0f) CalcAttackVector(npc);
    const xVec3 me = *xEntGetPos(npc);
    float l = 0.0f;
    xVec3 dir = flatUnit((returning ? startPoint : targetPoint) - me, &l);
    npc->ThrottleAccel(dt, 1, 0.85f);
    npc->TurnToFace(dt, &dir, -1.0f);
    npc->ThrottleApply(dt, &dir, 0);
    // CheckHands stands before the returning test on purpose of effect: the hands still strike on
    // the way back, but a hit then no longer changes the course.
    if (handDelay < 0.75f && CheckHands(npc) && !returning) {
        returning = 1;
        chargeTime = 2.0f * (startPoint - me).length() / moveSpeed(npc);
    } else if (!returning && chargeTime < 0.0f) {
        returning = 1;
        chargeTime = 2.0f * (startPoint - me).length() / moveSpeed(npc);
    }
    // From 3 the count passes 2, 1 and 0 and fires at -1, so the effects come every fourth frame.
    if (--effectCountdown < 0) {
        effectCountdown = 3;
        if (npc->AnimCurStateID() != g_hash_roboanim[ROBO_ANIM_ATTACKBEGIN01]) {
            Whirlwind(npc);
            Turbulence(npc);
        }
    }
    // Stopping at -1 keeps the timers below zero, which is what the tests look for, without
    // letting them run on.
    chargeTime = std::max(chargeTime - dt, -1.0f);
    handDelay = std::max(handDelay - dt, -1.0f);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Sorts the frame's contacts, then replans the charge or takes damage at most once, however many
// contacts there were.
int32_t zNPCGoalAlertGlove::CollReview(void*) {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->collis) return 0;
    xCollis* colls = npc->collis->colls;
    int32_t count = 0, harmful = 0;
    xVec3 sum{};
    auto review = [&](xCollis& c) {
        if (!(c.flags & k_HIT_IT)) return;
        ++count;
        sum = sum + c.normal;
        if (xSurface* s = zSurfaceGetSurface(&c))
            if (s->state == 0 && zSurfaceGetDamageType(s)) ++harmful;
        if (c.object && (c.object->flags & XBASE_ENTITY)) {
            xEnt* ent = reinterpret_cast<xEnt*>(c.object);
            if (zGooIs(ent)) ++harmful;
            // Another NPC in the way is hit as if by a thrown object, pushed flatly away at this
            // robot's speed.
            if (zNPCCommon* other = zNPCCommon_FromEnt(ent); other && other != npc) {
                float l = 0.0f;
                const xVec3 dir = flatUnit(*xEntGetPos(ent) - *xEntGetPos(npc), &l) * npc->speed;
                other->Damage(DMGTYP_HITBYTOSS, &npc->base, &dir);
            }
        }
    };
    // The four kinds of contact are half-open ranges of one array, so an empty range is simply
    // passed over.
    for (int32_t i = npc->collis->envStart; i < npc->collis->envEnd; ++i) review(colls[i]);
    for (int32_t i = npc->collis->statStart; i < npc->collis->statEnd; ++i) review(colls[i]);
    for (int32_t i = npc->collis->dynStart; i < npc->collis->dynEnd; ++i) review(colls[i]);
    for (int32_t i = npc->collis->npcStart; i < npc->collis->npcEnd; ++i) review(colls[i]);
    // A bump aims a fresh charge from here. Normals that cancel out, such as (1, 0, 0) and (-1, 0,
    // 0), leave the course alone, as does the first tenth of a second.
    if (psyche && psyche->TimerGet(0) > 0.1f && count > 0 && sum.length2() > 0.0f) CalcAttackVector(npc);
    if (harmful) npc->Damage(DMGTYP_DAMAGE_SURFACE, nullptr, nullptr);
    return 0;
}
