// The hammer's goals: the alert that chases the player with a lead and backs
// off between blows, and the blow whose head or shock wave hurts the player
// once per swing.
#include <algorithm>
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/behave/xPsyche.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "game/enemies/zNPCGoalRoboKinds.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/fx/zFX.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "platform/collision/iCollideEnv.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Marks a slot without a streak. Exit writes it after stopping one, so a handle is not stopped
// twice.
constexpr uint32_t kNoStreak = 0xDEAD;
// The small robots a shock wave that hurt the player makes jump.
const uint32_t totypes[] = {uint32_t(kNPCTypeFodder), uint32_t(kNPCTypeFodBomb), uint32_t(kNPCTypeChomper), 0};

// Gives null when there is no player or the player has no model; the callers here then give up.
const xVec3* playerPos() {
    xEnt* p = zEntPlayer_Entity();
    return p && p->model ? xEntGetPos(p) : nullptr;
}

// Squared and without height, so limits compared with it must be squared too.
float xzDistSq(const xVec3& a, const xVec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

xVec3 unit(const xVec3& v, const xVec3& fallback) {
    const float l = v.length();
    return l > 0.00001f ? v * (1.0f / l) : fallback;
}

}  // namespace

zNPCGoalAlertHammer::zNPCGoalAlertHammer(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(6); }

int32_t zNPCGoalAlertHammer::Enter(float dt, void* ctxt) {
    spare = 0;
    stage = 0;
    // Raises the new-stage bit by hand, so that stage 0 counts as new although no stage came
    // before it.
    infoFlags |= 0x2;
    return zNPCGoalCommon::Enter(dt, ctxt);
}

// Answers whether a blow begun now would land, judging by where the player will be when the head
// comes down.
bool zNPCGoalAlertHammer::PlayerInSpot(zNPCRobot* npc) {
    const xVec3* pp = playerPos();
    if (!pp) return false;
    const xVec3 me = *xEntGetPos(npc);
    xVec3 v = *pp - me;
    const float dy = v.y;
    v.y = 0.0f;
    const float d = v.length();
    // This close the answer is yes whatever the height or facing.
    if (d < 2.25f) return true;
    if (std::fabs(dy) > 3.75f) return false;
    if (d < 0.4f) return true;
    const xVec3 face = *NPCC_faceDir(npc);
    // A dot product of 0.5 is 60 degrees, so the player must be within that angle of the front.
    if ((v * (1.0f / d)).dot(face) < 0.5f) return false;
    const xVec3 strike = me + face * 3.5f;
    // Half a second for the swing plus the travel time, capped at 2 seconds. A player 6 units from
    // the strike point, at a speed of 12 or less, gives 0.5 + 6 / 12 = 1 second.
    const float lead = std::min(0.5f + (*pp - strike).length() / std::max(npc->speed, 12.0f), 2.0f);
    xVec3 at{};
    zEntPlayer_PredictPos(&at, lead, 1.0f, 0);
    // The flat limit is a squared one, so the predicted spot may lie about 1.1 units from the
    // strike point.
    return std::fabs(at.y - strike.y) < 2.5f && xzDistSq(at, strike) < 1.25f;
}

