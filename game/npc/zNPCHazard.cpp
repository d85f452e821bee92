#include "game/npc/zNPCHazard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/collision/xBound.h"
#include "engine/env/xEnv.h"
#include "engine/fx/xFX.h"
#include "engine/collision/xCollide.h"
#include "engine/light/xLightKit.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/util/xString.h"
#include "game/fx/zLightning.h"
#include "game/fx/zParCmd.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCShadow.h"
#include "game/npc/zNPCSupport.h"
#include "game/npc/zNPCUVAnim.h"
#include "game/player/zEntPlayer.h"
#include "game/render/zRenderState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEnv.h"
#include "sdk/rw/rw_renderstate.h"

NPCHazard g_hazards[kHazardPoolSize];
int32_t g_cnt_activehaz = 0;
NPCHazard* g_haz_uvAnimQue[NPC_HAZ_NOMORE];
UVAModelInfo g_haz_uvAnimInfo[NPC_HAZMDL_NOMORE];
RpAtomic* g_hazard_rawModel[NPC_HAZMDL_NOMORE];
RwRaster* g_rast_hazshad[NPC_HAZMDL_NOMORE];
void* g_data_hazshrap[kHazShrapCount];
xParEmitter* g_pemit_default;
xParEmitter* g_pemit_zapwarn;
xParEmitter* g_pemit_zapwave;
xParEmitter* g_pemit_zaprain;
xParEmitterCustomSettings g_parf_default;
xParEmitterCustomSettings g_parf_zapwarn;
xParEmitterCustomSettings g_parf_zapwave;
xParEmitterCustomSettings g_parf_zaprain;
uint32_t g_hash_hazanim[3];

namespace {

// The pool step's and the render pass's ordered array: its storage stays
// with the pool, so no frame allocates.
NPCHazard* sOrder[kHazardPoolSize];
xAnimTable* g_haz_animTable;

const char* const g_strz_hazanim[3] = {"Unknown", "Idle01", "Active01"};

const char* const g_strz_hazModel[NPC_HAZMDL_NOMORE] = {
    "fx_boomball_bubble",         "fx_boomball_smoke",        "fx_fodbomb.dff",
    "fx_pipsy_blast.dff",         "fx_vroonex_blast.dff",     "fx_cattleprod.dff",
    "fx_proj_voshvosh.dff",       "fx_voshvosh_splat.dff",    "fx_steam.dff",
    "fx_proj_missile.dff",        "fx_chuck_splish.dff",      "fx_chuck_splash.dff",
    "fx_proj_bone.dff",           "fx_proj_slick_bubble.dff", "fx_oil_puddle.dff",
    "fx_oil_burst.dff",           "fx_oil_glob.dff",          "fx_proj_cloud.dff",
    "frag_generic_wrench",        "frag_generic_joystick.dff", "frag_generic_sink.dff",
    "frag_generic_duck.dff",      "frag_generic_bra.dff",     "frag_generic_headphones.dff",
    "frag_generic_cellphone.dff", "frag_generic_shoe.dff",    "fx_vroonex_blast.dff",
    "fx_robobits.dff",            "fx_vissplash_wave.dff",    "fx_arfdog_nukem.dff",
};

const char* g_strz_hazshad(int model) { return model == NPC_HAZMDL_MONCLOUD ? "shadow_monsoon_cloud" : ""; }

const char* const g_strz_hazshrap[kHazShrapCount] = {"", "voshvosh_gunshot", "voshvosh_splatter", "slick_oilspill",
                                                    "shrapnel_splash_water"};

const int32_t g_haz_uvModelTypes[] = {
    NPC_HAZMDL_CATTLEPROD,  NPC_HAZMDL_STEAM,       NPC_HAZMDL_OILBUBBLE,  NPC_HAZMDL_OILPUDDLE, NPC_HAZMDL_OILBURST,
    NPC_HAZMDL_OILGLOB,     NPC_HAZMDL_PIPSYBLAST,  NPC_HAZMDL_CHUCKSPLISH, NPC_HAZMDL_CHUCKSPLASH,
    NPC_HAZMDL_VISSPLASH,   NPC_HAZMDL_PUPPYNUKE,   NPC_HAZMDL_FODBOMB,    NPC_HAZMDL_BOOMBUBBLE,
    NPC_HAZMDL_BOOMSMOKE,   0x7FFFFFFF,
};

bool uses(const NPCHazard& h) { return h.flg_hazard & HAZ_FLG_INUSE; }

void note(NPCHazard* h, en_haznote n)
{
    if (h->cb_notify) h->cb_notify->Notify(n, h);
}

// By kind, equal kinds in pool order: the array is filled in pool order and
// the sort is stable.
int32_t collect(bool (*take)(const NPCHazard&))
{
    int32_t n = 0;
    for (NPCHazard& h : g_hazards)
        if (take(h)) sOrder[n++] = &h;
    std::stable_sort(sOrder, sOrder + n, HAZ_ord_sorttest);
    return n;
}

void emitterSettingsInit(xParEmitterCustomSettings& s)
{
    s = xParEmitterCustomSettings{};
    s.custom_flags = 0x100;
    s.pos = {0.0f, 0.0f, 0.0f};
}

xLightKit* sceneLightKit()
{
    zScene* s = globals.sceneCur;
    const xEnvAsset* env = s && s->envObject ? s->envObject->easset : nullptr;
    return env && env->objectLightKit ? static_cast<xLightKit*>(xSTFindAsset(env->objectLightKit, nullptr)) : nullptr;
}

RpWorld* sceneWorld()
{
    zScene* s = globals.sceneCur;
    return s && s->env && s->env->geom ? s->env->geom->world : nullptr;
}

}  // namespace

