/*
 * Runs the goals of a robot that throws bones and launches puppies, and the goals of those
 * puppies. The master's alert waits on a timer, then pushes a close-range goal or a puppy launch,
 * and it answers damage with a wound goal. LaunchPuppy gives the puppy's launch goal its start and
 * target, and that goal flies a parabola whose end PreCollide works out beforehand. The puppy's
 * alert then steps through pushed goals to its death. Goals prepare one another through setters,
 * so those calls must come before the push or set that starts the prepared goal.
 */
#include "game/enemies/zNPCGoalArf.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/fx/xFX.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3Geom.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/enemies/zNPCTypeArf.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zParPTank.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zMovePoint.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kEvArrive = 31;
constexpr int32_t kSwipeBones[2] = {37, 38};
constexpr int32_t kBubbles = 15;
constexpr float kDogGravity = 5.0f;
const xVec3 pos_disperse{0.01f, 0.01f, 0.01f};
const xVec3 vel_disperse{3.0f, 2.5f, -2.0f};
int32_t moreorless = 0;

constexpr int32_t goalR(char c) { return zNPCGoalRoboId(c); }


// A bone's matrix carried into the world through the model's frame.
bool boneWorld(zNPCCommon* npc, int32_t bone, xMat4x3* out) {
    const xMat4x3* b = npc->BoneMat(bone);
    if (!b || !npc->model || !npc->model->mat) return false;
    const xMat4x3& w = npc->model->mat[0];
    // Only rotates. The three axes need nothing more, while the position also gets the model's own
    // position added. When the function returns false, out is left untouched.
    auto rot = [&w](const xVec3& v) { return w.right * v.x + w.up * v.y + w.at * v.z; };
    out->right = rot(b->right);
    out->up = rot(b->up);
    out->at = rot(b->at);
    out->pos = rot(b->pos) + w.pos;
    return true;
}

// A puppy's bark and dash end in its idle when something wonderful happens
// or it may not detect.
bool puppyDistracted(zNPCRobot* npc) { return npc->SomethingWonderful() || !npc->settings.allowDetect; }

void markPos(zNPCCommon* npc, const xVec3& p) {
    if (!npc->frame) return;
    npc->frame->mat.pos = p;
    npc->frame->mode |= 0x1;
}

}  // namespace

// The dog master's alert.

zNPCGoalAlertArf::zNPCGoalAlertArf(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(6);
    AddFlags(8);
    NoAutoAnim();
}

