/*
 * Runs the standard goals of an NPC: idling, fidgeting, patrolling, wandering, waiting, being dead
 * or in limbo, and a few development goals. Enter prepares timers, animation and collision masks,
 * Process moves the NPC and may hand the psyche a transition, and Exit undoes what Enter changed
 * on the NPC. Idle sits at the bottom and pushes patrol, fidget or wander, which later give way to
 * it again. The goals share the NPC's path pointers, its fidget timer and its frame, where
 * movement is written as a displacement plus a mode bit.
 */
#include "game/npc/zNPCGoalStd.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/behave/xPsyche.h"
#include "engine/entity/xEntDrive.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/spline/xSpline.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/worldobj/zMovePoint.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kEvArrive = 31;
constexpr uint32_t kEvDeath = 36;
constexpr uint32_t kEvRespawn = 50;
constexpr uint32_t kEvSetActiveOn = 472;
constexpr uint32_t kEvSetActiveOff = 473;
constexpr int32_t kMsgAnimA = 22;
constexpr int32_t kMsgAnimB = 23;
constexpr int32_t kMsgDevD = 32;

// Arrived with waiting means a pause at a point; arrived alone makes Process ask PickTransition
// what comes next. Rebuild is read in MoveAutoSmooth, so it has no effect until smooth is set too.
enum : uint32_t {
    kPatrolArrived = 0x1,
    kPatrolWaiting = 0x2,
    kPatrolWandered = 0x4,
    kPatrolSmooth = 0x8,
    kPatrolRebuild = 0x10,
};

// An expired timer stays between -1 and 0, so tests for less than zero keep holding however long
// it is left. Exactly zero still counts as running.
void countDown(float& t, float dt) { t = std::max(-1.0f, t - dt); }

// With xurand between 0 and 1 the delay varies by an eighth either way: 15 gives 13.125 to 16.875.
void drawFidget(zNPCCommon* npc) {
    const float delay = npc->config ? npc->config->fidgetDelay : 15.0f;
    npc->fidgetTimer = delay * (1.0f + 0.25f * (xurand() - 0.5f));
}

bool ridesSomething(const zNPCCommon* npc) {
    return npc->driver && (npc->driver->driver || npc->driver->odriver);
}

// Drops the NPC's own collision masks and the low four bits of pflags while it stands. Idle and
// fidget pass false, so an NPC whose driver is itself driven keeps them; waiting passes true.
// Whoever calls this must call RestoreColFlags before the NPC moves on.
void holdStill(zNPCCommon* npc, bool always) {
    if (!always && ridesSomething(npc)) return;
    npc->ownCheckMask = 0;
    npc->ownPenMask = 0;
    npc->pflags &= uint8_t(~0x0F);
}

bool gravityOn(const zNPCCommon* npc) { return npc->moveFlags & NPC_MOVE_GRAVITY; }

// Idle and patrol share this test. It needs both a delay and a zone radius, so a point with a
// delay but no radius makes patrol pause instead.
bool mayWanderAt(const zNPCCommon* npc, const zMovePoint* p) {
    return npc->settings.allowWander && p && p->Delay() > 0.0f && p->RadiusZone() > 0.0f;
}

// The horizontal heading of the frame's rotation plus turn.
xVec3 headingAfter(const zNPCCommon* npc, float turn) {
    xVec3 h;
    NPCC_ang_toXZDir(npc->frame ? npc->frame->rot.angle + turn : turn, &h);
    return h;
}

xAnimState* stateById(zNPCCommon* npc, uint32_t id) { return id ? npc->AnimFindState(id) : nullptr; }

// Sets the type and returns the goal together, so a Process can leave in one statement. Pops pass
// 1 where the other types pass a goal id.
int32_t transition(en_trantype* out, en_trantype type, int32_t goal) {
    *out = type;
    return goal;
}

}  // namespace

// The push-animation base.

