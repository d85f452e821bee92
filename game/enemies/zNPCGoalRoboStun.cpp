// The stun, carry and lasso goals every robot brain may hold.
#include "game/enemies/zNPCGoalRoboStun.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xPsyche.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/pad/xPad.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/enemies/zNPCTypeSlick.h"
#include "game/npc/zNPCConfig.h"
#include "game/npc/zNPCGlyph.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSupport.h"
#include "game/player/zEntPlayer.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zGoo.h"
#include "game/worldobj/zSurface.h"

// Carries a robot through being stunned, carried, roped and thrown. Two parent goals act as
// routers: the stun entry pushes the countdown goal while stun time remains, and the lasso base
// pushes the grab or the throw according to the lasso record's stage. What the goals share lives
// on the robot: the stun countdown, the glyph and that record. Stuns end in the alert goal, while
// a grab that is lost or a throw that finishes ends in the damage goal. Stun seconds handed in
// from outside must arrive before the countdown goal's Enter.
const float g_ang_yankDir = 1.0472f;

namespace {

constexpr float kPi = 3.14159265358979f;


// Clearing the pointer makes a second call harmless, which matters because the stun entry's Enter
// and Exit and the throw's Enter may all drop the same glyph.
void dropGlyph(zNPCRobot* npc) {
    if (!npc || !npc->stunGlyph) return;
    npc->stunGlyph->Discard();
    npc->stunGlyph = nullptr;
}

// A robot with no lasso record reports 0, which callers treat as not roped.
int32_t lassoStage(zNPCRobot* npc) {
    zNPCLassoInfo* info = npc->GimmeLassInfo();
    return info ? info->stage : 0;
}


}  // namespace

// Decides which way the grab turns the robot: these types face the player, the rest face away.
bool ROBO_LassoFacesPlayer(int32_t type) {
    return type == kNPCTypeMonsoon || type == kNPCTypeSleepy || type == kNPCTypePipsy || type == kNPCTypeChuck ||
           type == kNPCTypeSlick;
}

// The stun entry.

zNPCGoalEvilOrl::zNPCGoalEvilOrl(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(12); }

// The seconds go straight to the countdown goal, ahead of its Enter. The result is 0 when the
// brain or that goal is absent.
int32_t zNPCGoalEvilOrl::InputStun(const NPCStunInfo* info) {
    auto* stunned = psyche ? dynamic_cast<zNPCGoalStunned*>(psyche->FindGoal(NPC_GOAL_STUNNED)) : nullptr;
    return stunned ? stunned->InputInfo(info) : 0;
}

int32_t zNPCGoalEvilOrl::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        // A stunned glove may be hit by the second character.
        if (npc->npcTypeId == kNPCTypeGlove) npc->vulnerability |= 0x80000000u;
        // An older glyph is dropped first, since the pointer is about to be overwritten. If none
        // can be acquired, the robot is stunned without one.
        dropGlyph(npc);
        if (NPCGlyph* glyph = GLYF_Acquire(NPC_GLYPH_DAZED)) {
            glyph->Enable(1);
            const xVec3 spin{0.0439823f, 0.0f, 0.0f};
            glyph->RotSet(&spin, 0);
            const xVec3 scale{0.75f, 0.75f, 0.75f};
            glyph->ScaleSet(&scale);
            npc->stunGlyph = glyph;
        }
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalEvilOrl::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        if (npc->npcTypeId == kNPCTypeGlove) npc->vulnerability &= ~0x80000000u;
        // A negative countdown means no stun is running, so a stale value cannot start one later.
        npc->stunCountdown = -1.0f;
        dropGlyph(npc);
    }
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalEvilOrl::Process(en_trantype* trantype, float, void*, xScene*) {
    zNPCRobot* npc = Robot();
    // Zero still counts as stunned; only a negative countdown leads back to the alert goal.
    if (!npc || npc->stunCountdown < 0.0f) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_ALERT);
    return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_STUNNED);
}

