/*
 * Runs an NPC on a goal machine that mixes standard goals with two of its own, one for noticing
 * the player and one for being hit. A single rule serves the baseline goals and decides when to
 * switch to noticing or to push a fidget; damage messages force the hit goal from outside, and
 * both own goals end by returning to idle. The heading lives in yaw: goals either change it
 * directly or leave a turn in the frame, and Process merges the two and rebuilds the matrix before
 * the base class runs. Startup must hash the animation names before AnimPick is used, and the
 * goals must be registered before a brain can create them.
 */
#include "game/npc/zNPCSentry.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xBehaveMgr.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCGoalStd.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCSndTable.h"
#include "game/npc/zNPCTypes.h"
#include "game/player/zEntPlayer.h"

NPCSndTrax g_sndTrax_Sentry[] = {{NPC_STYP_ALERT, "sentry_alert", 0},
                                 {NPC_STYP_OUCH, "sentry_ouch", 0},
                                 {NPC_STYP_EXCLAIM, "sentry_hum", 0},
                                 {NPC_STYP_LISTEND, nullptr, 0}};

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kNoticeLeave = 1.5f;  // beyond the detect radius by this much, the patrol resumes
// With kHitSpin at 4 pi radians a second, one second makes two full turns, so the sentry ends
// close to the heading it was hit at.
constexpr float kHitSeconds = 1.0f;
constexpr float kHitHop = 4.0f;
constexpr float kHitSpin = 4.0f * kPi;  // radians a second
constexpr float kNoticeHop = 2.5f;
constexpr uint32_t kPatrolWaiting = 0x2;

uint32_t sWalk, sIdle, sHit;

// Brings an angle into -pi to pi by whole turns, so 3.5 becomes about -2.78. It loops once per
// excess turn, so callers keep yaw wrapped as they go.
float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// The cast is unchecked, so the two goals below may only run in a sentry's brain.
zNPCSentry* sentryOf(const zNPCGoalCommon* goal) { return static_cast<zNPCSentry*>(goal->NPC()); }

// The rule of every baseline goal: notice the player; while it stands at a
// point of its patrol, fidget once its fidget timer has run down.
int32_t sentryRule(xGoal* goal, void* data, en_trantype* trantype, float dt, void*) {
    zNPCSentry* npc = static_cast<zNPCSentry*>(data);
    if (!npc) return 0;
    // Tested before the patrol checks so that it applies under each goal using this rule. SET
    // replaces the running goal, while the PUSH below leaves the patrol underneath to be resumed.
    if (npc->SeesPlayer()) {
        *trantype = GOAL_TRAN_SET;
        return kGoalSentryNotice;
    }
    // Only the patrol goal has patrolFlags, so the id must be checked before the downcast.
    if (goal->GetID() != NPC_GOAL_PATROL) return 0;
    auto* patrol = static_cast<zNPCGoalPatrol*>(goal);
    if (!(patrol->patrolFlags & kPatrolWaiting)) return 0;
    // Reached only while the patrol waits at a point, so walking time does not count toward the
    // next fidget.
    npc->fidgetTimer = std::max(-1.0f, npc->fidgetTimer - dt);
    if (npc->fidgetTimer < 0.0f) {
        const float delay = npc->config ? npc->config->fidgetDelay : 15.0f;
        // Spreads the delay by an eighth either way: xurand values of 0 and 1 turn 15 seconds into
        // 13.125 and 16.875, which keeps several sentries from fidgeting in step.
        npc->fidgetTimer = delay * (1.0f + 0.25f * (xurand() - 0.5f));
        npc->SndPlayRandom(NPC_STYP_EXCLAIM);
        *trantype = GOAL_TRAN_PUSH;
        return NPC_GOAL_FIDGET;
    }
    // Back from a fidget, it stands the rest of its stop.
    patrol->DoAutoAnim(NPC_GSPOT_PATROLPAUSE, 0);
    return 0;
}

// Holds the sentry in place, facing the player, until the player is far enough away.
class SentryNotice : public zNPCGoalCommon {
public:
    explicit SentryNotice(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override {
        if (zNPCSentry* npc = sentryOf(this)) {
            npc->Halt();
            // Must follow Halt, which overwrites vel.y and would cancel the hop.
            if (npc->frame) npc->frame->vel.y = kNoticeHop;
            npc->collideCountdown = 0;
            npc->SndPlayRandom(NPC_STYP_ALERT);
            npc->ISeePlayer();
        }
        return zNPCGoalCommon::Enter(dt, ctxt);
    }
    int32_t Process(en_trantype* trantype, float dt, void*, xScene*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc || !npc->config) return 0;
        float toPlayer = 0.0f, height = 0.0f;
        const float d = npc->PlayerDistance(&toPlayer, &height);
        // Only horizontal distance ends the goal; height is fetched but not tested. With a detect
        // radius of 5 it starts at 5 and ends beyond 6.5, so a player at the edge does not make it
        // flicker. A missing player reads as 1e9 and ends it too.
        if (d > npc->config->detectRadius + kNoticeLeave) {
            *trantype = GOAL_TRAN_SET;
            return NPC_GOAL_IDLE;
        }
        npc->Halt();
        npc->FaceToward(toPlayer, dt);
        return 0;
    }
};

