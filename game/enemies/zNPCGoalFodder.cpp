// The fodder family's goals.
#include "game/enemies/zNPCGoalFodder.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "game/enemies/zNPCTypeFodder.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The extras' cheat flag of the faster bomb robots.
constexpr uint32_t kCheatFastBombs = 0x800;
// Length of the ray's charge. DeathRayUpdate divides by it, so the blink windows are fractions of
// it and stretch with it.
constexpr float kRayCharge = 1.25f;
const RwRGBA kRayChargeStart{0, 255, 0, 128};
const RwRGBA kRayChargeEnd{255, 255, 0, 176};
const RwRGBA kRayLive{255, 255, 255, 255};

// Null when there is no player or the player has no model, so callers must test it before use.
const xVec3* playerPos() {
    xEnt* p = zEntPlayer_Entity();
    return p && p->model ? xEntGetPos(p) : nullptr;
}

// The alert prelude: a taunt while the player is down or hurt, idle when the
// robot should leave the player alone or the player left the arena; 0 when
// none applies and the goal's own stages run.
int32_t prelude(xGoal* goal, zNPCRobot* npc, en_trantype* trantype, en_trantype tauntKind) {
    xPsyche* psy = goal->GetPsyche();
    const bool down = ROBO_PlayerDown();
    if (down || ROBO_PlayerHurt()) {
        // The ID is checked as well as the type, so some other looping goal handed back by the
        // search is not used. Without a taunt the code falls through to the idle test and then to
        // the goal's own stages.
        if (auto* taunt = psy ? dynamic_cast<zNPCGoalLoopAnim*>(psy->FindGoal(NPC_GOAL_TAUNT)) : nullptr;
            taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            // A large count keeps the taunt going while the player is down. For a player who is
            // only hurt the count is left as it is.
            if (down) taunt->LoopCountSet(1000);
            return ROBO_Request(trantype, tauntKind, NPC_GOAL_TAUNT);
        }
    }
    if (npc->SomethingWonderful() || !npc->arena.IncludesPlayer(0.0f, nullptr))
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    return 0;
}

// The steer step: speed, a turn toward dir and a move along the new heading.
void steer(zNPCRobot* npc, float dt, const xVec3& dir, float speed, float accel, float turnRate) {
    npc->ThrottleAdjust(dt, speed, accel);
    const float turn = npc->TurnToFace(dt, &dir, turnRate);
    xVec3 heading = dir;
    // The robot moves where it will be facing after this turn, not straight along dir, so a slow
    // turner travels in a curve. Without a frame the heading stays dir.
    if (npc->frame) NPCC_ang_toXZDir(npc->frame->rot.angle + turn, &heading);
    npc->ThrottleApply(dt, &heading, 0);
}

// The unit horizontal direction to the point, else the fallback.
xVec3 dirTo(zNPCRobot* npc, const xVec3& at, const xVec3& fallback) {
    xVec3 d = at - *xEntGetPos(npc);
    d.y = 0.0f;
    const float len = d.length();
    // Below 1 unit the direction swings wildly and could divide by zero, so the caller's fallback
    // is used.
    return len < 1.0f ? fallback : d * (1.0f / len);
}

void chasePlayer(zNPCRobot* npc, float dt, float speed, float accel, float turnRate) {
    const xVec3* p = playerPos();
    // With no player nothing is steered: the throttle is not touched either.
    if (!p) return;
    xEnt* player = zEntPlayer_Entity();
    steer(npc, dt, dirTo(npc, *p, *NPCC_rightDir(player)), speed, accel, turnRate);
}

