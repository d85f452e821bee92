#pragma once
// The test NPC (NTS4): cycles through the animations of its table, one every
// five seconds.
#include <cstdint>

#include "game/npc/zNPCCommon.h"

class zNPCTest : public zNPCCommon {
public:
    explicit zNPCTest(int32_t type) : zNPCCommon(type) {}
    void SelfSetup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    uint32_t AnimPick(int32_t, int32_t, xGoal*) override;

    int32_t animCount = 0;
    int32_t animIndex = 0;
    float timer = 0.0f;
};

xFactoryInst* ZNPC_Create_Test(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_Test(xFactoryInst* product);
void ZNPC_Test_Startup();
void ZNPC_Test_Shutdown();