// Spins the sentry in place for kHitSeconds, tinted from Enter to Exit.
class SentryHit : public zNPCGoalCommon {
public:
    explicit SentryHit(int32_t id) : zNPCGoalCommon(id) { goalFlags = 0x06; }
    int32_t Enter(float dt, void* ctxt) override {
        if (zNPCSentry* npc = sentryOf(this)) {
            npc->Halt();
            // Replaces the whole velocity, so sideways motion is dropped along with any fall.
            if (npc->frame) npc->frame->vel = {0.0f, kHitHop, 0.0f};
            npc->collideCountdown = 0;
            npc->SndPlayRandom(NPC_STYP_OUCH);
            tint(npc, 0.35f);
        }
        return zNPCGoalCommon::Enter(dt, ctxt);
    }
    int32_t Exit(float, void*) override {
        // Undone in Exit rather than at the timeout, so that leaving the goal for another reason
        // also clears the tint. It writes 1, not the multipliers held before.
        if (zNPCSentry* npc = sentryOf(this)) tint(npc, 1.0f);
        return 0;
    }
    int32_t Process(en_trantype* trantype, float dt, void*, xScene*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc) return 0;
        // The time comes from the psyche's timer 0; without a psyche the goal does not end by
        // itself.
        if (psyche && psyche->TimerGet(0) >= kHitSeconds) {
            *trantype = GOAL_TRAN_SET;
            return NPC_GOAL_IDLE;
        }
        npc->yaw = wrapAngle(npc->yaw + kHitSpin * dt);
        npc->Halt();
        return 0;
    }

private:
    // Reddens the model while it is hurt (1 restores it).
    static void tint(zNPCSentry* npc, float greenBlue) {
        for (xModelInstance* m = npc->model; m; m = m->next) {
            m->greenMultiplier = greenBlue;
            m->blueMultiplier = greenBlue;
        }
    }
};

// The id goes both to the allocating new, with the grow heap, and to the goal's constructor.
template <class G>
xFactoryInst* makeGoal(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}

xFactoryInst* createGoal(int32_t id, ZyvMemGrow* grow, void*) {
    switch (id) {
    case kGoalSentryNotice: return makeGoal<SentryNotice>(id, grow);
    case kGoalSentryHit: return makeGoal<SentryHit>(id, grow);
    default: return nullptr;
    }
}

// Only runs the destructor; the storage came through the grow heap and is not released here.
void destroyGoal(xFactoryInst* product) { product->~xFactoryInst(); }

}  // namespace

zNPCSentry::zNPCSentry(int32_t type) : zNPCCommon(type) {
    vulnerability = 0xFFFFFFFFu;
    moveFlags = NPC_MOVE_GRAVITY;
}

// The check and penetration masks match in each pair: world, static and dynamic for what the
// sentry meets, the player alone for what meets it. Change both of a pair together.
uint8_t zNPCSentry::ColChkFlags() const { return k_XENTCOLL_WORLD | XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN; }
uint8_t zNPCSentry::ColPenFlags() const { return k_XENTCOLL_WORLD | XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN; }
uint8_t zNPCSentry::ColChkByFlags() const { return XENT_COLLTYPE_PLYR; }
uint8_t zNPCSentry::ColPenByFlags() const { return XENT_COLLTYPE_PLYR; }
uint8_t zNPCSentry::PhysicsFlags() const { return XENT_PHYS_MOVE | XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY; }

void zNPCSentry::ParseINI() {
    zNPCCommon::ParseINI();
    if (!config) return;
    // The list is global, so each sentry rewrites the same hashes. Sounds that are not loaded get
    // 0 and are passed over when one is picked.
    NPCS_SndTablePrepare(g_sndTrax_Sentry);
    config->soundTables[0] = g_sndTrax_Sentry;
    config->soundTables[1] = nullptr;
}

void zNPCSentry::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;  // every psyche is handed out: the sentry stands still
    brain->BrainBegin();
    // The same rule fills all five slots, which is why sentryRule has to ask which goal it is
    // serving.
    AddBaseline(brain, sentryRule, sentryRule, sentryRule, sentryRule, sentryRule);
    brain->AddGoal(kGoalSentryNotice, nullptr);
    brain->AddGoal(kGoalSentryHit, nullptr);
    brain->SetSafety(NPC_GOAL_IDLE);
    brain->BrainEnd();
    // Its lasso guides would be its second and third model parts; a figure
    // without them is not roped.
    if (lassoRecord && LassoUseGuides(1, 2)) LassoSetup();
    else vulnerability &= ~NPC_VULN_LASSO;
}

void zNPCSentry::Reset() {
    zNPCCommon::Reset();
    // Taken after the base reset, so the sentry faces its placed heading again whatever the goals
    // did to yaw.
    yaw = entityAsset ? entityAsset->ang.x : 0.0f;
    hits = 0;
    if (brain) brain->GoalSet(NPC_GOAL_IDLE, 0);
}

