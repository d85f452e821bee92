#pragma once
// The dog-master robot and its puppies: the master finds up to five puppy
// robots through its links, owns them so that they wait hidden, and launches
// them at the player; a launched puppy barks, dashes, pounces and blows up.
#include <cstdint>

#include "game/enemies/zNPCTypeRobot.h"
#include "game/npc/zNPCBeam.h"

struct RwRaster;
struct zMovePoint;
class zNPCArfDog;

class zNPCArfArf : public zNPCRobot {
public:
    static constexpr int32_t kPuppies = 5;
    explicit zNPCArfArf(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void ParseINI() override;
    void ParseLinks() override;
    void SelfSetup() override;
    void VroonNotice(int32_t notice, void* data) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    void LassoModelIndex(int32_t* first, int32_t* second) override;

    void ParseChild(xBase* child);
    zNPCArfDog* AdoptADoggie();
    // Where a wounded master teleports to: its next move point.
    zMovePoint* GetTelepoint() { return pathNext; }

    uint32_t puppyFlags[kPuppies] = {};  // 0x1 may be launched
    zNPCArfDog* puppies[kPuppies] = {};
};

class zNPCArfDog : public zNPCRobot {
public:
    explicit zNPCArfDog(int32_t type) : zNPCRobot(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void ParseINI() override;
    void SelfSetup() override;
    void Stun(float seconds) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    zNPCLassoInfo* PRIV_GetLassoData() override { return nullptr; }
    void LassoModelIndex(int32_t* first, int32_t* second) override;
    void RenderExtra() override;

    void BlinkReset();
    void BlinkUpdate(float dt, float fuse);
    void BlinkRender();

    NPCBlinker headBlinker{};
    NPCBlinker tailBlinker{};
    static RwRaster* rast_blink;
};
