#include "game/npc/zNPCSupport.h"

#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/util/xString.h"
#include "engine/asset/xstransvc.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/npc/zNPCGlyph.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCSndTable.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rw_raster.h"

namespace {
constexpr uint8_t kBaseCamera = 7;
constexpr uint8_t kBaseUIText = 33;
constexpr uint8_t kBaseNPC = 43;
constexpr uint8_t kBaseDestructible = 48;

bool entityType(uint8_t t) {
    switch (t) {
    case 3: case 4: case 6: case 11: case 12: case 15: case 18: case 23: case 24: case 25: case 27: case 43: case 47:
        return true;
    default:
        return false;
    }
}

const xVec3& cameraPos() { return globals.camera.mat.pos; }
}  // namespace

void NPCC_ang_toXZDir(float angle, xVec3* out) { *out = {std::sin(angle), 0.0f, std::cos(angle)}; }

float NPCC_dir_toXZAng(const xVec3* dir) { return std::atan2(dir->x, dir->z); }

float NPCC_aimVary(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, int32_t flags, xVec3* outPoint) {
    xVec3 d = *to - *from;
    if (flags & 0x10) d.y = 0.0f;
    const float len = d.length();
    if (len < 0.001f) {
        const xVec3 big = d * 100000.0f;
        const float bigLen = big.length();
        // A length too short to divide by aims along the x axis.
        if (bigLen > 1e-6f) {
            *outDir = big * (1.0f / bigLen);
        } else {
            *outDir = {1.0f, 0.0f, 0.0f};
        }
        if (outPoint) *outPoint = *to;
        return len;
    }
    d = d * (1.0f / len);
    const xVec3 side{d.z, 0.0f, -d.x};  // up x d
    float a = 0.0f, b = 0.0f;
    if (flags & 0x8) {
        a = radius;
    } else {
        a = radius * 2.0f * (xurand() - 0.5f);
        const int32_t v = flags & 0x3;
        const float r2 = xurand();
        if (v == 3)
            b = radius * 2.0f * (r2 - 0.5f);
        else if (flags == 1)
            b = radius * r2;
        else if (flags == 2)
            b = -radius * r2;
    }
    const xVec3 aim{to->x + a * side.x, to->y + a * side.y + b, to->z + a * side.z};
    const xVec3 toAim = aim - *from;
    const float aimLen = toAim.length();
    *outDir = aimLen > 1e-6f ? toAim * (1.0f / aimLen) : xVec3{1.0f, 0.0f, 0.0f};
    if (outPoint) *outPoint = aim;
    return (flags & 0x4) ? aimLen : len;
}

float NPCC_aimMiss(xVec3* outDir, const xVec3* from, const xVec3* to, float radius, xVec3* outPoint) {
    return NPCC_aimVary(outDir, from, to, radius, 0x8, outPoint);
}

int32_t NPCC_chk_hitEnt(xEnt* ent, xBound* bound, xCollis* out) {
    static xCollis internal;
    xCollis* c = out ? out : &internal;
    c->flags = out ? k_HIT_CALC_MASK : 0;
    c->object = ent ? &ent->base : nullptr;
    c->id = ent ? ent->base.id : 0;
    if (!ent || !bound) return 0;
    xBoundUpdate(bound);
    xBoundHitsBound(bound, &ent->bound, c);
    return int32_t(c->flags & k_HIT_IT);
}

int32_t NPCC_chk_hitPlyr(xBound* bound, xCollis* out) { return NPCC_chk_hitEnt(&globals.player, bound, out); }

int32_t NPCC_LineHitsBound(const xVec3* from, const xVec3* to, const xBound* bound, xCollis* out) {
    static xCollis internal;
    xCollis* c = out ? out : &internal;
    if (!out) internal = xCollis{};
    xVec3 d = *to - *from;
    float len = d.length();
    const xVec3 dir = len > 1e-6f ? d * (1.0f / len) : xVec3{0.0f, 0.0f, 1.0f};
    if (len < 0.001f) len = 0.001f;
    xRay3 ray{};
    ray.origin = *from;
    ray.dir = dir;
    ray.min_t = 0.1f;
    ray.max_t = len;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    xRayHitsBound(&ray, bound, c);
    return int32_t(c->flags & k_HIT_IT);
}

