#pragma once
// The demo scene's own NPC, the sentry: it patrols its loop of move points
// with the standard goals, stopping at the points that hold it and
// fidgeting now and then while it stands; it stops, hops, turns to the
// player who comes near and calls out; and it hops and spins, reddened and
// crying out, when it is hit. Its sounds come from its own sound list.
#include <cstdint>

#include "game/npc/zNPCCommon.h"

inline constexpr int32_t kGoalSentryNotice = 0x4E475A31;  // "NGZ1"
inline constexpr int32_t kGoalSentryHit = 0x4E475A32;     // "NGZ2"

struct NPCSndTrax;
// The sentry's own sounds: "sentry_alert" when it notices the player,
// "sentry_ouch" when it is hit, "sentry_hum" when it fidgets.
extern NPCSndTrax g_sndTrax_Sentry[];

class zNPCSentry : public zNPCCommon {
public:
    explicit zNPCSentry(int32_t type);
    void SelfSetup() override;
    void Reset() override;
    void ParseINI() override;
    void Process(xScene* scene, float dt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return &lasso; }
    uint8_t ColChkFlags() const override;
    uint8_t ColPenFlags() const override;
    uint8_t ColChkByFlags() const override;
    uint8_t ColPenByFlags() const override;
    uint8_t PhysicsFlags() const override;

    // Stands (keeping its fall) and turns toward the yaw it is asked at its
    // turn speed.
    void Halt();
    void FaceToward(float targetYaw, float dt);
    // Horizontal distance to the player and the yaw toward it.
    float PlayerDistance(float* yawToPlayer, float* heightDiff) const;
    // Whether the player is within its detect radius and height.
    bool SeesPlayer() const;

    float yaw = 0.0f;
    int32_t hits = 0;
    zNPCLassoInfo lasso{};
};

xFactoryInst* ZNPC_Create_Sentry(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_Sentry(xFactoryInst* product);
void ZNPC_Sentry_Startup();
void ZNPC_Sentry_Shutdown();
void ZNPC_Sentry_RegisterGoals(xFactory* goalFactory);
