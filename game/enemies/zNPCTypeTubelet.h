#pragma once
// The linked trio: a master robot with two tube slaves stacked on top of it.
// Each member is bonked (deflated) by one hit; all three bonked at once and
// the band deflates and dies, otherwise a calm band re-inflates.
#include <cstdint>

#include "engine/behave/xPsyche.h"
#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCBeam.h"

class zNPCPipsy;
class zNPCTubeSlave;

// The master's band states.
enum en_tubestate : int32_t {
    TUBE_STATE_CALM = 1,
    TUBE_STATE_ALERT = 2,
    TUBE_STATE_LASSOED = 3,
    TUBE_STATE_DEFLATING = 4,
    TUBE_STATE_DEAD = 5,
    TUBE_STATE_FORMING = 6,
};

// A slave's place on the stack.
enum en_tubespot : int32_t {
    TUBE_SPOT_LOWER = 1,
    TUBE_SPOT_UPPER = 2,
};

// Turns the master's goal changes into its band state.
class TubeNotice : public xPSYNote {
public:
    void Notice(en_psynote note, xGoal* goal, void* data) override;
    zNPCPipsy* robot = nullptr;
};

class zNPCPipsy : public zNPCRobot {
public:
    explicit zNPCPipsy(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void ParseINI() override;
    void ParseLinks() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    int32_t RoboHandleMail(NPCMsg* msg) override;
    void LassoNotify(int32_t event) override;
    void Respawn(const xVec3* pos, zMovePoint* first, zMovePoint* next) override;
    int32_t IsDying() override { return bandState == TUBE_STATE_DEAD ? 1 : 0; }

    void ParseChild(xBase* child);
    void PrepTheBand();
    void Bonk();
    void Unbonk();
    void PainInTheBand() { painTimer = 2.5f; }
    void Chk_NonAlertBonk(float dt);
    int32_t Chk_IsBonked();
    int32_t FullHitPoints() const { return config ? config->hitPoints : 1; }

    int32_t bandState = TUBE_STATE_FORMING;
    zNPCTubeSlave* slaveA = nullptr;
    zNPCTubeSlave* slaveB = nullptr;
    float bonkSpin = 0.0f;
    float painTimer = 0.0f;
    uint32_t steamFlag = 0;
    TubeNotice notice{};
};

class zNPCTubeSlave : public zNPCRobot {
public:
    explicit zNPCTubeSlave(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void SelfSetup() override;
    int32_t RoboHandleMail(NPCMsg* msg) override;
    int32_t IsDying() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void RenderExtra() override;
    int32_t CanRope() override { return 0; }
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0x10; }
    uint8_t ColPenByFlags() const override { return 0x10; }
    uint8_t PhysicsFlags() const override { return 3; }
    void LassoModelIndex(int32_t* first, int32_t* second) override;

    void WeGotAGig();
    void PartyOn();
    void SetMaster(zNPCPipsy* master, int32_t place);
    void PosStacked(xVec3* out) const;
    float StackHeight() const { return tubeSpot == 2 ? 3.0f : 1.5f; }
    void DoLaserRendering();

    int32_t tubeSpot = TUBE_SPOT_LOWER;  // an en_tubespot
    zNPCPipsy* master = nullptr;
    static NPCLaser laser;
};