int32_t zNPCGoalEvilOrl::NPCMessage(NPCMsg* msg) {
    if (msg->msgid != NPC_MID_STUN) return 0;
    // Another stun while stunned never shortens the one that runs.
    if (zNPCRobot* npc = Robot())
        npc->stunCountdown = std::max(npc->stunCountdown, ROBO_JitterEighth(msg->stundata.seconds));
    return 1;
}

// The countdown.

zNPCGoalStunned::zNPCGoalStunned(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalStunned::InputInfo(const NPCStunInfo* info) {
    // The mark tells Enter to keep the given time. With the countdown at -1, a stun of 6 seconds
    // sets it to 6 and Enter leaves it; without the mark Enter would overwrite it with the
    // configured time, jittered.
    infoFlags = NPC_GINFO_GIVEN;
    if (zNPCRobot* npc = Robot())
        if (info && info->seconds > npc->stunCountdown) npc->stunCountdown = info->seconds;
    return 1;
}

int32_t zNPCGoalStunned::Enter(float dt, void* ctxt) {
    zNPCRobot* npc = Robot();
    if (npc && !(infoFlags & NPC_GINFO_GIVEN))
        npc->stunCountdown = ROBO_JitterEighth(npc->config ? npc->config->stunTime : 0.0f);
    // The mark serves one entry only, so the next entry without given seconds uses the configured
    // time again.
    infoFlags = 0;
    if (npc) npc->VelStop();
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalStunned::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc || npc->stunCountdown < 0.0f) return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_ALERT);
    // From 0.01 with a step of 0.033 the countdown becomes -0.023, and the next frame's test above
    // ends the stun. The floor of -1 bounds the overshoot of a long step.
    npc->stunCountdown = std::max(-1.0f, npc->stunCountdown - dt);
    npc->SyncStunGlyph(dt, npc->stunCountdown, -1.0f);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Carried and thrown by the second character.

zNPCGoalOrlCarry::zNPCGoalOrlCarry(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalOrlCarry::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot())
        if (npc->stunGlyph) {
            // Shrinks the glyph from the 0.75 scale it got at the stun's start for as long as the
            // robot is carried.
            const xVec3 scale{0.3f, 0.3f, 0.3f};
            npc->stunGlyph->ScaleSet(&scale);
        }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalOrlCarry::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    // The glyph gets a fixed 5 seconds in place of the countdown, which this goal does not run
    // down.
    if (zNPCRobot* npc = Robot()) npc->SyncStunGlyph(dt, 5.0f, 0.5f);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