int32_t NPCC_HaveLOSToPos(const xVec3* from, const xVec3* to, float dist, xBase* target, xCollis* out) {
    static xCollis shared;
    xCollis* c = out;
    if (!c) {
        shared = xCollis{};
        shared.flags = k_HIT_CALC_MASK;
        c = &shared;
    }
    const xVec3 d = *to - *from;
    const float len = d.length();
    xRay3 ray{};
    ray.origin = *from;
    ray.dir = len > 1e-6f ? d * (1.0f / len) : xVec3{0.0f, 0.0f, 1.0f};
    ray.min_t = 0.0f;
    ray.max_t = dist;
    ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
    if (globals.sceneCur) xRayHitsScene(globals.sceneCur, &ray, c);
    if (!(c->flags & k_HIT_IT) || c->dist > dist) return 1;
    return target && c->object && c->object->id == target->id ? 1 : 0;
}

int32_t NPCC_bnd_ofBase(xBase* obj, xBound* out) {
    if (!obj) return 0;
    if (entityType(obj->baseType)) {
        *out = reinterpret_cast<xEnt*>(obj)->bound;
        return 1;
    }
    return obj->baseType == kBaseDestructible ? 1 : 0;
}

int32_t NPCC_pos_ofBase(xBase* obj, xVec3* out) {
    if (!obj) return 0;
    if (entityType(obj->baseType)) {
        *out = *xEntGetPos(reinterpret_cast<xEnt*>(obj));
        return 1;
    }
    if (obj->baseType == kBaseCamera) {
        *out = cameraPos();
        return 1;
    }
    return 0;
}

void NPCC_xBoundAway(xBound* bound) {
    if (bound->type == k_XBOUNDTYPE_SPHERE)
        bound->sph.center.y -= 1000000.0f;
    else if (bound->type == k_XBOUNDTYPE_BOX)
        bound->box.box.upper.y -= 1000000.0f;
}

void NPCC_xBoundBack(xBound* bound) {
    if (bound->type == k_XBOUNDTYPE_SPHERE)
        bound->sph.center.y += 1000000.0f;
    else if (bound->type == k_XBOUNDTYPE_BOX)
        bound->box.box.upper.y += 1000000.0f;
}

