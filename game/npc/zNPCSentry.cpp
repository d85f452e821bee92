#include "game/npc/zNPCSentry.h"

#include <algorithm>
#include <cmath>

#include "engine/behave/xBehaveMgr.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCMsg.h"
#include "game/npc/zNPCTypes.h"
#include "game/player/zEntPlayer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPatrolReach = 3.0f;   // either side of home along z
constexpr float kNoticeLeave = 1.5f;   // beyond the detect radius by this much, the patrol resumes
constexpr float kHitSeconds = 1.0f;
constexpr float kHitHop = 4.0f;
constexpr float kHitSpin = 4.0f * kPi;  // radians a second
constexpr float kNoticeHop = 2.5f;

uint32_t sWalk, sIdle, sHit;

float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

zNPCSentry* sentryOf(const xGoal* goal) {
    xBase* owner = goal->GetOwner();
    return owner ? static_cast<zNPCSentry*>(reinterpret_cast<xEnt*>(owner)) : nullptr;
}

class SentryPatrol : public xGoal {
public:
    using xGoal::xGoal;
    void Clear() override { xGoal::Clear(); }
    int32_t Enter(float, void*) override {
        if (zNPCSentry* npc = sentryOf(this)) npc->AnimStart(sWalk);
        return 0;
    }
    int32_t Process(en_trantype* trantype, float dt, void*, xScene*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc || !npc->frame) return 0;
        float toPlayer = 0.0f, height = 0.0f;
        const float d = npc->PlayerDistance(&toPlayer, &height);
        if (npc->settings.allowDetect && npc->config && d <= npc->config->detectRadius &&
            std::fabs(height) <= npc->config->detectHeight) {
            *trantype = GOAL_TRAN_SET;
            return kGoalSentryNotice;
        }
        const float z = npc->frame->mat.pos.z;
        if (npc->patrolSide > 0.0f && z >= npc->home.z + kPatrolReach) npc->patrolSide = -1.0f;
        if (npc->patrolSide < 0.0f && z <= npc->home.z - kPatrolReach) npc->patrolSide = 1.0f;
        const float heading = npc->patrolSide > 0.0f ? 0.0f : kPi;
        npc->Walk(heading, npc->settings.allowPatrol && npc->config ? npc->config->moveSpeed : 0.0f, dt);
        return 0;
    }
};

class SentryNotice : public xGoal {
public:
    using xGoal::xGoal;
    void Clear() override { xGoal::Clear(); }
    int32_t Enter(float, void*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc) return 0;
        npc->AnimStart(sIdle);
        if (npc->frame) npc->frame->vel.y = kNoticeHop;
        npc->collideCountdown = 0;
        npc->ISeePlayer();
        return 0;
    }
    int32_t Process(en_trantype* trantype, float dt, void*, xScene*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc || !npc->config) return 0;
        float toPlayer = 0.0f, height = 0.0f;
        const float d = npc->PlayerDistance(&toPlayer, &height);
        if (d > npc->config->detectRadius + kNoticeLeave) {
            *trantype = GOAL_TRAN_SET;
            return kGoalSentryPatrol;
        }
        npc->Walk(npc->yaw, 0.0f, dt);
        npc->FaceToward(toPlayer, dt);
        return 0;
    }
};

class SentryHit : public xGoal {
public:
    using xGoal::xGoal;
    void Clear() override { xGoal::Clear(); }
    int32_t Enter(float, void*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc) return 0;
        npc->AnimStart(sHit);
        if (npc->frame) npc->frame->vel = {0.0f, kHitHop, 0.0f};
        npc->collideCountdown = 0;
        tint(npc, 0.35f);
        return 0;
    }
    int32_t Exit(float, void*) override {
        if (zNPCSentry* npc = sentryOf(this)) tint(npc, 1.0f);
        return 0;
    }
    int32_t Process(en_trantype* trantype, float dt, void*, xScene*) override {
        zNPCSentry* npc = sentryOf(this);
        if (!npc) return 0;
        if (psyche && psyche->TimerGet(0) >= kHitSeconds) {
            *trantype = GOAL_TRAN_SET;
            return kGoalSentryPatrol;
        }
        npc->yaw = wrapAngle(npc->yaw + kHitSpin * dt);
        npc->Walk(npc->yaw, 0.0f, dt);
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

template <class G>
xFactoryInst* makeGoal(int32_t id, ZyvMemGrow* grow) {
    return new (uint32_t(id), grow) G(id);
}

xFactoryInst* createGoal(int32_t id, ZyvMemGrow* grow, void*) {
    switch (id) {
    case kGoalSentryPatrol: return makeGoal<SentryPatrol>(id, grow);
    case kGoalSentryNotice: return makeGoal<SentryNotice>(id, grow);
    case kGoalSentryHit: return makeGoal<SentryHit>(id, grow);
    default: return nullptr;
    }
}

void destroyGoal(xFactoryInst* product) { product->~xFactoryInst(); }

}  // namespace