bool HAZ_ord_sorttest(const NPCHazard* a, const NPCHazard* b) { return a->typ_hazard < b->typ_hazard; }

RpAtomic* zNPCHazard_RawModel(en_hazmodel model)
{
    return model >= 0 && model < NPC_HAZMDL_NOMORE ? g_hazard_rawModel[model] : nullptr;
}

UVAModelInfo* zNPCHazard_UVAInfo(en_hazmodel model)
{
    return model >= 0 && model < NPC_HAZMDL_NOMORE ? &g_haz_uvAnimInfo[model] : nullptr;
}

NPCHazard* HAZ_Acquire()
{
    for (NPCHazard& h : g_hazards) {
        if (uses(h)) continue;
        h.Wipe();
        h.flg_hazard = HAZ_FLG_INUSE;
        ++g_cnt_activehaz;
        return &h;
    }
    return nullptr;
}

int32_t HAZ_AvailablePool() { return kHazardPoolSize - g_cnt_activehaz; }

void HAZ_Iterate(HAZ_IterateCallback cb, void* data, uint32_t mask)
{
    if (!cb) return;
    for (NPCHazard& h : g_hazards) {
        if ((h.flg_hazard & 0xF) != (HAZ_FLG_INUSE | HAZ_FLG_RUNNING)) continue;
        if (!(h.flg_hazard & mask)) continue;
        if (!cb(h, data)) return;
    }
}

// Life cycle.

void NPCHazard::Wipe()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

void NPCHazard::Start(const xVec3* pos, float lifetime)
{
    if (lifetime > 0.0f) tmr_remain = lifetime;
    tym_lifespan = tmr_remain;
    if (pos) PosSet(pos);
    flg_hazard |= HAZ_FLG_RUNNING | HAZ_FLG_FRESH;
}

void NPCHazard::PosSet(const xVec3* pos)
{
    if (pos) pos_hazard = *pos;
    if (mdl_hazard && mdl_hazard->mat) mdl_hazard->mat->pos = pos_hazard;
}

void NPCHazard::Kill()
{
    if (!uses(*this)) return;
    note(this, HAZ_NOTE_ABORT);
    Discard();
}

void NPCHazard::Discard()
{
    if (!uses(*this)) return;
    note(this, HAZ_NOTE_DISCARD);
    Cleanup();
    g_cnt_activehaz = std::max(0, g_cnt_activehaz - 1);
}