void zNPCGoalAlertHammer::ChaseWithLead(zNPCRobot* npc, float dt) {
    const xVec3* pp = playerPos();
    if (!pp) return;
    const xVec3 me = *xEntGetPos(npc);
    const xVec3 player = *pp;
    // The floor of 6 keeps a standing hammer from dividing by zero: 9 units away gives a lead of
    // 1.5 seconds, and 12 or more reaches the cap.
    const float lead = std::min((player - me).length() / std::max(npc->speed, 6.0f), 2.0f);
    xVec3 at{};
    zEntPlayer_PredictPos(&at, lead, 1.0f, 0);
    xVec3 w = at - me;
    w.y = 0.0f;
    float d = w.length();
    // Almost on top of the predicted spot there is no usable direction, so it steps to its right.
    if (d < 0.2f) {
        w = *NPCC_rightDir(npc);
        d = 1.0f;
    } else {
        w = w * (1.0f / d);
    }
    const xVec3 toPlayer = player - me, toLead = at - me, moved = at - player;
    const float lp = toPlayer.length(), ll = toLead.length(), lm = moved.length();
    // The dot product is at most -0.3 when the predicted spot lies on the far side of the hammer
    // from the player. The three length limits keep the divisions sound.
    if (lp >= 0.1f && ll >= 0.1f && lm >= 0.1f && (toPlayer * (1.0f / lp)).dot(toLead * (1.0f / ll)) <= -0.3f) {
        // The player runs past: head for where it crosses our front.
        const xVec3 m = moved * (1.0f / lm);
        // Projects the hammer onto the player's path and goes three quarters of the way there. A
        // player 4 units off running straight at it gives k = 3, a point 1 unit in front.
        const float k = 0.75f * lp * m.dot((me - player) * (1.0f / lp));
        xVec3 q = player + m * k - me;
        q.y = 0.0f;
        const float dq = q.dot(q);
        if (dq >= 0.00001f) {
            w = q * (1.0f / std::sqrt(dq));
            d = dq;
        }
    }
    npc->TurnToFace(dt, &w, 2.0f * kPi);
    if (d < 5.0f) npc->ThrottleAdjust(dt, 4.0f, -1.0f);
    else npc->ThrottleAdjust(dt, 7.0f, 14.0f);
    npc->ThrottleApply(dt, &w, 0);
}

void zNPCGoalAlertHammer::BackOff(zNPCRobot* npc, float dt) {
    xEnt* p = zEntPlayer_Entity();
    if (!p || !p->model) return;
    xVec3 away = *xEntGetPos(npc) - *xEntGetPos(p);
    away.y = 0.0f;
    const float l = away.length();
    // Within half a unit the line between the two is too short to trust, so the player's left side
    // serves as the way out.
    away = l < 0.5f ? *NPCC_rightDir(p) * -1.0f : away * (1.0f / l);
    npc->ThrottleAdjust(dt, 7.0f, 14.0f);
    npc->ThrottleApply(dt, &away, 0);
}

int32_t zNPCGoalAlertHammer::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The order inside matters: a downed player comes first, then a hurt one earns a taunt, and
    // the rest goes to the prelude. This branch always returns, so no stage runs in such a frame.
    if (ROBO_PlayerDown() || globals.hurtTimer > 0.0f || npc->SomethingWonderful() ||
        !npc->arena.IncludesPlayer(0.0f, nullptr)) {
        if (ROBO_PlayerDown()) return ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, false, false);
        if (globals.hurtTimer > 0.0f) {
            *trantype = GOAL_TRAN_PUSH;
            return NPC_GOAL_TAUNT;
        }
        return ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_PUSH, false, true);
    }
    RoboStage s(infoFlags, stage);
    switch (stage) {
    case 0:
        if (s.isNew) DoAutoAnim(NPC_GSPOT_RESUME, 0);
        stage = 2;
        break;
    case 1: stage = 2; break;
    case 2:
        if (!PlayerInSpot(npc) || globals.hurtTimer > 0.0f) {
            if (s.isNew) DoAutoAnim(NPC_GSPOT_STARTALT, 0);
            ChaseWithLead(npc, dt);
        } else {
            stage = 3;
        }
        break;
    case 3:
        // Set before the blow is pushed, so that the alert comes back to the retreat and not to
        // another blow.
        stage = 4;
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_ATTACKHAMMER;
    case 4:
        if (s.isNew) {
            stageTimer = 0.25f;
            DoAutoAnim(NPC_GSPOT_STARTALT, 0);
        }
        // With frames of 0.1 seconds the timer goes 0.25, 0.15, 0.05, -0.05: three frames of
        // retreat, and the fourth returns to the chase.
        if (stageTimer < 0.0f) {
            stage = 2;
        } else {
            BackOff(npc, dt);
            npc->FacePlayer(dt, 3.0f * kPi);
            stageTimer = std::max(stageTimer - dt, -1.0f);
        }
        break;
    default: break;
    }
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalAttackHammer::zNPCGoalAttackHammer(int32_t id) : zNPCGoalRoboBase<zNPCGoalPushAnim>(id) { SetFlags(2); }

