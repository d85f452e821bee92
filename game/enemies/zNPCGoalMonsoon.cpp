// The storm robot's goals: the alert that keeps to the corners of its arena
// facing the player, and the attack that spits a rain cloud hunting the
// player.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

zNPCGoalAlertMonsoon::zNPCGoalAlertMonsoon(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertMonsoon::Enter(float dt, void* ctxt) {
    spare = 0;
    stage = 0;
    holdTimer = 0.0f;
    // Starting from its own position gives the corner search a real place before any corner is
    // chosen.
    if (zNPCRobot* npc = Robot()) corner = *xEntGetPos(npc);
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalAlertMonsoon::Resume(float dt, void* ctxt) {
    // Stage 1 leads straight to 3, so coming back from a pushed goal does not repeat the notice of
    // stage 0.
    stage = 1;
    spare = 0;
    return zNPCGoalCommon::Resume(dt, ctxt);
}

void zNPCGoalAlertMonsoon::MoveCorner(zNPCRobot* npc, float dt) {
    ROBO_MoveCorner(npc, dt, &corner, holdTimer, {.flatNear = true, .exactRoot = false});
}

int32_t zNPCGoalAlertMonsoon::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, true,
                                      !npc->arena.IsReady() || !ROBO_AttackLeash(npc)))
        return g;
    RoboStage s(infoFlags, stage);
    const xVec3 me = *xEntGetPos(npc);
    const float r = npc->arena.Radius(1.0f);
    const float fromHome = (me - npc->arena.home).length();
    bool isNew = s.isNew;
    // Leaves at 1.1 radii and is content again below 0.5. With a radius of 10 it turns back past
    // 11 and stops under 5, and the gap keeps it from flickering between stages.
    if (stage != 2 && fromHome > 1.1f * r) {
        stage = 2;
        // The stage changed after s was made, so the new stage has to be marked by hand to get its
        // animation.
        isNew = true;
    }
    switch (stage) {
    case 2:
        npc->FacePlayer(dt, 3.0f * kPi);
        npc->MoveTowardsArena(dt, 4.0f);
        if (fromHome < 0.5f * r) stage = 3;
        if (isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        break;
    case 3:
        // A hurt player holds the attack back even when the time is up. After Enter the timer is
        // 0, which still passes here once; the next frame may attack.
        if (holdTimer >= 0.0f || globals.hurtTimer > 0.0f) {
            holdTimer = std::max(holdTimer - dt, -1.0f);
            if (isNew) {
                DoAutoAnim(NPC_GSPOT_RESUME, 0);
                npc->VelStop();
                // A corner outside the arena is dropped for the present position.
                if (!npc->arena.IncludesPos(&corner, 0.0f, nullptr)) corner = me;
            }
            npc->FacePlayer(dt, 3.0f * kPi);
            MoveCorner(npc, dt);
        } else {
            stage = 4;
        }
        break;
    case 4:
        holdTimer = ROBO_Jitter(2.5f);
        stage = 3;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_ATTACKMONSOON;
    case 0:
        // Moved on before the push, so the notice is given once per Enter.
        stage = 1;
        npc->FacePlayer(dt, -1.0f);
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_NOTICE;
    case 1: stage = 3; break;
    default: break;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAttackMonsoon::zNPCGoalAttackMonsoon(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalAttackMonsoon::Enter(float dt, void* ctxt) {
    cloudsSpat = 0;
    // Process spits nothing while this bit is up.
    pushFlags |= 0x2;
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

// Returns 1 for a cloud and 0 otherwise. A failure leaves the count at 0, so a later attack frame
// of the same animation may try again.
int32_t zNPCGoalAttackMonsoon::SpitCloud(zNPCRobot* npc) {
    if (!xEntIsVisible(npc) || globals.activeCutsceneMgr) return 0;
    NPCHazard* haz = HAZ_Acquire();
    if (!haz) return 0;
    if (!haz->ConfigHelper(NPC_HAZ_MONCLOUD)) {
        // The hazard is already acquired here, so it has to be given back when it cannot be
        // configured.
        haz->Discard();
        return 0;
    }
    haz->SetNPCOwner(npc);
    // Owner, home and leash are filled in before Start sets the cloud going. Without a ready arena
    // the cloud is tied to the robot's position and attack radius, or to a leash of 0 without a
    // config.
    if (npc->arena.IsReady()) {
        haz->typdata.cloud.home = npc->arena.home;
        haz->typdata.cloud.leash = npc->arena.Radius(1.0f);
    } else {
        haz->typdata.cloud.home = *xEntGetPos(npc);
        haz->typdata.cloud.leash = npc->config ? npc->config->attackRadius : 0.0f;
    }
    // One random bit picks the side, 0.2 to the right or left.
    const float side = (xrand() & 0x800000) ? 0.2f : -0.2f;
    const xVec3 at = *xEntGetPos(npc) + xVec3{0.0f, -1.0f, 0.0f} + *NPCC_rightDir(npc) * side;
    haz->Start(&at, -1.0f);
    return 1;
}

int32_t zNPCGoalAttackMonsoon::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_SWAP, true, false)) return g;
    npc->FacePlayer(dt, 3.0f * kPi);
    npc->VelStop();
    // SpitCloud stands last because it acts: the cheaper tests must all pass before a hazard is
    // taken, and the count allows one cloud per attack.
    if (!(pushFlags & 0x2) && cloudsSpat == 0 && npc->IsAttackFrame(-1.0f, 0) && SpitCloud(npc)) ++cloudsSpat;
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}
