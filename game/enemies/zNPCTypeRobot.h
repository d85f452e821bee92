#pragma once
// The robot enemies: the base of every robot (hit points, a home arena, the
// brain every robot holds, its mail handler, the queries of its death, its
// reviews of harmful floors, its fall check and its head turning), the
// robot module's hooks for the NPC manager, its creator, the effects all
// robots share, the animation tables and names of every robot, and the rules
// that turn a calm robot into an alert one.
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/entity/xEntDrive.h"
#include "game/enemies/zNPCArena.h"
#include "game/npc/zNPCCommon.h"

struct xScene;
struct xAnimTable;
struct xParEmitter;
struct xParEmitterCustomSettings;
struct NPCGlyph;
struct NPCMsg;
struct NPCSndTrax;

// Robot type ids.
inline constexpr int32_t kNPCTypeRobot = xFactoryTypeId("NTS2");
inline constexpr int32_t kNPCTypeHammer = xFactoryTypeId("NTR0");
inline constexpr int32_t kNPCTypeHamSpin = xFactoryTypeId("NTR1");
inline constexpr int32_t kNPCTypeVoshVosh = xFactoryTypeId("NTR2");
inline constexpr int32_t kNPCTypeGlove = xFactoryTypeId("NTR3");
inline constexpr int32_t kNPCTypeMonsoon = xFactoryTypeId("NTR4");
inline constexpr int32_t kNPCTypeSleepy = xFactoryTypeId("NTR5");
inline constexpr int32_t kNPCTypeArfDog = xFactoryTypeId("NTR6");
inline constexpr int32_t kNPCTypeArfArf = xFactoryTypeId("NTR7");
inline constexpr int32_t kNPCTypeChuck = xFactoryTypeId("NTR8");
inline constexpr int32_t kNPCTypePipsy = xFactoryTypeId("NTR9");
inline constexpr int32_t kNPCTypeTubeSlave = xFactoryTypeId("NTR:");
inline constexpr int32_t kNPCTypeSlick = xFactoryTypeId("NTR;");
inline constexpr int32_t kNPCTypeFodder = xFactoryTypeId("NTR<");
inline constexpr int32_t kNPCTypeFodBomb = xFactoryTypeId("NTR=");
inline constexpr int32_t kNPCTypeFodBzzt = xFactoryTypeId("NTR>");
inline constexpr int32_t kNPCTypeChomper = xFactoryTypeId("NTR?");
inline constexpr int32_t kNPCTypeCritter = xFactoryTypeId("NTR@");

// The shared robot animation names, by index into g_strz_roboanim.
enum en_roboanim : int32_t {
    ROBO_ANIM_UNKNOWN = 0,
    ROBO_ANIM_IDLE01,
    ROBO_ANIM_FIDGET01,
    ROBO_ANIM_MOVE01,
    ROBO_ANIM_NOTICE01,
    ROBO_ANIM_TAUNT01,
    ROBO_ANIM_RESPAWN01,
    ROBO_ANIM_LASSOGRAB01,
    ROBO_ANIM_LASSOHOLD01,
    ROBO_ANIM_STUNBEGIN01,
    ROBO_ANIM_STUNLOOP01,
    ROBO_ANIM_ENDTAG_STANDARD,
    ROBO_ANIM_ALERTIDLE01,
    ROBO_ANIM_ALERTMOVE01,
    ROBO_ANIM_ATTACK01,
    ROBO_ANIM_ATTACK02,
    ROBO_ANIM_ATTACK03,
    ROBO_ANIM_ATTACKBEGIN01,
    ROBO_ANIM_ATTACKLOOP01,
    ROBO_ANIM_ATTACKEND01,
    ROBO_ANIM_HURTKNOCK01,
    ROBO_ANIM_HURTSMASH01,
    ROBO_ANIM_HURTBASH01,
    ROBO_ANIM_LASSOYANK01,
    ROBO_ANIM_ORLPICKUP01,
    ROBO_ANIM_ORLCARRY01,
    ROBO_ANIM_ORLTHROWBEGIN01,
    ROBO_ANIM_ORLTHROWLOOP01,
    ROBO_ANIM_SLEEP01,
    ROBO_ANIM_TELEPORTBEGIN01,
    ROBO_ANIM_TELEPORTLOOP01,
    ROBO_ANIM_TELEPORTEND01,
    ROBO_ANIM_LAUNCH01,
    ROBO_ANIM_LAUNCHEND01,
    ROBO_ANIM_DANCEBEGIN01,
    ROBO_ANIM_DANCELOOP01,
    ROBO_ANIM_DANCEEND01,
    ROBO_ANIM_DEATH01,
    ROBO_ANIM_DEATH02,
    ROBO_ANIM_DODGEBBOWL01,
    ROBO_ANIM_DODGEBCRUISE01,
    ROBO_ANIM_NOMORE,
};