int32_t zNPCGoalAlertArf::Enter(float dt, void* ctxt) {
    stage = 1;
    // Below zero means a decision is due, so the first Process in stage 1 can choose an attack at
    // once unless the hurt timer is running.
    decisionTimer = -1.0f;
    userFlag = 1;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertArf::Resume(float dt, void* ctxt) {
    infoFlags |= 0x2;
    userFlag = 1;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertArf::Exit(float dt, void* ctxt) {
    infoFlags = 0;
    userFlag = 0;
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalAlertArf::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    auto* npc = dynamic_cast<zNPCArfArf*>(Robot());
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // A transition found by the prelude wins over the stages below. It also returns before
    // userFlag is spent, so the start animation stays pending.
    if (int32_t g = zNPCRobot_AlertPrelude(npc, psyche, zNPCRobot_AttackLeash(npc), false, true, trantype)) return g;
    if (userFlag) {
        DoAutoAnim(NPC_GSPOT_START, 0);
        userFlag = 0;
    }
    npc->VelStop();
    npc->FacePlayer(dt, 3.0f * kPi);
    const int32_t was = stage;
    infoFlags &= ~0x6;
    int32_t want = 0;
    switch (stage) {
    case 1:
        // The wait runs down past zero and the decision falls on a later call: with 0.05 left and
        // a dt of 0.1 the timer becomes -0.05, and the next call decides. While the hurt timer
        // runs, no attack is chosen even if the wait is over.
        if (decisionTimer >= 0.0f || globals.hurtTimer > 0.0f) {
            decisionTimer = std::max(decisionTimer - dt, -1.0f);
            break;
        }
        decisionTimer = ROBO_JitterEighth(0.5f);
        // Compares squares, so this means closer than 3 units. Farther out, an attack is pushed
        // only if a puppy can be had; otherwise the new wait simply runs.
        if (npc->XYZDstSqToPlayer(nullptr) < 9.0f) {
            want = ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('K'));
        } else if (npc->AdoptADoggie()) {
            if (auto* attack = dynamic_cast<zNPCGoalAttackArf*>(psyche->FindGoal(goalR('J')))) {
                // The mode must be given before the push, because Enter falls back to the bone
                // when none was given.
                attack->SetAttackMode(1, 0);
                want = ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('J'));
            }
        }
        break;
    case 2:
        // Stage 2 is left behind by NPCMessage when damage arrives. Going back to 1 before the
        // push lets the alert decide on attacks again once it resumes.
        stage = 1;
        want = ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('['));
        break;
    case 0:
        stage = 1;
        want = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        break;
    default: break;
    }
    if (stage != was) infoFlags |= 0x2;
    if (want) return want;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAlertArf::NPCMessage(NPCMsg* msg) {
    zNPCRobot* npc = Robot();
    // Damage at one hit point or less is answered with 0, so this goal does not handle it and no
    // wound goal is started.
    if (!npc || msg->msgid != NPC_MID_DAMAGE || npc->hitPoints <= 1) return 0;
    // A wound goal already in the stack or pending takes no second one; the message still counts
    // as handled.
    if (msg->infotype != NPC_MDAT_DAMAGE || psyche->GIDInStack(NPC_GOAL_WOUND) ||
        psyche->GIDOfPending() == NPC_GOAL_WOUND)
        return 1;
    stage = 2;
    infoFlags |= 0x2;
    // The alert can get this message while a goal it pushed is the active one. In that case the
    // wound goal is swapped in rather than pushed.
    if (psyche->GIDOfActive() == GetID()) psyche->GoalPush(NPC_GOAL_WOUND, 0);
    else psyche->GoalSwap(NPC_GOAL_WOUND, 0);
    return 1;
}

// The bone or puppy launch.

zNPCGoalAttackArf::zNPCGoalAttackArf(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(6); }

void zNPCGoalAttackArf::SetAttackMode(int32_t puppy, int32_t silent) {
    // Bit 1 is the bone, bit 2 the puppy, and bit 4 selects the puppy's silent launch. So (1, 0)
    // gives 2, (1, 1) gives 6, and any call without a puppy gives 1, whatever silent says.
    attackMode = puppy ? (2u | (silent ? 4u : 0u)) : 1u;
    infoFlags |= NPC_GINFO_GIVEN;
}