float NPCC_DstSqPlyrToPos(const xVec3* pos) {
    const xVec3 d = *pos - *xEntGetPos(&globals.player);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

float NPCC_ds2_toCam(const xVec3* pos, xVec3* out) {
    const xVec3 v = cameraPos() - *pos;
    if (out) *out = v;
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

void NPCC_Bounce(xVec3* vel, const xVec3* normal, float scale) {
    if (vel->x * normal->x < 0.0f) vel->x = -vel->x;
    if (vel->y * normal->y < 0.0f) vel->y = -vel->y;
    if (vel->z * normal->z < 0.0f) vel->z = -vel->z;
    *vel = *vel * scale;
}

void NPCC_rotHPB(xMat3x3* m, float heading, float pitch, float bank) {
    xMat3x3 r{}, t{};
    xMat3x3RotZ(m, bank);
    xMat3x3RotX(&r, -pitch);
    xMat3x3Mul(&t, m, &r);
    xMat3x3RotY(&r, heading);
    xMat3x3Mul(m, &t, &r);
}

float NPCC_TmrCycle(float* t, float dt, float period) {
    if (*t < 0.0f) *t = 0.0f;
    // A period too short to divide by holds the phase at its start.
    const float phase = period > 1e-6f ? *t / period : 0.0f;
    *t += dt;
    if (*t > period) *t = period > 1e-6f ? std::fmod(*t, period) : 0.0f;
    return phase;
}

void NPCC_MakePerp(xVec3* out, const xVec3* v) {
    const xVec3 p{v->y - v->z, v->z - v->x, v->x - v->y};
    const float len = p.length();
    *out = len > 1e-6f ? p * (1.0f / len) : xVec3{1.0f, 0.0f, 0.0f};
}

void NPCC_MakeArbPlane(const xVec3* n, xVec3* a, xVec3* b) {
    NPCC_MakePerp(a, n);
    *b = a->cross(*n);
}

RwTexture* NPCC_FindRWTexture(uint32_t id) { return static_cast<RwTexture*>(xSTFindAsset(id, nullptr)); }
RwTexture* NPCC_FindRWTexture(const char* name) { return name ? NPCC_FindRWTexture(xStrHash(name)) : nullptr; }
RwRaster* NPCC_FindRWRaster(const RwTexture* texture) { return texture ? RwTextureGetRaster(texture) : nullptr; }
RwRaster* NPCC_FindRWRaster(const char* name) { return NPCC_FindRWRaster(NPCC_FindRWTexture(name)); }

void NPCC_GenSmooth(xVec3** ctrl, xVec3** out) {
    static float weights[4][4];
    static bool made = false;
    if (!made) {
        for (int32_t k = 0; k < 4; ++k) {
            const float t = 0.25f * float(k + 1), t2 = t * t, t3 = t2 * t;
            weights[k][0] = 0.5f * (-t3 + 2.0f * t2 - t);
            weights[k][1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
            weights[k][2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
            weights[k][3] = 0.5f * (t3 - t2);
        }
        made = true;
    }
    for (int32_t k = 0; k < 4; ++k) {
        xVec3 p{0.0f, 0.0f, 0.0f};
        for (int32_t c = 0; c < 4; ++c) p = p + *ctrl[c] * weights[k][c];
        *out[k] = p;
    }
}

int32_t NPCC_LampStatus() { return g_pc_playerInvisible ? 0 : 1; }
int32_t NPCC_ForceTalkOk() { return globals.DisableForceConversation == 0 ? 1 : 0; }

// Life cycle.

void NPCSupport_Startup() {
    zNPCHazard_Startup();
    zNPCGlyph_Startup();
    NPCWidget_Startup();
    NPCSupplement_Startup();
}

void NPCSupport_Shutdown() {
    zNPCHazard_Shutdown();
    zNPCGlyph_Shutdown();
    NPCSupplement_Shutdown();
}

void NPCSupport_ScenePrepare() {
    zNPCHazard_ScenePrepare();
    zNPCGlyph_ScenePrepare();
    NPCSupplement_ScenePrepare();
    Firework_ScenePrepare();
}

void NPCSupport_ScenePostInit() {
    zNPCHazard_ScenePostInit();
    zNPCGlyph_ScenePostInit();
    NPCWidget_ScenePostInit();
    NPCSupplement_ScenePostInit();
    zNPC_SNDInit();
}

void NPCSupport_SceneReset() {
    zNPCHazard_SceneReset();
    zNPCGlyph_SceneReset();
    NPCSupplement_SceneReset();
    Firework_SceneReset(0);
}

void NPCSupport_Timestep(float dt) {
    zNPCGlyph_Timestep(dt);
    zNPCHazard_Timestep(dt);
    NPCSupplement_Timestep(dt);
    Firework_Timestep(dt);
}

void NPCSupport_SceneFinish() {
    zNPCHazard_SceneFinish();
    zNPCGlyph_SceneFinish();
    NPCSupplement_SceneFinish();
    Firework_SceneReset(1);
}

// The talk prompt.

NPCWidget g_npc_widgets[NPC_WIDGE_NOMORE] = {{NPC_WIDGE_TALK, nullptr, nullptr}};
const char* g_strz_uiwidgets[NPC_WIDGE_NOMORE] = {"MNU4 NPCTALK"};
uint32_t g_hash_uiwidgets[NPC_WIDGE_NOMORE] = {};

void NPCWidget_Startup() {
    for (int32_t i = 0; i < NPC_WIDGE_NOMORE; ++i) g_hash_uiwidgets[i] = xStrHash(g_strz_uiwidgets[i]);
}

void NPCWidget_ScenePostInit() {
    for (int32_t i = 0; i < NPC_WIDGE_NOMORE; ++i) {
        g_npc_widgets[i].idxID = en_NPC_UI_WIDGETS(i);
        g_npc_widgets[i].base_widge = zSceneFindObject(g_hash_uiwidgets[i]);
    }
}

NPCWidget* NPCWidget_Find(en_NPC_UI_WIDGETS which) {
    if (which < 0 || which >= NPC_WIDGE_NOMORE) return nullptr;
    return &g_npc_widgets[which];
}

int32_t NPCWidget::IsVisible() const {
    if (!base_widge || base_widge->baseType != kBaseUIText) return 0;
    return xEntIsVisible(reinterpret_cast<const xEnt*>(base_widge)) ? 1 : 0;
}

int32_t NPCWidget::Lock(const zNPCCommon* npc) {
    if (npc_ownerlock && npc_ownerlock != npc) return 0;
    npc_ownerlock = npc;
    return 1;
}

int32_t NPCWidget::Unlock(const zNPCCommon* npc) {
    if (npc_ownerlock && npc_ownerlock != npc) return 0;
    npc_ownerlock = nullptr;
    return 1;
}

int32_t NPCWidget::On(const zNPCCommon* npc, int32_t force) {
    if (!force && !NPCIsTheLocker(npc) && !Lock(npc)) return 0;
    if (!IsVisible() && base_widge) {
        zEntEvent(base_widge, NPCW_EVENT_FOCUS_ON);
        zEntEvent(base_widge, NPCW_EVENT_VISIBLE);
    }
    return 1;
}

int32_t NPCWidget::Off(const zNPCCommon* npc, int32_t force) {
    if (!force && !NPCIsTheLocker(npc)) return 0;
    if (npc && NPCIsTheLocker(npc)) Unlock(npc);
    if (base_widge) {
        zEntEvent(base_widge, NPCW_EVENT_INVISIBLE);
        zEntEvent(base_widge, NPCW_EVENT_FOCUS_OFF);
    }
    return 1;
}

// Targets.

void NPCTarget::TargetSet(xEnt* ent, int32_t isPlayer) {
    ent_target = ent;
    typ_target = !ent ? NPC_TGT_NONE : isPlayer ? NPC_TGT_PLYR : NPC_TGT_NPC;
}

void NPCTarget::TargetClear() {
    typ_target = NPC_TGT_NONE;
    ent_target = nullptr;
}

int32_t NPCTarget::FindNearest(int32_t flags, xBase* skip, xVec3* point, float range) {
    float best = range >= 0.0f ? range * range : 1e38f;
    if (flags & NPC_TGTF_PLAYER) {
        TargetSet(&globals.player, 1);
        if (point) best = NPCC_DstSqPlyrToPos(point);
    }
    zNPCCommon* chosen = nullptr;
    st_XORDEREDARRAY* list = zNPCMgr_GetNPCList();
    if (point && (flags & 0x1E) && list) {
        for (int32_t i = 0; i < list->cnt; ++i) {
            zNPCCommon* npc = static_cast<zNPCCommon*>(list->list[i]);
            if (&npc->base == skip) continue;
            const uint32_t family = npc->SelfType() & 0xFFFFFF00u;
            if (family == 0x4E545400u && !(flags & NPC_TGTF_TIKIS)) continue;    // "NTT"
            if (family == 0x4E545200u && !(flags & NPC_TGTF_ROBOTS)) continue;   // "NTR"
            if (family == 0x4E544600u && !(flags & NPC_TGTF_FISH)) continue;     // "NTF"
            if (family == 0x4E544100u && !(flags & NPC_TGTF_AMBIENT)) continue;  // "NTA"
            if (!npc->IsAlive()) continue;
            xVec3 d = *xEntGetPos(npc) - *point;
            if (flags & NPC_TGTF_IGNORE_Y) d.y = 0.0f;
            const float ds2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (ds2 > best) continue;
            best = ds2;
            chosen = npc;
        }
    }
    if (!chosen) return 0;
    TargetSet(chosen, 0);
    return 1;
}

void NPCTarget::PosGet(xVec3* out) const {
    if ((typ_target == NPC_TGT_PLYR || typ_target == NPC_TGT_NPC) && ent_target) NPCC_pos_ofBase(&ent_target->base, out);
}

int32_t NPCTarget::InCylinder(const xVec3* centre, float radius, float height, float bottom) const {
    xVec3 p = *centre;
    PosGet(&p);
    const xVec3 d = p - *centre;
    if (d.y > bottom + height || d.y < bottom) return 0;
    return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius ? 1 : 0;
}

int32_t NPCTarget::IsDead() const {
    if (typ_target == NPC_TGT_PLYR) return int32_t(globals.health) < 1 ? 1 : 0;
    if (typ_target == NPC_TGT_NPC && ent_target && ent_target->base.baseType == kBaseNPC)
        return static_cast<zNPCCommon*>(ent_target)->IsAlive() ? 0 : 1;
    return 0;
}

// Fireworks: a pool nothing launches from.

namespace {
struct Firework {
    int8_t state;
    int16_t flags;
    float tym_flight;
    float tmr_remain;
    xVec3 pos;
    xVec3 vel;
};
constexpr int32_t kFireworks = 32;
Firework g_fireworks[kFireworks];
}  // namespace

void Firework_ScenePrepare() {
    NPAR_PartySetup(NPAR_TYP_FIREWORKS, nullptr, nullptr);
    for (Firework& f : g_fireworks) f = Firework{};
}

void Firework_SceneReset(int32_t) {
    // Entries in use hold nothing of their own to release.
    for (Firework& f : g_fireworks) f = Firework{};
}

void Firework_Timestep(float) {
    for (Firework& f : g_fireworks) {
        if (f.state == 0 || f.state == 1 || !(f.flags & 0x4)) continue;
        if (f.state == 4) {
            f.state = 0;
            continue;
        }
        f.flags &= ~0x2;
    }
}

int32_t Firework_CountInUse() {
    int32_t n = 0;
    for (const Firework& f : g_fireworks) n += f.state != 0;
    return n;
}