zNPCGoalOrlThrow::zNPCGoalOrlThrow(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(0);
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

int32_t zNPCGoalOrlThrow::Enter(float dt, void* ctxt) {
    dropGlyph(Robot());
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalOrlThrow::CollReview(void*) { return 0; }

// Roped.

zNPCGoalLassoBase::zNPCGoalLassoBase(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(12); }

int32_t zNPCGoalLassoBase::Enter(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot()) {
        // The cast is valid only because the type id was checked first.
        if (npc->npcTypeId == kNPCTypeSlick) static_cast<zNPCSlick*>(npc)->RopePopsShield();
        npc->Vibrate(NPC_VIBE_SOFT, -1.0f);
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalLassoBase::Exit(float dt, void* ctxt) {
    // The rope is told of the release here, so it happens whichever transition ends the goal.
    if (zNPCRobot* npc = Robot()) npc->LassoNotify(1);
    return xGoal::Exit(dt, ctxt);
}

int32_t zNPCGoalLassoBase::Process(en_trantype* trantype, float, void*, xScene*) {
    zNPCRobot* npc = Robot();
    // Stage 2 leads to the grab and 3 to the throw; anything else, a missing robot included,
    // returns to the alert goal.
    const int32_t stage = npc ? lassoStage(npc) : 0;
    if (stage == 2) return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_LASSOGRAB);
    if (stage == 3) return ROBO_Request(trantype, GOAL_TRAN_PUSH, NPC_GOAL_LASSOTHROW);
    return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_ALERT);
}

zNPCGoalLassoGrab::zNPCGoalLassoGrab(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) { SetFlags(2); }

int32_t zNPCGoalLassoGrab::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    const uint32_t anim = npc->AnimCurStateID();
    // True on the frame in which the animation would run out: with a step of 0.033, anything under
    // 0.034 seconds left. The end of the grab is told to robot and player, the end of the hold to
    // the robot alone.
    if (npc->AnimTimeRemain(nullptr) < dt + 0.001f) {
        if (anim == g_hash_roboanim[ROBO_ANIM_LASSOGRAB01]) {
            npc->LassoNotify(3);
            zEntPlayer_LassoNotify(3);
        } else if (anim == g_hash_roboanim[ROBO_ANIM_LASSOHOLD01]) {
            npc->LassoNotify(4);
        }
    }
    // Read after the notices above, so a stage they change is acted on in the same frame.
    const int32_t stage = lassoStage(npc);
    if (stage == 3) {
        npc->Vibrate(NPC_VIBE_HARD, -1.0f);
        return ROBO_Request(trantype, GOAL_TRAN_SWAP, NPC_GOAL_LASSOTHROW);
    }
    // Neither held nor thrown means the hold is lost. Stage 0 skips the notice and still ends in
    // damage.
    if (stage != 2) {
        if (stage != 0) npc->LassoNotify(1);
        npc->Vibrate(NPC_VIBE_HARD, -1.0f);
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_DAMAGE);
    }
    npc->LassoSyncAnims(1);
    if (anim == g_hash_roboanim[ROBO_ANIM_LASSOGRAB01]) npc->Vibrate(NPC_VIBE_BUILD_A, -1.0f);
    else if (anim == g_hash_roboanim[ROBO_ANIM_LASSOHOLD01]) npc->Vibrate(NPC_VIBE_BUILD_B, -1.0f);
    npc->VelStop();
    if (ROBO_LassoFacesPlayer(npc->npcTypeId)) npc->FacePlayer(dt, 4.0f * kPi);
    else npc->FaceAntiPlayer(dt, 4.0f * kPi);
    return xGoal::Process(trantype, dt, ctxt, scene);
}

// Yanked and thrown.

zNPCGoalLassoThrow::zNPCGoalLassoThrow(int32_t id) : zNPCGoalRoboBase<zNPCGoalCommon>(id) {
    SetFlags(2);
    subclassWord |= NPC_GWORD_COLLREVIEW;
}

void zNPCGoalLassoThrow::Yank(int32_t side) {
    // Bounces are ignored until this runs out, so that contacts at the moment of the yank do not
    // end the throw.
    bounceGrace = 0.07f;
    zNPCRobot* npc = Robot();
    if (!npc) return;
    xVec3 d = globals.camera.mat.pos - *xEntGetPos(npc);
    d.y = 0.0f;
    // With the camera almost straight above or below, the ground direction is meaningless, so the
    // player's facing, or else the robot's own, stands in.
    if (d.length() < 0.0316f) {
        xEnt* p = zEntPlayer_Entity();
        d = p && p->model ? *NPCC_faceDir(p) : *NPCC_faceDir(npc);
    }
    // The yank goes 60 degrees to one side of the direction to the camera, side 0 adding the angle
    // and side 1 subtracting it. The pitch below is 30 degrees.
    const float heading = NPCC_dir_toXZAng(&d) + (side == 0 ? g_ang_yankDir : -g_ang_yankDir);
    xMat3x3 rot{};
    NPCC_rotHPB(&rot, heading, 0.523599f, 0.0f);
    const xVec3 z{0.0f, 0.0f, 1.0f};
    xVec3 v{};
    xMat3x3RMulVec(&v, &rot, &z);
    // An inverse mass of 0.5 gives a yank of 37.5, and no configuration gives 75. It is added to
    // the velocity the robot already has.
    v = v * (75.0f * (npc->config ? npc->config->invMass : 1.0f));
    if (npc->frame) npc->frame->vel = npc->frame->vel + v;
}

