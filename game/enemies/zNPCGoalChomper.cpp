// The chomper's goals: the alert that circles the player, bites when the
// player is in front and runs to a far point of its arena after each bite;
// and the bite with its cone of breath.
#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRoboKinds.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Both bounds are exclusive and in animation time. Breath runs once per Process inside the window,
// so the amount emitted follows the number of updates: 20 updates in the window give 160
// particles.
constexpr float kBiteFrom = 0.5f, kBiteTo = 0.83f;
// Added to the jaw's position before the root matrix is applied, so the offset turns with the
// model.
const xVec3 kMouth{0.0f, -0.75f, 0.75f};

// The result is not normalised. Callers divide by the length handed back through len, and must
// first deal with a length near zero.
xVec3 flatTo(const xVec3& from, const xVec3& to, float* len) {
    xVec3 v{to.x - from.x, 0.0f, to.z - from.z};
    *len = v.length();
    return v;
}

}  // namespace

zNPCGoalAlertChomper::zNPCGoalAlertChomper(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertChomper::Enter(float dt, void* ctxt) {
    stage = 0;
    if (zNPCRobot* npc = Robot()) npc->VelStop();
    evadePoint = {};
    // A negative time counts as run out, so an evade stage without a fresh time drops back to the
    // chase.
    evadeTime = -1.0f;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// Tests a short cone ahead of the robot against the nearer of the player's present and predicted
// positions. The checks go from height to distance to facing, so the division by d is reached only
// when d is at least 0.3.
bool zNPCGoalAlertChomper::PlayerInSpot(zNPCRobot* npc) {
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return false;
    const xVec3 me = *xEntGetPos(npc);
    const xVec3 now = *xEntGetPos(p);
    xVec3 at{};
    zEntPlayer_PredictPos(&at, 1.3f, 1.0f, 1);
    // The prediction counts only if it is nearer. A player 3 units off and predicted at 2 is
    // tested at 2; one at 2 and predicted at 4 is still tested at 2.
    if ((at - me).length2() > (now - me).length2()) at = now;
    float d = 0.0f;
    const xVec3 v = flatTo(me, at, &d);
    const float h = at.y - me.y;
    if (std::fabs(h) > 3.0f) return false;
    if (d < 0.3f) return true;
    if (d > 2.5f) return false;
    // A dot product of 0.86 is about 31 degrees to either side of the facing direction.
    return (v * (1.0f / d)).dot(*NPCC_faceDir(npc)) >= 0.86f;
}

// Tries four points a quarter turn apart on a circle round the home and keeps the one farthest
// from the player. On false evadePoint is unchanged, and the caller must not run to it.
bool zNPCGoalAlertChomper::ChooseEvadePoint(zNPCRobot* npc) {
    // The circle stays 2 units inside the arena and at most 10 from home. An arena radius of 9
    // gives 7; a radius below 4 gives less than 2 and is refused.
    const float r = std::min(npc->arena.Radius(1.0f) - 2.0f, 10.0f);
    if (r < 2.0f) return false;
    const float a = 0.5f * kPi * xurand();
    const float c = std::cos(a), s = std::sin(a);
    const xVec3 home = npc->arena.home;
    const xVec3 pts[4] = {home + xVec3{r * c, 0.0f, r * s}, home + xVec3{-r * s, 0.0f, r * c},
                          home + xVec3{-r * c, 0.0f, -r * s}, home + xVec3{r * s, 0.0f, -r * c}};
    xEnt* p = zEntPlayer_Entity();
    const xVec3 pp = p && p->model ? *xEntGetPos(p) : home;
    const xVec3 me = *xEntGetPos(npc);
    int32_t best = -1;
    float bestDist = -1.0f;
    for (int32_t i = 0; i < 4; ++i) {
        float l = 0.0f;
        flatTo(me, pts[i], &l);
        // Skips points closer than about 1.41 units, since the evade stage counts anything within
        // 1 unit as reached and would end almost at once.
        if (l * l < 2.0f) continue;
        const float dp = (pts[i] - pp).length2();
        if (dp > bestDist) {
            bestDist = dp;
            best = i;
        }
    }
    if (best < 0) return false;
    evadePoint = pts[best];
    return true;
}

int32_t zNPCGoalAlertChomper::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    if (int32_t g = ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, true,
                                      !npc->arena.IncludesPlayer(0.0f, nullptr)))
        return g;
    RoboStage s(infoFlags, stage);
    const xVec3 me = *xEntGetPos(npc);
    const float p = npc->arena.PctFromHome(&me);
    // Two thresholds keep the robot from flickering at the border. At 1.1 it turns for home, at
    // 0.7 it is still returning, and only below 0.5 does it chase again. The first test overrides
    // whatever stage was running.
    if (p > 1.0f) {
        if (stage != 1) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        stage = 1;
    } else if (stage == 1 && p < 0.5f) {
        stage = 2;
    }
    switch (stage) {
    case 0:
        // The stage moves on before the push, so the alert does not ask for the notice again when
        // it regains control.
        stage = 2;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_NOTICE;
    case 1: {
        float l = 0.0f;
        xVec3 v = flatTo(me, npc->arena.home, &l);
        v = l < 1.0f ? *NPCC_rightDir(npc) : v * (1.0f / l);
        ROBO_Steer(npc, dt, &v, 2.5f, -1.0f, -1.0f);
        break;
    }
    case 2: {
        if (s.isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        xEnt* pl = zEntPlayer_Entity();
        if (pl && pl->model) {
            float l = 0.0f;
            xVec3 v = flatTo(me, *xEntGetPos(pl), &l);
            // Within 1 unit the direction to the player is too short to normalise well, so the
            // player's right is used and the robot slides past.
            v = l < 1.0f ? *NPCC_rightDir(pl) : v * (1.0f / l);
            ROBO_Steer(npc, dt, &v, 5.0f, 10.0f, 1.5f * kPi);
        }
        if (PlayerInSpot(npc) && !(globals.hurtTimer > 0.0f)) {
            // Set before the bite is pushed, so the alert comes back into the evade stage.
            stage = 3;
            *trantype = GOAL_TRAN_PUSH;
            return NPC_GOAL_ATTACKCHOMPER;
        }
        break;
    }
    case 3: {
        if (s.isNew) {
            if (!ChooseEvadePoint(npc)) {
                stage = 2;
                break;
            }
            float l = 0.0f;
            flatTo(me, evadePoint, &l);
            // The time is the distance at the steering speed of 2.5, held between 1 and 2 seconds.
            // A point 4 units away gets 1.6; one 10 units away gets 2, so that run ends on time
            // and not on arrival.
            evadeTime = std::clamp(l / 2.5f, 1.0f, 2.0f);
            DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        }
        if (evadeTime < 0.0f) {
            stage = 2;
            break;
        }
        evadeTime = std::max(evadeTime - dt, -1.0f);
        float l = 0.0f;
        xVec3 v = flatTo(me, evadePoint, &l);
        // Arrival is within 1 unit, which also keeps the division below away from zero.
        if (l * l < 1.0f) {
            stage = 2;
        } else {
            v = v * (1.0f / l);
            ROBO_Steer(npc, dt, &v, 2.5f, -1.0f, -1.0f);
        }
        break;
    }
    default: break;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAttackChomper::zNPCGoalAttackChomper(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalAttackChomper::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        npc->VelStop();
        npc->SndPlayRandom(NPC_STYP_ATTACK);
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

// Emits eight particles from the mouth and returns that count, or 0 if either bone is absent.
int32_t zNPCGoalAttackChomper::Breath(zNPCRobot* npc) {
    // A model without its jaw bone breathes nothing.
    const xMat4x3* root = npc->BoneMat(0);
    const xVec3* jaw = npc->BonePos(4);
    if (!root || !jaw) return 0;
    const xVec3 local = *jaw + kMouth;
    xVec3 mouth{};
    xMat4x3Toworld(&mouth, root, &local);
    const xVec3 face = *NPCC_faceDir(npc), right = *NPCC_rightDir(npc), up = *NPCC_upDir(npc);
    for (int32_t i = 0; i < 8; ++i) {
        const float u = 2.0f * xurand() - 1.0f, u2 = 2.0f * xurand() - 1.0f;
        // Before normalising, the sideways part reaches half the forward one and the vertical part
        // 0.35 of it, so the spread is at most about 27 degrees sideways and 19 degrees up or
        // down.
        xVec3 d = face + right * (0.5f * u) + up * (0.35f * u2);
        const float l = d.length();
        if (l > 0.00001f) d = d * (1.0f / l);
        const xVec3 vel = d * (5.0f + 12.0f * xurand());
        NPAR_EmitDoggyAttack(&mouth, &vel);
    }
    return 8;
}

int32_t zNPCGoalAttackChomper::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    if (zNPCRobot* npc = Robot()) {
        const float t = npc->AnimTimeCurrent();
        if (t > kBiteFrom && t < kBiteTo) Breath(npc);
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}