zNPCSentry::zNPCSentry(int32_t type) : zNPCCommon(type) {
    vulnerability = 0xFFFFFFFFu;
    moveFlags = NPC_MOVE_GRAVITY;
}

uint8_t zNPCSentry::ColChkFlags() const { return k_XENTCOLL_WORLD | XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN; }
uint8_t zNPCSentry::ColPenFlags() const { return k_XENTCOLL_WORLD | XENT_COLLTYPE_STAT | XENT_COLLTYPE_DYN; }
uint8_t zNPCSentry::ColChkByFlags() const { return XENT_COLLTYPE_PLYR; }
uint8_t zNPCSentry::ColPenByFlags() const { return XENT_COLLTYPE_PLYR; }
uint8_t zNPCSentry::PhysicsFlags() const { return XENT_PHYS_MOVE | XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY; }

void zNPCSentry::SelfSetup() {
    xBehaveMgr* mgr = xBehaveMgr_GetSelf();
    brain = mgr ? mgr->Subscribe(&base, 0) : nullptr;
    if (!brain) return;  // every psyche is handed out: the sentry stands still
    brain->BrainBegin();
    brain->AddGoal(kGoalSentryPatrol, nullptr);
    brain->AddGoal(kGoalSentryNotice, nullptr);
    brain->AddGoal(kGoalSentryHit, nullptr);
    brain->SetSafety(kGoalSentryPatrol);
    brain->BrainEnd();
}

void zNPCSentry::Reset() {
    zNPCCommon::Reset();
    home = entityAsset ? entityAsset->pos : xVec3{0.0f, 0.0f, 0.0f};
    yaw = entityAsset ? entityAsset->ang.x : 0.0f;
    patrolSide = 1.0f;
    hits = 0;
    if (brain) brain->GoalSet(kGoalSentryPatrol, 0);
}

void zNPCSentry::Process(xScene* scene, float dt) {
    if (brain) brain->Timestep(dt, nullptr);
    if (frame) {
        const float s = std::sin(yaw), c = std::cos(yaw);
        const xVec3 k = entityAsset ? entityAsset->scale : xVec3{1.0f, 1.0f, 1.0f};
        frame->mat.right = {c * k.x, 0.0f, -s * k.x};
        frame->mat.up = {0.0f, k.y, 0.0f};
        frame->mat.at = {s * k.z, 0.0f, c * k.z};
    }
    zNPCCommon::Process(scene, dt);
}

int32_t zNPCSentry::NPCMessage(NPCMsg* msg) {
    if (msg->msgid == NPC_MID_DAMAGE) {
        ++hits;
        if (brain) brain->GoalSet(kGoalSentryHit, 0);
        return 1;
    }
    return zNPCCommon::NPCMessage(msg);
}

void zNPCSentry::Walk(float heading, float speed, float dt) {
    if (!frame) return;
    frame->vel.x = std::sin(heading) * speed;
    frame->vel.z = std::cos(heading) * speed;
    if (speed > 0.0f) FaceToward(heading, dt);
}

void zNPCSentry::FaceToward(float targetYaw, float dt) {
    const float rate = config ? config->turnSpeed : 0.5f * kPi;
    const float step = rate * dt;
    const float diff = wrapAngle(targetYaw - yaw);
    yaw = wrapAngle(yaw + std::clamp(diff, -step, step));
}

float zNPCSentry::PlayerDistance(float* yawToPlayer, float* heightDiff) const {
    xEnt* player = zEntPlayer_Entity();
    if (!player || !player->model) return 1e9f;
    const xVec3& p = *xEntGetPos(player);
    const xVec3& me = *xEntGetPos(this);
    const float dx = p.x - me.x, dz = p.z - me.z;
    *yawToPlayer = std::atan2(dx, dz);
    *heightDiff = p.y - me.y;
    return std::sqrt(dx * dx + dz * dz);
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
    const XGOFTypeInfo rows[] = {{kGoalSentryPatrol, createGoal, destroyGoal},
                                 {kGoalSentryNotice, createGoal, destroyGoal},
                                 {kGoalSentryHit, createGoal, destroyGoal},
                                 {0, nullptr, nullptr}};
    goalFactory->RegItemType(rows);
}