// True when the player is within reach of the prod: height within 3.4, then either closer than
// 0.35 in any direction, or up to 1.5 away and roughly ahead. At 1.2 units, 20 degrees off the
// facing gives 0.94 and passes; 40 degrees gives 0.77 and fails.
bool playerInSpot(zNPCRobot* npc) {
    const xVec3* now = playerPos();
    if (!now) return false;
    const xVec3& me = *xEntGetPos(npc);
    xVec3 at{};
    zEntPlayer_PredictPos(&at, 0.5f, 1.0f, 1);
    // The prediction is used only when it is no farther than the present position, so a player
    // moving away is judged by where they stand.
    if (NPCC_DstSq(&me, &at, nullptr) > NPCC_DstSq(&me, now, nullptr)) at = *now;
    xVec3 d = at - me;
    const float h = d.y;
    d.y = 0.0f;
    const float dist = d.length();
    if (std::fabs(h) > 3.4f) return false;
    if (dist < 0.35f) return true;
    if (dist > 1.5f) return false;
    return (d * (1.0f / dist)).dot(*NPCC_faceDir(npc)) >= 0.86f;
}

// The stage word's bookkeeping: whether the stage is new this frame.
bool stageBegin(uint16_t& infoFlags) {
    // Must be read before the next line clears the bits.
    const bool isNew = infoFlags & NPC_GINFO_STAGE_NEW;
    infoFlags &= ~uint16_t(0x2 | 0x4);
    return isNew;
}

// Raises the flag for the next frame when the stage has changed during this one. It needs the
// stage value from before any change, so each Process saves that before stageBegin.
void stageEnd(uint16_t& infoFlags, int32_t before, int32_t after) {
    if (before != after) infoFlags |= NPC_GINFO_STAGE_NEW;
}

RwRGBA lerpColor(float t, const RwRGBA& a, const RwRGBA& b) {
    // The difference is taken as signed so that a channel can fall: 255 to 0 at t = 0.5 is 255 -
    // 127 = 128. t has to stay within 0 and 1, or the result can wrap in its byte.
    auto one = [t](uint8_t x, uint8_t y) { return uint8_t(x + int32_t(t * float(int32_t(y) - int32_t(x)))); };
    return {one(a.red, b.red), one(a.green, b.green), one(a.blue, b.blue), one(a.alpha, b.alpha)};
}

}  // namespace

// The fodder's alert.

