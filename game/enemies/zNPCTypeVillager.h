#pragma once
// The villagers: town folk who idle, wander and patrol, turn to the player
// who walks up and looks at them, show the talk prompt and talk through the
// dialogue's task box, speak lines with the jaw, cheer, get hurt, and cower
// from robots; with the kinds that have extras of their own (the balloon
// kid, the bubble friend, the swimsuit character, the seated character, the
// newscaster's TV).
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/entity/xEntDrive.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCSupport.h"
#include "game/text/ztaskbox.h"

struct xScene;
struct xAnimTable;
struct xParEmitter;
struct xShadowCache;
struct RwTexture;
struct RwRaster;
class xPsyche;

xAnimTable* ZNPC_AnimTable_Villager();
xAnimTable* ZNPC_AnimTable_Villager(xAnimTable* table);
xAnimTable* ZNPC_AnimTable_BalloonBoy();
xAnimTable* ZNPC_AnimTable_BalloonBoy(xAnimTable* table);
xAnimTable* ZNPC_AnimTable_SuperFriend();
xAnimTable* ZNPC_AnimTable_SuperFriend(xAnimTable* table);

xFactoryInst* ZNPC_Create_Villager(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_Villager(xFactoryInst* product);
void ZNPC_Villager_Startup();
void ZNPC_Villager_Shutdown();
void zNPCVillager_ScenePrepare();
void zNPCVillager_ScenePostInit();
void zNPCVillager_SceneReset();
void zNPCVillager_SceneTimestep(xScene* scene, float dt);
void zNPCVillager_SceneFinish();

// The villagers' animations, by index.
enum en_FOLKANIM : int32_t {
    FOLK_ANIM_UNKNOWN = 0,
    FOLK_ANIM_IDLE01,
    FOLK_ANIM_MOVE01,
    FOLK_ANIM_HURT01,
    FOLK_ANIM_YAWN01,
    FOLK_ANIM_TALK01,
    FOLK_ANIM_FLEE01,
    FOLK_ANIM_FEAR01,
    FOLK_ANIM_PRAY01,
    FOLK_ANIM_CLAP01,
    FOLK_ANIM_SPECIAL01,
    FOLK_ANIM_RIDE01,
    FOLK_ANIM_BUMP01,
    FOLK_ANIM_FALL01,
    FOLK_ANIM_LAND01,
    FOLK_ANIM_WEEP01,
    FOLK_ANIM_SWIM01,
    FOLK_ANIM_IDLE02,
    FOLK_ANIM_IDLE03,
    FOLK_ANIM_IDLE04,
    FOLK_ANIM_YAWN02,
    FOLK_ANIM_YAWN03,
    FOLK_ANIM_YAWN04,
    FOLK_ANIM_TALK02,
    FOLK_ANIM_TALK03,
    FOLK_ANIM_TALK04,
    FOLK_ANIM_NOMORE,
};
extern const char* const g_strz_folkanim[FOLK_ANIM_NOMORE];
extern uint32_t g_hash_folkanim[FOLK_ANIM_NOMORE];

enum en_BBOY_PLATANIM : int32_t {
    BBOY_PLATANIM_MOVE = 0,
    BBOY_PLATANIM_HIT = 1,
    BBOY_PLATANIM_NOMORE = 2,
};
extern const char* const g_strz_platanim[BBOY_PLATANIM_NOMORE];
extern uint32_t g_hash_platanim[BBOY_PLATANIM_NOMORE];

// The squared distance within which a villager notices the player, and the
// radius in which a fish looks for robots.
extern float g_vilg_ds2_playernear;
extern float g_rad_cowercheck;

// The cheat flags the villagers read.
enum : uint32_t {
    FOLK_CHEAT_TURNBACK = 0xFF,          // any of them: the villager turns its back
    FOLK_CHEAT_BIGGRUTT = 0x10000,       // BigGrutt
    FOLK_CHEAT_MEDICS = 0x20000,         // Medics
    FOLK_CHEAT_SMALLPEEP = 0x40000,      // SmallPeep
    FOLK_CHEAT_SMALLCOSTARS = 0x80000,   // SmallCoStars
    FOLK_CHEAT_RICHPEEP = 0x100000,      // RichPeep
    FOLK_CHEAT_PANHANDLE = 0x200000,     // PanHandle
    FOLK_CHEAT_DOGTRIX = 0x400000,       // DogTrix
};

// Messages the fish sends itself when it starts and stops cowering.
inline constexpr int32_t kFolkMsgCowerStart = 22;
inline constexpr int32_t kFolkMsgCowerEnd = 23;

class zNPCVillager;

// The listener a villager hands its task box: the talk's start and stop
// reach the villager as messages.
class HiThere : public ztaskbox::callback {
public:
    void on_talk_start() override;
    void on_talk_stop() override;

    zNPCCommon* npc = nullptr;
};

class zNPCVillager : public zNPCCommon {
public:
    explicit zNPCVillager(int32_t type) : zNPCCommon(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void CollideReview() override;
    uint8_t ColChkFlags() const override;
    uint8_t ColPenFlags() const override;
    uint8_t ColChkByFlags() const override { return 0x18; }
    uint8_t ColPenByFlags() const override { return 0x18; }
    uint8_t PhysicsFlags() const override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void ParseINI() override;
    void SelfSetup() override;
    void SpeakBegin() override;
    void SpeakEnd() override;
    void SpeakStart(uint32_t soundId, uint32_t handle, int32_t anim) override;
    void SpeakStop() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    float GenShadCacheRad() override { return 1.5f; }
    virtual int32_t FolkHandleMail(NPCMsg* msg);

    // 1 when the player may talk to this villager now.
    int32_t PlayerIsStaring();
    void FindMyConverse();
    void TossMyConverse() { converse = nullptr; }
    void AddTalking(xPsyche* psyche, xGoalProcessCallback cb1, xGoalProcessCallback cb2, xGoalProcessCallback cb3,
                    xGoalProcessCallback cb4);
    void ParseNonRandTalk();
    void ChkCheatSize();
    // Whether the model's table makes this a super friend (four idles, yawns
    // and talks).
    int32_t IsSuperFriend();
    // The talk animation: speakAnim when 0 to 3, else one of the random list.
    int32_t TalkIndex();
    // The villager brain's goals, between the brain's begin and end.
    void BuildFolkBrain(int32_t withCheer);

    HiThere greeter;
    ztaskbox* converse = nullptr;
    int32_t speakAnim = -1;
};

class zNPCFish : public zNPCVillager {
public:
    explicit zNPCFish(int32_t type) : zNPCVillager(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void ParseINI() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    xEntDrive* PRIV_GetDriverData() override { return &driveData; }
    int32_t FolkHandleMail(NPCMsg* msg) override;

    void FishSoundTables();
    void MonitorCowering();
    void CheckDoChat() {}

    NPCTarget cowerTarget;
    float tmr_cower = -1.0f;
    float tmr_cowerCheck = 0.0f;
    xEntDrive driveData{};
};

class zNPCPlorrin : public zNPCFish {
public:
    explicit zNPCPlorrin(int32_t type) : zNPCFish(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void Render() override;
    void RenderExtra() override;

    static zNPCPlorrin* CruiseBubbleDoesPlorrinToo;
    static float alf_currPlor;
    static uint32_t txtr_fresnel_id, txtr_envmap_id;
    static RwTexture* txtr_fresnel;
    static RwTexture* txtr_envmap;
    static RwRaster* rast_fresnel;
    static RwRaster* rast_envmap;
};

class zNPCBalloonBoy : public zNPCFish {
public:
    explicit zNPCBalloonBoy(int32_t type) : zNPCFish(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Render() override;
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    int32_t FolkHandleMail(NPCMsg* msg) override;

    int32_t ParseSysEvent(NPCMsg* msg);
    int32_t IAmBallooning();
    void AddBallooning(xPsyche* psyche);
    void PlatAnimSet(en_BBOY_PLATANIM n);
    void PlatAnimSync();
    void PlatShadRend();

    int32_t ballooning = 0;
    xEnt* platform = nullptr;
    xShadowCache* shadCache = nullptr;
    static RwRaster* rast_shadBalloon;
};

class zNPCKessraBikini : public zNPCVillager {
public:
    explicit zNPCKessraBikini(int32_t type) : zNPCVillager(type) {}

    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void VFXLeakyFaucet(float dt);

    float tmr_leak = 0.0f;
};

class zNPCQuorManChair : public zNPCVillager {
public:
    explicit zNPCQuorManChair(int32_t type) : zNPCVillager(type) {}

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t PhysicsFlags() const override { return 0; }
    void SelfSetup() override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;

    uint32_t chairFlags = 0;
};

class zNPCNewsFishTV : public zNPCVillager {
public:
    explicit zNPCNewsFishTV(int32_t type) : zNPCVillager(type) {}

    uint8_t ColChkFlags() const override { return 0; }
    uint8_t ColPenFlags() const override { return 0; }
    uint8_t ColChkByFlags() const override { return 0; }
    uint8_t ColPenByFlags() const override { return 0; }
    uint8_t PhysicsFlags() const override { return 0; }
};

// The rule of the villagers' idle-type goals: set NGS: when the player may
// talk; the seated character also wants the two facing each other.
int32_t FOLK_grul_goAlert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t QURC_grul_goAlert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);

// The villagers' effects (the helmet leak's emitter), set up after the
// scene's objects and dropped at its end.
void FOLK_InitEffects();
void FOLK_KillEffects();
void zNPCPlorrin_AlphaUpdate(float dt);
extern xParEmitter* g_pemit_aqualeak;
