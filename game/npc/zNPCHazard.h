#pragma once
// Hazards: short-lived damage and effect objects NPCs leave in the world
// (blasts, prods, thrown bombs and bones, sauce and oil shots and the
// puddles they leave, storm clouds, flying junk). They are no scene objects:
// one fixed pool of 64 records, stepped once a frame by the NPC support step
// and drawn in an opaque and a translucent pass. A kind fixes a hazard's
// model, flags, life and size curve and its per-frame behaviour.
#include <cstdint>

#include "engine/collision/xCollide.h"
#include "engine/math/xMath3.h"

class zNPCCommon;
struct xAnimTable;
struct xBound;
struct xModelInstance;
struct xShadowCache;
struct zLightning;
struct UVAModelInfo;
struct xSweptSphere;

enum en_npchaz : int32_t {
    NPC_HAZ_UNKNOWN = 0,
    NPC_HAZ_BOOMSMOKE,
    NPC_HAZ_BOOMBUBBLE,
    NPC_HAZ_FODBOMB,
    NPC_HAZ_CATTLEPROD,
    NPC_HAZ_PIPSYBLAST,
    NPC_HAZ_PUPPYNUKE,
    NPC_HAZ_VROONBOOM,
    NPC_HAZ_MUSHROOM,
    NPC_HAZ_PATRIOT,
    NPC_HAZ_VVFLIGHT,
    NPC_HAZ_VVSPILL,
    NPC_HAZ_VVSTINK,
    NPC_HAZ_CHUCKBOMB,
    NPC_HAZ_CHUCKBLAST,
    NPC_HAZ_CHUCKBLOOSH,
    NPC_HAZ_BONEFLIGHT,
    NPC_HAZ_BONEBLAST,
    NPC_HAZ_OILBUBBLE,
    NPC_HAZ_OILOOZE,
    NPC_HAZ_OILBURST,
    NPC_HAZ_OILGLOB,
    NPC_HAZ_MONCLOUD,
    NPC_HAZ_FUNFRAG,
    NPC_HAZ_TIKITHUNDER,
    NPC_HAZ_ROBOBITS,
    NPC_HAZ_VISSPLASH,
    NPC_HAZ_NOMORE,
};

// The shared effect models, by index into g_hazard_rawModel.
enum en_hazmodel : int32_t {
    NPC_HAZMDL_BOOMBUBBLE = 0,
    NPC_HAZMDL_BOOMSMOKE,
    NPC_HAZMDL_FODBOMB,
    NPC_HAZMDL_PIPSYBLAST,
    NPC_HAZMDL_VROONBLAST,
    NPC_HAZMDL_CATTLEPROD,
    NPC_HAZMDL_VVPROJ,
    NPC_HAZMDL_VVSPLAT,
    NPC_HAZMDL_STEAM,
    NPC_HAZMDL_CHUCKMISSILE,
    NPC_HAZMDL_CHUCKSPLISH,
    NPC_HAZMDL_CHUCKSPLASH,
    NPC_HAZMDL_BONE,
    NPC_HAZMDL_OILBUBBLE,
    NPC_HAZMDL_OILPUDDLE,
    NPC_HAZMDL_OILBURST,
    NPC_HAZMDL_OILGLOB,
    NPC_HAZMDL_MONCLOUD,
    NPC_HAZMDL_FRAG_WRENCH,
    NPC_HAZMDL_FRAG_JOYSTICK,
    NPC_HAZMDL_FRAG_SINK,
    NPC_HAZMDL_FRAG_DUCK,
    NPC_HAZMDL_FRAG_BRA,
    NPC_HAZMDL_FRAG_HEADPHONES,
    NPC_HAZMDL_FRAG_CELLPHONE,
    NPC_HAZMDL_FRAG_SHOE,
    NPC_HAZMDL_TIKIBLAST,
    NPC_HAZMDL_ROBOBITS,
    NPC_HAZMDL_VISSPLASH,
    NPC_HAZMDL_PUPPYNUKE,
    NPC_HAZMDL_NOMORE,
};