void NPCHazard::Cleanup()
{
    flg_hazard = 0;
    if (mdl_hazard) xModelInstanceFree(mdl_hazard);
    mdl_hazard = nullptr;
    if (shadowCache) NPCC_ShadowCacheRelease(shadowCache);
    shadowCache = nullptr;
    switch (typ_hazard) {
    case NPC_HAZ_CATTLEPROD:
        for (zLightning*& bolt : typdata.prod.bolt) {
            if (bolt) zLightningKill(bolt);
            bolt = nullptr;
        }
        break;
    case NPC_HAZ_VVFLIGHT:
    case NPC_HAZ_OILBUBBLE:
        if (typdata.proj.streakID != kHazNoStreak) xFXStreakStop(typdata.proj.streakID);
        typdata.proj.streakID = kHazNoStreak;
        break;
    case NPC_HAZ_MONCLOUD:
        if (typdata.cloud.strikeBolt) zLightningKill(typdata.cloud.strikeBolt);
        if (typdata.cloud.warnBolt) zLightningKill(typdata.cloud.warnBolt);
        typdata.cloud.strikeBolt = typdata.cloud.warnBolt = nullptr;
        break;
    default:
        break;
    }
}

void NPCHazard::Reconfigure(en_npchaz kind)
{
    const xVec3 pos = pos_hazard;
    HAZNotify* cb = cb_notify;
    zNPCCommon* owner = npc_owner;
    Cleanup();
    Wipe();
    flg_hazard = HAZ_FLG_INUSE | HAZ_FLG_RECONFIG;
    ConfigHelper(kind);
    pos_hazard = pos;
    cb_notify = cb;
    npc_owner = owner;
    note(this, HAZ_NOTE_RECONFIG);
}

// Frame and looks.

const xVec3* NPCHazard::At() const { return &mdl_hazard->mat->at; }
const xVec3* NPCHazard::Right() const { return &mdl_hazard->mat->right; }
const xVec3* NPCHazard::Up() const { return &mdl_hazard->mat->up; }

void NPCHazard::SetAlpha(float alpha)
{
    if (!mdl_hazard) return;
    mdl_hazard->alpha = alpha;
    mdl_hazard->flags |= kHazModelAlphaInUse;
}

bool NPCHazard::GrabModel(en_hazmodel model)
{
    if (mdl_hazard) xModelInstanceFree(mdl_hazard);
    mdl_hazard = nullptr;
    RpAtomic* raw = zNPCHazard_RawModel(model);
    if (!raw) return false;
    mdl_hazard = xModelInstanceAlloc(raw, nullptr, 0, 0, nullptr);
    if (!mdl_hazard) {
        flg_hazard &= ~HAZ_FLG_MODEL;
        return false;
    }
    xMat4x3* m = mdl_hazard->mat;
    *m = xMat4x3{};
    m->right = {1.0f, 0.0f, 0.0f};
    m->up = {0.0f, 1.0f, 0.0f};
    m->at = {0.0f, 0.0f, 1.0f};
    m->pos = {0.0f, 0.0f, 0.0f};
    flg_hazard |= HAZ_FLG_MODEL;
    const uint32_t pipe = mdl_hazard->pipeFlags;
    if (((pipe >> 12) & 0xF) == 2) flg_hazard |= HAZ_FLG_ADDBLEND;
    if ((pipe & 0xC0) == 0x40) flg_hazard |= HAZ_FLG_UNLIT;
    return true;
}

void NPCHazard::TypData_RotMatStore(const xVec3* angles)
{
    xVec3 a;
    if (angles) {
        a = *angles;
    } else {
        a.x = (2.0f * xurand() - 1.0f) * 4.0f * kHazPi * 0.02f;
        a.y = (2.0f * xurand() - 1.0f) * (kHazPi / 4.0f) * 0.02f;
        a.z = (2.0f * xurand() - 1.0f) * 4.0f * kHazPi * 0.02f;
    }
    xMat3x3Euler(&typdata.rotMat, &a);
    flg_hazard |= HAZ_FLG_SPIN;
}

void NPCHazard::TypData_RotMatApply()
{
    if (!mdl_hazard) return;
    xMat3x3 r;
    xMat3x3Mul(&r, mdl_hazard->mat, &typdata.rotMat);
    static_cast<xMat3x3&>(*mdl_hazard->mat) = r;
}