int32_t zNPCGoalAttackArf::Enter(float dt, void* ctxt) {
    // A mode counts only if SetAttackMode marked it for this entry. Clearing infoFlags below uses
    // the mark up, so the next entry needs a new call or throws a bone.
    if (!(infoFlags & NPC_GINFO_GIVEN)) attackMode = 0;
    if (!attackMode) attackMode = 1;
    infoFlags = 0;
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackArf::Exit(float dt, void* ctxt) {
    attackMode = 0;
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

int32_t zNPCGoalAttackArf::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
    npc->VelStop();
    npc->FacePlayer(dt, 3.0f * kPi);
    if (int32_t g = zNPCRobot_AlertPrelude(npc, psyche, true, true, false, trantype)) return g;
    // The bits are cleared only when the launch succeeds, which limits the goal to one launch. A
    // failed launch keeps its bit and is tried again on later calls that still report the attack
    // frame.
    if ((attackMode & 0x1) && npc->IsAttackFrame(-1.0f, 1) && LaunchBone()) attackMode &= ~0x3u;
    if ((attackMode & 0x2) && npc->IsAttackFrame(-1.0f, 2) && LaunchPuppy()) attackMode &= ~0x3u;
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAttackArf::LaunchBone() {
    zNPCRobot* npc = Robot();
    return npc ? npc->LaunchProjectile(NPC_HAZ_BONEFLIGHT, 8.0f, 3.5f, NPC_MDLVERT_ATTACK, 4.0f, 0.35f) : 0;
}

int32_t zNPCGoalAttackArf::LaunchPuppy() {
    auto* npc = dynamic_cast<zNPCArfArf*>(Robot());
    zNPCArfDog* dog = npc ? npc->AdoptADoggie() : nullptr;
    if (!dog || !dog->brain) return 0;
    xMat4x3 mouth{};
    // A model without the mouth's bone launches from a point ahead of its
    // centre, clear of its own bound.
    xVec3 start = boneWorld(npc, kSwipeBones[0], &mouth)
                      ? mouth.pos
                      : *xEntGetCenter(npc) + *NPCC_faceDir(npc) * (npc->BoundAsRadius(0) + 0.5f);
    // One bit of the random number picks the side. The target lies 3 units ahead and 1.5 to the
    // left or right, about 3.35 units from the master.
    const float side = (xrand() & 0x800000) ? 1.0f : -1.0f;
    xVec3 target = *xEntGetPos(npc) + *NPCC_faceDir(npc) * 3.0f + *NPCC_rightDir(npc) * (1.5f * side);
    if (auto* launch = dynamic_cast<zNPCGoalDogLaunch*>(dog->brain->FindGoal(goalR('W')))) {
        if (attackMode & 0x4) launch->SilentSwimout(&start, &target, npc->pathCurrent);
        else launch->ViciousAttack(&start, &target, npc->pathCurrent, 0);
    }
    // Set after the launch data is stored, since the launch goal's Enter reads the start and
    // target to place the puppy and plan its arc.
    dog->brain->GoalSet(goalR('W'), 0);
    return 1;
}

// The two-handed swipe.

zNPCGoalAttackArfMelee::zNPCGoalAttackArfMelee(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(6); }

int32_t zNPCGoalAttackArfMelee::Enter(float dt, void* ctxt) {
    for (uint32_t& s : streaks) s = NPCC_StreakCreate(NPC_STRK_ARFMELEE);
    if (zNPCRobot* npc = Robot()) npc->SndPlayRandom(NPC_STYP_PUNCH);
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackArfMelee::Exit(float dt, void* ctxt) {
    for (uint32_t& s : streaks) {
        if (s != 0xDEAD) xFXStreakStop(s);
        // 0xDEAD marks an empty slot. Stop and update both skip it, so a stopped streak is not
        // touched again.
        s = 0xDEAD;
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

int32_t zNPCGoalAttackArfMelee::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        // The hit test pauses while the player is down or still hurt, but the streaks keep
        // following the hands.
        if (!ROBO_PlayerDown() && !(globals.hurtTimer > 0.0f)) SwipeTest();
        StreakUpdate();
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalAttackArfMelee::SwipeTest() {
    zNPCRobot* npc = Robot();
    for (int32_t bone : kSwipeBones) {
        xMat4x3 m{};
        if (!boneWorld(npc, bone, &m)) continue;
        xBound b{};
        b.type = k_XBOUNDTYPE_SPHERE;
        b.sph.center = m.pos;
        b.sph.r = 0.5f;
        xCollis hit{};
        if (!NPCC_chk_hitPlyr(&b, &hit)) continue;
        if (zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc))) npc->Vibrate(NPC_VIBE_HARD, -1.0f);
        // The first hand that touches the player ends the test, even if no damage was taken, so
        // two hands cannot both hit in one call.
        return;
    }
}

void zNPCGoalAttackArfMelee::StreakUpdate() {
    zNPCRobot* npc = Robot();
    for (int32_t i = 0; i < 2; ++i) {
        xMat4x3 m{};
        if (!boneWorld(npc, kSwipeBones[i], &m)) continue;
        // Each hand draws a cross of two streaks, 1.4 units long along its right and up axes. The
        // first bone uses slots 0 and 1, the second uses 2 and 3.
        const xVec3 a = m.pos + m.right * 0.7f, b = m.pos - m.right * 0.7f;
        const xVec3 c = m.pos - m.up * 0.7f, d = m.pos + m.up * 0.7f;
        if (streaks[2 * i] != 0xDEAD) xFXStreakUpdate(streaks[2 * i], &a, &b);
        if (streaks[2 * i + 1] != 0xDEAD) xFXStreakUpdate(streaks[2 * i + 1], &c, &d);
    }
}

// The wounded master's teleport.

zNPCGoalTeleport::zNPCGoalTeleport(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalTeleport::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->moveFlags = (npc->moveFlags & ~NPC_MOVE_GRAVITY) | NPC_MOVE_NO_GRAVITY;
        if (!npc->pathNext || npc->pathNext == npc->pathCurrent) npc->MvptCycle();
        // With its checks and masks cleared and gravity off, the robot can travel straight to the
        // point. Exit puts the move flags back and calls RestoreColFlags.
        npc->chkby = 0;
        npc->penby = 0;
        npc->ownCheckMask = 0;
        npc->ownPenMask = 0;
        npc->pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTeleport::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->moveFlags = (npc->moveFlags | NPC_MOVE_GRAVITY) & ~NPC_MOVE_NO_GRAVITY;
        npc->RestoreColFlags();
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalTeleport::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    auto* npc = dynamic_cast<zNPCArfArf*>(Robot());
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    zMovePoint* point = npc->GetTelepoint();
    npc->FacePlayer(dt, 3.0f * kPi);
    // Having no point counts as arrival, so the goal pops instead of waiting for a place it can
    // never reach.
    bool arrived = true;
    if (point) {
        const xVec3 at = *zMovePointGetPos(point);
        const xVec3 v = at - *xEntGetPos(npc);
        const float d = v.length();
        const float speed = npc->ThrottleAdjust(dt, 12.0f, 15.0f);
        // Arrives when the rest of the way is shorter than this step: at speed 12 and a dt of 0.05
        // that is 0.6 units. Snapping to the point avoids overshooting it, and the tiny limit
        // keeps the division below away from zero.
        if (d < 0.00001f || d < speed * dt) {
            markPos(npc, at);
            npc->VelStop();
        } else {
            const xVec3 dir = v * (1.0f / d);
            npc->ThrottleApply(dt, &dir, 1);
            arrived = false;
        }
    } else {
        npc->VelStop();
    }
    if (!arrived) return xGoal::Process(trantype, dt, ctxt, scene);
    // The event goes to the point just reached, before the path moves on.
    if (point) zEntEvent(&npc->base, 0, &point->base, kEvArrive, nullptr, nullptr, 0);
    npc->MvptCycle();
    return ROBO_Request(trantype, GOAL_TRAN_POP, 1);
}

// Damage is answered as handled and otherwise ignored for the whole teleport.
int32_t zNPCGoalTeleport::NPCMessage(NPCMsg* msg) { return msg->msgid == NPC_MID_DAMAGE ? 1 : 0; }

// The puppy's alert: bark, dash, pounce, then a quiet end.

zNPCGoalAlertPuppy::zNPCGoalAlertPuppy(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertPuppy::Enter(float dt, void* ctxt) {
    stage = 0;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertPuppy::Resume(float dt, void* ctxt) {
    infoFlags |= 0x2;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertPuppy::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (npc->SomethingWonderful()) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    // Each stage moves on before its push, so the alert continues with the next step when it
    // resumes. Resume must leave the stage alone, or the sequence would start over.
    switch (stage) {
    case 0: stage = 1; return ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('X'));
    case 1: stage = 2; return ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('Y'));
    case 2: stage = 3; return ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('Z'));
    case 3:
        // Follows the DieWithABang call made at launch, so a puppy that gets through all its steps
        // has this as the later instruction to its death goal.
        if (auto* dead = dynamic_cast<zNPCGoalDead*>(psyche->FindGoal(NPC_GOAL_AFTERLIFE))) dead->DieWithAWhimper();
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_AFTERLIFE);
    default: return xGoal::Process(trantype, dt, ctxt, scene);
    }
}

// The puppy's flight from the master's mouth.

zNPCGoalDogLaunch::zNPCGoalDogLaunch(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(2);
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

void zNPCGoalDogLaunch::ViciousAttack(const xVec3* start, const xVec3* target, zMovePoint* point, int32_t silent) {
    // Assigns the whole word, which also drops the hit bit (2) that PreCollide left from an
    // earlier flight.
    launchFlags = silent ? 1 : 0;
    launchStart = *start;
    launchTarget = *target;
    if (zNPCRobot* npc = Robot()) npc->MvptReset(point);
    infoFlags |= NPC_GINFO_GIVEN;
}

int32_t zNPCGoalDogLaunch::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        if (auto* dead = dynamic_cast<zNPCGoalDead*>(psyche->FindGoal(NPC_GOAL_AFTERLIFE))) dead->DieWithABang();
        npc->MatPosSet(&launchStart);
        markPos(npc, launchStart);
        npc->MvptReset(npc->pathCurrent);
        // The arena is rebuilt from the path point the launcher handed over, so the puppy's home
        // belongs to its new surroundings.
        npc->arena.Cycle(npc, 0);
        // The arc alone moves the puppy: its own physics would move it again
        // by the frame velocity and pull it down twice.
        npc->pflags &= uint8_t(~(XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY));
        flightLeft = -1.0f;
        PreCollide();
        if (npc->spawnerOwner) npc->spawnerOwner->VroonNotice(2, npc);
    }
    infoFlags = 0;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalDogLaunch::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->pflags = npc->PhysicsFlags();
    return xGoal::Exit(dt, ctxt);
}