extern const char* g_strz_roboanim[ROBO_ANIM_NOMORE];
extern uint32_t g_hash_roboanim[ROBO_ANIM_NOMORE];
extern const char* g_strz_vvsanim[2];
extern uint32_t g_hash_vvsanim[2];
extern const char* g_strz_cloudanim[3];
extern uint32_t g_hash_cloudanim[3];
extern const char* g_strz_nytlytanim[2];
extern uint32_t g_hash_nytlytanim[2];
extern const char* g_strz_flotanim[2];
extern uint32_t g_hash_flotanim[2];
extern const char* g_strz_shieldanim[2];
extern uint32_t g_hash_shieldanim[2];

class zNPCRobot : public zNPCCommon {
public:
    explicit zNPCRobot(int32_t type) : zNPCCommon(type) { hitPoints = 1; }

    void Init(xEntAsset* asset) override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void NewTime(xScene* scene, float dt) override;
    int32_t SysEvent(xBase* from, xBase* to, uint32_t event, const float* params, xBase* paramWidget,
                     int32_t* handled) override;
    void CollideReview() override;
    uint8_t ColChkFlags() const override;
    uint8_t ColPenFlags() const override;
    uint8_t ColChkByFlags() const override { return 0x3C; }
    uint8_t ColPenByFlags() const override { return 0x3C; }
    uint8_t PhysicsFlags() const override;
    int32_t NPCMessage(NPCMsg* msg) override;
    void ParseINI() override;
    void SelfSetup() override;
    int32_t IsHealthy() override { return hitPoints < 0 ? 0 : hitPoints; }
    int32_t IsAlive() override { return !IsDead(); }
    void VroonOwner(zNPCCommon* owner) override;
    void LassoNotify(int32_t event) override;
    int32_t SetCarryState(int32_t state) override;
    void Stun(float seconds) override;
    uint32_t AnimPick(int32_t goalId, int32_t spot, xGoal* goal) override;
    float GenShadCacheRad() override;
    xEntDrive* PRIV_GetDriverData() override { return &rideData; }
    zNPCLassoInfo* PRIV_GetLassoData() override { return &lassoData; }
    void LassoSetup() override;

    // The robot mail handler; non-zero when it took the message.
    virtual int32_t RoboHandleMail(NPCMsg* msg);
    // 0 alive, 1 dead or in limbo, 2 dying.
    virtual int32_t IsDying();
    // The model indices of the two lasso guides (-1: none).
    virtual void LassoModelIndex(int32_t* first, int32_t* second);

    int32_t IsDead() { return IsDying() == 1; }
    // Hit points lost (0 when dead).
    int32_t IsWounded();
    // Negative amount: all of them. The reward when it leaves 0 and asked.
    void InflictPain(int32_t amount, int32_t giveReward);
    void DoAliveStuff(float dt);
    void CheckFalling(float dt);
    void BunnyHopSet(const xVec3* velocity);
    void SyncStunGlyph(float dt, float timeLeft, float height);
    void TurnThemHeads();
    // Turns toward the point; its ground distance.
    float FacePos(const xVec3* point, float dt, float turnRate);
    float FacePlayer(float dt, float turnRate);
    float FaceAntiPlayer(float dt, float turnRate);
    void CornerOfArena(xVec3* out, float distance);
    float MoveTowardsArena(float dt, float speed);
    // The brain's groups of goals, each with one rule per goal in order.
    void AddStunThrow(xPsyche* psyche, xGoalProcessCallback stun, xGoalProcessCallback stunned,
                      xGoalProcessCallback carried, xGoalProcessCallback thrown);
    void AddLassoing(xPsyche* psyche, xGoalProcessCallback lasso, xGoalProcessCallback grab,
                     xGoalProcessCallback toss);
    void AddDamage(xPsyche* psyche, xGoalProcessCallback damage, xGoalProcessCallback knock,
                   xGoalProcessCallback bashed);
    void AddSpawning(xPsyche* psyche, xGoalProcessCallback afterlife, xGoalProcessCallback respawn);
    void AddMiscTypical(xPsyche* psyche, xGoalProcessCallback notice, xGoalProcessCallback taunt,
                        xGoalProcessCallback nomanland);

