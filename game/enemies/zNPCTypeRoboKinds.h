#pragma once
// Seven robot kinds whose class adds little to the base robot: the hammer,
// the sauce sprayer, the whirling glove, the storm robot, the lobber, the
// chomper and the harmless critter. Their behaviour lives in their goals
// (zNPCGoalRoboKinds.h) and in the brains their set-up builds.
#include <cstdint>

#include "game/enemies/zNPCTypeRobot.h"

class zNPCHammer : public zNPCRobot {
public:
    explicit zNPCHammer(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
};

class zNPCVoshVosh : public zNPCRobot {
public:
    explicit zNPCVoshVosh(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
};

class zNPCGlove : public zNPCRobot {
public:
    explicit zNPCGlove(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
};

class zNPCMonsoon : public zNPCRobot {
public:
    explicit zNPCMonsoon(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void Process(xScene* scene, float dt) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    // The storm is the goals' and the cloud hazard's; nothing here.
    int32_t FoulWeather(float dt);
};

class zNPCChuck : public zNPCRobot {
public:
    explicit zNPCChuck(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void Reset() override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
};

class zNPCChomper : public zNPCRobot {
public:
    explicit zNPCChomper(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void Process(xScene* scene, float dt) override;
    void ParseINI() override;
    void SelfSetup() override;
    void Stun(float seconds) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
    // Two wisps from the jaws, in runs of frames with pauses between.
    void BreathTrail();

    int32_t breathFrames = 0;
    int32_t breathPause = 0;
};

class zNPCCritter : public zNPCRobot {
public:
    explicit zNPCCritter(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void SelfSetup() override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
};

// The kinds above for the robot creator; null for any other type.
xFactoryInst* ZNPC_Create_RoboKind(int32_t type, ZyvMemGrow* grow);

// The robot brain with a go-alert rule on the calm goals, the kind's alert
// rule on the generic alert and the kind's own goals (0-terminated).
void ROBO_KindBrain(zNPCRobot* npc, xGoalProcessCallback goAlert, xGoalProcessCallback alert, const int32_t* own);
// A time jittered by a quarter either way.
float ROBO_Jitter(float t);
