#pragma once
// The sleepy robot's alert: awake with its light on, it shoves the player
// away with its beam until the player goes down or leaves its radius.
#include "game/enemies/zNPCGoalRobo.h"

class zNPCGoalAlertSleepy : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalAlertSleepy(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;

    uint32_t alertFlags = 0;  // 1 and 2: the player went down
    int32_t stage = 0;
    float wakeTimer = -1.0f;
    bool stageChanged = false;
};
