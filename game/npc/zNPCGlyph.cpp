#include "game/npc/zNPCGlyph.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/xstransvc.h"
#include "engine/env/xEnv.h"
#include "platform/env/iEnv.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/render/zRenderState.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

const char* g_strz_glyphmodel[NPC_GLYPH_NOMORE] = {
    "unknown",
    "shiny_obj_purple.dff",
    "shiny_obj_blue.dff",
    "shiny_obj_green.dff",
    "shiny_obj_yellow.dff",
    "shiny_obj_orange.dff",
    "fx_glyph_talk",
    "fx_glyph_talkother",
    "fx_glyph_friend",
    "fx_glyph_daze.dff",
};
int32_t g_cnt_activeGlyphs[NPC_GLYPH_NOMORE];

namespace {

NPCGlyph g_glyphs_shinyOne[16];
NPCGlyph g_glyphs_shinyFive[16];
NPCGlyph g_glyphs_shinyTen[16];
NPCGlyph g_glyphs_shinyFifty[16];
NPCGlyph g_glyphs_shinyHundred[16];
NPCGlyph g_glyphs_talk[8];
NPCGlyph g_glyphs_talkOther[8];
NPCGlyph g_glyphs_friend[1];
NPCGlyph g_glyphs_dazed[8];

constexpr float kFaceCamMinSq = 0.1f;

RpWorld* sceneWorld() {
    zScene* s = globals.sceneCur;
    return s && s->env && s->env->geom ? s->env->geom->world : nullptr;
}

bool validKind(en_npcglyph kind) { return kind > NPC_GLYPH_UNKNOWN && kind < NPC_GLYPH_NOMORE; }

}  // namespace

int32_t zNPCGlyph_TypeToList(en_npcglyph kind, NPCGlyph** out) {
    NPCGlyph* list = nullptr;
    int32_t n = 0;
    switch (kind) {
    case NPC_GLYPH_SHINYONE: list = g_glyphs_shinyOne, n = 16; break;
    case NPC_GLYPH_SHINYFIVE: list = g_glyphs_shinyFive, n = 16; break;
    case NPC_GLYPH_SHINYTEN: list = g_glyphs_shinyTen, n = 16; break;
    case NPC_GLYPH_SHINYFIFTY: list = g_glyphs_shinyFifty, n = 16; break;
    case NPC_GLYPH_SHINYHUNDRED: list = g_glyphs_shinyHundred, n = 16; break;
    case NPC_GLYPH_TALK: list = g_glyphs_talk, n = 8; break;
    case NPC_GLYPH_TALKOTHER: list = g_glyphs_talkOther, n = 8; break;
    case NPC_GLYPH_FRIEND: list = g_glyphs_friend, n = 1; break;
    case NPC_GLYPH_DAZED: list = g_glyphs_dazed, n = 8; break;
    default: break;
    }
    if (out) *out = list;
    return n;
}

int32_t zNPCGlyph_TypeIsOpaque(en_npcglyph kind) { return kind != NPC_GLYPH_DAZED ? 1 : 0; }
int32_t zNPCGlyph_TypeNeedsLightKit(en_npcglyph kind) {
    return kind >= NPC_GLYPH_SHINYONE && kind <= NPC_GLYPH_SHINYHUNDRED ? 0 : 1;
}

void zNPCGlyph_Startup() {}
void zNPCGlyph_Shutdown() {}
void zNPCGlyph_SceneReset() {}
void zNPCGlyph_ScenePostInit() {}

void zNPCGlyph_ScenePrepare() {
    for (int32_t& c : g_cnt_activeGlyphs) c = 0;
    for (int32_t k = NPC_GLYPH_SHINYONE; k < NPC_GLYPH_NOMORE; ++k) {
        const en_npcglyph kind = en_npcglyph(k);
        NPCGlyph* list = nullptr;
        const int32_t n = zNPCGlyph_TypeToList(kind, &list);
        RpAtomic* asset = static_cast<RpAtomic*>(xSTFindAsset(xStrHash(g_strz_glyphmodel[k]), nullptr));
        for (int32_t i = 0; i < n; ++i) {
            NPCGlyph& g = list[i];
            g = NPCGlyph{};
            g.Init(kind);
            if (asset) {
                g.mdl_glyph = xModelInstanceAlloc(asset, &g, 0, 0, nullptr);
                if (g.mdl_glyph && g.mdl_glyph->mat) {
                    xMat3x3Identity(g.mdl_glyph->mat);
                    g.mdl_glyph->mat->pos = {0.0f, 0.0f, 0.0f};
                }
            }
            g.Reset();
        }
    }
}