enum : uint32_t {
    HAZ_FLG_INUSE = 0x1,
    HAZ_FLG_RUNNING = 0x2,
    HAZ_FLG_RECYCLE = 0x4,
    HAZ_FLG_FRESH = 0x8,
    HAZ_FLG_RECONFIG = 0x20,
    HAZ_FLG_UPDATE = 0x80,
    HAZ_FLG_MODEL = 0x100,
    HAZ_FLG_OPAQUE = 0x200,
    HAZ_FLG_ADDBLEND = 0x400,
    HAZ_FLG_UNLIT = 0x800,
    HAZ_FLG_EXPIRE = 0x1000,
    HAZ_FLG_HURTPLAYER = 0x2000,
    HAZ_FLG_SPIN = 0x4000,
    HAZ_FLG_SOLID = 0x8000,
    HAZ_FLG_FLIGHT = 0x10000,
    HAZ_FLG_WILLHIT = 0x20000,
    HAZ_FLG_STOPPED = 0x40000,
    HAZ_FLG_UVANIM = 0x80000,
    HAZ_FLG_POPPABLE = 0x200000,
    HAZ_FLG_TOUCHED = 0x40000000,
};

enum en_haznote : int32_t {
    HAZ_NOTE_DISCARD = 0,
    HAZ_NOTE_ABORT = 1,
    HAZ_NOTE_HITPLAYER = 2,
    HAZ_NOTE_RECONFIG = 3,
};

inline constexpr int kHazardPoolSize = 64;
// The streak id of a shot without a streak.
inline constexpr uint32_t kHazNoStreak = 0xDEAD;

struct NPCHazard;

// Told when a hazard touches the player, is reconfigured, killed or discarded.
class HAZNotify {
public:
    virtual ~HAZNotify() = default;
    virtual int32_t Notify(en_haznote note, NPCHazard* haz)
    {
        (void)note;
        (void)haz;
        return 0;
    }
};

// Flying kinds: the parabola from launch to landing and what it met.
struct HAZProjectile {
    xVec3 pos_impact;
    xVec3 norm_impact;
    xParabola parabinfo;
    uint8_t colClasses;  // 1 static world, 2 dynamic objects, 4 NPCs
    int32_t cnt_nextcol;
    int32_t idx_colPhase;
    xVec3 vel;
    xVec3 dst_target;
    uint32_t streakID;
};

struct HAZCattleProd {
    zLightning* bolt[2];
};

// The rising cloud and the rising oil glob share the place of the
// projectile's impact point and normal: velocity, then acceleration.
struct HAZMushroom {
    xVec3 vel;
    xVec3 acc;
};

struct HAZPatriot {
    xVec3 vec;
    float a, b, c;
};

struct HAZMonCloud {
    float speed;
    xVec3 home;
    float leash;
    float charge;
    zLightning* strikeBolt;
    zLightning* warnBolt;
    xVec3 strikePoint;
};

struct HAZTypData {
    xMat3x3 rotMat;  // applied to the model every step when the kind spins
    float radStart, radEnd, radCur;
    union {
        HAZProjectile proj;
        HAZCattleProd prod;
        HAZMushroom mush;
        HAZPatriot patriot;
        HAZMonCloud cloud;
    };
};

struct NPCHazard {
    en_npchaz typ_hazard;
    uint32_t flg_hazard;
    xVec3 pos_hazard;
    xModelInstance* mdl_hazard;
    UVAModelInfo* uva_info;
    float tym_lifespan;
    float tmr_remain;
    float pam_interp;
    float flt_scratch;    // the oil puddle's glob timer
    int32_t cnt_scratch;  // blasts: NPCs warned; puddles, spills, blobs: a countdown
    HAZTypData typdata;
    HAZNotify* cb_notify;
    zNPCCommon* npc_owner;
    xShadowCache* shadowCache;

    bool ConfigHelper(en_npchaz kind);
    void Reconfigure(en_npchaz kind);
    void Start(const xVec3* pos, float lifetime);
    void PosSet(const xVec3* pos);
    void SetNPCOwner(zNPCCommon* owner) { npc_owner = owner; }
    void NotifyCBSet(HAZNotify* cb) { cb_notify = cb; }
    void MarkForRecycle() { flg_hazard |= HAZ_FLG_RECYCLE; }
    void Kill();
    void Discard();
    void Cleanup();
    void Wipe();
    void Timestep(float dt);
    void Render();

    bool ColTestSphere(const xBound* bound, float radius);
    bool ColTestCyl(const xBound* bound, float radius, float height);
    bool ColPlyrSphere(float radius);
    bool ColPlyrCyl(float radius, float height);
    void HurtThePlayer();
    // The damage rule: hurts through the sphere of the radius when the kind
    // may hurt and the player's cool-down is over; true when it did.
    bool TouchPlayerSphere(float radius);
    // The same test without the damage, for the kinds that only make the
    // player slip.
    bool TouchTest(float radius);