void zNPCGoalDogLaunch::PreCollide() {
    zNPCRobot* npc = Robot();
    const xVec3 v = launchTarget - launchStart;
    // The minimum of 1 keeps the flight time above zero for the division. A nearer target is still
    // reached at time t, only more slowly.
    const float len = std::max(v.length(), 1.0f);
    const float t = len / 15.0f;
    xVec3 vel = v * (1.0f / t);
    // Makes up for the fall on the way. For a target 15 units off, t is 1 and the lift is 2.5,
    // which equals the drop of half the gravity of 5 over that time.
    vel.y += kDogGravity * 0.5f * t;
    if (npc && npc->frame) {
        npc->frame->vel = vel;
        npc->frame->mode |= 0x4;
    }
    flight.initPos = launchStart;
    flight.initVel = vel;
    flight.gravity = kDogGravity;
    flight.minTime = 0.0f;
    // The arc runs 5 past the target time, so a puppy that misses the scenery at its target can
    // still land beyond it.
    flight.maxTime = 5.0f + t;
    xCollis coll{};
    xScene* s = globals.sceneCur;
    if (s && s->env && xParabolaHitsEnv(&flight, s->env, &coll)) {
        launchFlags |= 2;
        // The hit's dist serves here as a time along the arc, and BallisticUpdate counts it down.
        // Bit 2 records that there is something to land on.
        flightLeft = coll.dist;
    } else {
        launchFlags &= ~2u;
        flightLeft = 5.0f + t;
    }
}

