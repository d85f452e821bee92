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
struct xSpline3;
struct xCollis;
struct xAnimTable;
struct xAnimState;
struct xAnimSingle;
struct xModelInstance;
struct xSFX;
struct xSFXAsset;
struct NPCSndProp;
struct NPCSndTrax;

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
    // The task boxes of the NPC's conversation: the first while the title
    // character plays, the second for the other two; 0 for none.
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
// Rumble kinds of Vibrate.
enum en_npcvibe : int32_t {
    NPC_VIBE_SOFT = 0,
    NPC_VIBE_NORM = 1,
    NPC_VIBE_HARD = 2,
    NPC_VIBE_BUILD_A = 3,
    NPC_VIBE_BUILD_B = 4,
    NPC_VIBE_BUILD_C = 5,
};
// Reasons SomethingWonderful gives for leaving the player alone.
enum : uint32_t {
    NPC_WONDER_CUTSCENE = 0x1,
    NPC_WONDER_PLAYER_DOWN = 0x2,
    NPC_WONDER_CONTROL_OFF = 0x4,
    NPC_WONDER_CONVERSING = 0x8,
    NPC_WONDER_DARKNESS = 0x20,
    NPC_WONDER_MISSILE = 0x40,
    NPC_WONDER_TELEPORT = 0x80,
};

// A lassoed NPC's record: its stage (0 idle, 1 ready, 2 roped, 3 held) and
// the two guide model parts with the states they show.
struct zNPCLassoInfo {
    int32_t stage;
    class zNPCCommon* lassoee;
    xAnimState* holdGuideAnim;
    xModelInstance* holdGuideModel;
    xAnimState* grabGuideAnim;
    xModelInstance* grabGuideModel;
};

