#pragma once
// NPC cinematic effects: compiled-in tables of timed effects (sparks,
// bubbles, emitters) for named in-engine cutscenes, whose recordings do not
// hold what the real NPCs would make. While such a cutscene plays, the
// runner starts each entry as the cutscene's clock enters its window,
// updates it inside and finishes it when the clock leaves or the cutscene
// ends. Entries that follow a bone of an animated cutscene model get a
// second callback from the cutscene renderer, through a listener that is
// set only in frames where such entries run.
#include <cstdint>

#include "engine/cutscene/xCutscene.h"
#include "engine/math/xMath3.h"

struct RpAtomic;
struct RwMatrixTag;
struct xScene;
struct zCutsceneMgr;
struct NCINEntry;

typedef void (*NCINUpdate)(const zCutsceneMgr* mgr, NCINEntry* entry, int32_t finishing);
typedef void (*NCINAnimated)(const zCutsceneMgr* mgr, NCINEntry* entry, RpAtomic* model, RwMatrixTag* bones,
                             uint32_t index, uint32_t number);
typedef void (*NCINCanRender)(const zCutsceneMgr* mgr, NCINEntry* entry);

enum : uint32_t {
    NCIN_FLG_RUNNING = 0x1,
    NCIN_FLG_FIRST = 0x2,
    NCIN_FLG_DONE = 0x4,
    NCIN_FLG_FRESH = 0x8,
};

struct NCINEntry {
    int32_t typ_effect;  // 0 ends a table
    NCINUpdate cb_update;
    NCINAnimated cb_animated;
    NCINCanRender cb_canrender;
    float tym_beg, tym_end;  // the window, cutscene seconds
    xVec3 posA[2];
    xVec3 posB[2];
    const char* nam_entry;
    uint32_t unused[2];
    uint32_t flg_entry;
    uintptr_t run[7];  // the kind's handles while it runs
};

class NCINBeNosey : public XCSNNosey {
public:
    void CanRenderNow() override;
    void UpdatedAnimated(RpAtomic* model, RwMatrixTag* bones, unsigned int index, unsigned int number) override;
    void Init(const zCutsceneMgr* mgr, NCINEntry* table, uint32_t mode);
    void Done();
    const zCutsceneMgr* mgr = nullptr;
    NCINEntry* table = nullptr;
};

extern NCINBeNosey* g_noz_ncin;

void zNPCFXStartup();
void zNPCFXShutdown();
// 1 when the manager's cutscene has a table (then prepared), else 0.
int32_t zNPCFXCutscenePrep(const xScene* scene, float dt, const zCutsceneMgr* mgr);
void zNPCFXCutscene(const xScene* scene, float dt, const zCutsceneMgr* mgr);
void zNPCFXCutsceneDone(const xScene* scene, float dt, const zCutsceneMgr* mgr);
NCINEntry* zNPCFXCutscenePickTable(const zCutsceneMgr* mgr);

// Entries whose work is all in the bone callback: finishing marks them done.
void NCIN_Generic_Upd(const zCutsceneMgr* mgr, NCINEntry* entry, int32_t finishing);

// The kinds (zNPCFXCinematicKinds.cpp).
void NCIN_BubSlam(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_BubTrailBone_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_BubHit(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_BoneTrail_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_BoneTrail_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_BombTrail_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_BombTrail_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_SpatGlow_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_SpatGlow_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_HookRecoil_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_HookRecoil_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_MidFish_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_MidFish_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_B101Shockwave_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_B201HideBelt_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_GooLever_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_GooLever_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void NCIN_BubbleTrail_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_BubbleTrail_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
// Kind 54: the eleven emitters fed from a cutscene bone.
void NCIN_Par_BGRUTT_JET_1_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_JET_2_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_FLAMES_1_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_FLAMES_2_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_JET_1_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_JET_2_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_SMOKE_1_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_BGRUTT_WXB_SMOKE_2_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_CIN_BIGVROON_SMOKE_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_CIN_BIGVROON_SPAWN_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_Par_CIN_PLATFORM_JETS_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
void NCIN_EntityBonePar_AR(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
void get_bone_matrix(xMat4x3* out, const NCINEntry* entry, const RwMatrixTag* bones);

// Marks the entry done and does nothing: the kinds below whose services
// (the bosses) are not built yet are this for now.
void NCIN_Inert_Upd(const zCutsceneMgr*, NCINEntry*, int32_t);
#define NCIN_DECL(fn) void fn(const zCutsceneMgr*, NCINEntry*, int32_t);
#define NCIN_DECL_AR(fn) void fn(const zCutsceneMgr*, NCINEntry*, RpAtomic*, RwMatrixTag*, uint32_t, uint32_t);
NCIN_DECL(NCIN_BubWipe)
NCIN_DECL(NCIN_Zapper)
NCIN_DECL(NCIN_WaterSplash)
NCIN_DECL(NCIN_HazProjShoot)
NCIN_DECL(NCIN_OilHazard)
NCIN_DECL(NCIN_HazVVSteam_Upd)
NCIN_DECL_AR(NCIN_HazVVSteam_AR)
NCIN_DECL(NCIN_ArfDogBoom)
NCIN_DECL(NCIN_ShieldPop)
NCIN_DECL_AR(NCIN_VVGunSmoke_AR)
NCIN_DECL(NCIN_FodProd_Upd)
NCIN_DECL_AR(NCIN_FodProd_AR)
NCIN_DECL(NCIN_FodProdBone_Upd)
NCIN_DECL_AR(NCIN_FodProdBone_AR)
NCIN_DECL(NCIN_HammerShock)
NCIN_DECL(NCIN_HammerStreak_Upd)
NCIN_DECL_AR(NCIN_HammerStreak_AR)
NCIN_DECL(NCIN_GloveShrapnel_Upd)
NCIN_DECL_AR(NCIN_GloveShrapnel_AR)
NCIN_DECL(NCIN_YelvaBoom)
NCIN_DECL(NCIN_DoskBonk)
NCIN_DECL(NCIN_FireSpiral_Upd)
NCIN_DECL_AR(NCIN_FireSpiral_AR)
NCIN_DECL(NCIN_SleepyLamp_Upd)
NCIN_DECL_AR(NCIN_SleepyLamp_AR)
NCIN_DECL(NCIN_SleepyDRay_Upd)
NCIN_DECL_AR(NCIN_SleepyDRay_AR)
NCIN_DECL(NCIN_LightninBone_Upd)
NCIN_DECL_AR(NCIN_LightninBone_AR)
NCIN_DECL(NCIN_Lightnin2Bones_Upd)
NCIN_DECL_AR(NCIN_Lightnin2Bones_AR)
NCIN_DECL(NCIN_FreezeBreath_Upd)
NCIN_DECL_AR(NCIN_FreezeBreath_AR)
NCIN_DECL(NCIN_OrlBossShrapnel_Upd)
NCIN_DECL_AR(NCIN_OrlBossShrapnel_AR)
NCIN_DECL(NCIN_WXBNode_Upd)
NCIN_DECL_AR(NCIN_WXBNode_AR)
#undef NCIN_DECL
#undef NCIN_DECL_AR

// The bone count of a cutscene model (0 when unknown), so that bone
// callbacks skip entries naming bones the model does not have.
uint32_t NCIN_BoneCount(const RpAtomic* model);
