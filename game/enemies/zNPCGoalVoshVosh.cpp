// The sauce sprayer's goals: the alert that holds the middle of its arena
// and fires a volley every few seconds at a player in front of it, and the
// volley of three blobs at, and two units either side of, where the player
// is going to be.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGameExtras.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Cheat bit 0x800 raises the blob speed and shortens the gap between volleys, and it is read again
// on each call, so a toggle takes effect at the next shot or interval.
bool harder() { return zGameExtras_CheatFlags() & 0x800; }
// The lead time in TakeAim and the value given to Start in ShootBlob both divide by this speed, so
// changing it moves aim and flight together.
float blobSpeed() { return harder() ? 22.5f : 8.0f; }
float volleyInterval() { return harder() ? 0.25f : 2.0f; }

// The infotype is tested before dmgdata is read, because the damage fields are meaningful for that
// type of message alone. With one hit point left the result is false whatever the kind of blow, so
// neither handler starts a wound goal for it.
bool woundingBlow(zNPCRobot* npc, const NPCMsg* msg) {
    if (npc->hitPoints <= 1 || msg->infotype != NPC_MDAT_DAMAGE) return false;
    return msg->dmgdata.kind == DMGTYP_SIDE || msg->dmgdata.kind == DMGTYP_HITBYTOSS;
}

}  // namespace