int32_t zNPCGoalAttackHammer::Enter(float dt, void* ctxt) {
    // Bits 1 and 2 go up together once the player has been hurt, 4 when the head has met the
    // ground and 8 when the shock wave has shaken the pad.
    hitFlags = 0;
    streak[0] = NPCC_StreakCreate(NPC_STRK_HAMMERSMASH_HORZ);
    streak[1] = NPCC_StreakCreate(NPC_STRK_HAMMERSMASH_VERT);
    if (zNPCRobot* npc = Robot()) {
        xVec3 at = *xEntGetPos(npc);
        npc->GetVertPos(NPC_MDLVERT_ATTACK, &at);
        // Both old points start on the same spot, so the first frame sees no earlier movement.
        headPrev = at;
        headOlder = at;
    }
    return zNPCGoalPushAnim::Enter(dt, ctxt);
}

int32_t zNPCGoalAttackHammer::Exit(float dt, void* ctxt) {
    // Taken by reference, since the slot itself has to be cleared.
    for (uint32_t& h : streak) {
        if (h != kNoStreak) xFXStreakStop(h);
        h = kNoStreak;
    }
    return zNPCGoalPushAnim::Exit(dt, ctxt);
}

// Reports true just when the damage was accepted. A refused hit leaves the flags down, so Process
// may try again in the next frame of the window.
bool zNPCGoalAttackHammer::DirectHit(zNPCRobot* npc, const xVec3* head) {
    xBound b{};
    b.type = k_XBOUNDTYPE_SPHERE;
    b.sph.center = *head;
    b.sph.r = 0.55f;
    xCollis hit{};
    if (!NPCC_chk_hitPlyr(&b, &hit)) return false;
    if (!zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc))) return false;
    npc->Vibrate(NPC_VIBE_HARD, -1.0f);
    return true;
}

bool zNPCGoalAttackHammer::ShockWave(zNPCRobot* npc, const xVec3* head) {
    xScene* scene = globals.sceneCur;
    if (!scene || !scene->env) return false;
    xSphere s{*head, 0.55f};
    xCollis colls[6]{};
    // The count is cut to the size of the array before the loop trusts it.
    const uint32_t n = std::min<uint32_t>(iSphereHitsEnv3(&s, scene->env, colls, 6, 0.785398f), 6u);
    bool struck = false;
    for (uint32_t i = 0; i < n; ++i) {
        if (!(colls[i].flags & k_HIT_IT)) continue;
        xVec3 at = *head + colls[i].toHit;
        zFXHammer(&at);
        // Process does not call again once this bit is up, so a swing has one shock wave, whether
        // or not it hurts.
        hitFlags |= 4;
        struck = true;
        // After a direct hit one burst is enough; otherwise each contact gets its own.
        if ((hitFlags & 3) == 3) break;
    }
    // A player already struck by the head is not hurt again by the wave.
    if (!struck || (hitFlags & 3) == 3) return false;
    const xVec3* pp = playerPos();
    if (!pp) return false;
    const float dsq = (*pp - *head).length2();
    const float dy = head->y - pp->y;
    // The wave reaches 2.25 units, but a player a full unit above or below the head escapes it.
    if (dsq < 2.25f * 2.25f && std::fabs(dy) < 1.0f) {
        if (!zEntPlayer_DamageNPCKnockBack(&npc->base, 1, xEntGetPos(npc))) return false;
        npc->Vibrate(NPC_VIBE_HARD, -1.0f);
        hitFlags |= 8;
        return true;
    }
    if (!(hitFlags & 8) && dsq < 25.0f) {
        // A near miss within 5 units still shakes the pad; both arguments are squared distances,
        // so 25 stands for 5.
        npc->Vibrate(dsq, 25.0f);
        hitFlags |= 8;
    }
    return false;
}