int32_t zNPCGoalDogLaunch::BallisticUpdate(float dt) {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->frame) return 1;
    if (flightLeft < 0.0f) {
        npc->frame->vel = {0.0f, 0.0f, 0.0f};
        npc->frame->mode |= 0x4;
        return 1;
    }
    // The check above comes before this subtraction, so the call that crosses zero still moves the
    // puppy and the following one ends the flight.
    flightLeft = std::max(flightLeft - dt, -1.0f);
    const float t = std::min(psyche ? psyche->TimerGet(0) : 0.0f, flight.maxTime);
    xVec3 p{}, v{};
    xParabolaEvalPos(&flight, &p, t);
    xParabolaEvalVel(&flight, &v, t);
    // The position is worked out from the launch each time and passed on as an offset from the
    // current one, so errors do not pile up from frame to frame.
    npc->frame->dpos = p - npc->frame->mat.pos;
    npc->frame->mode |= XENT_FRAME_DPOS;
    v.y = 0.0f;
    const float len = v.length();
    // Only the level part of the velocity turns the puppy, which keeps it upright. In a purely
    // vertical flight there is no heading, and the old one stays.
    if (len > 0.00001f) {
        const xVec3 at = v * (1.0f / len);
        npc->frame->mat.at = at;
        npc->frame->mat.up = {0.0f, 1.0f, 0.0f};
        npc->frame->mat.right = at.cross(xVec3{0.0f, 1.0f, 0.0f});
    }
    return 0;
}

