#pragma once
// The fodder family: the small melee robot, the bomb robot with its blinking
// fuse light, and the floating zapper with its death ray, its disco light and
// the dance all zappers of a scene share. A stun at full health destroys any
// of them.
#include <cstdint>

#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCBeam.h"

struct RwRaster;

class zNPCFodder : public zNPCRobot {
public:
    explicit zNPCFodder(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void SelfSetup() override;
    void Stun(float seconds) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
    void LassoModelIndex(int32_t* first, int32_t* second) override;
};

class zNPCFodBomb : public zNPCRobot {
public:
    explicit zNPCFodBomb(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void Setup() override;
    void SelfSetup() override;
    void Stun(float seconds) override;
    void RenderExtra() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    void BlinkerReset();
    // fuse: the part of the fuse left (1 full, 0 burnt).
    void BlinkerUpdate(float dt, float fuse);
    void BlinkerRender();
    // Where the fuse light shows; false without the model's bones 0 and 3.
    bool BlinkerPos(xVec3* out) const;

    NPCBlinker blinker{};
    static RwRaster* rast_blink;
};

class zNPCFodBzzt : public zNPCRobot {
public:
    explicit zNPCFodBzzt(int32_t type) : zNPCRobot(type) {}
    void Init(xEntAsset* asset) override;
    void ParseINI() override;
    void Setup() override;
    void Reset() override;
    void SelfSetup() override;
    void Process(xScene* scene, float dt) override;
    void Stun(float seconds) override;
    void RenderExtra() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    void DiscoReset() { discoTimer = -1.0f; }
    void DiscoUpdate(float dt);
    void DiscoRender();

    RwRGBA discoColor{0, 0, 0, 0};
    float discoTimer = -1.0f;
    xVec3 discoPos{};
    float discoUV[2] = {0.0f, 0.0f};

    static NPCLaser laser;
    static float tmr_hokeypokey;
    static float tmr_nexthokey;
    static int32_t cnt_alerthokey;
    static RwRaster* rast_discoLight;
    static const float uv_scroll_discoLight[2];
    static const float uv_slice_discoLight[2];
};

// What the three share.
// The kinds' Init after the robot's: no lasso, no pick-up; the zapper floats.
void FODR_InitKind(zNPCRobot* npc, bool floats);
// A stun at full health is the player's attack; a wounded robot shrugs it off.
void FODR_StunKind(zNPCRobot* npc);
// The melee rule on the calm goals, the kind's alert rule on the alert, and
// the kind's own goals after the base brain.
void FODR_BrainKind(zNPCRobot* npc, xGoalProcessCallback alertRule, const int32_t* ownGoals, int32_t count);

// 1 while no zapper has started the dance tune.
extern int32_t g_needMusician;
// Keeps x within [low, high] by whole widths; x is stored and returned.
float RANGEWRAP(float* x, float low, float high);
