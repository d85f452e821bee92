/*
 * Drives a three-piece band: a master and two slaves stacked on it. The master's alert writes
 * bandState, and the slaves' goals read it through Route, which swaps each slave to the goal that
 * suits the state or pushes the bonked goal when its hit points are gone. Slaves are mostly placed
 * by writing their frame directly, relative to the master, so their Process steps need a live
 * master pointer and check it first. Master and slaves share one deflating flight, set up, stepped
 * and undone by three helpers that must be used together.
 */
#include "game/enemies/zNPCGoalTubelet.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/enemies/zNPCRobotKind.h"
#include "game/enemies/zNPCTypeTubelet.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

// About 3.54, the diagonal of the 2.5 sideways and 2.5 up that Escape uses for its anchor.
const float dst_tetherMax = std::sqrt(2.5f * 2.5f + 2.5f * 2.5f);

namespace {

constexpr float kPi = 3.14159265358979f;

constexpr int32_t goalR(char c) { return zNPCGoalRoboId(c); }

// Places the entity outright instead of by velocity; the mode bit goes with the matrix write.
// Without a frame nothing happens.
void markPos(zNPCCommon* npc, const xVec3& p) {
    if (!npc->frame) return;
    npc->frame->mat.pos = p;
    npc->frame->mode |= 0x1;
}

// The angle is the turn for one step, not a rate, so callers multiply by dt. It replaces the
// previous step, which yawStepOf reads back for those who want to build on it.
void yawStep(zNPCCommon* npc, float step) {
    if (!npc->frame) return;
    npc->frame->drot.angle = step;
    npc->frame->mode |= XENT_FRAME_DROT;
}

float yawStepOf(const zNPCCommon* npc) { return npc->frame ? npc->frame->drot.angle : 0.0f; }

// The slave rides with the master's turn.
void copyMasterRotation(zNPCCommon* npc, zNPCCommon* master) {
    if (!npc->frame || !master || !master->model || !master->model->mat) return;
    // Only the three axes are taken, so the position markPos wrote just before stays. The yaw is
    // copied as well, to keep the angle in agreement with the matrix.
    const xMat4x3& m = *master->model->mat;
    npc->frame->mat.right = m.right;
    npc->frame->mat.up = m.up;
    npc->frame->mat.at = m.at;
    npc->frame->rot.angle = master->frame ? master->frame->rot.angle : npc->frame->rot.angle;
    npc->frame->mode |= 0x1;
}

// On its stack spot, turned with the master.
void rideStacked(zNPCTubeSlave* s) {
    xVec3 stacked{};
    s->PosStacked(&stacked);
    markPos(s, stacked);
    copyMasterRotation(s, s->master);
}

// Undone by RestoreColFlags in deflateEnd; a goal that calls deflateBegin must therefore call
// deflateEnd on its way out.
void collisionOff(zNPCCommon* npc) {
    npc->chkby = 0;
    npc->penby = 0;
    npc->ownCheckMask = 0;
    npc->ownPenMask = 0;
}

float horizontal(const xVec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The deflating flight the master and its slaves share: the limp atomic in
// place of the others, no collision, and the flight from rest.
template <class Goal>
void deflateBegin(Goal& goal, zNPCRobot* npc) {
    if (npc) {
        npc->ModelAtomicHide(0, nullptr);
        npc->ModelAtomicHide(1, nullptr);
        npc->ModelAtomicShow(4, nullptr);
        collisionOff(npc);
    }
    // Set even without a robot, so the goal never starts with values left from an earlier flight.
    goal.flightSpeed = 0.0f;
    goal.loopsLeft = 2;
    goal.atomicScale = 1.0f;
}

void deflateEnd(zNPCRobot* npc) {
    if (!npc) return;
    // The flight shrinks this part, so it is put back to full size for the next time it is shown.
    if (xModelInstance* part = npc->ModelAtomicFind(4, -1, nullptr)) part->scale = {1.0f, 1.0f, 1.0f};
    npc->RestoreColFlags();
}

// Shrinks, spins and rises like a balloon letting its air out; once its
// animation loops are spent, SETs the goal after and returns it, else 0.
template <class Goal>
int32_t deflateStep(Goal& goal, zNPCRobot* npc, float dt, float yaw, en_trantype* trantype, int32_t after) {
    // A loop counts as spent when the animation would end within this step, with a small margin.
    // Starting from 2, the second such pass leaves before the robot is moved again.
    if (npc->AnimTimeRemain(nullptr) < dt + 0.001f) --goal.loopsLeft;
    if (goal.loopsLeft <= 0) return ROBO_Request(trantype, GOAL_TRAN_SET, after);
    if (npc->frame) {
        npc->frame->vel = *NPCC_faceDir(npc) * goal.flightSpeed;
        // Overrides the facing's vertical part, so the climb is a steady 1.5 whatever the tilt.
        npc->frame->vel.y = 1.5f;
        npc->frame->mode |= 0x4;
    }
    yawStep(npc, yaw);
    const float scale = goal.atomicScale;
    if (xModelInstance* part = npc->ModelAtomicFind(4, -1, nullptr)) part->scale = {scale, scale, scale};
    // Updated after use, so the first pass shows full size at rest. The scale loses 0.5 a second
    // and reaches its floor of 0.15 after 1.7 seconds; the speed gains 10 a second and tops out
    // after one.
    goal.atomicScale = std::max(0.15f, scale - 0.5f * dt);
    goal.flightSpeed = std::min(10.0f, goal.flightSpeed + 10.0f * dt);
    xVec3 at{};
    if (npc->GetVertPos(NPC_MDLVERT_PROPEL, &at)) zFX_SpawnBubbleTrail(&at, 1);
    return 0;
}

// Frolic from the slave's distance to the master, stacking to start again.
void ducklingStart(zNPCGoalTubeDuckling& goal, zNPCTubeSlave* s) {
    goal.cycleA = goal.cycleB = 0.0f;
    // Bit 1 means the stacking path still has to be measured; bit 2 means the slave is not yet on
    // its spot, which holds Route back from the attack.
    goal.duckFlags = 1 | 2;
    goal.blend = 1.0f;
    if (!s) return;
    if (s->master) goal.masterDist = horizontal(*xEntGetPos(s->master) - *xEntGetPos(s));
    s->VelStop();
}

}  // namespace

// The routing of the slaves' goals by the band state.

template <class Base>
zNPCTubeSlave* zNPCGoalTubeBase<Base>::Slave() const {
    // Null when the goal's owner is not a slave, which the callers test for.
    return dynamic_cast<zNPCTubeSlave*>(this->NPC());
}

template <class Base>
zNPCPipsy* zNPCGoalTubeBase<Base>::Master() const {
    zNPCTubeSlave* s = Slave();
    return s ? s->master : nullptr;
}

// Returns the goal to change to, or 0 to stay. In each state the letters that already fit map to
// 0; the rest are SET to the state's goal. Callers must return a nonzero result at once, since
// trantype has been filled in.
template <class Base>
int32_t zNPCGoalTubeBase<Base>::Route(en_trantype* trantype) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = Master();
    if (!s || !m) return 0;
    // The low byte of a goal id is its letter.
    const char self = char(this->GetID() & 0xFF);
    const int32_t state = m->bandState;
    const bool alive = s->hitPoints > 0;
    int32_t to = 0;
    switch (state) {
    // A bonked slave, T with no hit points, may stay where it is in the calm, alert and forming
    // states; once it has hit points again it is moved on.
    case TUBE_STATE_CALM: to = self == 'P' || (self == 'T' && !alive) ? 0 : goalR('P'); break;
    case TUBE_STATE_ALERT:
        if (self == 'P') {
            // The duckling goal does the climb onto the stack itself, so it is kept until
            // StackInterp reports arrival and bit 2 is cleared.
            auto* duck = dynamic_cast<zNPCGoalTubeDuckling*>(this);
            to = duck && (duck->duckFlags & 2) ? 0 : goalR('Q');
        } else {
            to = self == 'Q' || (self == 'T' && !alive) ? 0 : goalR('Q');
        }
        break;
    case TUBE_STATE_LASSOED: to = self == 'R' ? 0 : goalR('R'); break;
    case TUBE_STATE_DEFLATING: to = self == 'V' ? 0 : goalR('U'); break;
    // V is the end of the line. O goes there directly, while the others deflate through U first.
    case TUBE_STATE_DEAD: to = self == 'V' ? 0 : self == 'O' ? goalR('V') : goalR('U'); break;
    case TUBE_STATE_FORMING: to = self == 'S' || (self == 'T' && !alive) ? 0 : goalR('S'); break;
    default: break;
    }
    // Without this a dying slave would be SET to its own goal on each pass, and Enter would
    // restart the flight.
    if (to == goalR('U') && self == 'U') to = 0;
    if (to) return ROBO_Request(trantype, GOAL_TRAN_SET, to);
    // Pushed, not SET, so the goal beneath is kept. The stack check stops a second push while T is
    // already there.
    if (!alive && (self == 'P' || self == 'Q' || self == 'S') && this->psyche &&
        !this->psyche->GIDInStack(goalR('T')))
        return ROBO_Request(trantype, GOAL_TRAN_PUSH, goalR('T'));
    return 0;
}