// Adds one cross-section to both ribbons, each 1.5 units wide: one lies across the robot, the
// other along the diagonal between up and forward.
void zNPCGoalAttackHammer::StreakFeed(zNPCRobot* npc, const xVec3* q) {
    const xVec3 right = *NPCC_rightDir(npc) * 0.75f;
    const xVec3 u = unit(*NPCC_upDir(npc) + *NPCC_faceDir(npc), *NPCC_upDir(npc)) * 0.75f;
    if (streak[0] != kNoStreak) {
        const xVec3 a = *q - right, b = *q + right;
        xFXStreakUpdate(streak[0], &a, &b);
    }
    if (streak[1] != kNoStreak) {
        const xVec3 a = *q - u, b = *q + u;
        xFXStreakUpdate(streak[1], &a, &b);
    }
}

int32_t zNPCGoalAttackHammer::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
    if (ROBO_PlayerDown()) return ROBO_AlertPrelude(this, npc, trantype, GOAL_TRAN_SWAP, false, false);
    // A taunt waits for the last 0.15 seconds, so the swing is seen almost to its end.
    if (npc->AnimTimeRemain(nullptr) < 0.15f && ROBO_PlayerHurt()) {
        *trantype = GOAL_TRAN_SWAP;
        return NPC_GOAL_TAUNT;
    }
    if (npc->SomethingWonderful()) {
        *trantype = GOAL_TRAN_SET;
        return NPC_GOAL_IDLE;
    }
    if (xAnimSingle* single = npc->AnimCurSingle())
        single->currentSpeed = (zGameExtras_CheatFlags() & 0x800) ? 2.5f : 1.5f;
    npc->ThrottleAdjust(dt, 0.0f, 10.0f);
    npc->ThrottleApply(dt, NPCC_faceDir(npc), 0);
    // A model without the head's bone strikes nothing and trails nothing.
    const xMat4x3* root = npc->BoneMat(0);
    const xVec3* bone = npc->BonePos(24);
    if (root && bone) {
        xVec3 head{};
        xMat4x3Toworld(&head, root, bone);
        const float t = npc->AnimTimeCurrent();
        const bool window = t > 0.5f && t < 1.8f;
        // The head can strike between 1.0 and 1.8. It is tested before the wave, so a hit here
        // already bars the wave's damage in the same frame.
        if (window && t > 1.0f && (hitFlags & 3) != 3 && DirectHit(npc, &head)) hitFlags |= 3;
        // At 1.1 just the head counts; from past 1.15 the ground is tested too, until it has been
        // met once.
        if (window && t > 1.15f && !(hitFlags & 4) && ShockWave(npc, &head)) {
            hitFlags |= 3;
            zNPCMsg_AreaNotify(&npc->base, NPC_MID_BASH, 8.0f, 0x12, totypes, 3);
        }
        if (t > 0.75f && t < 1.6f) {
            const xVec3 moved = headPrev - headOlder;
            // A head that moved more than a quarter unit in one frame would leave corners in the
            // ribbon, so smoothed points go in ahead of the head itself.
            if ((head - headPrev).length() > 0.25f) {
                xVec3 fourth = head + *NPCC_faceDir(npc) - moved;
                xVec3 ctrl[4] = {headOlder, headPrev, head, fourth};
                xVec3 out[4]{};
                xVec3* cp[4] = {&ctrl[0], &ctrl[1], &ctrl[2], &ctrl[3]};
                xVec3* op[4] = {&out[0], &out[1], &out[2], &out[3]};
                NPCC_GenSmooth(cp, op);
                for (int32_t i = 0; i < 3; ++i) StreakFeed(npc, &out[i]);
            }
            StreakFeed(npc, &head);
        }
        // The older point must be saved first; the other way round both would hold the current
        // head. This runs outside the streak's time too, so the history is ready when the streak
        // begins.
        headOlder = headPrev;
        headPrev = head;
    }
    return zNPCGoalPushAnim::Process(trantype, dt, ctxt, scene);
}
