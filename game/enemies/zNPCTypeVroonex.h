#pragma once
// The robot-spawner machine: a stationary NPC that owns a spawner and makes
// robots from its links' spawn points and robots. It clanks, smokes, cycles
// five lamps and shivers while the player is near. One accepted hit starts a
// self-destruct countdown; at its end the machine explodes (two blasts, a
// rising cloud, debris, its reward) and lies dead.
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGoalStd.h"

struct xAnimTable;
struct zNPCSpawner;

inline constexpr int32_t kNPCTypeVroonex = xFactoryTypeId("NTD0");
inline constexpr int32_t NPC_GOAL_VROONLIVE = zNPCGoalId('D', 0);
inline constexpr int32_t NPC_GOAL_VROONDEAD = zNPCGoalId('D', 1);
// Goal steps from the first accepted hit to the explosion (on the next one).
inline constexpr int32_t kVroonCountdown = 120;

// The machine's animations, by index into g_strz_vroxanim.
enum en_vroxanim : int32_t {
    VROX_ANIM_UNKNOWN = 0,
    VROX_ANIM_IDLE01,
    VROX_ANIM_SPAWN01,
    VROX_ANIM_SHIVER01,
    VROX_ANIM_HURT01,
    VROX_ANIM_NOMORE,
};
extern uint32_t g_hash_vroxanim[VROX_ANIM_NOMORE];

class zNPCVroonex : public zNPCCommon {
public:
    explicit zNPCVroonex(int32_t type) : zNPCCommon(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void Move(xScene*, float, xEntFrame*) override {}
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0x18; }
    uint8_t ColPenByFlags() const override { return 0x18; }
    uint8_t PhysicsFlags() const override { return 0; }
    int32_t NPCMessage(NPCMsg* msg) override;
    void ParseLinks() override;
    void SelfSetup() override;
    int32_t IsAlive() override;
    void VroonNotice(int32_t notice, void* data) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;

    int32_t VroxHandleMail(NPCMsg* msg);
    void ParseChild(xBase* object);
    void VFXSmokeStack(float dt);
    void VFXOverheat(float dt);
    // mode 0: the lit lamp walks; above 0: the lamps flicker at random and
    // the timer runs faster.
    void VFXCycleLights(float dt, int32_t mode);

    float tmr_smoke = 0.0f;
    zNPCSpawner* spawner = nullptr;
    float tmr_lamp = 0.0f;
    int32_t idx_lamp = 0;
};

class zNPCGoalVroonLive : public zNPCGoalCommon {
public:
    explicit zNPCGoalVroonLive(int32_t id) : zNPCGoalCommon(id) { SetFlags(0xC); }
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Process(en_trantype* trantype, float dt, void* ctxt, xScene* scene) override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void CheckPlayer();
    void SDS_BigRedButton();
    // True on the step that explodes.
    bool SDS_Countdown(float dt);
    void SDS_StartExplode();

    float tmr_checkPlayer = 0.0f;
    int32_t cnt_countdown = 0;
    int32_t sdsState = 0;  // 0 live, 1 counting down

private:
    zNPCVroonex* Machine() const;
};

class zNPCGoalVroonDead : public zNPCGoalDead {
public:
    explicit zNPCGoalVroonDead(int32_t id) : zNPCGoalDead(id) { SetFlags(0x8); }
};

xFactoryInst* ZNPC_Create_Vroonex(int32_t typeId, ZyvMemGrow* grow, void* user);
xFactoryInst* GOALCreate_Vroonex(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Vroonex(xFactoryInst* product);
void ZNPC_Vroonex_Startup();
void ZNPC_Vroonex_Shutdown();
void zNPCVroonex_ScenePrepare();
void zNPCVroonex_ScenePostInit();
void zNPCVroonex_SceneFinish();
xAnimTable* ZNPC_AnimTable_Vroonex();
// The steam vent's shared call counter (every fifth call vents).
void zNPCVroonex_ResetSteamCount();