void NPCHazard::OrientToDir(const xVec3* dir, bool roll)
{
    if (!mdl_hazard || !dir) return;
    const float len = dir->length();
    if (len < 0.00001f) return;
    const xVec3 look = *dir * (-1.0f / len);
    xMat3x3 m;
    xMat3x3LookVec(&m, &look);
    if (roll) {
        xMat3x3 turn;
        xMat3x3Rot(&turn, &m.at, 2.0f * kHazPi * Elapsed());
        xMat3x3 r;
        xMat3x3Mul(&r, &m, &turn);
        m = r;
    }
    static_cast<xMat3x3&>(*mdl_hazard->mat) = m;
}

// Collision and damage.

bool NPCHazard::ColTestSphere(const xBound* bound, float radius)
{
    if (!bound) return false;
    const xSphere s = {pos_hazard, radius};
    if (!xSphereHitsBound(s, *bound)) return false;
    if (!(flg_hazard & HAZ_FLG_TOUCHED)) note(this, HAZ_NOTE_HITPLAYER);
    flg_hazard |= HAZ_FLG_TOUCHED;
    return true;
}

bool NPCHazard::ColTestCyl(const xBound* bound, float radius, float height)
{
    if (!bound) return false;
    // A box bound's centre sits where a sphere's does; its radius reaches
    // the corners.
    const xVec3 c = bound->sph.center;
    const float br =
        bound->type == k_XBOUNDTYPE_SPHERE ? bound->sph.r : (bound->box.box.upper - bound->box.box.lower).length() * 0.5f;
    const xVec3 d = c - pos_hazard;
    if (d.y < 0.5f * height || d.y > 1.5f * height) return false;
    const float r = radius + br;
    return d.length2() <= r * r;
}

bool NPCHazard::ColPlyrSphere(float radius) { return ColTestSphere(&globals.player.bound, radius); }
bool NPCHazard::ColPlyrCyl(float radius, float height) { return ColTestCyl(&globals.player.bound, radius, height); }

void NPCHazard::HurtThePlayer()
{
    if (!npc_owner) {
        zEntPlayer_Damage(nullptr, 1);
        return;
    }
    if (zEntPlayer_DamageNPCKnockBack(&npc_owner->base, 1, &pos_hazard)) npc_owner->Vibrate(NPC_VIBE_NORM, -1.0f);
}

bool NPCHazard::TouchTest(float radius)
{
    if (!(flg_hazard & HAZ_FLG_HURTPLAYER) || globals.hurtTimer > 0.0f) return false;
    return ColPlyrSphere(radius);
}

bool NPCHazard::TouchPlayerSphere(float radius)
{
    if (!TouchTest(radius)) return false;
    HurtThePlayer();
    return true;
}

// The step.

void NPCHazard::Timestep(float dt)
{
    pam_interp = std::clamp(HazProgress(tmr_remain, tym_lifespan), 0.0f, 1.0f);
    if (mdl_hazard && (flg_hazard & HAZ_FLG_SPIN) && (flg_hazard & HAZ_FLG_SOLID)) TypData_RotMatApply();
    switch (typ_hazard) {
    case NPC_HAZ_BOOMSMOKE:
    case NPC_HAZ_BOOMBUBBLE: Upd_Explode(dt); break;
    case NPC_HAZ_FODBOMB: Upd_FodBomb(dt); break;
    case NPC_HAZ_CATTLEPROD: Upd_CattleProd(dt); break;
    case NPC_HAZ_PIPSYBLAST: Upd_PipsyBlast(dt); break;
    case NPC_HAZ_PUPPYNUKE: Upd_PuppyNuke(dt); break;
    case NPC_HAZ_VROONBOOM: Upd_VroonBoom(dt); break;
    case NPC_HAZ_MUSHROOM: Upd_Mushroom(dt); break;
    case NPC_HAZ_PATRIOT: Upd_Patriot(dt); break;
    case NPC_HAZ_VVFLIGHT: Upd_VVFlight(dt); break;
    case NPC_HAZ_VVSPILL: Upd_VVSpill(dt); break;
    case NPC_HAZ_VVSTINK: Upd_VVStink(dt); break;
    case NPC_HAZ_CHUCKBOMB: Upd_ChuckBomb(dt); break;
    case NPC_HAZ_CHUCKBLAST: Upd_ChuckBlast(dt); break;
    case NPC_HAZ_CHUCKBLOOSH: Upd_ChuckBloosh(dt); break;
    case NPC_HAZ_BONEFLIGHT: Upd_BoneFlight(dt); break;
    case NPC_HAZ_BONEBLAST: Upd_BoneBlast(dt); break;
    case NPC_HAZ_OILBUBBLE: Upd_OilBubble(dt); break;
    case NPC_HAZ_OILOOZE: Upd_OilOoze(dt); break;
    case NPC_HAZ_OILBURST: Upd_OilBurst(dt); break;
    case NPC_HAZ_OILGLOB: Upd_OilGlob(dt); break;
    case NPC_HAZ_MONCLOUD: Upd_MonCloud(dt); break;
    case NPC_HAZ_FUNFRAG: Upd_FunFrag(dt); break;
    case NPC_HAZ_TIKITHUNDER: Upd_TikiThunder(dt); break;
    case NPC_HAZ_ROBOBITS: Upd_RoboBits(dt); break;
    case NPC_HAZ_VISSPLASH: Upd_VisSplash(dt); break;
    default: break;
    }
    PosSet(nullptr);
}