// One held-back sound of an NPC.
struct zNPCSndQueue {
    uint32_t sndDirect;
    int32_t sndType;  // -2 free
    float tmr_delay;
    float radius;
};
inline constexpr int32_t kNPCSndQueueSize = 4;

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
    virtual zNPCLassoInfo* PRIV_GetLassoData() { return nullptr; }
    virtual void LassoSetup();

    // Whether the NPC takes part in the lasso (it has a lasso record, made
    // ready and owned by it).
    int32_t LassoInit();
    // The two guide parts by index; their animations from a shared player.
    int32_t LassoUseGuides(int32_t grabIndex, int32_t holdIndex);
    int32_t LassoGetAnims(xModelInstance* grab, xModelInstance* hold);
    // 1 the grab guide, 2 the hold guide to the NPC's animation time.
    void LassoSyncAnims(int32_t which);
    // The reasons (NPC_WONDER_*) the NPC should leave the player alone now,
    // 0 for none.
    uint32_t SomethingWonderful();
    // A conversation starts (the owner given, else this NPC) or ends.
    void WonderOfTalking(int32_t on, xBase* owner);

    // Bone i's matrix (after the world frame), null when the model has no
    // such bone: callers skip their effect then.
    xMat4x3* BoneMat(int32_t i) const;
    // The position row of that matrix, or null.
    xVec3* BonePos(int32_t i) const;
    // The entity's bound centre.
    xVec3* Center();
    void ModelScaleSet(float s) { ModelScaleSet(s, s, s); }
    // Horizontal vector to the player (dy its height difference) and the
    // squared distance to the player.
    void XZVecToPlayer(xVec3* out, float* dy);
    float XYZDstSqToPlayer(xVec3* out);

    // Position and direction.
    xVec3* Pos();
    xVec3* MatPosSet(const xVec3* pos);
    // Horizontal vector to pos (y 0) and its squared length; dy the height
    // difference.
    void XZVecToPos(xVec3* out, const xVec3* pos, float* dy);
    float XZDstSqToPos(const xVec3* pos, xVec3* out, float* dy);
    float XZDstSqToPlayer(xVec3* out, float* dy);
    void XYZVecToPos(xVec3* out, const xVec3* pos);
    float XYZDstSqToPos(const xVec3* pos, xVec3* out);

    // Motion: the frame's asks for this step.
    void VelStop();
    // Speed toward target by dt times rate (negative: the configured
    // acceleration), never past it nor below 0.
    float ThrottleAdjust(float dt, float target, float rate);
    float ThrottleAccel(float dt, int32_t accelerate, float factor);
    float ThrottleApply(float dt, const xVec3* dir, int32_t force3D);
    // Turns toward dir by at most dt times rate (negative: the configured
    // turn speed); the yaw change asked for.
    float TurnToFace(float dt, const xVec3* dir, float rate);

    // Paths of move points.
    zMovePoint* FirstAssigned();
    int32_t CanDoSplines();
    // Starts the path walk at the point (null: the first move point).
    void MvptReset(zMovePoint* to);
    // Steps the path on to the next destination; whether one exists.
    int32_t MvptCycle();

    // 1 when nothing blocks the eye's view of pos within range (or what
    // blocks it is the target).
    int32_t HaveLOSToPos(const xVec3* pos, float range, xScene* scene, xBase* target, xCollis* coll);

    // Model parts: part index counted from start (the main part and 0 when
    // none or the index is negative).
    xModelInstance* ModelAtomicFind(int32_t index, int32_t startIndex, xModelInstance* start);
    void ModelAtomicHide(int32_t index, xModelInstance* part);
    void ModelAtomicShow(int32_t index, xModelInstance* part);
    void ModelScaleSet(float x, float y, float z);
    void ModelScaleSet(const xVec3* scale);

    // Animation.
    xAnimTable* AnimGetTable();
    xAnimState* AnimFindState(uint32_t id);
    void AnimSetState(uint32_t id, float time);
    // Starts the first transition of the table into the state of that id,
    // unless it plays already (and forced is 0); the id, or 0 without one.
    uint32_t AnimStart(uint32_t id, int32_t forced);
    xAnimSingle* AnimCurSingle();
    xAnimState* AnimCurState();
    uint32_t AnimCurStateID();
    float AnimDuration(xAnimState* state);
    float AnimTimeCurrent();
    float AnimTimeRemain(xAnimState* state);

    // Rumble of a kind (a positive duration replaces its own), or by the
    // distance within range.
    void Vibrate(en_npcvibe kind, float duration);
    void Vibrate(float distance, float range);

    // The baseline goals (idle, wander, patrol, waiting, fidget, limbo),
    // each with the class's rule as its step.
    void AddBaseline(xPsyche* psyche, xGoalProcessCallback idle, xGoalProcessCallback patrol,
                     xGoalProcessCallback wander, xGoalProcessCallback waiting, xGoalProcessCallback fidget);
    // The development goals: none are added.
    void AddDEVGoals(xPsyche*) {}
    // The script goals, only for an NPC with script links; rules in the
    // order script, animate, attack, move, follow, lead, wait.
    void AddScripting(xPsyche* psyche, xGoalProcessCallback script, xGoalProcessCallback anim,
                      xGoalProcessCallback attack, xGoalProcessCallback move, xGoalProcessCallback follow,
                      xGoalProcessCallback lead, xGoalProcessCallback wait);

    // Sounds on the NPC's four channels.
    uint32_t SndStart(uint32_t soundId, const NPCSndProp* props, float range);
    int32_t SndPlayRandom(int32_t kind);
    int32_t SndPlayFromSFX(xSFX* sfx, uint32_t* handle);
    int32_t SndIsAnyPlaying();
    int32_t SndChanIsBusy(int32_t channel);
    void SndKillSounds(int32_t channel, int32_t all);
    // Holds a sound of the kind back for the delay.
    int32_t SndQueue(uint32_t soundId, int32_t kind, float delay, float range);
    int32_t SndQueUpdate(float dt);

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
    // Sends this NPC a message with no data at once.
    void MsgToSelf(int32_t msgid);

    static NPCConfig* ConfigFind(uint32_t modelId);
    static NPCConfig* ConfigCreate(uint32_t modelId);
    static void ConfigSceneDone();

    // What the player asks of an NPC it carries or ropes.
    virtual zNPCLassoInfo* GimmeLassInfo();
    // Conversations: the talk box that owns the NPC starts (1) or stops (0) one.
    virtual void TalkNotify(struct ztalkbox*, int32_t) {}
    // The switches of the NPC's settings copy that the goals read by name:
    // whether it may notice the player, patrol, wander, and whether it
    // collides with less (settings bytes 20 to 23, in that order).
    uint8_t& FlagNotice() { return settings.allowDetect; }
    uint8_t& FlagPatrol() { return settings.allowPatrol; }
    uint8_t& FlagWander() { return settings.allowWander; }
    uint8_t& FlagReduceCollide() { return settings.reduceCollide; }
    const uint8_t& FlagReduceCollide() const { return settings.reduceCollide; }
    // The id of the task box of the conversation for the character (0 the
    // title character, else the other two), 0 for none.
    uint32_t ConverseId(int32_t character) const {
        return npcAsset ? npcAsset->extraIds[character == 0 ? 0 : 1] : 0;
    }
    int32_t HasConverseIds() const { return npcAsset && (npcAsset->extraIds[0] || npcAsset->extraIds[1]); }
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
    xSpline3* spline = nullptr;
    float splineLength = 0.0f;
    float splineDist = 0.0f;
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
    zNPCLassoInfo* lassoRecord = nullptr;
    zNPCSndQueue sndQueue[kNPCSndQueueSize] = {{0, -2, 0.0f, 0.0f}, {0, -2, 0.0f, 0.0f}, {0, -2, 0.0f, 0.0f},
                                               {0, -2, 0.0f, 0.0f}};
    uint32_t sndChannel[4] = {};  // the latest sound started on each channel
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
// No conversation (scene preparation).
void zNPCCommon_WonderReset();
// Rows of an entity's model matrix.
xVec3* NPCC_rightDir(xEnt* ent);
xVec3* NPCC_upDir(xEnt* ent);
xVec3* NPCC_faceDir(xEnt* ent);
// Squared distance from a to b, the vector b - a optionally out.
float NPCC_DstSq(const xVec3* a, const xVec3* b, xVec3* out);
// The state list is 0-terminated indices into names: a default transition
// from them all into the target, and a pair each way for every other state.
void NPCC_BuildStandardAnimTran(xAnimTable* table, const char** names, const int32_t* list, int32_t target,
                                float blend);
// The seconds left of the talk timer PlayerKiltMe and ISeePlayer share.
float zNPCCommon_TalkTimer();