zNPCGoalAlertVoshVosh::zNPCGoalAlertVoshVosh(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertVoshVosh::Enter(float dt, void* ctxt) {
    stage = 1;
    volleyStage = 0;
    volleyTimer = 0.0f;
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertVoshVosh::Resume(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    infoFlags |= 0x2;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

// Returns the attack goal once the timer has run out and the player passes the height, distance
// and facing tests, otherwise 0. A failed test leaves timer and volleyStage alone, so the volley
// stays due and is tried again on the next call.
int32_t zNPCGoalAlertVoshVosh::VolleyUpdate(zNPCRobot* npc, en_trantype* trantype, float dt) {
    npc->FacePlayer(dt, 3.0f * kPi);
    // Enter leaves the timer at 0, so the first call with a positive dt already takes it below
    // zero. The floor of -1 keeps it from drifting further down while no target qualifies.
    volleyTimer = std::max(volleyTimer - dt, -1.0f);
    if (volleyTimer >= 0.0f) return 0;
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return 0;
    const xVec3 d = *xEntGetPos(p) - *xEntGetPos(npc);
    if (std::fabs(d.y) > 12.0f) return 0;
    const float len = d.length();
    if (len < 1.0f) return 0;
    // A cosine of 0.86 allows about 30 degrees to either side of the facing. The direction
    // includes height, so a player far above or below can fail here too.
    if ((d * (1.0f / len)).dot(*NPCC_faceDir(npc)) < 0.86f) return 0;
    if (volleyStage == 0) {
        // The first qualifying call only arms the volley and the next one fires it. The stage then
        // stays at 1, so later volleys wait on the timer alone until stage 1 of Process resets it.
        volleyStage = 1;
    } else if (volleyStage == 1) {
        volleyTimer = volleyInterval();
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_ATTACKVOSHVOSH;
    }
    return 0;
}

int32_t zNPCGoalAlertVoshVosh::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, true, !ROBO_AttackLeash(npc))) return g;
    RoboStage s(infoFlags, stage);
    const xVec3 me = *xEntGetPos(npc);
    const float pct = npc->arena.PctFromHome(&me);
    // Leaving and returning use different limits: the walk home starts above 1.0 and ends below
    // 0.5, so the sprayer doesn't flip between walking and firing at the edge of the arena.
    if (stage != 2 && pct > 1.0f) {
        stage = 2;
        DoAutoAnim(NPC_GSPOT_STARTALT, 0);
    }
    switch (stage) {
    case 2: {
        xVec3 v = npc->arena.home - me;
        v.y = 0.0f;
        const float l = v.length();
        // Within one unit of home the direction is too short to normalise reliably, so the
        // sprayer's own right is used instead.
        v = l < 1.0f ? *NPCC_rightDir(npc) : v * (1.0f / l);
        ROBO_Steer(npc, dt, &v, 2.0f, -1.0f, -1.0f);
        if (pct >= 0.0f && pct < 0.5f) stage = 1;
        break;
    }
    case 0:
        npc->VelStop();
        stage = 1;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_NOTICE;
    case 1:
        npc->VelStop();
        stage = 3;
        volleyStage = 0;
        break;
    case 3:
        npc->VelStop();
        if (s.isNew) DoAutoAnim(NPC_GSPOT_RESUME, 0);
        if (int32_t g = VolleyUpdate(npc, trantype, dt)) return g;
        break;
    default: break;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAlertVoshVosh::NPCMessage(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_DAMAGE) return 0;
    zNPCRobot* npc = Robot();
    if (!npc || !psyche) return 0;
    // Further damage is reported as handled while a wound goal is on the stack or pending, so a
    // second one is never pushed from here.
    if (psyche->GIDInStack(NPC_GOAL_WOUND) || psyche->GIDOfPending() == NPC_GOAL_WOUND) return 1;
    if (!woundingBlow(npc, msg)) return 0;
    stage = 3;
    infoFlags |= 0x2;
    psyche->GoalPush(NPC_GOAL_WOUND, 0);
    return 1;
}

zNPCGoalAttackVoshVosh::zNPCGoalAttackVoshVosh(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) {
    SetFlags(2);
}

int32_t zNPCGoalAttackVoshVosh::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    pushFlags |= 0x2;  // kept through the begin animation's change to the volley
    nextShot = 1;
    // Clearing the flag makes the first shot of each volley take a new aim.
    aimFlags = 0;
    aimPoint = {};
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

// Runs once per volley, so the three blobs spread around one shared point. The lead is distance
// over blob speed, at most 4 seconds: 16 units at speed 8 gives 2 seconds. Without a player model
// the distance counts as 0.
void zNPCGoalAttackVoshVosh::TakeAim(zNPCRobot* npc) {
    xEnt* p = zEntPlayer_Entity();
    const float dist = p && p->model ? (*xEntGetPos(p) - *xEntGetPos(npc)).length() : 0.0f;
    zEntPlayer_PredictPos(&aimPoint, std::min(dist / blobSpeed(), 4.0f), 1.0f, 1);
    aimFlags |= 1;
}

// Returns false when no hazard is free or its setup fails. Process then leaves nextShot unchanged
// and tries the same blob again while its attack window lasts.
bool zNPCGoalAttackVoshVosh::ShootBlob(zNPCRobot* npc, int32_t n) {
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return false;
    const xVec3 me = *xEntGetPos(npc);
    const xVec3 face = *NPCC_faceDir(npc);
    xVec3 muzzle{};
    if (!npc->GetVertPos(NPC_MDLVERT_ATTACK, &muzzle)) {
        muzzle = *xEntGetCenter(npc) + xVec3{0.5f * face.x, 0.5f, 0.5f * face.z};
    }
    const float miss = n == 1 ? 2.0f : (n == 3 ? -2.0f : 0.0f);
    xVec3 dir{}, target{};
    const float len = NPCC_aimMiss(&dir, &muzzle, &aimPoint, miss, &target);
    // An aim that is too short or more than about 66 degrees off the facing is replaced by a point
    // 5 units straight ahead. One nearer than 5 units keeps its direction but is pushed out to 5.
    if (len < 0.001f || dir.dot(face) < 0.4f) target = me + face * 5.0f;
    else if (len < 5.0f) target = me + dir * 5.0f;
    target.y += 0.3f;
    if (!haz->ConfigHelper(NPC_HAZ_VVFLIGHT)) {
        haz->Discard();
        return false;
    }
    haz->SetNPCOwner(npc);
    haz->typdata.proj.dst_target = target;
    haz->typdata.proj.pos_impact = target;
    // The value passed is capped at 1: at speed 8, a length of 4 gives 0.5 and anything from 8 up
    // gives 1.
    haz->Start(&muzzle, std::min(len / blobSpeed(), 1.0f));
    return true;
}

int32_t zNPCGoalAttackVoshVosh::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot(); npc && npc->AnimCurStateID() == g_hash_roboanim[ROBO_ANIM_ATTACK01]) {
        const int32_t w = npc->IsAttackFrame(-1.0f, 0);
        // Catches up when a window passed without a shot. If blob 1 could not be fired before
        // window 2 opens, nextShot goes from 1 to 2 and the first blob is dropped.
        if (nextShot < w) nextShot = w;
        if (w != 0 && w == nextShot) {
            if (!(aimFlags & 1)) TakeAim(npc);
            // Advancing only on success also stops repeats: after blob 1, nextShot is 2 while w is
            // still 1, so nothing more is fired in that window.
            if (ShootBlob(npc, nextShot)) ++nextShot;
        }
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}

int32_t zNPCGoalAttackVoshVosh::NPCMessage(NPCMsg* msg) {
    zNPCRobot* npc = Robot();
    if (msg->msgid != NPC_MID_DAMAGE || !npc || !psyche || !woundingBlow(npc, msg)) return 0;
    psyche->GoalSwap(NPC_GOAL_WOUND, 0);
    return 1;
}