int32_t zNPCGoalLassoThrow::Enter(float dt, void* ctxt) {
    throwFlags = 0;
    spare = 0;
    if (zNPCRobot* npc = Robot()) {
        // The old gravity state must be noted before gravity is forced on, or Exit could not tell
        // whether to take it away again.
        if (npc->pflags & XENT_PHYS_GRAVITY) throwFlags |= NPC_LTOSS_HADGRAVITY;
        npc->pflags |= XENT_PHYS_GRAVITY;
        const int32_t x = globals.activePad ? globals.activePad->stickX : 0;
        const int32_t g = globals.AnalogMin;
        int32_t side = 0;
        // With a dead zone of 20, a stick at 35 gives side 0, one at -35 gives side 1, and one at
        // 10 leaves it to a random bit.
        if (x > g) side = 0;
        else if (x < -g) side = 1;
        else side = (xrand() & 0x800000) ? 1 : 0;
        if (side) throwFlags |= NPC_LTOSS_SIDE2;
        Yank(side);
        npc->GimmeLassInfo();
        npc->vulnerability &= ~NPC_VULN_LASSO;
    }
    return zNPCGoalCommon::Enter(dt, ctxt);
}

int32_t zNPCGoalLassoThrow::Exit(float dt, void* ctxt) {
    if (zNPCRobot* npc = Robot())
        if (!(throwFlags & NPC_LTOSS_HADGRAVITY)) npc->pflags &= uint8_t(~XENT_PHYS_GRAVITY);
    return xGoal::Exit(dt, ctxt);
}

// Only records what the flight touched; Process reads the flags and ends the throw.
int32_t zNPCGoalLassoThrow::CollReview(void*) {
    zNPCRobot* npc = Robot();
    if (!npc || !npc->collis) return 1;
    const RoboFlungReview r = ROBO_ReviewFlung(npc);
    if (r.floor) throwFlags |= NPC_LTOSS_FLOOR;
    // A hazard takes precedence over a bounce, so the velocity is left alone in that case.
    if (r.hazards) {
        throwFlags |= NPC_LTOSS_HAZARD;
    } else if (bounceGrace < 0.0f && r.summed && r.sum.length2() > 0.0f && npc->frame) {
        throwFlags |= NPC_LTOSS_BOUNCED;
        NPCC_Bounce(&npc->frame->vel, &r.sum, npc->config ? npc->config->elasticity : 1.0f);
    }
    return 1;
}

int32_t zNPCGoalLassoThrow::Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) {
    zNPCRobot* npc = Robot();
    if (!npc) return xGoal::Process(trantype, dt, ctxt, scene);
    // The lasso record answers only while the robot is ropable.
    npc->vulnerability |= NPC_VULN_LASSO;
    const int32_t stage = lassoStage(npc);
    npc->vulnerability &= ~NPC_VULN_LASSO;
    // A hazard, a bounce, a lost stage or the animation's last frame ends the throw. Touching the
    // floor is recorded but is not by itself an end.
    if ((throwFlags & (NPC_LTOSS_HAZARD | NPC_LTOSS_BOUNCED)) || stage != 3 ||
        npc->AnimTimeRemain(nullptr) < dt + 0.001f) {
        // Both robot and player are told of the release before the robot goes on to the damage
        // goal.
        npc->LassoNotify(1);
        zEntPlayer_LassoNotify(1);
        return ROBO_Request(trantype, GOAL_TRAN_SET, NPC_GOAL_DAMAGE);
    }
    // From 0.07 with steps of 0.033 the grace turns negative on the third frame, and bounces count
    // from then on.
    bounceGrace = std::max(-1.0f, bounceGrace - dt);
    if (npc->frame) {
        xVec3 v = npc->frame->vel;
        v.y = 0.0f;
        const float len = v.length();
        if (len > 0.001f) {
            // The robot turns to face along its flight on the ground, except for the one type
            // whose sign is reversed so that it flies backwards.
            v = v * ((npc->npcTypeId == kNPCTypeVoshVosh ? -1.0f : 1.0f) / len);
            npc->TurnToFace(dt, &v, 4.0f * kPi);
        }
    }
    npc->collideCountdown = 0;
    return xGoal::Process(trantype, dt, ctxt, scene);
}
