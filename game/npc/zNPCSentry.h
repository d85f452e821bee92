#pragma once
// The demo scene's own NPC, the sentry: it walks a patrol to and fro beside
// where it stands, stops and turns to the player who comes near, and hops
// and spins, reddened, when it is hit. Its brain is three goals made through
// the goal factory.
#include <cstdint>

#include "game/npc/zNPCCommon.h"

inline constexpr int32_t kGoalSentryPatrol = 0x4E475A30;  // "NGZ0"
inline constexpr int32_t kGoalSentryNotice = 0x4E475A31;  // "NGZ1"
inline constexpr int32_t kGoalSentryHit = 0x4E475A32;     // "NGZ2"

class zNPCSentry : public zNPCCommon {
public:
    explicit zNPCSentry(int32_t type);
    void SelfSetup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    uint8_t ColChkFlags() const override;
    uint8_t ColPenFlags() const override;
    uint8_t ColChkByFlags() const override;
    uint8_t ColPenByFlags() const override;
    uint8_t PhysicsFlags() const override;

    // Walks toward the heading at the speed (0 stops), and turns toward
    // the yaw it is asked at its turn speed.
    void Walk(float heading, float speed, float dt);
    void FaceToward(float targetYaw, float dt);
    // Horizontal distance to the player and the yaw toward it.
    float PlayerDistance(float* yawToPlayer, float* heightDiff) const;

    xVec3 home{};
    float yaw = 0.0f;
    float patrolSide = 1.0f;  // +1 walks toward +z, -1 back
    int32_t hits = 0;
};

xFactoryInst* ZNPC_Create_Sentry(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_Sentry(xFactoryInst* product);
void ZNPC_Sentry_Startup();
void ZNPC_Sentry_Shutdown();
void ZNPC_Sentry_RegisterGoals(xFactory* goalFactory);