int32_t zNPCGoalPushAnim::Enter(float dt, void* ctxt) {
    // Keeps bits 0x2, 0x4 and 0x10000, which may be set ahead of entry, and drops the rest. A
    // leftover 0x1 would make the first Process pop at once.
    pushFlags &= 0x10006;
    // Lies below any real animation time, so the first frame can't look like a wrap.
    lastAnimTime = -1.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalPushAnim::Exit(float dt, void* ctxt) {
    pushFlags = 0;
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalPushAnim::Resume(float dt, void* ctxt) {
    // Makes the next Process pop: once something else has run on top, the interrupted animation is
    // not played through again.
    pushFlags |= 0x1;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalPushAnim::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    const float t = npc->AnimTimeCurrent();
    bool pop = false;
    if (pushFlags & 0x1) {
        pop = true;
    } else if (npc->AnimCurStateID() != animPlayed) {
        // Bits 0x2 and 0x4 each forgive one change of state by adopting the new state as
        // animPlayed. With both set, two changes pass and the third pops. While either is left,
        // the end-of-animation test below is off as well.
        if (pushFlags & 0x2) {
            pushFlags &= ~0x2u;
            animPlayed = npc->AnimCurStateID();
        } else if (pushFlags & 0x4) {
            pushFlags &= ~0x4u;
            animPlayed = npc->AnimCurStateID();
        } else {
            pop = true;
        }
    } else if ((t < lastAnimTime || npc->AnimTimeRemain(nullptr) <= 2.1f * dt) && !(pushFlags & 0x6)) {
        // Time running backwards means the animation wrapped. Otherwise the goal leaves when at
        // most 2.1 frames remain, about 0.035 seconds at 60 frames a second, so the animation is
        // left before it can start over.
        pop = true;
    }
    lastAnimTime = t;
    if (pop) return transition(trantype, GOAL_TRAN_POP, 1);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// The loop-animation base.

void zNPCGoalLoopAnim::LoopCountSet(int32_t n) {
    // Counts below one become one. The flag tells Enter to keep this count, so the call has to
    // come before the goal is entered.
    loopCount = n > 0 ? n : 1;
    infoFlags |= NPC_GINFO_LOOPCOUNT;
}

// Asks the NPC for the loop, start and end animations. A start or end pick equal to the loop is
// treated as no stage of its own. In loopFlags 0x4 stands for a start stage still to finish and
// 0x8 for an end stage to play.
void zNPCGoalLoopAnim::UseDefaultAnims() {
    zNPCCommon* npc = NPC();
    if (!npc) return;
    loopAnim = npc->AnimPick(goalId, NPC_GSPOT_RESUME, this);
    uint32_t start = npc->AnimPick(goalId, NPC_GSPOT_START, this);
    if (start == loopAnim) start = 0;
    startAnim = start;
    if (start) loopFlags |= 0x4;
    uint32_t end = npc->AnimPick(goalId, NPC_GSPOT_FINISH, this);
    if (end == loopAnim) end = 0;
    endAnim = end;
    if (end) loopFlags |= 0x8;
}

// Applies the same rule to ids supplied from outside, where UseDefaultAnims is skipped. If 0x4
// stayed set without a start animation, Process would sit in the start stage waiting for the loop
// animation to change. Flags are just cleared here, so whoever supplies the ids must also set
// them.
void zNPCGoalLoopAnim::ValidateStages() {
    if (startAnim == loopAnim) startAnim = 0;
    if (endAnim == loopAnim) endAnim = 0;
    if (!startAnim) loopFlags &= ~0x4u;
    if (!endAnim) loopFlags &= ~0x8u;
}

void zNPCGoalLoopAnim::MolestLoopAnim() {
    zNPCCommon* npc = NPC();
    xAnimState* s = npc ? stateById(npc, loopAnim) : nullptr;
    if (!s) return;
    // The state belongs to the NPC's animation table, not to the goal. Its flags are therefore
    // saved with its id before being changed, and UnmolestAnim puts them back on exit; otherwise
    // the change would outlast the goal.
    savedStateFlags = s->flags;
    savedStateId = s->id;
    s->flags = (s->flags & ~0x20u) | 0x10u;
}

void zNPCGoalLoopAnim::UnmolestAnim() {
    // A zero id means nothing is saved, so a second call does nothing.
    if (!savedStateId) return;
    zNPCCommon* npc = NPC();
    if (xAnimState* s = npc ? stateById(npc, savedStateId) : nullptr) s->flags = savedStateFlags;
    savedStateFlags = 0;
    savedStateId = 0;
}

int32_t zNPCGoalLoopAnim::Enter(float dt, void* ctxt) {
    // Without a count from LoopCountSet the loop plays once, even if an earlier run left another
    // number behind.
    if (!(infoFlags & NPC_GINFO_LOOPCOUNT)) loopCount = 1;
    loopCount = std::clamp(loopCount, 1, 10000);
    savedStateFlags = 0;
    savedStateId = 0;
    if (!(infoFlags & NPC_GINFO_ANIMS)) UseDefaultAnims();
    ValidateStages();
    MolestLoopAnim();
    // Stops the base Enter at the end from starting its own pick over the animation begun on the
    // next line, as long as no goal is pending.
    NoAutoAnim();
    DoExplicitAnim(startAnim ? startAnim : loopAnim, 1);
    // The count and animation marks are used up here. A later entry falls back to one loop and the
    // NPC's default animations unless they are set again.
    infoFlags = 0;
    lastAnimTime = -1.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalLoopAnim::Exit(float dt, void* ctxt) {
    UnmolestAnim();
    return xGoal::Exit(dt, ctxt);
}

// Steps through the start, loop and end stages by watching the current state and its time. Any
// stage may be cut short by a foreign animation: during the loop stage without an end animation it
// makes the goal pop.
int32_t zNPCGoalLoopAnim::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    const uint32_t cur = npc->AnimCurStateID();
    const float t = npc->AnimTimeCurrent();
    bool pop = false;
    if (loopFlags & 0x4) {
        // The start stage ends when the NPC's animation moves on by itself; nothing here starts
        // the loop animation.
        if (cur != animPlayed) {
            loopFlags &= ~0x4u;
            animPlayed = cur;
        }
    } else if (cur == loopAnim) {
        const bool wrapped = t < lastAnimTime;
        // Each wrap uses up one pass. With a count of 3 the first two wraps lower it to 1 and the
        // third ends the loop, so it plays three times.
        if (loopCount > 1) {
            if (wrapped) --loopCount;
        } else if (wrapped) {
            if (loopFlags & 0x8)
                DoExplicitAnim(endAnim, 0);
            else
                pop = true;
        }
    } else if (loopFlags & 0x8) {
        pop = cur != endAnim || t < lastAnimTime;
    } else {
        pop = true;
    }
    lastAnimTime = t;
    if (pop) return transition(trantype, GOAL_TRAN_POP, 1);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Idle.

int32_t zNPCGoalIdle::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        drawFidget(npc);
        npc->VelStop();
        // Asks Process to start the idle animation on the first frame that pushes no other goal.
        // Resume sets it again, since a pushed goal will have left its own animation running.
        userFlag = 1;
        holdStill(npc, false);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalIdle::Resume(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        drawFidget(npc);
        // Tries to find a next point after a pushed goal ends. If one turns up and patrol is
        // allowed, the next Process pushes patrol.
        if (!npc->pathNext) npc->MvptCycle();
        userFlag = 1;
        holdStill(npc, false);
    }
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalIdle::Exit(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) npc->RestoreColFlags();
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalIdle::Suspend(float dt, void* ctxt) {
    // Suspending must restore the masks just as leaving does, or a patrol or wander pushed on top
    // would move with the collision masks that holdStill cleared.
    if (zNPCCommon* npc = NPC()) npc->RestoreColFlags();
    return xGoal::Suspend(dt, ctxt);
}

int32_t zNPCGoalIdle::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The order sets the priority: patrol, then fidget, then wander. All three are pushed, so idle
    // stays beneath them. Each return also skips the countdown at the end, so the fidget timer
    // runs only in frames spent idling. Bit 0x1 of optionFlags turns fidgets off.
    if (npc->pathNext && npc->settings.allowPatrol) return transition(trantype, GOAL_TRAN_PUSH, NPC_GOAL_PATROL);
    if (!(optionFlags & 0x1) && npc->fidgetTimer < 0.0f) return transition(trantype, GOAL_TRAN_PUSH, NPC_GOAL_FIDGET);
    if (mayWanderAt(npc, npc->pathCurrent)) return transition(trantype, GOAL_TRAN_PUSH, NPC_GOAL_WANDER);
    if (userFlag) {
        DoAutoAnim(NPC_GSPOT_START, 0);
        userFlag = 0;
    }
    countDown(npc->fidgetTimer, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalIdle::NPCMessage(NPCMsg* msg) {
    // The animation is restarted on the psyche's current goal, which may be another than this one.
    // The message is still reported as not taken.
    if (msg->msgid == kMsgAnimA || msg->msgid == kMsgAnimB)
        if (zNPCGoalCommon* cur = psyche ? zNPCGoalCommon_Cast(psyche->GetCurGoal()) : nullptr)
            cur->DoAutoAnim(NPC_GSPOT_RESUME, 0);
    return 0;
}

// Fidget.

int32_t zNPCGoalFidget::Enter(float dt, void* ctxt) {
    // Adds standing still to the push-animation base, which decides when the fidget is over.
    if (zNPCCommon* npc = NPC()) {
        npc->VelStop();
        holdStill(npc, false);
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalFidget::Exit(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) npc->RestoreColFlags();
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

// Patrol.

int32_t zNPCGoalPatrol::Enter(float dt, void* ctxt) {
    patrolFlags = 0;
    if (zNPCCommon* npc = NPC()) {
        // Without a next point the NPC counts as having just arrived, which lets MvptCycle look
        // for one and may begin a pause.
        if (npc->pathNext)
            Chk_AutoSmooth();
        else
            DoOnArriveStuff();
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalPatrol::Resume(float dt, void* ctxt) {
    zNPCCommon* npc = NPC();
    // Coming back from a wander the NPC may stand far from its point, so the smoothing test is
    // made afresh from where it is now.
    if (npc && (patrolFlags & kPatrolWandered)) {
        if (npc->pathNext) Chk_AutoSmooth();
        patrolFlags &= ~kPatrolWandered;
    }
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalPatrol::Exit(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        if (npc->spline) {
            // A spline can't be picked up halfway later, so the path is set back to the current
            // point and the next patrol walks there first. Length and distance are zeroed along
            // with the pointer.
            npc->pathNext = npc->pathCurrent;
            npc->pathLead = npc->pathCurrent;
            npc->spline = nullptr;
            npc->splineLength = 0.0f;
            npc->splineDist = 0.0f;
        }
        if (patrolFlags & kPatrolWandered) {
            if (npc->pathNext) Chk_AutoSmooth();
            patrolFlags &= ~kPatrolWandered;
        }
    }
    return xGoal::Exit(dt, ctxt);
}

void zNPCGoalPatrol::DoOnArriveStuff() {
    zNPCCommon* npc = NPC();
    if (!npc) return;
    // Sent before MvptCycle, which can change pathNext; afterwards the event could go to the wrong
    // point.
    if (npc->pathNext) zEntEvent(&npc->base, 0, &npc->pathNext->base, kEvArrive, nullptr, nullptr, 0);
    patrolFlags = (patrolFlags | kPatrolArrived) & ~kPatrolSmooth;
    npc->MvptCycle();
    zMovePoint* at = npc->pathCurrent;
    // Pauses at a point with a delay and a zone under 0.25. For example, delay 4 with radius 0
    // waits four seconds, while delay 4 with radius 5 goes on to PickTransition, which may push a
    // wander.
    if (at && at->Delay() > 0.0f && at->RadiusZone() < 0.25f) {
        waitTime = at->Delay();
        patrolFlags |= kPatrolWaiting;
        DoAutoAnim(NPC_GSPOT_PATROLPAUSE, 0);
    } else {
        Chk_AutoSmooth();
    }
}

// Chooses what follows an arrival: wander if the point calls for it, idle if the path has ended,
// or 0 to keep patrolling.
int32_t zNPCGoalPatrol::PickTransition(int32_t* goal, en_trantype* trantype) {
    zNPCCommon* npc = NPC();
    *goal = 0;
    *trantype = GOAL_TRAN_NONE;
    if (!npc) return 0;
    if (mayWanderAt(npc, npc->pathCurrent)) {
        *goal = NPC_GOAL_WANDER;
        *trantype = GOAL_TRAN_PUSH;
        // Arrived is cleared here because Process returns straight away on a pick. Left set, it
        // would push another wander at the same point on resuming. Wandered makes Resume or Exit
        // check the smoothing again.
        patrolFlags = (patrolFlags | kPatrolWandered) & ~kPatrolArrived;
    } else if (!npc->pathNext) {
        *goal = NPC_GOAL_IDLE;
        *trantype = GOAL_TRAN_SET;
    }
    return *goal;
}

int32_t zNPCGoalPatrol::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if ((patrolFlags & kPatrolArrived) && (patrolFlags & kPatrolWaiting)) {
        npc->VelStop();
        countDown(waitTime, dt);
        if (waitTime < 0.0f) {
            if (npc->pathNext || npc->MvptCycle()) {
                patrolFlags &= ~kPatrolWaiting;
                DoAutoAnim(NPC_GSPOT_RESUME, 0);
            } else {
                // With no way on, the search is repeated after the point's delay, at least 2
                // seconds: a delay of 0.5 gives 2. Without a current point the wait is 300.
                waitTime = std::max(npc->pathCurrent ? npc->pathCurrent->Delay() : 300.0f, 2.0f);
            }
        }
    } else if (patrolFlags & kPatrolArrived) {
        int32_t goal = 0;
        en_trantype type = GOAL_TRAN_NONE;
        if (PickTransition(&goal, &type)) return transition(trantype, type, goal);
        patrolFlags &= ~kPatrolArrived;
    }
    // Checked afresh after the block above, so an NPC whose wait has just ended moves in the same
    // frame. A spline takes precedence over smoothing, and smoothing over a straight walk.
    if (!(patrolFlags & kPatrolWaiting)) {
        if (npc->spline)
            MoveSpline(dt);
        else if (patrolFlags & kPatrolSmooth)
            MoveAutoSmooth(dt);
        else if (npc->pathNext)
            MoveNormal(dt);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalPatrol::MoveNormal(float dt) {
    zNPCCommon* npc = NPC();
    if (!npc || !npc->pathNext || !npc->frame) return;
    xEntFrame* f = npc->frame;
    xVec3 target = *npc->pathNext->PosGet();
    xVec3 delta = target - *npc->Pos();
    // With gravity the height is left out, so distance and direction are horizontal and a point
    // above or below can still be reached.
    if (gravityOn(npc)) delta.y = 0.0f;
    npc->ThrottleAccel(dt, 1, 0.75f);
    const float dist = delta.length();
    // Puts the NPC exactly on the point and cancels this frame's displacement, so it neither
    // overshoots nor moves twice. The path is cycled last; target is a copy and does not change
    // with it.
    auto arrive = [&]() {
        if (gravityOn(npc)) target.y = f->mat.pos.y;
        f->mat.pos = target;
        f->dpos = {0.0f, 0.0f, 0.0f};
        f->mode |= XENT_FRAME_DPOS;
        DoOnArriveStuff();
    };
    // Also protects the division by dist below.
    if (dist < 0.001f) {
        arrive();
        return;
    }
    const xVec3 dir = delta * (1.0f / dist);
    // Far away the NPC moves along its own heading and curves toward the point. Within 3 units it
    // moves straight at the point however it faces, so a slow turn can't leave it circling.
    if (dist > 3.0f) {
        const float turn = npc->TurnToFace(dt, &dir, -1.0f);
        const xVec3 heading = headingAfter(npc, turn);
        npc->ThrottleApply(dt, &heading, 0);
        if (!gravityOn(npc)) {
            // Adds the vertical share of the step. At speed 4, a frame of 0.05, distance 10 and
            // height difference 5, that is 0.1.
            f->dpos.y += npc->speed * dt / dist * delta.y;
            f->mode |= XENT_FRAME_DPOS;
        }
    } else {
        npc->TurnToFace(dt, &dir, 4.0f * kPi);
        if (npc->speed * dt > dist) {
            arrive();
            return;
        }
        f->dpos = dir * (npc->speed * dt);
        f->mode |= XENT_FRAME_DPOS;
    }
}

void zNPCGoalPatrol::MoveSpline(float dt) {
    zNPCCommon* npc = NPC();
    if (!npc || !npc->frame) return;
    if (!npc->spline) {
        MoveNormal(dt);
        return;
    }
    xEntFrame* f = npc->frame;
    f->vel = {0.0f, 0.0f, 0.0f};
    const float s = npc->splineDist + npc->speed * dt;
    // At the end of the curve the NPC is set on the next point, keeping its own height under
    // gravity, and the arrival is handled as on a straight path.
    if (s >= npc->splineLength) {
        if (npc->pathNext) {
            const xVec3& p = *npc->pathNext->PosGet();
            f->mat.pos.x = p.x;
            f->mat.pos.z = p.z;
            if (!gravityOn(npc)) f->mat.pos.y = p.y;
        }
        DoOnArriveStuff();
        return;
    }
    xVec3 p{}, tangent{};
    const float u = xSpline3_EvalArcApprox(npc->spline, s, 0, &p);
    xSpline3_EvalSeg(npc->spline, u, 1, &tangent);
    // A nearly zero tangent gives no direction, so one is taken 0.01 further along, or 0.01 back
    // once u reaches 0.1. That keeps the sample from passing the end of the segment.
    if (tangent.length2() < 1e-6f) xSpline3_EvalSeg(npc->spline, u < 0.1f ? u + 0.01f : u - 0.01f, 1, &tangent);
    xVec3 back = tangent * -1.0f;
    xMat3x3 look;
    xMat3x3LookVec(&look, &back);
    xQuat q1, q0;
    xQuatFromMat(&q1, &look);
    xQuatFromMat(&q0, reinterpret_cast<const xMat3x3*>(&f->mat));
    float c = xQuatDot(&q1, &q0);
    // A quaternion and its negative are the same rotation; flipping the sign picks the shorter way
    // round.
    if (c < 0.0f) {
        q1 = xQuat{{-q1.v.x, -q1.v.y, -q1.v.z}, -q1.s};
        c = -c;
    }
    // Rounding can lift the dot product just above 1, where acos gives no valid number.
    c = std::min(c, 1.0f);
    const float angle = 2.0f * std::acos(c);
    xQuat q = q1;
    // Limits turning to pi radians a second. At a frame of 0.05 that is about 0.157, so a
    // difference of 1 radian is closed by some 16 percent this frame.
    if (angle > kPi * dt) {
        xQuatSlerp(&q, &q0, &q1, (kPi * dt) / angle);
        xQuatNormalize(&q, &q);
    }
    xMat3x3 m;
    xQuatToMat(&q, &m);
    f->mat.right = m.right;
    f->mat.up = m.up;
    f->mat.at = m.at;
    // c is the cosine of half the angle measured before this turn, so 0.86 means within about 61
    // degrees. Beyond that the NPC turns in place, and because splineDist is not advanced the same
    // stretch is tried again next frame.
    if (c > 0.86f) {
        f->dpos = {p.x - f->mat.pos.x, gravityOn(npc) ? 0.0f : p.y - f->mat.pos.y, p.z - f->mat.pos.z};
        f->mode |= XENT_FRAME_DPOS;
        npc->splineDist = s;
    }
}

void zNPCGoalPatrol::Chk_AutoSmooth() {
    zNPCCommon* npc = NPC();
    // Smoothing needs a current, a next and a lead point, with the current one different from both
    // others. A spline already gives a curve.
    if (!npc || npc->spline || !npc->pathCurrent || !npc->pathNext || !npc->pathLead) return;
    if (npc->pathCurrent == npc->pathNext || npc->pathCurrent == npc->pathLead) return;
    // Compares squared distance: the next point must be more than 1.5 units away horizontally.
    if (npc->XZDstSqToPos(npc->pathNext->PosGet(), nullptr, nullptr) > 2.25f)
        patrolFlags |= kPatrolSmooth | kPatrolRebuild;
}

void zNPCGoalPatrol::MoveAutoSmooth(float dt) {
    zNPCCommon* npc = NPC();
    if (!npc || !npc->frame) return;
    if (!npc->pathCurrent || !npc->pathNext || !npc->pathLead) {
        patrolFlags &= ~kPatrolSmooth;
        MoveNormal(dt);
        return;
    }
    xEntFrame* f = npc->frame;
    if (patrolFlags & kPatrolRebuild) {
        // Without a previous point the current one is used twice, so there are still four control
        // points.
        xVec3 prev = *(npc->pathPrev ? npc->pathPrev : npc->pathCurrent)->PosGet();
        xVec3 cur = *npc->pathCurrent->PosGet();
        xVec3 next = *npc->pathNext->PosGet();
        xVec3 lead = *npc->pathLead->PosGet();
        xVec3 dummy;
        // If the NPC is already nearer the next point than the current point is, the curve starts
        // where it stands, so it doesn't walk back first.
        if (npc->XZDstSqToPos(&next, nullptr, nullptr) < NPCC_DstSq(&cur, &next, &dummy)) cur = *npc->Pos();
        xVec3* ctrl[4] = {&prev, &cur, &next, &lead};
        xVec3* out[4] = {&smoothPoints[0], &smoothPoints[1], &smoothPoints[2], &smoothPoints[3]};
        NPCC_GenSmooth(ctrl, out);
        patrolFlags &= ~kPatrolRebuild;
        smoothIndex = 0;
    }
    const xVec3 target = smoothPoints[smoothIndex];
    xVec3 delta = target - *npc->Pos();
    if (gravityOn(npc)) delta.y = 0.0f;
    const float step = dt * npc->speed;
    // Drops mode bits set earlier, so just the displacement written below is applied.
    f->mode = 0;
    const float dist = delta.length();
    // Within one step of the target the displacement covers exactly what is left. The test against
    // 0.001 also keeps the division below from a zero distance.
    if (dist < 0.001f || dist < step) {
        f->dpos = {target.x - f->mat.pos.x, gravityOn(npc) ? 0.0f : target.y - f->mat.pos.y,
                   target.z - f->mat.pos.z};
        f->mode |= XENT_FRAME_DPOS;
        // The fourth point completes the stretch. The rebuild bit is set after the arrival so that
        // the next smoothed stretch is computed from the cycled points, not from these old ones.
        if (smoothIndex == 3) {
            DoOnArriveStuff();
            patrolFlags |= kPatrolRebuild;
        } else {
            ++smoothIndex;
        }
        return;
    }
    const xVec3 dir = delta * (1.0f / dist);
    const xVec3& facing = *NPCC_faceDir(npc);
    if (smoothIndex < 3 && dist > 2.0f) {
        const float turn = npc->TurnToFace(dt, &dir, -1.0f);
        const xVec3 heading = headingAfter(npc, turn);
        const float along = heading.x * facing.x + heading.y * facing.y + heading.z * facing.z;
        // Full throttle needs a heading within about 31 degrees of the facing, or a path that
        // climbs or falls noticeably. Otherwise the NPC slows to 0.25 to take the turn more
        // tightly. Under gravity dir.y is zero, so the slope doesn't count.
        const float factor = along > 0.86f ? 0.75f : (std::fabs(dir.y) > 0.1f ? 0.75f : 0.25f);
        npc->ThrottleAccel(dt, 1, factor);
        npc->ThrottleApply(dt, &heading, 0);
        if (!gravityOn(npc)) {
            f->dpos.y = npc->speed * dt / dist * delta.y;
            f->mode |= XENT_FRAME_DPOS;
        }
    } else {
        // On the last point, or within 2 units of any, the NPC is moved straight at the target and
        // merely turns to face it, as in MoveNormal.
        npc->TurnToFace(dt, &dir, -1.0f);
        const float along = dir.x * facing.x + dir.y * facing.y + dir.z * facing.z;
        npc->ThrottleAccel(dt, 1, along > 0.5f ? 0.75f : 0.25f);
        const xVec3 d = dir * (npc->speed * dt);
        if (gravityOn(npc)) {
            f->dpos.x = d.x;
            f->dpos.z = d.z;
        } else {
            f->dpos = d;
        }
        f->mode |= XENT_FRAME_DPOS;
    }
}

// Wander.

int32_t zNPCGoalWander::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        drawFidget(npc);
        if (npc->pathCurrent) {
            home = *npc->pathCurrent->PosGet();
            wanderTime = npc->pathCurrent->Delay();
            wanderRadius = npc->pathCurrent->RadiusZone();
        } else {
            home = *npc->Pos();
            wanderTime = 0.0f;
            wanderRadius = 0.0f;
        }
        // A missing or very small delay or radius is raised to 1, which also keeps the timers
        // below above zero.
        wanderTime = std::max(wanderTime, 1.0f);
        wanderRadius = std::max(wanderRadius, 1.0f);
        // The first heading: toward a point ahead of home, a little aside.
        const xVec3& face = *NPCC_faceDir(npc);
        const xVec3& right = *NPCC_rightDir(npc);
        // With xurand between 0 and 1 and a radius of 8, the aim lies up to 6 units ahead of home
        // and up to 1.5 to either side.
        const float ahead = 0.75f * wanderRadius * xurand();
        const float aside = 0.1875f * wanderRadius * 2.0f * (xurand() - 0.5f);
        xVec3 aim = home + face * ahead + right * aside - *npc->Pos();
        if (gravityOn(npc)) aim.y = 0.0f;
        const float len = aim.length();
        // Falls back to the facing when the aim lies almost on the NPC, where there is no
        // direction to normalise.
        wanderDir = len > 0.00001f ? aim * (1.0f / len) : face;
        dirTimer = std::min(0.25f * wanderRadius, 3.0f);
        aimTimer = std::min(0.25f * dirTimer, 3.0f);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalWander::Resume(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) drawFidget(npc);
    return zNPCGoalCommon::Resume(dt, ctxt);
}

void zNPCGoalWander::CalcNewDir() {
    zNPCCommon* npc = NPC();
    if (!npc) return;
    const float len = NPCC_aimVary(&wanderDir, npc->Pos(), &home, wanderRadius, 0, nullptr);
    if (gravityOn(npc)) wanderDir.y = 0.0f;
    if (len < wanderRadius) {
        // Out of the player's way.
        xEnt* player = zEntPlayer_Entity();
        if (player && player->model) {
            xVec3 toPlayer{};
            const float dist = std::sqrt(npc->XZDstSqToPlayer(&toPlayer, nullptr));
            // Right beside the player the direction away is unreliable, and dividing by the
            // distance could blow up, so a random side of the player is chosen. From 1 to 10 units
            // a unit push away from the player is added instead.
            if (dist < 1.0f) {
                xVec3 r = *NPCC_rightDir(player);
                if (xrand() & 0x800000) r = r * -1.0f;
                wanderDir += r;
            } else if (dist < 10.0f) {
                wanderDir += toPlayer * (-1.0f / dist);
            }
        }
    }
    const float l = wanderDir.length();
    // If the pushes cancel out, the tiny vector is left as it is, not divided by almost zero.
    if (l > 0.00001f) wanderDir = wanderDir * (1.0f / l);
    const float m = std::max(0.5f, len);
    const float n = wanderRadius * xurand() + m;
    const float move = npc->config ? npc->config->moveSpeed : 0.0f;
    // The timers are travel times. For example, m 2, n 4 and speed 2 give 1 second before the
    // direction may be reviewed and 2 before it must be. Below speed 0.5 the division would give
    // very long times, so a quarter of the distance is used.
    if (move < 0.5f) {
        aimTimer = 0.25f * m;
        dirTimer = 0.25f * n;
    } else {
        aimTimer = m / move;
        dirTimer = n / move;
    }
}

int32_t zNPCGoalWander::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    countDown(wanderTime, dt);
    countDown(dirTimer, dt);
    countDown(aimTimer, dt);
    // The NPC holds its course at least until aimTimer ends. After that a new direction is chosen
    // near the edge of the zone, at about 97 percent of the radius, or when dirTimer has ended
    // too.
    if (aimTimer < 0.0f) {
        xVec3 v;
        if (npc->XYZDstSqToPos(&home, &v) > 0.95f * wanderRadius * wanderRadius || dirTimer < 0.0f) CalcNewDir();
    }
    // The time is renewed when there is nowhere to go: 3 seconds without a current point, or the
    // point's delay if it leads to no other. So the pop below happens when a way onward exists.
    if (wanderTime < 0.0f) {
        if (!npc->pathCurrent) {
            wanderTime = 3.0f;
        } else if (!npc->pathNext) {
            xMovePoint* n = nullptr;
            zMovePointGetNext(npc->pathCurrent, nullptr, &n, nullptr);
            if (!n) wanderTime = npc->pathCurrent->Delay();
        }
    }
    if (wanderTime < 0.0f) return transition(trantype, GOAL_TRAN_POP, 1);
    if (!(optionFlags & 0x1) && npc->fidgetTimer < 0.0f) return transition(trantype, GOAL_TRAN_PUSH, NPC_GOAL_FIDGET);
    npc->ThrottleAccel(dt, 1, 0.75f);
    const float turn = npc->TurnToFace(dt, &wanderDir, -1.0f);
    const xVec3 heading = headingAfter(npc, turn);
    npc->ThrottleApply(dt, &heading, 0);
    if (!gravityOn(npc) && npc->frame) {
        xVec3 v;
        const float d2 = npc->XYZDstSqToPos(&home, &v);
        if (std::fabs(v.y) > 0.1f && d2 > 0.0f) {
            npc->frame->dpos.y = npc->speed * dt * v.y / d2;
            npc->frame->mode |= XENT_FRAME_DPOS;
        }
    }
    countDown(npc->fidgetTimer, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Waiting.

int32_t zNPCGoalWaiting::Enter(float dt, void* ctxt) {
    zNPCCommon* npc = NPC();
    if (npc) {
        // With the flag set, the waitTime already stored is kept. Otherwise a point's delay above
        // 0.75 is used, or 10, varied by an eighth: 10 gives 8.75 to 11.25.
        if (!(infoFlags & NPC_GINFO_LOOPCOUNT)) {
            const float delay = npc->pathCurrent ? npc->pathCurrent->Delay() : 0.0f;
            const float d = delay > 0.75f ? delay : 10.0f;
            waitTime = d * (1.0f + 0.25f * (xurand() - 0.5f));
        }
        infoFlags = 0;
        waitTime = std::max(waitTime, 0.75f);
        holdStill(npc, true);
        drawFidget(npc);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalWaiting::Resume(float dt, void* ctxt) {
    // A wait almost used up before a fidget is topped up to half a second, so the NPC doesn't
    // leave the moment it resumes.
    if (waitTime < 0.15f) waitTime = 0.5f;
    if (zNPCCommon* npc = NPC()) {
        holdStill(npc, true);
        drawFidget(npc);
    }
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalWaiting::Exit(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) npc->RestoreColFlags();
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalWaiting::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCCommon* npc = NPC();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    npc->VelStop();
    if (waitTime < 0.0f) {
        TriggerExit();
    } else if (!(optionFlags & 0x1) && npc->fidgetTimer < 0.0f) {
        return transition(trantype, GOAL_TRAN_PUSH, NPC_GOAL_FIDGET);
    } else {
        LoopCountSet(2);
    }
    countDown(waitTime, dt);
    countDown(npc->fidgetTimer, dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Dead and limbo.

int32_t zNPCGoalDead::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        // Saved before the flags are cleared, since Exit restores them from here.
        savedEntityFlags = npc->moreFlags;
        xEntHide(npc);
        npc->moreFlags = 0;
        npc->pflags = 0;
        npc->ownCheckMask = 0;
        npc->ownPenMask = 0;
        npc->chkby = 0;
        npc->penby = 0;
        if (npc->model) npc->model->flags &= uint16_t(~kModelEvaluate);
        npc->npcMiscFlags |= NPC_MISC_HIDDEN;
        // Bit 0x1 suppresses the death event for this entry alone, as deadFlags is cleared right
        // after.
        if (!(deadFlags & 0x1)) zEntEvent(&npc->base, 0, &npc->base, kEvDeath, nullptr, nullptr, 0);
    }
    deadFlags = 0;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalDead::Exit(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        xEntShow(npc);
        npc->RestoreColFlags();
        // Comes after xEntShow and RestoreColFlags, so the saved value is the one that stands in
        // the end.
        npc->moreFlags = savedEntityFlags;
        if (npc->model) npc->model->flags |= kModelEvaluate;
        npc->npcMiscFlags &= uint8_t(~NPC_MISC_HIDDEN);
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalLimbo::Enter(float dt, void* ctxt) {
    // Has to come before the base Enter, which reads deadFlags and then clears them.
    DieQuietly();
    return zNPCGoalDead::Enter(dt, ctxt);
}

int32_t zNPCGoalLimbo::NPCMessage(NPCMsg* msg) {
    switch (msg->msgid) {
    case NPC_MID_SYSEVENT: {
        // The event field is read just when infotype says that the message carries a system event;
        // otherwise 0 matches none of the cases.
        const uint32_t ev = msg->infotype == NPC_MDAT_SYSEVENT ? msg->sysevent.event : 0;
        // Being switched on is the one message here that leads out of limbo, to the psyche's
        // safety goal. Switching off, respawn and damage are reported as taken but change nothing.
        if (ev == kEvSetActiveOn) {
            if (psyche) psyche->GoalSet(psyche->GIDOfSafety(), 0);
            return 1;
        }
        return ev == kEvSetActiveOff || ev == kEvRespawn ? 1 : 0;
    }
    case NPC_MID_RESPAWN:
    case NPC_MID_DAMAGE: return 1;
    default: return 0;
    }
}

// Development goals.

namespace {

// Shared by the development goals: switches to the goal asked for unless it is the one already
// running. It returns 1 for unknown messages too, so these goals let no message pass as untaken.
int32_t devMessage(xPsyche* psyche, int32_t msgid, int32_t self) {
    int32_t to = 0;
    switch (msgid) {
    case NPC_MID_DEV_A: to = NPC_GOAL_DEVANIMCYCLE; break;
    case NPC_MID_DEV_B: to = NPC_GOAL_DEVANIMSPIN; break;
    case NPC_MID_DEV_C: to = NPC_GOAL_DEVHERO; break;
    case kMsgDevD: to = psyche ? psyche->GIDOfSafety() : 0; break;
    default: return 1;
    }
    if (to && to != self && psyche) psyche->GoalSet(to, 0);
    return 1;
}

const xVec3 kAhead{0.0f, 0.0f, 1.0f};

}  // namespace

xAnimState* zNPCGoalDEVAnimCycle::ASTGetNext(xAnimState* state) {
    zNPCCommon* npc = NPC();
    xAnimTable* t = npc ? npc->AnimGetTable() : nullptr;
    if (!t) return nullptr;
    // After the last state, or without a current one, the cycle begins again at the head of the
    // list.
    return state && state->next ? state->next : t->stateList;
}

int32_t zNPCGoalDEVAnimCycle::Enter(float dt, void* ctxt) {
    zNPCCommon* npc = NPC();
    xAnimTable* t = npc ? npc->AnimGetTable() : nullptr;
    if (t && t->stateList) DoExplicitAnim(t->stateList->id, 0);
    // Calls xGoal directly, because the common Enter could start the goal's own pick over the
    // first state.
    return xGoal::Enter(dt, ctxt);
}

int32_t zNPCGoalDEVAnimCycle::Exit(float dt, void* ctxt) { return xGoal::Exit(dt, ctxt); }

int32_t zNPCGoalDEVAnimCycle::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCCommon* npc = NPC()) {
        npc->VelStop();
        npc->TurnToFace(dt, &kAhead, -1.0f);
        // Switches when less than about one frame is left, before the animation can end or wrap.
        if (npc->AnimTimeRemain(nullptr) < 0.001f + dt)
            if (xAnimState* next = ASTGetNext(npc->AnimCurState())) DoExplicitAnim(next->id, 0);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalDEVAnimCycle::NPCMessage(NPCMsg* msg) { return devMessage(psyche, msg->msgid, goalId); }

void zNPCGoalDEVAnimSpin::ASTMolestAnim(xAnimState* state) {
    // Puts back an earlier change first; otherwise its saved flags would be overwritten and lost.
    ASTUnmolestAnim();
    if (!state) return;
    savedStateFlags = state->flags;
    savedStateId = state->id;
    state->flags = (state->flags & ~0x20u) | 0x10u;
}

void zNPCGoalDEVAnimSpin::ASTUnmolestAnim() {
    if (!savedStateId) return;
    zNPCCommon* npc = NPC();
    if (xAnimState* s = npc ? npc->AnimFindState(savedStateId) : nullptr) s->flags = savedStateFlags;
    savedStateFlags = 0;
    savedStateId = 0;
}

int32_t zNPCGoalDEVAnimSpin::Enter(float dt, void* ctxt) {
    if (zNPCCommon* npc = NPC()) {
        xAnimState* cur = npc->AnimCurState();
        // The flags are changed before the state is started again, and the id is saved so that
        // Exit can undo it even if another animation is playing by then.
        ASTMolestAnim(cur);
        if (cur) DoExplicitAnim(cur->id, 1);
    }
    return xGoal::Enter(dt, ctxt);
}

int32_t zNPCGoalDEVAnimSpin::Exit(float dt, void* ctxt) {
    ASTUnmolestAnim();
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalDEVAnimSpin::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCCommon* npc = NPC()) {
        npc->VelStop();
        if (npc->frame) {
            // One full turn a second: a frame of 0.05 turns the NPC by about 0.314 radians.
            npc->frame->drot.angle = 2.0f * kPi * dt;
            npc->frame->mode |= XENT_FRAME_DROT;
        }
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalDEVAnimSpin::NPCMessage(NPCMsg* msg) { return devMessage(psyche, msg->msgid, goalId); }

// Goes through the common Enter, unlike the other two development goals, so the NPC's pick for
// this goal can start.
int32_t zNPCGoalDEVHero::Enter(float dt, void* ctxt) { return zNPCGoalCommon::Enter(dt, ctxt); }

int32_t zNPCGoalDEVHero::Exit(float dt, void* ctxt) { return xGoal::Exit(dt, ctxt); }

int32_t zNPCGoalDEVHero::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCCommon* npc = NPC()) {
        npc->VelStop();
        npc->TurnToFace(dt, &kAhead, -1.0f);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalDEVHero::NPCMessage(NPCMsg* msg) { return devMessage(psyche, msg->msgid, goalId); }

// The creator of families N and X.

namespace {
template <class G>
xFactoryInst* make(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}
}  // namespace

xFactoryInst* GOALCreate_Standard(int32_t goalId, ZyvMemGrow* grow, void*) {
    switch (goalId) {
    case NPC_GOAL_IDLE: return make<zNPCGoalIdle>(goalId, grow);
    case NPC_GOAL_WANDER: return make<zNPCGoalWander>(goalId, grow);
    case NPC_GOAL_PATROL: return make<zNPCGoalPatrol>(goalId, grow);
    case NPC_GOAL_FIDGET: return make<zNPCGoalFidget>(goalId, grow);
    case NPC_GOAL_WAITING: return make<zNPCGoalWaiting>(goalId, grow);
    case NPC_GOAL_DEAD: return make<zNPCGoalDead>(goalId, grow);
    case NPC_GOAL_NOMANLAND: return make<zNPCGoalNoManLand>(goalId, grow);
    case NPC_GOAL_LIMBO: return make<zNPCGoalLimbo>(goalId, grow);
    case NPC_GOAL_DEVANIMCYCLE: return make<zNPCGoalDEVAnimCycle>(goalId, grow);
    case NPC_GOAL_DEVANIMSPIN: return make<zNPCGoalDEVAnimSpin>(goalId, grow);
    case NPC_GOAL_DEVHERO: return make<zNPCGoalDEVHero>(goalId, grow);
    // Ids not built here give null, so the caller must check the result.
    default: return nullptr;
    }
}
