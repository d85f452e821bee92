#pragma once
// The robot goals of a stun and of being carried or roped: the stun entry
// and its countdown under the spinning stars, the second character's pick-up
// and throw, and the lasso's catch, hold and yank.
#include <cstdint>

#include "game/enemies/zNPCGoalRobo.h"

struct NPCStunInfo;

// The sideways angle of a lasso yank (radians).
extern const float g_ang_yankDir;

// Entry of the stun chain: shows the stars, pushes the countdown and leaves
// for the alert once the stun is over.
class zNPCGoalEvilOrl : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalEvilOrl(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    // Hands the stun to the countdown goal; 0 without one.
    int32_t InputStun(const NPCStunInfo* info);
};

class zNPCGoalStunned : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalStunned(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t InputInfo(const NPCStunInfo* info);
};

class zNPCGoalOrlCarry : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalOrlCarry(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

// The flight itself belongs to the second character's carry code.
class zNPCGoalOrlThrow : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalOrlThrow(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t CollReview(void* ctxt) override;
};

class zNPCGoalLassoBase : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalLassoBase(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

class zNPCGoalLassoGrab : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalLassoGrab(int32_t id);
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
};

// throwFlags
enum : uint32_t {
    NPC_LTOSS_FLOOR = 0x1,
    NPC_LTOSS_BOUNCED = 0x2,
    NPC_LTOSS_SIDE2 = 0x8,
    NPC_LTOSS_HADGRAVITY = 0x10,
    NPC_LTOSS_HAZARD = 0x20,
};

class zNPCGoalLassoThrow : public zNPCGoalRoboBase<zNPCGoalCommon> {
public:
    explicit zNPCGoalLassoThrow(int32_t id);
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Exit(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t CollReview(void* ctxt) override;
    // The yank to side 0 or 1 (60 degrees either way of the camera).
    void Yank(int32_t side);
    uint32_t throwFlags = 0;
    uint32_t spare = 0;
    float bounceGrace = 0.0f;
};

// Whether a roped robot of the type faces the player while held (the others
// turn their backs on the player).
bool ROBO_LassoFacesPlayer(int32_t type);