void zNPCHazard_Timestep(float dt)
{
    if (g_cnt_activehaz < 1) return;
    const int32_t n = collect([](const NPCHazard& h) { return uses(h); });
    for (int32_t i = 0; i < n; ++i) {
        NPCHazard* h = sOrder[i];
        if (h->flg_hazard & HAZ_FLG_RECYCLE) {
            h->Discard();
            continue;
        }
        if (!(h->flg_hazard & HAZ_FLG_RUNNING)) continue;
        if (h->flg_hazard & HAZ_FLG_UPDATE) h->Timestep(dt);
        if (!(h->flg_hazard & HAZ_FLG_RECONFIG)) h->flg_hazard &= ~HAZ_FLG_FRESH;
        h->flg_hazard &= ~HAZ_FLG_RECONFIG;
        h->tmr_remain = std::max(-1.0f, h->tmr_remain - dt);
        if ((h->flg_hazard & HAZ_FLG_EXPIRE) && h->tmr_remain < 0.0f) h->MarkForRecycle();
        if (h->flg_hazard & HAZ_FLG_RECYCLE)
            h->Discard();
        else if ((h->flg_hazard & HAZ_FLG_UVANIM) && h->typ_hazard > 0 && h->typ_hazard < NPC_HAZ_NOMORE)
            g_haz_uvAnimQue[h->typ_hazard] = h;
    }
    for (NPCHazard*& slot : g_haz_uvAnimQue) {
        NPCHazard* h = slot;
        slot = nullptr;
        if (h && h->uva_info) h->uva_info->Update(dt, nullptr);
    }
}

void zNPCCommon_Hazards_RenderAll(int opaque)
{
    if (g_cnt_activehaz < 1) return;
    const _SDRenderState was = zRenderStateCurrent();
    zRenderState(opaque ? SDRS_OpaqueModels : SDRS_NPCVisual);
    xLightKit* kit = sceneLightKit();
    RpWorld* world = sceneWorld();
    xLightKit_Enable(kit, world);
    const int32_t n = collect([](const NPCHazard& h) {
        return uses(h) && (h.flg_hazard & (HAZ_FLG_RUNNING | HAZ_FLG_MODEL)) &&
               !(h.flg_hazard & (HAZ_FLG_FRESH | HAZ_FLG_RECYCLE));
    });
    for (int32_t i = 0; i < n; ++i) {
        NPCHazard* h = sOrder[i];
        if (bool(h->flg_hazard & HAZ_FLG_OPAQUE) != bool(opaque)) continue;
        if (h->flg_hazard & HAZ_FLG_UNLIT) {
            if (h->flg_hazard & HAZ_FLG_ADDBLEND) RwRenderStateSet(rwRENDERSTATEDESTBLEND, (void*)rwBLENDONE);
            xLightKit_Enable(nullptr, world);
            h->Render();
            xLightKit_Enable(kit, world);
            RwRenderStateSet(rwRENDERSTATEDESTBLEND, (void*)rwBLENDINVSRCALPHA);
        } else {
            h->Render();
        }
        RwRenderStateSet(rwRENDERSTATECULLMODE, (void*)rwCULLMODECULLNONE);
    }
    xLightKit_Enable(nullptr, world);
    zRenderState(was);
}