// The member bodies live in this file, so each base the slaves' goals use needs its instantiation
// here, or other files fail to link.
template class zNPCGoalTubeBase<zNPCGoalCommon>;
template class zNPCGoalTubeBase<zNPCGoalDead>;

// The master's alert.

zNPCGoalAlertPipsy::zNPCGoalAlertPipsy(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertPipsy::Enter(float dt, void* ctxt) {
    if (auto* m = dynamic_cast<zNPCPipsy*>(Robot())) m->bandState = TUBE_STATE_ALERT;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertPipsy::Resume(float dt, void* ctxt) {
    // Needed again because Process sets the band calm before pushing the taunt; this calls the
    // slaves back to the stack.
    if (auto* m = dynamic_cast<zNPCPipsy*>(Robot())) m->bandState = TUBE_STATE_ALERT;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertPipsy::Exit(float dt, void* ctxt) {
    zNPC_SNDStop(NPC_SND_TUBE_ATTACK);
    // Cleared so that the next arrival starts the attack sound again.
    if (auto* m = dynamic_cast<zNPCPipsy*>(Robot())) m->steamFlag = 0;
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalAlertPipsy::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    auto* m = dynamic_cast<zNPCPipsy*>(Robot());
    if (!m) return xGoal::Process(trantype, dt, ctxt, scene);
    int32_t g = 0;
    // A player who is down is taunted; otherwise the master gives up when SomethingWonderful
    // answers true, when it is outside its arena, or when the player is. The last test waits until
    // timer 0 passes 0.25, so the alert is not dropped right after it starts.
    if (ROBO_PlayerDown()) {
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT))) {
            taunt->LoopCountSet(1000);
            g = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_TAUNT);
        }
    } else if (m->SomethingWonderful() || !m->arena.IncludesNPC(m, 0.0f, nullptr) ||
               (psyche->TimerGet(0) > 0.25f && !m->arena.IncludesPlayer(0.0f, nullptr))) {
        g = ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    }
    if (g) {
        // Done for the push and the SET alike, so the slaves stop attacking whenever the master
        // does.
        m->bandState = TUBE_STATE_CALM;
        return g;
    }
    m->Chk_IsBonked();
    if (m->hitPoints > 0) {
        m->ModelAtomicShow(0, nullptr);
        m->ModelAtomicHide(1, nullptr);
        m->ModelAtomicHide(4, nullptr);
    }
    const int32_t arrived = GoHome(dt);
    // Each pass adds to the previous turn step while bonkSpin runs down by a full turn's radians a
    // second: a value of 2 pi lasts one second. After that a master without hit points loses 3
    // percent of its step per pass.
    if (m->bonkSpin > 0.0f) {
        yawStep(m, yawStepOf(m) - dt * m->bonkSpin);
        m->bonkSpin -= 2.0f * kPi * dt;
    } else if (m->hitPoints == 0) {
        yawStep(m, yawStepOf(m) * 0.97f);
    }
    if (m->hitPoints > 0) {
        SteamSpin(dt, arrived);
        // steamFlag makes the sound start once per arrival instead of on each pass.
        if (arrived && !m->steamFlag) DoskAttackBegin();
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Returns 1 once close enough to attack. The stopping ring is the arena radius less 15, never
// below zero: a radius of 20 gives 5, so the master stops within 6, creeps between 6 and 7 and
// runs beyond that.
int32_t zNPCGoalAlertPipsy::GoHome(float dt) {
    zNPCRobot* m = Robot();
    const float r = std::max(m->arena.Radius(1.0f) - 15.0f, 0.0f);
    xVec3 v = m->arena.home - *xEntGetPos(m);
    v.y = 0.0f;
    const float d = v.length();
    if (d < 1.0f + r) {
        m->VelStop();
        return 1;
    }
    // Past the early return d is at least 1, so the division is sound.
    const xVec3 dir = v * (1.0f / d);
    if (d > 2.0f + r) m->ThrottleAdjust(dt, 7.2f, 5.5f);
    else m->ThrottleAdjust(dt, 0.25f, 0.5f);
    m->ThrottleApply(dt, &dir, 0);
    return 0;
}

// Holds the turn step between 5 and 5.5 degrees per pass, and the steam flows only inside that
// band. From rest the step grows by 5 degrees a second in the negative direction, taking about one
// second. Above the band it is cut by a fifth: 0.1 becomes 0.08, which then grows back into range.
void zNPCGoalAlertPipsy::SteamSpin(float dt, int32_t arrived) {
    zNPCRobot* m = Robot();
    float y = yawStepOf(m);
    const float a = std::fabs(y);
    if (a > 0.0959931f) y *= 0.8f;
    else if (a < 0.0872665f) y -= 0.0872665f * dt;
    else if (arrived) DoskAttackParSys();
    yawStep(m, y);
}

void zNPCGoalAlertPipsy::DoskAttackBegin() {
    auto* m = dynamic_cast<zNPCPipsy*>(Robot());
    m->steamFlag = 1;
    zNPC_SNDPlay3D(NPC_SND_TUBE_ATTACK, m);
}

void zNPCGoalAlertPipsy::DoskAttackParSys() {
    zNPCRobot* m = Robot();
    xVec3 nozzle{};
    if (!m->GetVertPos(NPC_MDLVERT_ATTACK, &nozzle)) nozzle = *xEntGetCenter(m);
    const xVec3 face = *NPCC_faceDir(m);
    // The line of sight is tested only now and then and its length reused between tests. A count
    // of 5 is used up on the sixth pass, a count of 6 on the seventh.
    if (--steamCheck < 0) {
        const xVec3 ahead = *xEntGetPos(m) + face * 10.0f;
        xCollis coll{};
        if (!m->HaveLOSToPos(&ahead, 10.0f, globals.sceneCur, nullptr, &coll)) steamLength = coll.dist;
        else steamLength = 10.0f;
        steamCheck = (xrand() & 0x800000) ? 6 : 5;
        // Keeps an obstacle right at the nozzle from giving the spiral no length at all.
        steamLength = std::clamp(steamLength, 0.25f, 10.0f);
    }
    const xVec3 vel = face * 5.0f;
    // Length over speed gives the time to cover it: 10 units at speed 5 take 2 seconds, so the
    // steam ends at the obstacle.
    NPAR_EmitTubeSpiral(&nozzle, &vel, steamLength / 5.0f);
}

// The master's deflating death.

zNPCGoalDeflate::zNPCGoalDeflate(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalDeflate::Enter(float dt, void* ctxt) {
    zNPCRobot* m = Robot();
    deflateBegin(*this, m);
    if (m) {
        xModelInstance* bonked = m->ModelAtomicFind(1, -1, nullptr);
        xModelInstance* limp = m->ModelAtomicFind(4, -1, nullptr);
        // The limp part takes over where the bonked one stood, half a unit higher, so the swap
        // does not jump. Without either matrix it keeps its own place.
        if (bonked && limp && bonked->mat && limp->mat) {
            limp->mat->pos = bonked->mat->pos;
            limp->mat->pos.y += 0.5f;
        }
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalDeflate::Exit(float dt, void* ctxt) {
    deflateEnd(Robot());
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalDeflate::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* m = Robot();
    if (!m) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = deflateStep(*this, m, dt, -3.0f * kPi * dt, trantype, NPC_GOAL_AFTERLIFE)) return g;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// The slave's base goal.

zNPCGoalTubePal::zNPCGoalTubePal(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) {
    SetFlags(12);
    // Goes with the EvalRules override, where this goal does its routing; the other slave goals
    // call Route from Process.
    AddFlags(XGOAL_EVALRULES);
    NoAutoAnim();
}

int32_t zNPCGoalTubePal::Enter(float dt, void* ctxt) {
    if (zNPCTubeSlave* s = Slave()) {
        s->ModelAtomicShow(0, nullptr);
        s->ModelAtomicHide(1, nullptr);
        s->ModelAtomicHide(4, nullptr);
        s->VelStop();
        if (s->master) s->SetMaster(s->master, s->tubeSpot);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubePal::EvalRules(en_trantype* trantype, float dt, void* ctxt) {
    if (int32_t g = Route(trantype)) return g;
    return xGoal::EvalRules(trantype, dt, ctxt);
}

// Frolic round the master, and stacking on it.

zNPCGoalTubeDuckling::zNPCGoalTubeDuckling(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(4); }

int32_t zNPCGoalTubeDuckling::Enter(float dt, void* ctxt) {
    ducklingStart(*this, Slave());
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeDuckling::Resume(float dt, void* ctxt) {
    ducklingStart(*this, Slave());
    return zNPCGoalCommon::Resume(dt, ctxt);
}

// Slides the slave toward its stack spot along the line measured by Process, which must have set
// stackDir and stackLeft and checked the master. Returns 0 on the spot, 1 on the way, and 2 on the
// way while still facing more than about 26 degrees off the master.
int32_t zNPCGoalTubeDuckling::StackInterp(float dt) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = s->master;
    // A tenth faster than the quicker of the two, so the slave can catch up with a master that is
    // turning.
    const float rate = 1.1f * std::max(s->config ? s->config->turnSpeed : 0.0f, m->config ? m->config->turnSpeed : 0.0f);
    s->TurnToFace(dt, NPCC_faceDir(m), rate);
    xVec3 stacked{};
    s->PosStacked(&stacked);
    if (stackLeft < 0.0f) {
        markPos(s, stacked);
        return 0;
    }
    // The offset is taken from the current spot, so a moving master carries the slave along. With
    // 3 left and a speed of 2 the slide takes 1.5 seconds, and the next pass snaps it into place.
    markPos(s, stacked + stackDir * stackLeft);
    stackLeft = std::max(stackLeft - (s->config ? s->config->moveSpeed : 1.0f) * dt, -1.0f);
    return NPCC_faceDir(s)->dot(*NPCC_faceDir(m)) < 0.9f ? 2 : 1;
}

void zNPCGoalTubeDuckling::Frolic(float dt) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = s->master;
    const int32_t spot = s->tubeSpot;
    yawStep(s, (spot == 2 ? 1.0f : -1.0f) * 1.0472f * dt);
    const float move = s->config ? s->config->moveSpeed : 0.0f;
    float h = 0.0f, L = 4.0f, o = 0.0f, g = 0.0f;
    // The two spots get their own radius, period, direction and height, so the slaves circle
    // opposite ways at 1.5 and 3 above the master.
    if (spot == 1) h = std::min(2.5f, move), L = 5.0f, o = -1.0f, g = 1.5f;
    else if (spot == 2) h = std::min(2.5f, move), L = 5.66667f, o = 1.0f, g = 3.0f;
    // For the first second the radius eases from the distance the slave had at the start to its
    // own, so it does not leap onto the path.
    if (blend >= 0.0f) {
        h = masterDist + SMOOTH(1.0f - std::clamp(blend, 0.0f, 1.0f), 0.0f, h - masterDist);
    }
    const float w = std::clamp(blend, 0.0f, 1.0f);
    const float k = blend >= 0.0f ? 1.0f - w : 1.0f;
    blend = std::max(blend - dt, -1.0f);
    const float A = NPCC_TmrCycle(&cycleA, dt, L) * L;
    const float B = NPCC_TmrCycle(&cycleB, dt, 1.0f);
    const float a = 2.0f * kPi * o * A / L;
    xVec3 p = *xEntGetPos(m);
    // A figure eight: x swings twice for each swing of z. An eighth into the cycle, with o at 1, z
    // is 0.71 h and x is h; at a quarter z is h and x is back to 0.
    p.z += h * std::sin(a);
    p.x += h * std::sin(2.0f * a);
    float height = g + k * 0.35f * o * std::sin(kPi * B);
    if (k < 1.0f && s->model && s->model->mat && m->model && m->model->mat)
        height -= k * (s->model->mat->pos.y - (m->model->mat->pos.y + height));
    p.y += height;
    markPos(s, p);
}

int32_t zNPCGoalTubeDuckling::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s || !s->master) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = Route(trantype)) return g;
    if (s->master->bandState == TUBE_STATE_ALERT) {
        // Runs once per climb. The offset is measured from the stack spot outward, the form
        // StackInterp expects.
        if (duckFlags & 1) {
            duckFlags &= ~1u;
            xVec3 stacked{};
            s->PosStacked(&stacked);
            const xVec3 v = *xEntGetPos(s) - stacked;
            stackLeft = v.length();
            // Too short to normalise; the negative value makes StackInterp snap to the spot
            // straight away.
            if (stackLeft < 0.001f) {
                stackLeft = -1.0f;
            } else {
                stackDir = v * (1.0f / stackLeft);
            }
        }
        if (StackInterp(dt) == 0) duckFlags &= ~2u;
        // Kept current during the climb, so a band that calms halfway goes back to frolicking from
        // where the slave is.
        blend = 1.0f;
        masterDist = horizontal(*xEntGetPos(s->master) - *xEntGetPos(s));
    } else {
        // Both bits are raised again so that the next alert measures a new path.
        duckFlags |= 1 | 2;
        Frolic(dt);
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Stacked on the master: the lower slave's beam, the top slave's fury.

zNPCGoalTubeAttack::zNPCGoalTubeAttack(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(4); }

// Shared by Enter and Resume, so coming back from a pushed goal also restarts the fury from its
// watching stage.
void zNPCGoalTubeAttack::Start() {
    zNPCTubeSlave* s = Slave();
    if (!s) return;
    s->VelStop();
    attackFlags = 0;
    if (s->tubeSpot == 2) {
        furyStage = 0;
        spinRate = 0.0f;
    } else {
        furyStage = 1;
        laserRange = 10.0f;
    }
}

int32_t zNPCGoalTubeAttack::Enter(float dt, void* ctxt) {
    Start();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeAttack::Resume(float dt, void* ctxt) {
    Start();
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalTubeAttack::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s || !s->master) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = Route(trantype)) return g;
    xVec3 stacked{};
    s->PosStacked(&stacked);
    markPos(s, stacked);
    if (s->tubeSpot == 2) {
        YelvaAttack(dt);
    } else {
        s->FacePlayer(dt, 3.0f * kPi);
        // The beam runs from the slave along its facing, the laser range long.
        if (!s->GetVertPos(NPC_MDLVERT_ATTACK, &laserStart)) laserStart = *xEntGetCenter(s);
        // Both ends are kept in fields because LaserRender draws from them later.
        laserEnd = laserStart + *NPCC_faceDir(s) * laserRange;
        s->renderRequests |= NPC_RENDER_EXTRA;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

void zNPCGoalTubeAttack::YelvaAttack(float dt) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = s->master;
    switch (furyStage) {
    case 0:
        // The fury waits for harm to the band: it begins once the master or the lower slave has no
        // hit points, or that slave is missing.
        if (m->hitPoints > 0 && m->slaveA && m->slaveA->hitPoints > 0) {
            s->FacePlayer(dt, 2.0f * kPi);
        } else {
            furyStage = 1;
            s->SndPlayRandom(NPC_STYP_WARNBANG);
        }
        break;
    case 1: YelvaSpinUp(dt); break;
    case 2: YelvaSpinDown(dt); break;
    default: break;
    }
    if (furyStage != 0) yawStep(s, dt * spinRate);
}

// Gains 2 pi a second and goes off above 8 pi, so from rest the wind-up lasts about four seconds.
// The blast and the revival happen once, on the pass that changes the stage.
void zNPCGoalTubeAttack::YelvaSpinUp(float dt) {
    spinRate += 2.0f * kPi * dt;
    if (spinRate > 8.0f * kPi) {
        YelvazFury();
        YelvazBlessing();
        furyStage = 2;
    }
}

void zNPCGoalTubeAttack::YelvazFury() {
    zNPCTubeSlave* s = Slave();
    const xVec3 at = *xEntGetCenter(s);
    if (NPCHazard* h = HAZ_Acquire()) {
        // The owner is set before the start. A hazard that cannot be configured is discarded, as
        // it has already been acquired; the pop is heard either way.
        if (h->ConfigHelper(NPC_HAZ_PIPSYBLAST)) {
            h->SetNPCOwner(s);
            h->Start(&at, -1.0f);
        } else {
            h->Discard();
        }
    }
    xSndPlay3D(xStrHash("Tube_pop"), 0.77f, 0.0f, 128, 0, &at, 5.0f, 15.0f, SND_CAT_GAME, 0.0f);
}

// One hit point each is enough for Route to take a knocked-off slave out of the bonked goal, and
// for stage 0 to find the band whole again.
void zNPCGoalTubeAttack::YelvazBlessing() {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = s->master;
    s->hitPoints = 1;
    m->hitPoints = 1;
    if (m->slaveA) m->slaveA->hitPoints = 1;
}

// Back to watching once the spin falls to the slave's normal turn speed, or below zero without a
// config.
void zNPCGoalTubeAttack::YelvaSpinDown(float dt) {
    zNPCTubeSlave* s = Slave();
    spinRate -= 2.0f * kPi * dt;
    if (spinRate < (s->config ? s->config->turnSpeed : 0.0f)) furyStage = 0;
}

void zNPCGoalTubeAttack::LaserRender() { zNPCTubeSlave::laser.Render(&laserStart, &laserEnd); }

// While the master is lassoed.

zNPCGoalTubeLasso::zNPCGoalTubeLasso(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(4); }

int32_t zNPCGoalTubeLasso::Enter(float dt, void* ctxt) {
    if (zNPCTubeSlave* s = Slave()) s->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeLasso::Exit(float dt, void* ctxt) {
    // Hands the dying goal the place the slave was dragged to, so that its flight begins there and
    // not at the stack.
    if (zNPCTubeSlave* s = Slave())
        if (auto* dying = dynamic_cast<zNPCGoalTubeDying*>(psyche->FindGoal(goalR('U'))))
            dying->DeathByLasso(xEntGetPos(s));
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalTubeLasso::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s || !s->master) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = Route(trantype)) return g;
    Escape(dt);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Pulls the slave at 3.5 a second toward a point beside and above the master, to the right for
// spot 2 and to the left otherwise. The caller must have checked the master.
void zNPCGoalTubeLasso::Escape(float dt) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = s->master;
    const float side = s->tubeSpot == 2 ? 1.0f : -1.0f;
    const xVec3 anchor = *xEntGetPos(m) + *NPCC_rightDir(m) * (2.5f * side) + *NPCC_upDir(m) * 2.5f;
    const xVec3 me = *xEntGetPos(s);
    const xVec3 v = anchor - me;
    const float d = v.length();
    const float step = 3.5f * dt;
    if (step > d) {
        markPos(s, anchor);
    } else {
        const xVec3 dir = v * (1.0f / d);
        xVec3 p = me + dir * step;
        // Never farther than the tether from the anchor.
        const xVec3 off = p - anchor;
        const float ol = off.length();
        // A slave beyond the tether is brought straight to its end: one 10 units away lands about
        // 3.54 from the anchor, in the same direction.
        if (d > dst_tetherMax && ol > dst_tetherMax) p = anchor + off * (dst_tetherMax / ol);
        markPos(s, p);
        xVec3 flat{dir.x, 0.0f, dir.z};
        const float fl = flat.length();
        // Straight up or down there is no heading to turn to, so the facing is kept.
        if (fl > 0.00001f) {
            flat = flat * (1.0f / fl);
            s->TurnToFace(dt, &flat, -1.0f);
        }
    }
}

// The band forming.

zNPCGoalTubeBirth::zNPCGoalTubeBirth(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(4); }

int32_t zNPCGoalTubeBirth::Enter(float dt, void* ctxt) {
    if (zNPCTubeSlave* s = Slave()) {
        // Refills a slave that may come here from the dead goal with none left; otherwise Route
        // would push the bonked goal.
        s->hitPoints = s->config ? s->config->hitPoints : 1;
        s->VelStop();
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeBirth::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s || !s->master) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = Route(trantype)) return g;
    rideStacked(s);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Knocked off the stack.

zNPCGoalTubeBonked::zNPCGoalTubeBonked(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalTubeBonked::Enter(float dt, void* ctxt) {
    if (zNPCTubeSlave* s = Slave()) {
        s->ModelAtomicShow(1, nullptr);
        s->ModelAtomicHide(0, nullptr);
        s->ModelAtomicHide(4, nullptr);
        s->hitPoints = 0;
        s->VelStop();
        if (s->master) {
            s->master->PainInTheBand();
            // Points from the slave to the master, so Process subtracts it to find the slave's
            // place.
            toMaster = *xEntGetPos(s->master) - *xEntGetPos(s);
        } else {
            toMaster = {0.0f, 0.0f, 0.0f};
        }
        unbonkTimer = 3.0f;
        // With xurand between 0 and 1 the rate lies between -2 pi and -8 pi.
        spinRate = -(5.0f * kPi + 3.0f * kPi * (2.0f * xurand() - 1.0f));
        s->SndPlayRandom(NPC_STYP_BONKED);
        s->ShowerConfetti(nullptr);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeBonked::Exit(float dt, void* ctxt) {
    if (zNPCTubeSlave* s = Slave()) {
        s->ModelAtomicShow(0, nullptr);
        s->ModelAtomicHide(1, nullptr);
        s->ModelAtomicHide(4, nullptr);
        s->ShowerConfetti(nullptr);
        s->SndPlayRandom(NPC_STYP_UNBONKED);
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalTubeBonked::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    zNPCPipsy* m = Master();
    if (!s || !m) return xGoal::Process(trantype, dt, ctxt, scene);
    // Only the slave on spot 2 runs the clock, and it revives the whole band after three seconds.
    // A lower slave knocked off alone waits for the fury's revival instead.
    if (s->tubeSpot == 2) {
        if (unbonkTimer < 0.0f) {
            m->Unbonk();
            for (zNPCTubeSlave* t : {m->slaveA, m->slaveB})
                if (t) t->hitPoints = 1;
        }
        unbonkTimer = std::max(unbonkTimer - dt, -1.0f);
    }
    yawStep(s, dt * spinRate);
    markPos(s, *xEntGetPos(m) - toMaster);
    const float h = horizontal(toMaster);
    // Drifts back over the master at 1 unit a second: a gap of 3 with a dt of 0.02 becomes 2.98.
    // The height difference is left as it was.
    if (h < dt) {
        toMaster.x = toMaster.z = 0.0f;
    } else {
        const float f = (h - dt) / h;
        toMaster.x *= f;
        toMaster.z *= f;
    }
    spinRate *= 0.99f;
    // Routed last, so hit points given back above take effect in this same pass.
    if (int32_t g = Route(trantype)) return g;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// A slave letting out its air.

zNPCGoalTubeDying::zNPCGoalTubeDying(int32_t id) : zNPCGoalTubeBase<zNPCGoalCommon>(id) { SetFlags(0); }

// Stores a copy for the next Enter, which uses it once and clears the flag.
void zNPCGoalTubeDying::DeathByLasso(const xVec3* pos) {
    dyingFlags |= 1;
    lassoPos = *pos;
}

int32_t zNPCGoalTubeDying::Enter(float dt, void* ctxt) {
    zNPCTubeSlave* s = Slave();
    deflateBegin(*this, s);
    if (s) {
        xModelInstance* intact = s->ModelAtomicFind(0, -1, nullptr);
        xModelInstance* limp = s->ModelAtomicFind(4, -1, nullptr);
        // First choice is the lasso's position, then the intact part's own matrix, and the
        // entity's position if there is neither.
        xVec3 at = (dyingFlags & 1) ? lassoPos : (intact && intact->mat ? intact->mat->pos : *xEntGetPos(s));
        dyingFlags &= ~1u;
        markPos(s, at);
        if (limp && limp->mat) {
            limp->mat->pos = at;
            limp->mat->pos.y += 0.5f;
            startHeight = limp->mat->pos.y;
        } else {
            startHeight = at.y + 0.5f;
        }
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalTubeDying::Exit(float dt, void* ctxt) {
    deflateEnd(Slave());
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalTubeDying::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s) return xGoal::Process(trantype, dt, ctxt, scene);
    // The fraction of the current second decides the spin's direction, so the slave wobbles. At
    // 2.3 the fraction is 0.3: spot 2 turns negative and the other positive; at 0.8 both are
    // reversed.
    const float f = std::fmod(std::max(psyche ? psyche->TimerGet(0) : 0.0f, 0.0f), 1.0f);
    bool negative = false;
    if (s->tubeSpot == 2) negative = f <= 0.46f;
    else negative = f > 0.51f;
    const float yaw = (negative ? -4.0f : 4.0f) * kPi * dt;
    if (int32_t g = deflateStep(*this, s, dt, yaw, trantype, goalR('V'))) return g;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Dead, riding the master hidden until the band forms again.

zNPCGoalTubeDead::zNPCGoalTubeDead(int32_t id) : zNPCGoalTubeBase<zNPCGoalDead>(id) { SetFlags(6); }

int32_t zNPCGoalTubeDead::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCTubeSlave* s = Slave();
    if (!s || !s->master) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = Route(trantype)) return g;
    // Keeps the slave on its spot while dead, so it is already in place when the forming state
    // calls it back.
    rideStacked(s);
    return xGoal::Process(trantype, dt, ctxt, scene);
}
