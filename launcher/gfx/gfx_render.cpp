/*
 * Holds the render state of the console context: blend, cull, fog, depth and texture stages, plus
 * the flags kept for each player. The GpuWrapper functions remember the last blend and cull state
 * in the context and skip calls that would change nothing, which works only while state changes go
 * through them. Several setters, such as SetFogState, only store values, and SetRenderModel later
 * turns the stored fog settings into GX calls. Per-player values are read and written for the
 * player in m_Player, so that must be set first.
 */
#include <initializer_list>
#include <algorithm>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_material.h"

namespace {
sGCCONTEXT* sys() { return pGCContext; }
}  // namespace

namespace GpuWrapper {

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    auto& g = sys()->m_Gpu;
    // Until valid is set the remembered values mean nothing, so the first call goes through
    // whatever they hold.
    if (g.valid && g.mode == mode && g.src == src && g.dst == dst && g.op == op) return;
    ::GXSetBlendMode(mode, src, dst, op);
    g.mode = mode;
    g.src = src;
    g.dst = dst;
    g.op = op;
    g.valid = true;
}

GXCullMode GXGetCullMode() { return sys()->m_Gpu.cull; }

void GXSetCullMode(int mode) {
    auto& g = sys()->m_Gpu;
    if (int(g.cull) == mode) return;
    // A mode outside 0 to 3 is sent as GX_CULL_BACK.
    GXCullMode m = GX_CULL_BACK;
    if (mode >= 0 && mode <= 3) m = GXCullMode(mode);
    ::GXSetCullMode(m);
    g.cull = GXCullMode(mode);
}

// Sends both states without comparing, so the record and the hardware agree afterwards whatever
// either held before.
void Reset() {
    auto& g = sys()->m_Gpu;
    g.cull = GX_CULL_BACK;
    ::GXSetCullMode(GX_CULL_BACK);
    g.mode = GX_BM_BLEND;
    g.src = GX_BL_SRCALPHA;
    g.dst = GX_BL_INVSRCALPHA;
    g.op = GX_LO_CLEAR;
    g.valid = true;
    ::GXSetBlendMode(g.mode, g.src, g.dst, g.op);
}

}  // namespace GpuWrapper

// Night vision replaces the configured fog with a fixed red one from 150 to 350. The range in use
// goes into the m_ActiveFog fields, so the values from SetFogState survive and return once night
// vision is off.
void gc_sys_EnableFog() {
    sGCCONTEXT* s = sys();
    GXColor c;
    if (s->m_NightVision[s->m_Player]) {
        s->m_ActiveFogStart = 150.0f;
        s->m_ActiveFogEnd = 350.0f;
        c = GXColor{168, 0, 0, 255};
    } else {
        s->m_ActiveFogStart = s->m_FogStart;
        s->m_ActiveFogEnd = s->m_FogEnd;
        c = GXColor{u8(s->m_FogColor[0]), u8(s->m_FogColor[1]), u8(s->m_FogColor[2]), 255};
    }
    GXSetFog(GX_FOG_LIN, s->m_ActiveFogStart, s->m_ActiveFogEnd, s->m_Near, s->m_Far, c);
    s->m_FogOn = 1;
}

void gc_sys_DisableFog() {
    GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    sys()->m_FogOn = 0;
}

void cGFXCONTEXT_CONSOLE::SetRenderModel(GFX_RENDERMODEL model) {
    sGCCONTEXT* s = m_pSys;
    s->m_RenderModel = model;
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 0, 0, 255});
    // A model outside this range is stored and still gets the channel colours and fog, but the
    // stages, depth and blend states stay as they were.
    if (model >= GFX_RM_OPAQUE && model <= GFX_RM_ADDITIVE) {
        const bool opaque = model == GFX_RM_OPAQUE;
        s->m_ZUpdate = opaque ? 1 : 0;
        GXSetNumTevStages(opaque ? 1 : 2);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        // Models other than opaque multiply in a second texture, TEXMAP1, with the same
        // coordinates, so it has to be loaded before drawing.
        if (!opaque) {
            GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
            GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
        }
        GXSetNumTexGens(1);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        GXSetNumChans(1);
        // Lighting is off and the material source is the vertex, so the vertex colour passes
        // through and the red material register set above has no effect here.
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        // Blended surfaces are tested against depth but do not write it, so they don't hide what
        // is drawn behind them later.
        GXSetZMode(GX_TRUE, GX_LEQUAL, opaque ? GX_TRUE : GX_FALSE);
        if (opaque) GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        else if (model == GFX_RM_ALPHA)
            GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
        else GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    }
    // Fog is set again on each call, so a change of night vision or fog mode shows from the next
    // SetRenderModel.
    if (s->m_FogMode != 0 || s->m_NightVision[s->m_Player]) gc_sys_EnableFog();
    else gc_sys_DisableFog();
}