// Scene hooks.

void zNPCHazard_Startup()
{
    for (int i = 0; i < 3; ++i) g_hash_hazanim[i] = xStrHash(g_strz_hazanim[i]);
}

void zNPCHazard_Shutdown() {}

void zNPCHazard_ScenePrepare()
{
    for (NPCHazard& h : g_hazards) h.Wipe();
    g_cnt_activehaz = 0;
    std::fill(std::begin(g_haz_uvAnimQue), std::end(g_haz_uvAnimQue), nullptr);
    for (UVAModelInfo& u : g_haz_uvAnimInfo) u.Clear();
    g_haz_animTable = nullptr;
    std::fill(std::begin(g_hazard_rawModel), std::end(g_hazard_rawModel), nullptr);
}

void zNPCHazard_ScenePostInit() { zNPCHazard_InitEffects(); }

void zNPCHazard_InitEffects()
{
    g_pemit_default = zParEmitterFind("PAREMIT_CLOUD");
    g_pemit_zapwarn = zParEmitterFind("PAREMIT_ROMON_ZAPWARN");
    g_pemit_zapwave = zParEmitterFind("PAREMIT_ROMON_ZAPWAVE");
    g_pemit_zaprain = zParEmitterFind("PAREMIT_VROON_STEAM");
    for (xParEmitterCustomSettings* s : {&g_parf_default, &g_parf_zapwarn, &g_parf_zapwave, &g_parf_zaprain})
        emitterSettingsInit(*s);
    for (int i = 0; i < NPC_HAZMDL_NOMORE; ++i) {
        const char* name = g_strz_hazModel[i];
        g_hazard_rawModel[i] = name[0] ? static_cast<RpAtomic*>(xSTFindAsset(xStrHash(name), nullptr)) : nullptr;
    }
    for (const int32_t* m = g_haz_uvModelTypes; *m != 0x7FFFFFFF; ++m)
        if (g_hazard_rawModel[*m] && g_haz_uvAnimInfo[*m].Init(g_hazard_rawModel[*m], 0))
            g_haz_uvAnimInfo[*m].UVVelSet(0.0f, 1.0f);
    for (int i = 0; i < kHazShrapCount; ++i) {
        g_data_hazshrap[i] = nullptr;
        if (!g_strz_hazshrap[i][0]) continue;
        uint32_t size = 0;
        void* data = xSTFindAsset(xStrHash(g_strz_hazshrap[i]), &size);
        if (data && size) g_data_hazshrap[i] = data;
    }
    for (int i = 0; i < NPC_HAZMDL_NOMORE; ++i)
        g_rast_hazshad[i] = g_strz_hazshad(i)[0] ? NPCC_FindRWRaster(g_strz_hazshad(i)) : nullptr;
}

void zNPCHazard_KillEffects() {}

void zNPCHazard_SceneReset()
{
    for (NPCHazard& h : g_hazards)
        if (h.flg_hazard) h.Kill();
    g_cnt_activehaz = 0;
}

void zNPCHazard_SceneFinish()
{
    zNPCHazard_SceneReset();
    for (UVAModelInfo& u : g_haz_uvAnimInfo) u.Hemorrage();
    zNPCHazard_ScenePrepare();
}

xAnimTable* ZNPC_AnimTable_HazardStd()
{
    xAnimTable* table = xAnimTableNew("HazardStandard", nullptr, 0);
    if (!table) return nullptr;
    static const char* names[] = {g_strz_hazanim[0], g_strz_hazanim[1], g_strz_hazanim[2]};
    for (int i = 1; i < 3; ++i)
        xAnimTableNewState(table, names[i], 0x10, 1, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    static const int32_t list[] = {1, 2, 0};
    NPCC_BuildStandardAnimTran(table, names, list, 1, 0.2f);
    return table;
}