void zNPCGlyph_SceneFinish() {
    for (int32_t k = NPC_GLYPH_SHINYONE; k < NPC_GLYPH_NOMORE; ++k) {
        NPCGlyph* list = nullptr;
        const int32_t n = zNPCGlyph_TypeToList(en_npcglyph(k), &list);
        for (int32_t i = 0; i < n; ++i) {
            NPCGlyph& g = list[i];
            if (g.mdl_glyph) xModelInstanceFree(g.mdl_glyph);
            g.mdl_glyph = nullptr;
            g.typ_glyph = NPC_GLYPH_UNKNOWN;
            g.flg_glyph = 0;
            g.pos = {0.0f, 0.0f, 0.0f};
            g.vel = {0.0f, 0.0f, 0.0f};
        }
    }
}

NPCGlyph* GLYF_Acquire(en_npcglyph kind) {
    NPCGlyph* list = nullptr;
    const int32_t n = zNPCGlyph_TypeToList(kind, &list);
    for (int32_t i = 0; i < n; ++i) {
        NPCGlyph& g = list[i];
        if (g.flg_glyph & GLYF_FLG_INUSE) continue;
        g.Reset();
        g.flg_glyph = GLYF_FLG_INUSE;
        ++g_cnt_activeGlyphs[kind];
        return &g;
    }
    return nullptr;
}

void NPCGlyph::Init(en_npcglyph kind) { typ_glyph = kind; }

void NPCGlyph::Reset() {
    flg_glyph = 0;
    pos = {0.0f, 0.0f, 0.0f};
    vel = {0.0f, 0.0f, 0.0f};
    tmr_timeleft = 0.0f;
    scale = {1.0f, 1.0f, 1.0f};
    xMat3x3Identity(&rot_delta);
}

void NPCGlyph::Discard() {
    if (validKind(typ_glyph)) g_cnt_activeGlyphs[typ_glyph] = std::max(0, g_cnt_activeGlyphs[typ_glyph] - 1);
    flg_glyph = 0;
}

void NPCGlyph::Enable(int32_t on) {
    if (on)
        flg_glyph |= GLYF_FLG_VISIBLE;
    else
        flg_glyph &= ~GLYF_FLG_VISIBLE;
}

void NPCGlyph::PosSet(const xVec3* p) {
    pos = p ? *p : xVec3{0.0f, 0.0f, 0.0f};
    if (mdl_glyph && mdl_glyph->mat) mdl_glyph->mat->pos = pos;
}

void NPCGlyph::VelSet(const xVec3* v) {
    vel = v ? *v : xVec3{0.0f, 0.0f, 0.0f};
    if (vel.x * vel.x + vel.y * vel.y + vel.z * vel.z > 0.0f)
        flg_glyph |= GLYF_FLG_MOVING;
    else
        flg_glyph &= ~GLYF_FLG_MOVING;
}

void NPCGlyph::ScaleSet(const xVec3* s) {
    if (s) {
        scale = *s;
        flg_glyph |= GLYF_FLG_SCALED;
    } else {
        scale = {1.0f, 1.0f, 1.0f};
        flg_glyph &= ~GLYF_FLG_SCALED;
    }
}

void NPCGlyph::RotSet(const xVec3* angles, int32_t spin) {
    xMat3x3Euler(&rot_delta, angles);
    if (spin)
        flg_glyph |= GLYF_FLG_SPIN;
    else
        flg_glyph &= ~GLYF_FLG_SPIN;
}

void NPCGlyph::RotSet(const xMat3x3* m, int32_t spin) {
    rot_delta = *m;
    if (spin)
        flg_glyph |= GLYF_FLG_SPIN;
    else
        flg_glyph &= ~GLYF_FLG_SPIN;
}

void NPCGlyph::RotAddDelta(const xMat3x3* delta) {
    if (!mdl_glyph || !mdl_glyph->mat) return;
    xMat3x3 cur = *mdl_glyph->mat;
    xMat3x3 out{};
    xMat3x3Mul(&out, delta ? delta : &rot_delta, &cur);
    static_cast<xMat3x3&>(*mdl_glyph->mat) = out;
}