    void ShowerConfetti(const xVec3* pos);
    void DoFX_Motorboat(float dt);
    void VFXParticleBeam(float dt, const xVec3* pos, const xVec3* velocity);
    // Fires a hazard of the kind at the player; 1 launched.
    int32_t LaunchProjectile(int32_t kind, float speed, float minRange, int32_t vertex, float maxLead,
                             float aimHeight);
    // The current goal's id, 0 without one.
    int32_t CurGoalId() const;

    int32_t hitPoints = 1;
    NPCArena arena{};
    int32_t headBone = -1;
    float stunCountdown = 0.0f;
    NPCGlyph* stunGlyph = nullptr;
    int32_t bubbleCountdown = 0;
    xVec3 jumpVelocity{};
    zNPCLassoInfo lassoData{};
    xEntDrive rideData{};
};

// The fodder family (fodder, bomb robot, zapper) lives in zNPCTypeFodder.h.

// The emitters and custom settings all robots share; null emitters when the
// scene has none of that name.
extern xParEmitter* g_pemit_smoke;
extern xParEmitter* g_pemit_flame;
extern xParEmitter* g_pemit_beam;
extern xParEmitter* g_pemit_propwash;
extern xParEmitter* g_pemit_exhaust;
extern xParEmitter* g_pemit_steam;
extern int32_t g_cnt_fodbzzt;
extern int32_t g_cnt_sleepy;
extern int32_t g_needuvincr_tube;
extern int32_t g_needuvincr_bzzt;
extern int32_t g_needuvincr_nightlight;
extern int32_t g_needuvincr_slickshield;
void ROBO_InitEffects();
void ROBO_KillEffects();
void zNPCRobot_TubeConfetti(const xVec3* pos);
// The shared steps of the zappers' dance and the sleepy robots.
void zNPCFodBzzt_DoTheHokeyPokey(float dt);
void zNPCFodBzzt_ResetDanceParty();
void zNPCSleepy_Timestep(float dt);

// Rules of the robot goals (callback form of xGoal).
int32_t ROBO_grul_goAlertMelee(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t ROBO_grul_goAlertLobber(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t DUMY_grul_returnToIdle(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t FODR_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t BOMB_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t BZZT_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t CHMP_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t HAMR_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t VOSV_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t GLOV_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t MOON_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t SLEP_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t PUPY_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t ARFY_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t CHUK_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t TUBE_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);
int32_t SLCK_grul_alert(xGoal* goal, void* data, en_trantype* trantype, float dt, void* ctxt);

xAnimTable* ZNPC_AnimTable_RobotBase(xAnimTable* table);
xAnimTable* ZNPC_AnimTable_Hammer();
xAnimTable* ZNPC_AnimTable_VoshVosh();
xAnimTable* ZNPC_AnimTable_VVSauce();
xAnimTable* ZNPC_AnimTable_YFist();
xAnimTable* ZNPC_AnimTable_Monsoon();
xAnimTable* ZNPC_AnimTable_SleepyTime();
xAnimTable* ZNPC_AnimTable_ArfDog();
xAnimTable* ZNPC_AnimTable_ArfArf();
xAnimTable* ZNPC_AnimTable_Chuck();
xAnimTable* ZNPC_AnimTable_Pipsy();
xAnimTable* ZNPC_AnimTable_Slick();
xAnimTable* ZNPC_AnimTable_SlickShield();
xAnimTable* ZNPC_AnimTable_Fodder();
xAnimTable* ZNPC_AnimTable_ThunderCloud();
xAnimTable* ZNPC_AnimTable_NightLight();
xAnimTable* ZNPC_AnimTable_FloatDevice();
xAnimTable* ZNPC_AnimTable_Vroonex();

// The robot family of the NPC factory and its manager hooks.
xFactoryInst* ZNPC_Create_Robot(int32_t typeId, ZyvMemGrow* grow, void* user);
// The goals of the family, made from the goal table.
xFactoryInst* GOALCreate_Robotic(int32_t goalId, ZyvMemGrow* grow, void* ctxt);
void ZNPC_Destroy_Robot(xFactoryInst* product);
void ZNPC_Robot_Startup();
void ZNPC_Robot_Shutdown();
void zNPCRobot_ScenePrepare();
void zNPCRobot_ScenePostInit();
void zNPCRobot_SceneReset();
void zNPCRobot_Timestep(xScene* scene, float dt);
void zNPCRobot_SceneFinish();
