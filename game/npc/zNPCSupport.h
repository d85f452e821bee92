#pragma once
// The services the NPCs share beyond their base class: the scene life cycle
// of the NPC effect services (hazards, glyphs, the talk prompt, the
// supplement effects, fireworks, looped sounds), the talk-prompt widget, a
// target record, and free helpers for aiming, hit tests, line of sight,
// distances, angles, bounces, timers, rotation, smoothing and textures.
#include <cstdint>

struct xVec3;
struct xMat3x3;
struct xBase;
struct xBound;
struct xCollis;
struct xEnt;
struct RwTexture;
struct RwRaster;
class zNPCCommon;

// Scene life cycle of the services, called by the common NPC scene hooks.
void NPCSupport_Startup();
void NPCSupport_Shutdown();
void NPCSupport_ScenePrepare();
void NPCSupport_ScenePostInit();
void NPCSupport_SceneReset();
void NPCSupport_SceneFinish();
void NPCSupport_Timestep(float dt);

// The talk prompt.
enum en_NPC_UI_WIDGETS : int32_t {
    NPC_WIDGE_TALK = 0,
    NPC_WIDGE_NOMORE = 1,
};

// Events the prompt is sent.
enum : uint32_t {
    NPCW_EVENT_VISIBLE = 3,
    NPCW_EVENT_INVISIBLE = 4,
    NPCW_EVENT_FOCUS_ON = 94,
    NPCW_EVENT_FOCUS_OFF = 95,
};

struct NPCWidget {
    en_NPC_UI_WIDGETS idxID;
    xBase* base_widge;
    const zNPCCommon* npc_ownerlock;

    int32_t On(const zNPCCommon* npc, int32_t force);
    int32_t Off(const zNPCCommon* npc, int32_t force);
    int32_t IsVisible() const;
    int32_t Lock(const zNPCCommon* npc);
    int32_t Unlock(const zNPCCommon* npc);
    int32_t IsLocked() const { return npc_ownerlock != nullptr; }
    int32_t NPCIsTheLocker(const zNPCCommon* npc) const { return IsLocked() && npc_ownerlock == npc; }
};

extern NPCWidget g_npc_widgets[NPC_WIDGE_NOMORE];
extern const char* g_strz_uiwidgets[NPC_WIDGE_NOMORE];
extern uint32_t g_hash_uiwidgets[NPC_WIDGE_NOMORE];

NPCWidget* NPCWidget_Find(en_NPC_UI_WIDGETS which);
void NPCWidget_Startup();
void NPCWidget_ScenePostInit();

// A target an NPC tracks.
enum en_npctgt : int32_t {
    NPC_TGT_NONE = 0,
    NPC_TGT_PLYR = 1,
    NPC_TGT_NPC = 2,
};

// Families FindNearest may choose.
enum : int32_t {
    NPC_TGTF_PLAYER = 0x1,
    NPC_TGTF_ROBOTS = 0x2,
    NPC_TGTF_TIKIS = 0x4,
    NPC_TGTF_FISH = 0x8,
    NPC_TGTF_AMBIENT = 0x10,
    NPC_TGTF_IGNORE_Y = 0x80,
};

struct NPCTarget {
    en_npctgt typ_target = NPC_TGT_NONE;
    xEnt* ent_target = nullptr;

    void TargetSet(xEnt* ent, int32_t isPlayer);
    void TargetClear();
    // 1 when an NPC was chosen (the player alone gives 0).
    int32_t FindNearest(int32_t flags, xBase* skip, xVec3* point, float range);
    void PosGet(xVec3* out) const;
    int32_t InCylinder(const xVec3* centre, float radius, float height, float bottom) const;
    int32_t IsDead() const;
};

// out = (sin angle, 0, cos angle).
void NPCC_ang_toXZDir(float angle, xVec3* out);
float NPCC_dir_toXZAng(const xVec3* dir);
// The direction from from toward to, varied across the line by up to radius
// (flags: 0x1 and 0x2 vertical spread, 0x4 return the new distance, 0x8 a
// fixed sideways miss, 0x10 ignore height); the distance.
float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint);
float NPCC_aimMiss(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, xVec3* outPoint);
// Hit tests of a bound against the player or an entity; the hit bit.
int32_t NPCC_chk_hitPlyr(xBound* bound, xCollis* out);
int32_t NPCC_chk_hitEnt(xEnt* ent, xBound* bound, xCollis* out);
int32_t NPCC_LineHitsBound(const xVec3* from, const xVec3* to, const xBound* bound, xCollis* out);
// 1 when nothing of the scene blocks the line within dist, or what does is
// the target.
int32_t NPCC_HaveLOSToPos(const xVec3* from, const xVec3* to, float dist, xBase* target, xCollis* out);
int32_t NPCC_bnd_ofBase(xBase* obj, xBound* out);
int32_t NPCC_pos_ofBase(xBase* obj, xVec3* out);
// Out of every test (a million units down) and back.
void NPCC_xBoundAway(xBound* bound);
void NPCC_xBoundBack(xBound* bound);
float NPCC_DstSqPlyrToPos(const xVec3* pos);
float NPCC_ds2_toCam(const xVec3* pos, xVec3* out);
void NPCC_Bounce(xVec3* vel, const xVec3* normal, float scale);
void NPCC_rotHPB(xMat3x3* m, float heading, float pitch, float bank);
// The phase of t in period before the step; t then advances and wraps.
float NPCC_TmrCycle(float* t, float dt, float period);
void NPCC_MakePerp(xVec3* out, const xVec3* v);
void NPCC_MakeArbPlane(const xVec3* n, xVec3* a, xVec3* b);
RwTexture* NPCC_FindRWTexture(const char* name);
RwTexture* NPCC_FindRWTexture(uint32_t id);
RwRaster* NPCC_FindRWRaster(const char* name);
RwRaster* NPCC_FindRWRaster(const RwTexture* texture);
// Four points of the curve through the four control points, at a quarter,
// half, three quarters and the whole of the way from the second to the third.
void NPCC_GenSmooth(xVec3** ctrl, xVec3** out);
int32_t NPCC_LampStatus();
int32_t NPCC_ForceTalkOk();

// The firework pool: nothing launches one, so it stays empty.
void Firework_ScenePrepare();
void Firework_SceneReset(int32_t release);
void Firework_Timestep(float dt);
// Entries not free (for the tests).
int32_t Firework_CountInUse();
