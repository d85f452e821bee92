/*
 * Captures the frame buffer into textures and draws those back as a blur or as a plasma burn.
 * RTT_CopyBlur fills the copy texture, which RTT_RenderBlur draws over the clip rectangle, zoomed,
 * turned and tinted. RTT_TriggerPlasma builds the noise, captures the picture and starts a
 * countdown; RTT_RenderPlasma then advances it on each call, draws the burn and runs the callback
 * at the end. For rendering into a map slot, RTT_PrepForRender sets the viewport before the
 * drawing and RTT_EndRender copies the result out afterwards. Blur and plasma share the one copy
 * texture.
 */
#include <initializer_list>
#include <cmath>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/gfx/gfx_plasma.h"
#include "launcher/memx.h"
#include "sdk/os/os_cache.h"

namespace {

struct ClipUV {
    float u0, v0, uw, vh;
};

// Integer quotients, as the clip rectangle over the copy's size.
ClipUV clipUV(const sGCCONTEXT* s) {
    // A size of zero is replaced by 1 to avoid dividing by zero. Whole quotients result: a
    // 640-wide clip over a 640-wide copy gives 1.
    const int tw = s->m_CopyWidth ? s->m_CopyWidth : 1, th = s->m_CopyHeight ? s->m_CopyHeight : 1;
    return {float(s->m_Clip[0] / tw), float(s->m_Clip[1] / th), float(s->m_Clip[2] / tw), float(s->m_Clip[3] / th)};
}

// The coordinates must come in the order of the corners: top left, top right, bottom right, bottom
// left.
void clipQuad(const sGCCONTEXT* s, const float uv[4][2], u8 r, u8 g, u8 b, u8 a) {
    const float x = float(s->m_Clip[0]), y = float(s->m_Clip[1]), w = float(s->m_Clip[2]), h = float(s->m_Clip[3]);
    const float pos[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    gc_sys_SetVertexType(4);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(pos[i][0], pos[i][1], 50.0f);
        GXColor4u8(r, g, b, a);
        GXTexCoord2f32(uv[i][0], uv[i][1]);
    }
    GXEnd();
}

// Depth testing and culling are off so that the quad covers the whole clip rectangle whatever has
// been drawn before.
void copySetUp(const sGCCONTEXT* s) {
    GXLoadTexObj(&s->m_CopyMap.m_TexObj, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
}

}  // namespace

// A null record draws the copy back unchanged and opaque; a record with alpha 0 draws nothing.
// Returns 1 if something was drawn and 0 if not.
int cGFXCONTEXT_CONSOLE::RTT_RenderBlur(sGFXBLURCTRL* rec) {
    sGCCONTEXT* s = m_pSys;
    if (rec && rec->alpha == 0) return 0;
    if (!s->m_pCopyTexels) return 0;
    const ClipUV c = clipUV(s);
    SetMode2D(1);
    copySetUp(s);
    if (!rec) {
        GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        const float uv[4][2] = {{c.u0, c.v0}, {c.uw, c.v0}, {c.uw, c.vh}, {c.u0, c.vh}};
        clipQuad(s, uv, 255, 255, 255, 255);
        SetMode2D(0);
        return 1;
    }
    if (s->m_NightVision[s->m_Player] || rec->additive)
        GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    else GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    // A scale below 1 samples a smaller part and so enlarges the picture. With u0 = 0, uw = 1 and
    // uScale = 0.9, the centre is 0.5 and the half width 0.45, so u runs from 0.05 to 0.95.
    const float cu = c.u0 + c.uw / 2, cv = c.v0 + c.vh / 2, a = (c.uw / 2) * rec->uScale, b = (c.vh / 2) * rec->vScale;
    const float sn = std::sin(rec->angle * 0.017453292f), cs = std::cos(rec->angle * 0.017453292f);
    const float offs[4][2] = {{-a, -b}, {a, -b}, {a, b}, {-a, b}};
    float uv[4][2];
    for (int i = 0; i < 4; ++i) {
        // Turns each corner about the centre; the angle is in degrees. At 90 degrees, with half
        // sizes of 0.5, the top left corner goes from (0, 0) to (0, 1).
        uv[i][0] = cu + offs[i][0] * cs + offs[i][1] * sn;
        uv[i][1] = cv - offs[i][0] * sn + offs[i][1] * cs;
    }
    clipQuad(s, uv, rec->r, rec->g, rec->b, rec->alpha);
    SetMode2D(0);
    return 1;
}

int cGFXCONTEXT_CONSOLE::RTT_CopyBlur() {
    sGCCONTEXT* s = m_pSys;
    if (!s->m_pCopyTexels) return 1;
    void* texels = nullptr;
    u16 w = 0, h = 0;
    GXTexFmt fmt{};
    GXTexWrapMode ws{}, wt{};
    GXBool mip{};
    // Address, size, format and wrap modes are read from the texture object because it is
    // initialised again below with the same values.
    GXGetTexObjAll(&s->m_CopyMap.m_TexObj, &texels, &w, &h, &fmt, &ws, &wt, &mip);
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    GXSetColorUpdate(GX_FALSE);
    GXSetTexCopySrc(0, 0, s->m_pRenderMode->fbWidth, s->m_pRenderMode->efbHeight);
    GXSetTexCopyDst(w, h, u32(fmt), GX_FALSE);
    // GX_FALSE leaves the frame buffer uncleared, so the captured picture stays on screen.
    GXCopyTex(texels, GX_FALSE);
    GXTexModeSync();
    s->m_CopySlot.m_Flags &= u8(~0x06);
    GXInitTexObj(&s->m_CopyMap.m_TexObj, texels, w, h, fmt, ws, wt, GX_FALSE);
    // Depth writes come back on only if m_BackgroundClear is set.
    GXSetZMode(GX_TRUE, GX_LEQUAL, s->m_BackgroundClear ? GX_TRUE : GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    return 1;
}

// Copies the top left of the frame buffer, as large as the slot's texture, into that texture. An
// empty slot counts as success; n is not checked and must be a valid slot index.
int cGFXCONTEXT_CONSOLE::RTT_EndRender(long n, sGFXDYNMAP*) {
    sGCCONTEXT* s = m_pSys;
    Def_GC_MAPSLOT& slot = s->m_MapSlots[n];
    if (!slot.m_pMap) return 1;
    void* texels = nullptr;
    u16 w = 0, h = 0;
    GXTexFmt fmt{};
    GXTexWrapMode ws{}, wt{};
    GXBool mip{};
    GXGetTexObjAll(&slot.m_pMap->m_TexObj, &texels, &w, &h, &fmt, &ws, &wt, &mip);
    // This copy also clears the area it reads, which needs depth and colour writes switched on.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXSetTexCopySrc(0, 0, w, h);
    GXSetTexCopyDst(w, h, u32(fmt), GX_FALSE);
    GXCopyTex(texels, GX_TRUE);
    GXTexModeSync();
    GXSetZMode(GX_TRUE, GX_LEQUAL, s->m_BackgroundClear ? GX_TRUE : GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    slot.m_Flags &= u8(~0x06);
    GXInitTexObj(&slot.m_pMap->m_TexObj, texels, w, h, fmt, ws, wt, GX_FALSE);
    return 1;
}

int cGFXCONTEXT_CONSOLE::RTT_PrepForRender(long n, sGFXDYNMAP*) {
    const Def_GC_MAPSLOT& slot = m_pSys->m_MapSlots[n];
    SetViewport(0, 0, slot.m_Width, slot.m_Height, 0);
    return 1;
}

// A plasma uses the same flag: it sets it at the start and clears it in its later part, overriding
// the value given here.
void cGFXCONTEXT_CONSOLE::RTT_HaltBlur(int on) { m_pSys->m_TintSuppress[m_pSys->m_Player] = u32(on); }

void cGFXCONTEXT_CONSOLE::RTT_EndGfxTask() { static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext)->FlushTransparency(); }

// Starts a burn of 60 frames for the current player. If one is already running, only the callback
// and its argument are replaced: the burn goes on and the earlier callback is never called.
void cGFXCONTEXT_CONSOLE::RTT_TriggerPlasma(float, long seed, u16 roughness, GFXPLASMACALLBACK cb,
                                            unsigned long arg) {
    sGCCONTEXT* s = m_pSys;
    sGFXPLASMASTATE& p = s->m_Plasma[s->m_Player];
    p.callback = cb;
    p.arg = arg;
    if (p.active) return;
    p.total = 60;
    p.active = 1;
    p.framesLeft = 60;
    s->m_TintSuppress[s->m_Player] = 1;
    u8* scratch = static_cast<u8*>(memxScratchLock(0));
    // The noise needs 256 x 256 = 65536 bytes of scratch memory. Without them the burn still runs,
    // with the texels the plasma texture already has.
    if (scratch && memxScratchSize() >= 65536 && s->m_PlasmaSlot.m_pMap) {
        plasmaBuild(scratch, 256, 256, seed, roughness);
        gc_sys_WriteImage_A8(scratch, 256, 256, static_cast<u8*>(s->m_PlasmaSlot.m_pMap->m_pTexels));
        // The texels were written through the CPU cache, so they must be stored to main memory
        // before the GPU reads them.
        DCStoreRange(s->m_PlasmaSlot.m_pMap->m_pTexels, 65536);
    }
    if (scratch) memxScratchUnlock(scratch);
    RTT_CopyBlur();
}

void cGFXCONTEXT_CONSOLE::RTT_RenderPlasma() {
    sGCCONTEXT* s = m_pSys;
    sGFXPLASMASTATE& p = s->m_Plasma[s->m_Player];
    if (!p.active) return;
    p.framesLeft -= s32(s->m_FramesInStep);
    // Maps the elapsed frames to 512 positions. At one frame a step, 41 elapsed frames give 349
    // and 42 give 358, which ends the burn. At 60 frames the result would wrap from 512 to 0, so
    // framesLeft is tested as well.
    const int position = int(512.0f / float(p.total) * float(s32(p.total) - p.framesLeft)) & 511;
    if (p.framesLeft <= 0 || position >= 352) {
        p.active = p.total = 0;
        p.framesLeft = 0;
        s->m_TintSuppress[s->m_Player] = 0;
        // The state is cleared before the callback runs, so a callback that triggers another
        // plasma does not have its new state wiped.
        GFXPLASMACALLBACK cb = p.callback;
        const unsigned long arg = p.arg;
        p.callback = nullptr;
        p.arg = 0;
        if (cb) cb(arg);
        return;
    }
    // The suppression ends at position 256, while the burn is still drawn up to 351.
    if (position >= 256) s->m_TintSuppress[s->m_Player] = 0;
    gc_sys_PlasmaRefreshPalette(s16(position), 0);
    SetMode2D(1);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Pass 1: the captured picture where the plasma has not burnt through yet.
    GXSetNumTexGens(2);
    Mtx id;
    PSMTXScale(id, 1, 1, 1);
    GXLoadTexMtxImm(id, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXLoadTexObj(&s->m_PlasmaTex[0], GX_TEXMAP0);
    GXLoadTexObj(&s->m_CopyMap.m_TexObj, GX_TEXMAP1);
    GXLoadTexObj(&s->m_PlasmaTex[1], GX_TEXMAP2);
    GXSetNumTevStages(3);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    // Keeps the captured picture in register 0 for the next stage.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR_NULL);
    // Multiplies the captured picture by the colour of the second plasma texture, whose alpha then
    // decides how much of it covers the scene.
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    clipQuad(s, uv, 255, 255, 255, 255);
    // Pass 2: the burning edge, added on top.
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Texture map 0 is still the first plasma texture; its colour is weighted by its own alpha and
    // only brightens the scene.
    GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    clipQuad(s, uv, 255, 255, 255, 255);
    SetMode2D(0);
}