void zNPCSentry::Process(xScene* scene, float dt) {
    // The goals turn the frame; the sentry keeps its yaw and its scale.
    if (frame) frame->rot.angle = yaw;
    if (brain) brain->Timestep(dt, nullptr);
    if (frame) {
        // A turn that a goal left in the frame is folded into yaw, then its flag is cleared so the
        // same angle is not added again.
        if (frame->mode & XENT_FRAME_DROT) yaw = wrapAngle(yaw + frame->drot.angle);
        frame->mode &= ~uint32_t(XENT_FRAME_DROT);
        frame->rot.angle = yaw;
        // At yaw 0 the at axis points along +z, at pi/2 along +x. This matches atan2(dx, dz) in
        // PlayerDistance, so a yaw from there can be used as a heading directly.
        const float s = std::sin(yaw), c = std::cos(yaw);
        const xVec3 k = entityAsset ? entityAsset->scale : xVec3{1.0f, 1.0f, 1.0f};
        frame->mat.right = {c * k.x, 0.0f, -s * k.x};
        frame->mat.up = {0.0f, k.y, 0.0f};
        frame->mat.at = {s * k.z, 0.0f, c * k.z};
    }
    zNPCCommon::Process(scene, dt);
}

int32_t zNPCSentry::NPCMessage(NPCMsg* msg) {
    // Damage is taken before the current goal or the base class can see it. Here hits is only
    // counted; no number of them removes the sentry.
    if (msg->msgid == NPC_MID_DAMAGE) {
        ++hits;
        if (brain) brain->GoalSet(kGoalSentryHit, 0);
        return 1;
    }
    // The goal on top has the first say.
    if (zNPCGoalCommon* g = brain ? zNPCGoalCommon_Cast(brain->GetCurGoal()) : nullptr)
        if (g->NPCMessage(msg)) return 1;
    return zNPCCommon::NPCMessage(msg);
}

// The pause spot gives the standing animation even under patrol, which is what sentryRule asks for
// after a fidget. Fidget and hit share one animation, and noticing falls to the default.
uint32_t zNPCSentry::AnimPick(int32_t goalId, int32_t spot, xGoal*) {
    switch (goalId) {
    case NPC_GOAL_PATROL:
    case NPC_GOAL_WANDER: return spot == NPC_GSPOT_PATROLPAUSE ? sIdle : sWalk;
    case NPC_GOAL_FIDGET:
    case kGoalSentryHit: return sHit;
    default: return sIdle;
    }
}

void zNPCSentry::Halt() {
    VelStop();
    if (frame) frame->vel.y = frame->oldvel.y;  // it still falls
}

void zNPCSentry::FaceToward(float targetYaw, float dt) {
    const float rate = config ? config->turnSpeed : 0.5f * kPi;
    const float step = rate * dt;
    const float diff = wrapAngle(targetYaw - yaw);
    yaw = wrapAngle(yaw + std::clamp(diff, -step, step));
}

float zNPCSentry::PlayerDistance(float* yawToPlayer, float* heightDiff) const {
    xEnt* player = zEntPlayer_Entity();
    // The outputs are left unwritten here, so callers preset them; the huge distance fails any
    // ordinary radius test.
    if (!player || !player->model) return 1e9f;
    const xVec3& p = *xEntGetPos(player);
    const xVec3& me = *xEntGetPos(this);
    const float dx = p.x - me.x, dz = p.z - me.z;
    *yawToPlayer = std::atan2(dx, dz);
    *heightDiff = p.y - me.y;
    return std::sqrt(dx * dx + dz * dz);
}

bool zNPCSentry::SeesPlayer() const {
    // Turning detection off prevents new notices, but a notice already running does not consult
    // this switch.
    if (!settings.allowDetect || !config) return false;
    float toPlayer = 0.0f, height = 0.0f;
    const float d = PlayerDistance(&toPlayer, &height);
    return d <= config->detectRadius && std::fabs(height) <= config->detectHeight;
}

xFactoryInst* ZNPC_Create_Sentry(int32_t typeId, ZyvMemGrow* grow, void*) {
    if (typeId != kNPCTypeSentry) return nullptr;
    return new (uint32_t(typeId), grow) zNPCSentry(typeId);
}

void ZNPC_Destroy_Sentry(xFactoryInst* product) { product->~xFactoryInst(); }

void ZNPC_Sentry_Startup() {
    sWalk = xStrHash("Test02");
    sIdle = xStrHash("Test01");
    sHit = xStrHash("Test03");
}

void ZNPC_Sentry_Shutdown() {}

void ZNPC_Sentry_RegisterGoals(xFactory* goalFactory) {
    // Passed without a count, so the zero row has to stay last.
    const XGOFTypeInfo rows[] = {{kGoalSentryNotice, createGoal, destroyGoal},
                                 {kGoalSentryHit, createGoal, destroyGoal},
                                 {0, nullptr, nullptr}};
    goalFactory->RegItemType(rows);
}
