#pragma once
// The oil robot's goals: holding the corners of its arena facing the
// player, and the oil shots it fires every few seconds.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/enemies/zNPCGoalRobo.h"

inline constexpr int32_t NPC_GOAL_ALERTSLICK = zNPCGoalRoboId('B');
inline constexpr int32_t NPC_GOAL_ATTACKSLICK = zNPCGoalRoboId('M');

class zNPCGoalAlertSlick : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertSlick(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    // 0 notice, 1 settle, 2 back into the arena, 3 holding a corner.
    int32_t stage = 1;
    float holdTimer = -1.0f;
    xVec3 corner{};
};

class zNPCGoalAttackSlick : public zNPCGoalRoboBase<zNPCGoalLoopAnim> {
public:
    explicit zNPCGoalAttackSlick(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    // One oil bubble at the player; 1 launched.
    int32_t FireOne();

    int32_t shotsLeft = 0;
};