    const xVec3* At() const;
    const xVec3* Right() const;
    const xVec3* Up() const;
    void SetAlpha(float alpha);

    bool GrabModel(en_hazmodel model);
    void TypData_RotMatStore(const xVec3* angles);
    void TypData_RotMatApply();
    void OrientToDir(const xVec3* dir, bool roll);
    UVAModelInfo* GetUVAInfo(en_hazmodel model, float u, float v);
    en_hazmodel PickFunFrag();

    // Kind steps.
    void Upd_Explode(float dt);
    void Upd_FodBomb(float dt);
    void Upd_CattleProd(float dt);
    void Upd_PipsyBlast(float dt);
    void Upd_PuppyNuke(float dt);
    void Upd_VroonBoom(float dt);
    void Upd_Mushroom(float dt);
    void Upd_Patriot(float dt);
    void Upd_TikiThunder(float dt);
    void Upd_VisSplash(float dt);
    void Upd_VVFlight(float dt);
    void Upd_VVSpill(float dt);
    void Upd_VVStink(float dt);
    void Upd_ChuckBomb(float dt);
    void Upd_ChuckBlast(float dt);
    void Upd_ChuckBloosh(float dt);
    void Upd_BoneFlight(float dt);
    void Upd_BoneBlast(float dt);
    void Upd_OilBubble(float dt);
    void Upd_OilOoze(float dt);
    void Upd_OilBurst(float dt);
    void Upd_OilGlob(float dt);
    void Upd_MonCloud(float dt);
    void Upd_FunFrag(float dt);
    void Upd_RoboBits(float dt);

    // Blasts.
    void AreaWarning();
    void DeathStar();
    void FodBombBubbles();
    // Projectiles.
    float Elapsed() const { return tym_lifespan - tmr_remain; }
    void Launch();
    void PreCollide();
    void FlightStep();
    void StaggeredCollide();
    bool StagColGeneral(int32_t cls);
    void ColResp_Default(const xSweptSphere* sws, float tym_hit);
    void ReconVoshVosh();
    void ReconChuck();
    void ReconArfBone();
    void ReconSlickOil();
    void KickSteamyStinky();
    int32_t KickBlooshBlob(const xVec3* vel);
    void KickOilBurst();
    void KickOilGlobby();
    void VoshVoshSplash(const xVec3* dir);
    void OilSplash(const xVec3* dir);
    void VoshVoshLinger();
    void OilVapors();
    void WaterSplash();
    void WavesOfEvil();
    void DisperseBubWake(float r, const xVec3* vel);
    void AlignToNormal(const xVec3* norm, bool turn);
    void VisSplashSparklies();
    void VoshVoshFalumpf();
    void VoshVoshGunkTrail();
    void StreakUpdate(float width);
    void RenderMonCloud();
};

// The pool, the active count and the per-kind scroll queue, for tests and
// for the cruise missile.
extern NPCHazard g_hazards[kHazardPoolSize];
extern int32_t g_cnt_activehaz;

// The first free record (lowest index), wiped and marked in use; null when
// all 64 are taken.
NPCHazard* HAZ_Acquire();
int32_t HAZ_AvailablePool();

// Offers every running hazard (not fresh, not marked for recycling) whose
// flags share a bit with mask to cb, in pool order, until it returns false.
typedef bool (*HAZ_IterateCallback)(NPCHazard& haz, void* data);
void HAZ_Iterate(HAZ_IterateCallback cb, void* data, uint32_t mask);

// Scene hooks, called by the NPC support hooks.
void zNPCHazard_Startup();
void zNPCHazard_Shutdown();
void zNPCHazard_ScenePrepare();
void zNPCHazard_ScenePostInit();
void zNPCHazard_InitEffects();
void zNPCHazard_KillEffects();
void zNPCHazard_SceneReset();
void zNPCHazard_SceneFinish();
void zNPCHazard_Timestep(float dt);

// The model asset of a shared effect model this scene, or null.
struct RpAtomic;
RpAtomic* zNPCHazard_RawModel(en_hazmodel model);
UVAModelInfo* zNPCHazard_UVAInfo(en_hazmodel model);