void zNPCGoalDogLaunch::BubbleFlurry() {
    zNPCRobot* npc = Robot();
    if (!npc || --moreorless >= 0 || !(psyche && psyche->TimerGet(0) > 0.04f)) return;
    moreorless = -1;
    const xMat4x3* m = npc->model && npc->model->mat ? &npc->model->mat[0] : nullptr;
    if (!m) return;
    // One temporary block holds 15 positions followed by 15 velocities. The early returns all come
    // before it is obtained, so the single pop at the end releases everything.
    auto* pos = static_cast<xVec3*>(xMemPushTemp(2 * kBubbles * sizeof(xVec3)));
    if (!pos) return;
    xVec3* vel = pos + kBubbles;
    const xVec3 centre = *xEntGetCenter(npc);
    for (int32_t i = 0; i < kBubbles; ++i) {
        // Each bubble gets its own slice of 24 degrees plus a random shift: index 3 with a shift
        // of 0.5 lands at 84 degrees. This spreads the ring without leaving it regular.
        const float a = (2.0f * kPi / float(kBubbles)) * (float(i) + xurand());
        const float c = std::cos(a), s = std::sin(a);
        pos[i] = centre + m->right * (c * pos_disperse.x) + m->up * (s * pos_disperse.y);
        vel[i] = m->at * (vel_disperse.z * xurand()) + m->right * (c * vel_disperse.x) + m->up * (s * vel_disperse.y);
    }
    zParPTankSpawnBubbles(pos, vel, kBubbles, 1.0f);
    xMemPopTemp(pos);
}

int32_t zNPCGoalDogLaunch::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (BallisticUpdate(dt)) {
        // Without a hit found by PreCollide, the flight ends in the damage goal. With one, a
        // silent launch goes to idle and an ordinary one to the alert.
        if (!(launchFlags & 2)) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_DAMAGE);
        return ROBO_Request(trantype, GOAL_TRAN_SET, (launchFlags & 1) ? NPC_GOAL_IDLE : NPC_GOAL_ALERT);
    }
    BubbleFlurry();
    npc->collideCountdown = 1;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Bark, dash and pounce.

zNPCGoalDogBark::zNPCGoalDogBark(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(2); }

int32_t zNPCGoalDogBark::Enter(float dt, void* ctxt) {
    LoopCountSet(1);
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalDogBark::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
    if (puppyDistracted(npc)) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    npc->FacePlayer(dt, 4.0f * kPi);
    npc->VelStop();
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

zNPCGoalDogDash::zNPCGoalDogDash(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(2); }

int32_t zNPCGoalDogDash::Enter(float dt, void* ctxt) {
    LoopCountSet(1);
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalDogDash::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
    if (puppyDistracted(npc)) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    npc->ThrottleAdjust(dt, 4.0f, 20.0f);
    // Nothing here turns the puppy towards the player, so the dash keeps the direction it already
    // faces.
    npc->ThrottleApply(dt, NPCC_faceDir(npc), 0);
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}

zNPCGoalDogPounce::zNPCGoalDogPounce(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalDogPounce::Enter(float dt, void* ctxt) {
    userFlag = 0;
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalDogPounce::NPCMessage(NPCMsg* msg) {
    // Remembers the damage for Exit but returns 0, so the message is not claimed as handled.
    if (msg->msgid == NPC_MID_DAMAGE) userFlag = 1;
    return 0;
}

int32_t zNPCGoalDogPounce::Exit(float dt, void* ctxt) {
    zNPCRobot* npc = Robot();
    // The burst belongs to Exit, so it comes however the pounce ends, unless damage arrived during
    // it. If no hazard can be acquired, only the sound plays.
    if (npc && !userFlag) {
        npc->SndPlayRandom(NPC_STYP_WARNBANG);
        if (NPCHazard* h = HAZ_Acquire()) {
            if (h->ConfigHelper(NPC_HAZ_PUPPYNUKE)) {
                h->SetNPCOwner(npc);
                h->Start(xEntGetCenter(npc), -1.0f);
            } else {
                // An acquired hazard that could not be configured must be given up here, since it
                // is never started.
                h->Discard();
            }
        }
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}
