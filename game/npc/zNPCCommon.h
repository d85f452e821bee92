#pragma once
// The base class of the game's NPCs (enemies, villagers, bosses): binds the
// NPC to its asset, its model's configuration and its settings, gives it a
// brain, turns scene events into NPC messages, decides which damage it takes,
// and tells the player when it sees the player or is destroyed.
#include <cstdint>

#include "engine/npc/xNPCBasic.h"
#include "game/npc/zNPCConfig.h"
#include "game/npc/zNPCSettings.h"

struct xBase;
struct xEnt;
struct xVec3;
struct xEntDrive;
struct xModelAssetParam;
struct zMovePoint;
class xPsyche;
struct NPCMsg;

// The sound effect record of an animation effect: sound id, volume, pitch,
// priority, flags, radius.
struct zAnimFxSound;

// Shadow-receiver flags of an NPC caster.
enum : uint32_t {
    ZNPC_SHADOW_FIRST_RECEIVER = 0x8,  // only the receiver the downward ray picks
    ZNPC_SHADOW_ALL_RECEIVERS = 0x10,
};

// The NPC part of an NPC's entity asset, after the 84-byte entity header;
// the links follow it.
struct zNPCAssetPart {
    uint32_t npcFlags;
    uint32_t modelNameHash;
    uint32_t settingsId;
    uint32_t firstMovepoint;
    uint32_t extraIds[2];
};
static_assert(sizeof(zNPCAssetPart) == 24, "the stored record");
inline constexpr uint32_t kNPCAssetLinksAt = 108;

// Damage kinds.
enum en_NPC_DAMAGE_TYPE : uint32_t {
    DMGTYP_UNDECIDED = 0,
    DMGTYP_ABOVE = 1,
    DMGTYP_BELOW = 2,
    DMGTYP_SIDE = 3,
    DMGTYP_INSTAKILL = 4,
    DMGTYP_KILLEVENT = 5,
    DMGTYP_HITBYTOSS = 6,
    DMGTYP_NPCATTACK = 7,
    DMGTYP_ROPE = 8,
    DMGTYP_CRUISEBUBBLE = 9,
    DMGTYP_PROJECTILE = 10,
    DMGTYP_BOULDER = 11,
    DMGTYP_BUBBOWL = 12,
    DMGTYP_THUNDER_TIKI_EXPLOSION = 13,
    DMGTYP_DAMAGE_SURFACE = 14,
    DMGTYP_BUNGEED = 15,
    DMGTYP_SURFACE = 16,
};

// vulnerability
enum : uint32_t {
    NPC_VULN_DAMAGEABLE = 0x1,
    NPC_VULN_LASSO = 0x1000000,
    NPC_VULN_STUN = 0x10000000,
    NPC_VULN_CARRY = 0x20000000,
};
// moveFlags
enum : uint32_t {
    NPC_MOVE_GRAVITY = 0x2,
    NPC_MOVE_NO_GRAVITY = 0x4,
};
// npcFlags
enum : uint32_t {
    NPC_FLAG_SCRIPT_LINKS = 0x1,
    NPC_FLAG_SOUND_QUEUE = 0x2,
    NPC_FLAG_SCALE_MODEL = 0x4,
};
// renderRequests
enum : uint32_t {
    NPC_RENDER_EXTRA = 0x1,
    NPC_RENDER_EXTRA_POST_PARTICLES = 0x2,
};

class zNPCCommon : public xNPCBasic {
public:
    explicit zNPCCommon(int32_t type) : xNPCBasic(type) {}