void cGFXCONTEXT_CONSOLE::SetColorTable(const u32* table) {
    if (!table) return;
    for (int i = 0; i < 256; ++i) {
        float* e = m_pSys->m_ColorTable[i];
        e[0] = gfxRed(table[i]);
        e[1] = gfxGreen(table[i]);
        e[2] = gfxBlue(table[i]);
        // Alpha is stored inverted: the entry 0x10203040 becomes 16, 32, 48 and 255 - 64 = 191.
        e[3] = float(255 - gfxAlpha(table[i]));
    }
}

void cGFXCONTEXT_CONSOLE::SetFogState(int mode, float start, float end, u32 colour) {
    sGCCONTEXT* s = m_pSys;
    s->m_FogMode = mode;
    // Distances are scaled by 10 and kept at 1 or more: a start of 15 becomes 150, and a start of
    // 0 becomes 1.
    s->m_FogStart = std::max(10.0f * start, 1.0f);
    s->m_FogEnd = std::max(10.0f * end, 1.0f);
    s->m_FogColor[0] = gfxRed(colour);
    s->m_FogColor[1] = gfxGreen(colour);
    s->m_FogColor[2] = gfxBlue(colour);
    s->m_FogColor[3] = gfxAlpha(colour);
}

// Takes 0 for no culling, 1 for back faces and -1 for a mirrored view, which culls front faces
// because mirroring reverses the winding. Other values change nothing.
void cGFXCONTEXT_CONSOLE::SetCullMode(int m) {
    sGCCONTEXT* s = m_pSys;
    u32 mirror;
    int cull;
    if (m == 0) mirror = 0, cull = GX_CULL_NONE;
    else if (m == 1) mirror = 0, cull = GX_CULL_BACK;
    else if (m == -1) mirror = 1, cull = GX_CULL_FRONT;
    else return;
    s->m_RenderInMirror = mirror;
    if (gpME) gpME->m_Mirror = mirror;
    GpuWrapper::GXSetCullMode(cull);
}

GFX_RENDER_ENVIRO cGFXCONTEXT_CONSOLE::SetRenderEnviro(GFX_RENDER_ENVIRO e) {
    const GFX_RENDER_ENVIRO old = m_pSys->m_RenderEnviro;
    m_pSys->m_RenderEnviro = e;
    return old;
}

void cGFXCONTEXT_CONSOLE::SetZClipScale(float scale) {
    sGCCONTEXT* s = m_pSys;
    s->m_ZClipScale = scale;
    // The projections are rebuilt at once so that they match the new scale.
    gc_sys_DH_BuildProjections();
}

void cGFXCONTEXT_CONSOLE::SetWideScreen(u32 on) { m_pSys->m_WideScreen = on; }
u32 cGFXCONTEXT_CONSOLE::GetWideScreen() { return m_pSys->m_WideScreen; }
void cGFXCONTEXT_CONSOLE::SetSplitScreen(u32 on) { m_pSys->m_SplitScreen = on; }
u32 cGFXCONTEXT_CONSOLE::GetSplitScreen() { return m_pSys->m_SplitScreen; }
void cGFXCONTEXT_CONSOLE::SetDeathFade(u8 fade) { m_pSys->m_DeathFade[m_pSys->m_Player] = fade; }
void cGFXCONTEXT_CONSOLE::SetUnderWater(int on) { m_pSys->m_UnderWater[m_pSys->m_Player] = u32(on); }
void cGFXCONTEXT_CONSOLE::SetNightVision(int on) { m_pSys->m_NightVision[m_pSys->m_Player] = u32(on); }
int cGFXCONTEXT_CONSOLE::GetNightVision() { return int(m_pSys->m_NightVision[m_pSys->m_Player]); }
void cGFXCONTEXT_CONSOLE::SetHeroMode(int on) { m_pSys->m_HeroMode[m_pSys->m_Player] = u32(on); }
int cGFXCONTEXT_CONSOLE::GetHeroMode() { return int(m_pSys->m_HeroMode[m_pSys->m_Player]); }
// The factor is held between 0 and 2: -1 gives 0 and 3 gives 2.
void cGFXCONTEXT_CONSOLE::SetBrightness(float f) { m_pSys->m_Brightness = f <= 0.0f ? 0.0f : (f >= 2.0f ? 2.0f : f); }
float cGFXCONTEXT_CONSOLE::GetBrightness() { return m_pSys->m_Brightness; }
void cGFXCONTEXT_CONSOLE::EnableRealTimeReflection(int on) { meUseRealReflection(on); }