zNPCGoalAlertFodder::zNPCGoalAlertFodder(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertFodder::Enter(float dt, void* ctxt) {
    spare = 0;
    stage = 0;
    evadeTimer = 0.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertFodder::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // Comes before stageBegin, so leaving here does not use up a pending new-stage flag.
    if (int32_t r = prelude(this, npc, trantype, GOAL_TRAN_PUSH)) return r;
    const int32_t before = stage;
    bool isNew = stageBegin(infoFlags);
    int32_t result = 0;
    const float p = npc->arena.PctFromHome(xEntGetPos(npc));
    if (p > 1.0f) {
        stage = 1;
        // stageEnd would announce the change only to the next frame, but the switch below already
        // runs the new stage, so isNew is set by hand.
        isNew = true;
    } else if (stage == 1 && p < 0.5f) {
        stage = 2;
        isNew = true;
    }
    switch (stage) {
    case 0:
        stage = 2;
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        break;
    case 1: {
        if (isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        steer(npc, dt, dirTo(npc, npc->arena.home, *NPCC_rightDir(npc)), 6.0f, -1.0f, -1.0f);
        break;
    }
    // A one-frame step: the change to 3 makes stageEnd raise the flag, and stage 3 then starts its
    // animation on the next frame.
    case 2: stage = 3; break;
    case 3:
        if (playerInSpot(npc) && !(globals.hurtTimer > 0.0f)) {
            // Stage 4 is waiting when the strike is over. It leads back to 3 as a new stage, which
            // starts the chase animation again after the strike's.
            stage = 4;
            result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_ATTACKFODDER);
        } else {
            if (isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
            chasePlayer(npc, dt, 6.0f, -1.0f, 4.0f * kPi);
        }
        break;
    case 4: stage = 3; break;
    default: break;
    }
    // Runs before the early return, so the change of stage is still recorded when another goal is
    // pushed on top.
    stageEnd(infoFlags, before, stage);
    if (result) return result;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// The fodder's prod strike.

zNPCGoalAttackFodder::zNPCGoalAttackFodder(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

// Reports from the hazard to the goal that started it. A hit raises the same two pushFlags bits as
// SyncProd's touch test. A discard or abort drops the pointer, so the goal does not go on using a
// hazard that has ended.
int32_t zNPCGoalAttackFodder::CattleNotify::Notify(en_haznote note, NPCHazard*) {
    if (note == HAZ_NOTE_HITPLAYER) goal->pushFlags |= 0x3;
    else if (note == HAZ_NOTE_DISCARD || note == HAZ_NOTE_ABORT) goal->prod = nullptr;
    return 0;
}

// Puts a prod hazard on the attack vertex and keeps it in prod for SyncProd. If any step fails
// prod stays null, and the first Process asks to leave the goal.
int32_t zNPCGoalAttackFodder::Enter(float dt, void* ctxt) {
    prod = nullptr;
    zNPCRobot* npc = Robot();
    // The prod sits on the model's attack vertex; a model without one strikes
    // with none.
    xVec3 tip{};
    const bool hasTip = npc && npc->GetVertPos(NPC_MDLVERT_ATTACK, &tip);
    if (NPCHazard* haz = hasTip ? HAZ_Acquire() : nullptr) {
        if (haz->ConfigHelper(NPC_HAZ_CATTLEPROD)) {
            haz->SetNPCOwner(npc);
            // Set before Start, so that notes sent from the start on reach this goal.
            haz->NotifyCBSet(&notify);
            haz->Start(&tip, -1.0f);
            prod = haz;
        } else {
            // An acquired hazard that cannot be configured has to be given back here, because prod
            // does not refer to it and Exit would not find it.
            haz->Discard();
        }
    }
    if (npc) npc->VelStop();
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackFodder::Exit(float dt, void* ctxt) {
    if (NPCHazard* haz = prod) {
        // Cleared before the discard, which can call back into Notify; the local copy keeps the
        // hazard reachable for the call.
        prod = nullptr;
        haz->Discard();
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

void zNPCGoalAttackFodder::SyncProd() {
    zNPCRobot* npc = Robot();
    if (!npc || !prod) return;
    // The prod lives as long as the strike.
    if (prod->tmr_remain < 0.35f) {
        // Renewed only when less than 0.35 is left, from the animation now playing. With 0.3 left
        // on the prod and 0.8 on the strike, the prod goes back to 0.8.
        prod->tym_lifespan = npc->AnimDuration(nullptr);
        prod->tmr_remain = npc->AnimTimeRemain(nullptr);
    }
    xVec3 at{};
    // If the vertex cannot be found this frame, the prod stays where it was.
    if (npc->GetVertPos(NPC_MDLVERT_ATTACK, &at)) prod->PosSet(&at);
    if (prod->flg_hazard & HAZ_FLG_TOUCHED) pushFlags |= 0x3;
}

int32_t zNPCGoalAttackFodder::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    // Covers a prod that Enter could not create as well as one that Notify has since dropped.
    if (!prod) return ROBO_Request(trantype, GOAL_TRAN_POP, 1);
    SyncProd();
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

// The bomb robot's alert.

zNPCGoalAlertFodBomb::zNPCGoalAlertFodBomb(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

// Read on each Process, not stored, so a cheat switched on during a countdown changes the
// blinker's scale at once, while the running fuse keeps its value.
float zNPCGoalAlertFodBomb::FuseLength() { return (zGameExtras_CheatFlags() & kCheatFastBombs) ? 4.0f : 6.0f; }

int32_t zNPCGoalAlertFodBomb::Enter(float dt, void* ctxt) {
    spare = 0;
    beepTimer = 0.0f;
    stage = 0;
    if (auto* bomb = dynamic_cast<zNPCFodBomb*>(Robot())) bomb->BlinkerReset();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertFodBomb::Resume(float dt, void* ctxt) {
    // Makes stage 1 count as new after another goal has run on top, so the fuse is refilled: a
    // robot interrupted by a taunt starts its countdown from the full length.
    infoFlags |= NPC_GINFO_STAGE_NEW;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertFodBomb::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t r = prelude(this, npc, trantype, GOAL_TRAN_PUSH)) return r;
    auto* bomb = dynamic_cast<zNPCFodBomb*>(npc);
    const float full = FuseLength();
    const int32_t before = stage;
    const bool isNew = stageBegin(infoFlags);
    int32_t result = 0;
    switch (stage) {
    case 0:
        stage = 1;
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        break;
    case 1:
        if (isNew) {
            DoAutoAnim(NPC_GSPOT_STARTALT, 0);
            fuse = full;
            beepTimer = 2.0f;
            if (bomb) bomb->BlinkerReset();
        }
        // The blinker gets the share of the fuse that is left: 3 of 6 seconds gives 0.5. The clamp
        // is needed because the fuse runs down to -1.
        if (bomb) bomb->BlinkerUpdate(dt, std::clamp(fuse / full, 0.0f, 1.0f));
        if (npc->arena.IncludesNPC(npc, 0.0f, nullptr)) {
            if (zGameExtras_CheatFlags() & kCheatFastBombs) chasePlayer(npc, dt, 6.0f, 6.0f, 2.0f * kPi);
            else chasePlayer(npc, dt, 4.0f, 1.0f, 0.75f * kPi);
            if (beepTimer < 0.0f) {
                npc->SndPlayRandom(NPC_STYP_WARNBANG);
                // The warning sounds about every 2 seconds, and about every second once 2 or less
                // is left on the fuse.
                beepTimer = fuse > 2.0f ? 2.0f : 1.0f;
            } else {
                beepTimer = std::max(-1.0f, beepTimer - dt);
            }
            // Stage 2 takes effect on the next Process, as the switch has already chosen its case
            // for this one.
            if (fuse < 0.0f) stage = 2;
            fuse = std::max(-1.0f, fuse - dt);
        } else {
            // A robot that leaves its arena goes off at once, whatever is left on the fuse.
            stage = 2;
        }
        break;
    case 2: {
        npc->SndPlayRandom(NPC_STYP_ATTACK);
        if (NPCHazard* haz = HAZ_Acquire()) {
            if (haz->ConfigHelper(NPC_HAZ_FODBOMB)) {
                haz->SetNPCOwner(npc);
                // Starts the blast at the robot's centre. With no hazard to be had the robot still
                // goes on to its afterlife, only without the blast.
                haz->Start(npc->Center(), -1.0f);
            } else {
                haz->Discard();
            }
        }
        if (auto* dead = psyche ? dynamic_cast<zNPCGoalDead*>(psyche->FindGoal(NPC_GOAL_AFTERLIFE)) : nullptr)
            dead->DieWithAWhimper();
        // A SET and not a PUSH, since there is no alert to come back to.
        result = ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_AFTERLIFE);
        break;
    }
    default: break;
    }
    stageEnd(infoFlags, before, stage);
    if (result) return result;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// The zapper's alert.

zNPCGoalAlertFodBzzt::zNPCGoalAlertFodBzzt(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

void zNPCGoalAlertFodBzzt::ResetRay() {
    // Every reset makes the ray charge from the beginning, so a resumed zapper cannot hurt the
    // player at once.
    rayCharge = kRayCharge;
    rayLength = 50.0f;
    // The first visible update counts this down to -1 and so runs the line test straight away,
    // before the placeholder length of 50 can be drawn.
    rayCheck = 0;
    rayHits = 0;
    rayStart = {0.0f, 0.0f, 0.0f};
    rayEnd = {0.0f, 0.0f, 0.0f};
}

int32_t zNPCGoalAlertFodBzzt::Enter(float dt, void* ctxt) {
    // Counts the zappers in alert across the whole class. Suspend leaves it alone, so a zapper
    // with another goal on top still counts; Exit takes it off again.
    ++zNPCFodBzzt::cnt_alerthokey;
    // A coin toss between the inner orbit (1) and the outer one (2). Orbit reads it for distance
    // and direction, DeathRayUpdate for the aim.
    orbitFlags = (xrand() & 0x800000) ? 1 : 2;
    stage = 0;
    ResetRay();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertFodBzzt::Resume(float dt, void* ctxt) {
    orbitFlags = (xrand() & 0x800000) ? 1 : 2;
    ResetRay();
    if (zNPCRobot* npc = Robot()) {
        // Withdraws the extra drawing until DeathRayUpdate has worked out a new ray, as ResetRay
        // has just zeroed both ends.
        npc->renderRequests &= ~NPC_RENDER_EXTRA;
        zNPC_SNDPlay3D(NPC_SND_FODBZZT_ATTACK, npc);
    }
    return zNPCGoalCommon::Resume(dt, ctxt);
}

int32_t zNPCGoalAlertFodBzzt::Suspend(float dt, void* ctxt) {
    zNPC_SNDStop(NPC_SND_FODBZZT_ATTACK);
    return xGoal::Suspend(dt, ctxt);
}

int32_t zNPCGoalAlertFodBzzt::Exit(float dt, void* ctxt) {
    // Held at zero, so an Exit without a matching Enter cannot make the shared count negative.
    zNPCFodBzzt::cnt_alerthokey = std::max(0, zNPCFodBzzt::cnt_alerthokey - 1);
    zNPC_SNDStop(NPC_SND_FODBZZT_ATTACK);
    return xGoal::Exit(dt, ctxt);
}

// Adds a push toward or away from the player to a sideways one and moves along the sum. The inner
// orbit settles between 3 and 4 units, the outer between 5 and 6, and they circle in opposite
// directions.
void zNPCGoalAlertFodBzzt::Orbit(float dt) {
    zNPCRobot* npc = Robot();
    const xVec3* p = playerPos();
    if (!npc || !p) return;
    xVec3 v = *p - *xEntGetPos(npc);
    v.y = 0.0f;
    const float len = v.length();
    v = len > 0.25f ? v * (1.0f / len) : *NPCC_faceDir(zEntPlayer_Entity());
    npc->TurnToFace(dt, &v, 1.09956f);
    const bool inner = orbitFlags & 1;
    xVec3 wish{};
    if (len > (inner ? 4.0f : 6.0f)) wish = v;
    else if (len < (inner ? 3.0f : 5.0f)) wish = v * -1.0f;
    // Circling starts only inside 7 units; beyond that the robot comes straight in. An inner
    // zapper at 5 units gets both pushes and spirals in at 45 degrees; at 3.5 it only circles.
    if (len < 7.0f) {
        const xVec3 tangent{v.z, 0.0f, -v.x};
        wish = wish + (inner ? tangent * -1.0f : tangent);
    }
    const float wl = wish.length();
    // Two pushes at right angles add up to about 1.41, so the sum is brought back to unit length;
    // a zero wish is left as it is.
    if (wl > 0.00001f) wish = wish * (1.0f / wl);
    npc->ThrottleAdjust(dt, 2.5f, -1.0f);
    npc->ThrottleApply(dt, &wish, 0);
}

// Charges the ray, places it from the head to a point ahead of the robot, and now and then tests
// what it meets. Results are kept in rayStart, rayEnd and rayColor for DeathRayRender.
void zNPCGoalAlertFodBzzt::DeathRayUpdate(float dt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return;
    const bool live = rayCharge < 0.0f;
    if (live) {
        rayColor = kRayLive;
    } else {
        // Falls from 1 to 0 as the charge runs down, so the windows below are met from the highest
        // to the lowest.
        const float t = rayCharge / kRayCharge;
        // The charging ray blinks out in these windows; it keeps charging.
        const bool dark = (t >= 0.9f && t <= 0.95f) || (t >= 0.7f && t <= 0.8f) || (t >= 0.45f && t <= 0.6f) ||
                          (t >= 0.1f && t <= 0.3f);
        // Runs ahead of the dark test, since otherwise the first dark window would never end.
        rayCharge = std::max(-1.0f, rayCharge - dt);
        if (dark) {
            // Forgets the hits so far and has the line tested again as soon as the ray is back.
            rayCheck = 0;
            rayHits = 0;
            return;
        }
        rayColor = lerpColor(1.0f - t, kRayChargeStart, kRayChargeEnd);
    }
    // The ray leaves from the head; a model without those bones has none.
    const xVec3* head = npc->BonePos(3);
    const xMat4x3* root = npc->BoneMat(0);
    if (!head || !root) return;
    // Bone 0 is the model's world matrix, the head's entry relative to it.
    const xVec3 local = *head + xVec3{0.0f, 0.2f, 0.0f};
    xVec3 start{};
    xMat3x3RMulVec(&start, reinterpret_cast<const xMat3x3*>(root), &local);
    // The call above only rotates the point, so the root's position is added here.
    start = start + root->pos;
    // Aims ahead of the robot at the height of its own position, so the ray slopes down from the
    // head. The distance matches the outer edge of the orbit, 6, or for the inner one a little
    // beyond its 4.
    const xVec3 aim = *xEntGetPos(npc) + *NPCC_faceDir(npc) * ((orbitFlags & 1) ? 5.0f : 6.0f);
    xVec3 dir = aim - start;
    const float dl = dir.length();
    dir = dl > 0.00001f ? dir * (1.0f / dl) : *NPCC_faceDir(npc);
    // The costly tests run on every sixth or seventh visible update: a reload of 5 is below zero
    // again on the sixth. The random extra step keeps zappers from testing in unison.
    if (--rayCheck < 0) {
        xCollis los{};
        los.flags = k_HIT_CALC_MASK;
        rayLength = npc->HaveLOSToPos(&aim, 10.0f, scene, nullptr, &los) ? 10.0f : los.dist;
        xEnt* player = zEntPlayer_Entity();
        xCollis hit{};
        if (player && NPCC_LineHitsBound(&start, &aim, &player->bound, &hit)) {
            xSphere sph{};
            xBoundGetSphere(sph, player->bound);
            // Adding the sphere's radius lets the ray end inside the player and not at the first
            // touch. A hit at 4 with radius 0.5 cuts a ray of 10 to 4.5.
            const float h = hit.dist + sph.r;
            if (rayLength > h) {
                rayLength = h;
                ++rayHits;
                // Needs a fourth hit in the running count, and one line test adds at most one, so
                // a brush with the ray does no harm. Hits gathered since the last dark window also
                // count, but damage waits until the charge is over.
                if (live && rayHits > 3) zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc));
            } else if (h > 10.0f) {
                rayHits = std::max(0, rayHits - 1);
            } else {
                ++rayHits;
            }
        } else {
            // A miss takes off one hit and does not clear the count, so a player who slips out for
            // a moment is not fully in the clear.
            rayHits = std::max(0, rayHits - 1);
        }
        rayCheck = 5 + int32_t(xrand() & 1);
    }
    // Keeps the ray visible when something stands right at the head, and never longer than 10.
    rayLength = std::clamp(rayLength, 0.25f, 10.0f);
    rayEnd = start + dir * rayLength;
    rayStart = start;
    if (xrand() & 0x800000) zFX_SpawnBubbleTrail(&rayEnd, 1);
    // Only reached with a fresh ray; the dark windows and a model without the bones return
    // earlier.
    npc->renderRequests |= NPC_RENDER_EXTRA;
}

// The laser is shared by all zappers, so the colours are set before each drawing or the ray would
// take those of the last zapper drawn.
void zNPCGoalAlertFodBzzt::DeathRayRender() {
    RwRGBA faint = rayColor;
    faint.alpha = 32;
    zNPCFodBzzt::laser.ColorSet(&rayColor, &faint);
    zNPCFodBzzt::laser.Render(&rayStart, &rayEnd);
}

int32_t zNPCGoalAlertFodBzzt::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (ROBO_PlayerDown() || ROBO_PlayerHurt()) {
        auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT));
        if (taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            if (ROBO_PlayerDown()) taunt->LoopCountSet(1000);
            else zNPC_SNDStop(NPC_SND_FODBZZT_ATTACK);
            return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_TAUNT);
        }
    }
    if (npc->SomethingWonderful()) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    // The dance timer is shared by the class, so each zapper in alert joins in when its own
    // Process sees it running. This comes before the arena test, so they dance even if the player
    // has left.
    if (zNPCFodBzzt::tmr_hokeypokey >= 0.0f) return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_HOKEYPOKEY);
    if (!npc->arena.IncludesPlayer(0.0f, nullptr)) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    const int32_t before = stage;
    const bool isNew = stageBegin(infoFlags);
    int32_t result = 0;
    if (stage == 0) {
        stage = 2;
        result = ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_NOTICE);
        // The sound starts together with the notice; later Suspend stops it and Resume starts it
        // again.
        zNPC_SNDPlay3D(NPC_SND_FODBZZT_ATTACK, npc);
    } else if (stage == 2) {
        if (isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        Orbit(dt);
        DeathRayUpdate(dt, scene);
    }
    stageEnd(infoFlags, before, stage);
    if (result) return result;
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// The zappers' dance.

zNPCGoalHokeyPokey::zNPCGoalHokeyPokey(int32_t id) : zNPCGoalRoboBase<zNPCGoalLoopAnim>(id) { SetFlags(2); }

int32_t zNPCGoalHokeyPokey::Enter(float dt, void* ctxt) {
    // Bit 1 picks the direction of the spin at random; bit 2 stays set while the zapper is still
    // spinning.
    danceFlags = ((xrand() & 0x800000) ? 1u : 0u) | 2u;
    spinRate = 0.0f;
    if (auto* zapper = dynamic_cast<zNPCFodBzzt*>(Robot())) zapper->DiscoReset();
    return zNPCGoalLoopAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalHokeyPokey::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
    const float timer = zNPCFodBzzt::tmr_hokeypokey;
    if (ROBO_PlayerDown()) {
        if (auto* taunt = dynamic_cast<zNPCGoalLoopAnim*>(psyche->FindGoal(NPC_GOAL_TAUNT));
            taunt && taunt->GetID() == NPC_GOAL_TAUNT) {
            taunt->LoopCountSet(1000);
            // Swaps where the alert pushes, so the taunt takes the place of the dance and does not
            // lie on top of it.
            return ROBO_Request(trantype, GOAL_TRAN_SWAP, NPC_GOAL_TAUNT);
        }
    }
    if (npc->SomethingWonderful()) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    // Keeps at least two loops in hand so the animation cannot run out while the dance lasts. From
    // 0.4 down the count is left to fall.
    if (timer > 0.4f) loopCount = std::max(loopCount, 2);
    else if (!npc->settings.allowDetect) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_IDLE);
    // One zapper plays the tune.
    if (g_needMusician) {
        npc->SndPlayRandom(NPC_STYP_DANCE);
        // Cleared by the first zapper to get here, so the others find nothing to play.
        g_needMusician = 0;
    }
    if (timer < 0.5f) {
        // The fade is per update: from 1.57, seven updates bring the rate to about 0.33, below the
        // limit tested further down.
        spinRate *= 0.8f;
    } else if (std::fabs(spinRate) < 0.5f * kPi) {
        // Builds up by 6 pi per second until the rate passes a quarter turn per second. At 60
        // updates a second each step is about 0.31, so the limit is reached in a few frames and
        // passed by less than one step.
        spinRate += 6.0f * kPi * dt * ((danceFlags & 1) ? 1.0f : -1.0f);
    }
    if (timer < 0.32f && (danceFlags & 2) && std::fabs(spinRate) < 0.376991f) {
        // Cleared along with the exit request, so TriggerExit is called once per dance, and the
        // code below turns from spinning to facing the player.
        danceFlags &= ~2u;
        TriggerExit();
    }
    if (danceFlags & 2) {
        if (npc->frame) {
            // The rate is per second, so it is scaled to this frame's share. The mode bit is set
            // with it to mark the frame as carrying a rotation step.
            npc->frame->drot.angle = spinRate * dt;
            npc->frame->mode |= XENT_FRAME_DROT;
        }
    } else {
        npc->FacePlayer(dt, kPi);
    }
    npc->VelStop();
    if (auto* zapper = dynamic_cast<zNPCFodBzzt*>(npc)) zapper->DiscoUpdate(dt);
    return zNPCGoalLoopAnim::Process(trantype, dt, ctxt, scene);
}