void NPCGlyph::Timestep(float dt) {
    switch (typ_glyph) {
    case NPC_GLYPH_TALK:
    case NPC_GLYPH_TALKOTHER: {
        if (!mdl_glyph || !mdl_glyph->mat) break;
        const xVec3 v = globals.camera.mat.pos - pos;
        const float xz2 = v.x * v.x + v.z * v.z;
        if (xz2 + v.y * v.y < kFaceCamMinSq || xz2 < kFaceCamMinSq) break;
        xMat4x3& m = *mdl_glyph->mat;
        const float inv = 1.0f / std::sqrt(xz2);
        m.pos = pos;
        m.up = {0.0f, 1.0f, 0.0f};
        m.right = {v.x * inv, 0.0f, v.z * inv};
        m.at = m.right.cross(m.up);
        break;
    }
    case NPC_GLYPH_FRIEND:
    case NPC_GLYPH_DAZED:
        if (flg_glyph & GLYF_FLG_MOVING) {
            const xVec3 p = pos + vel * dt;
            PosSet(&p);
        }
        break;
    default:
        break;
    }
}

void NPCGlyph::Render() {
    if (!mdl_glyph) return;
    const bool scaled = (flg_glyph & GLYF_FLG_SCALED) != 0;
    if (scaled) mdl_glyph->scale = scale;
    xModelRender(mdl_glyph);
    if (scaled) mdl_glyph->scale = {1.0f, 1.0f, 1.0f};
}

void zNPCGlyph_Timestep(float dt) {
    for (int32_t k = NPC_GLYPH_SHINYONE; k < NPC_GLYPH_NOMORE; ++k) {
        if (g_cnt_activeGlyphs[k] <= 0) continue;
        NPCGlyph* list = nullptr;
        const int32_t n = zNPCGlyph_TypeToList(en_npcglyph(k), &list);
        for (int32_t i = 0; i < n; ++i) {
            NPCGlyph& g = list[i];
            if (!(g.flg_glyph & GLYF_FLG_INUSE)) continue;
            if ((g.flg_glyph & GLYF_FLG_TIMED) && g.tmr_timeleft < 0.0f) {
                g.Discard();
                continue;
            }
            g.tmr_timeleft = std::max(g.tmr_timeleft - dt, -1.0f);
            if (g.mdl_glyph && (g.flg_glyph & GLYF_FLG_SPIN)) g.RotAddDelta(nullptr);
            if (g.flg_glyph & (GLYF_FLG_MOVING | GLYF_FLG_STEPPED)) g.Timestep(dt);
        }
    }
}

void zNPCCommon_Glyphs_RenderAll(int32_t opaquePass) {
    // No glyph of the pass out: the render states stay as they are.
    bool any = false;
    for (int32_t k = NPC_GLYPH_SHINYONE; k < NPC_GLYPH_NOMORE; ++k)
        any = any || (g_cnt_activeGlyphs[k] > 0 && (zNPCGlyph_TypeIsOpaque(en_npcglyph(k)) != 0) == (opaquePass != 0));
    if (!any) return;
    const _SDRenderState kept = zRenderStateCurrent();
    zRenderState(opaquePass ? SDRS_OpaqueModels : SDRS_NPCVisual);
    RpWorld* world = sceneWorld();
    for (int32_t k = NPC_GLYPH_SHINYONE; k < NPC_GLYPH_NOMORE; ++k) {
        const en_npcglyph kind = en_npcglyph(k);
        if (g_cnt_activeGlyphs[k] <= 0) continue;
        if ((zNPCGlyph_TypeIsOpaque(kind) != 0) != (opaquePass != 0)) continue;
        xLightKit_Enable(zNPCGlyph_TypeNeedsLightKit(kind) ? globals.player.lightKit : nullptr, world);
        NPCGlyph* list = nullptr;
        const int32_t n = zNPCGlyph_TypeToList(kind, &list);
        for (int32_t i = 0; i < n; ++i) {
            NPCGlyph& g = list[i];
            if ((g.flg_glyph & (GLYF_FLG_INUSE | GLYF_FLG_VISIBLE)) == (GLYF_FLG_INUSE | GLYF_FLG_VISIBLE)) g.Render();
        }
    }
    xLightKit_Enable(nullptr, world);
    zRenderState(kept == SDRS_Unknown ? SDRS_Default : kept);
}