    void Init(xEntAsset* asset) override;
    void Setup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void BUpdate(xVec3* pos) override;
    void NewTime(xScene* scene, float dt) override;
    void Move(xScene* scene, float dt, xEntFrame* frame) override;
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                     int32_t* handled) override;
    void CollideReview() override;

    virtual void Destroy();
    virtual int32_t NPCMessage(NPCMsg* msg);
    virtual void RenderExtra() {}
    virtual void RenderExtraPostParticles() {}
    virtual void ParseINI();
    virtual void ParseLinks();
    virtual void ParseProps();
    virtual void SelfSetup() {}
    virtual void SelfDestroy();
    virtual int32_t IsHealthy() { return 1; }
    virtual int32_t IsAlive() { return 1; }
    // Kinds as en_NPC_DAMAGE_TYPE; the player's code passes them as numbers.
    virtual void Damage(uint32_t kind, xBase* who, const xVec3* direction);
    virtual void Respawn(const xVec3* pos, zMovePoint* first, zMovePoint* next);
    virtual void VroonOwner(zNPCCommon* owner) { spawnerOwner = owner; }
    virtual void VroonNotice(int32_t, void*) {}
    virtual int32_t CanRope() { return int32_t(vulnerability & NPC_VULN_LASSO); }
    virtual void LassoNotify(int32_t event);
    virtual int32_t SetCarryState(int32_t) { return 0; }
    virtual void Stun(float) {}
    virtual void SpeakBegin() {}
    virtual void SpeakEnd() {}
    virtual void SpeakStart(uint32_t, uint32_t, int32_t) {}
    virtual void SpeakStop() {}
    virtual uint32_t AnimPick(int32_t, int32_t, xGoal*) { return 0; }
    virtual void GetParm(en_npcparm parm, void* out);
    virtual int32_t GetParmDefault(en_npcparm parm, void* out);
    virtual float GenShadCacheRad() { return 2.4f; }
    virtual xEntDrive* PRIV_GetDriverData() { return nullptr; }
    virtual const struct zNPCLassoInfo* PRIV_GetLassoData() { return nullptr; }
    virtual void LassoSetup();

    // Whether the NPC takes part in the lasso (it has a lasso record).
    int32_t LassoInit();
    // A reason the NPC should not speak to the player now (a cutscene, a
    // conversation), 0 for none; none is known until the attention services
    // are built.
    uint32_t SomethingWonderful();

    // The typed forms of GetParm.
    void GetParm(en_npcparm parm, int32_t* out) { GetParm(parm, static_cast<void*>(out)); }
    void GetParm(en_npcparm parm, float* out) { GetParm(parm, static_cast<void*>(out)); }
    void GetParm(en_npcparm parm, xVec3* out) { GetParm(parm, static_cast<void*>(out)); }
    void GetParm(en_npcparm parm, zMovePoint** out) { GetParm(parm, static_cast<void*>(out)); }

    // The "Hit" event as damage of the kind its sender gives.
    void ConvertHitEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                         int32_t* handled);
    void GiveReward();
    void PlayerKiltMe();
    void ISeePlayer();
    void TagVerts();
    int32_t GetVertPos(int32_t vertex, xVec3* out);
    // 1 to 3: the first window of the attack's set that holds the time
    // (negative: the current animation time), 0 for none.
    int32_t IsAttackFrame(float time, int32_t attack);
    float BoundAsRadius(int32_t useConfig) const;
    void InitBounds();
    // The path walk back at the asset's first move point.
    void MvptReset(zMovePoint* to);
    // Starts the animation state of that name hash from its start; 0 when
    // the NPC's table has none.
    int32_t AnimStart(uint32_t animId);
    // Sends this NPC a message with no data at once.
    void MsgToSelf(int32_t msgid);

    static NPCConfig* ConfigFind(uint32_t modelId);
    static NPCConfig* ConfigCreate(uint32_t modelId);
    static void ConfigSceneDone();

    // What the player asks of an NPC it carries or ropes.
    virtual const struct zNPCLassoInfo* GimmeLassInfo() { return nullptr; }
    // Conversations: the talk box that owns the NPC starts (1) or stops (0) one.
    virtual void TalkNotify(struct ztalkbox*, int32_t) {}
    // The active goal of the NPC's psyche and how long it has run.
    uint32_t GIDOfActive();
    float ActiveGoalTime();
    // 1 after starting the sound the NPC's tables give for the record (the
    // handle goes to the output when given); -1 when nothing may play now.
    int32_t SndPlayFromAFX(const zAnimFxSound* afx, uint32_t* handle);

    const xEntAsset* entityAsset = nullptr;
    const zNPCAssetPart* npcAsset = nullptr;
    const zNPCSettings* settingsAsset = nullptr;
    uint32_t vulnerability = 0;
    uint32_t moveFlags = 0;
    uint32_t npcFlags = 0;
    NPCConfig* config = nullptr;
    zNPCSettings settings{};
    zMovePoint* pathPrev = nullptr;
    zMovePoint* pathCurrent = nullptr;
    zMovePoint* pathNext = nullptr;
    zMovePoint* pathLead = nullptr;
    xEntDrive* driver = nullptr;
    xPsyche* brain = nullptr;
    zNPCCommon* spawnerOwner = nullptr;
    float speed = 0.0f;
    uint32_t renderRequests = 0;
    float fidgetTimer = 0.0f;
    float damageCooldown = -1.0f;
    const void* debrisAsset = nullptr;
    uint32_t modelParamCount = 0;  // bytes of the list
    const xModelAssetParam* modelParams = nullptr;
    const struct zNPCLassoInfo* lassoRecord = nullptr;
    uint32_t shadowFlags = 0;
};

inline constexpr int32_t kNPCCommonTypeId = 0x4E543031;  // "NT01"

// The common NPC type (NT01) and the start-up, shut-down and scene hooks of
// the class, called by the NPC manager.
xFactoryInst* ZNPC_Create_Common(int32_t typeId, ZyvMemGrow* grow, void* user);
void ZNPC_Destroy_Common(xFactoryInst* product);
void ZNPC_Common_Startup();
void ZNPC_Common_Shutdown();
void zNPCCommon_ScenePrepare();
void zNPCCommon_SceneFinish();
void zNPCCommon_SceneReset();
void zNPCCommon_ScenePostInit();
void zNPCCommon_Timestep(xScene* scene, float dt);

// The NPC an entity of the scene is, or null.
zNPCCommon* zNPCCommon_FromEnt(xEnt* ent);
// 1 while any NPC conversation runs.
int32_t NPCC_NPCIsConversing();
// The seconds left of the talk timer PlayerKiltMe and ISeePlayer share.
float zNPCCommon_TalkTimer();
