/*
 * Draws the splash, the selection screen and the text from the images and animation values shared
 * through CStateBase. Pictures go through quad, between SetMode2D(1) and SetMode2D(0), in pixels
 * of a 640 by 480 screen. Text sends font cells straight to GX, so SetFontPipeline has to be
 * called before DrawString and after the last picture. The states' Update methods advance the
 * values, and small pure functions here turn them into frames, corners and transparencies.
 */
#include <initializer_list>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/screens/disc.h"
#include "launcher/screens/states.h"

namespace {

// The first eight steps swing through frames 2 and 3, the last eight through 4 and 5. The offsets
// shift the picture along: 10 pixels right on frame 3, 10 left on frame 5.
constexpr int kStickSequence[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 4, 5, 5, 4, 1, 0};
constexpr int kStickOffset[6] = {0, 0, 5, 10, -5, -10};

cGFXCONTEXT_CONSOLE* gfx() { return static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext); }

sGFXVECTORex corner(float x, float y, float u, float v, u8 transparency) {
    return sGFXVECTORex{x, y, 1.0f, u, v, 255, 255, 255, transparency};
}

// A quad of corners top left, top right, bottom right, bottom left.
void quad(sGCMap* map, const float pos[4][2], const float uv[4][2], u8 transparency) {
    gc_sys_KVR_SetCurrentMapSlot(map);
    sGFXVECTORex v[4];
    for (int i = 0; i < 4; ++i) v[i] = corner(pos[i][0], pos[i][1], uv[i][0], uv[i][1], transparency);
    // The two triangles share the diagonal from top left to bottom right.
    gfx()->DrawTriangleEx(v, 0, 1, 2, 0);
    gfx()->DrawTriangleEx(v, 0, 2, 3, 0);
}

// v is 1 along the top edge and 0 along the bottom.
constexpr float kFullUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

}  // namespace

// Over one cycle from 0 to 4, 1.5 gives 127, 2 to 3 gives 255, 3.5 gives 63 and 4 gives 0.
// UpdateButtons keeps the value at 4 or below; beyond that the result would turn negative and wrap
// in the cast to u8.
int CStateBase::AButtonFlashTransparency(float f) {
    if (f < 1.0f) return 0;
    if (f < 2.0f) return int(255.0f * (f - 1.0f));
    if (f <= 3.0f) return 255;
    return int(255.0f - 255.0f * (f - 2.0f) * 0.5f);
}

// 9.9 is cut to step 9, which is frame 1; step 10 is frame 4. The clamp keeps the index inside the
// 16 entries.
int CStateBase::StickFrame(float pos) {
    int i = int(pos);
    if (i > 15) i = 15;
    if (i < 0) i = 0;
    return kStickSequence[i];
}

void CStateBase::CoverCorners(int cover, float t, float out[4][2]) {
    static const float kSmall[2][4][2] = {{{103, 100}, {319, 100}, {319, 365}, {103, 365}},
                                          {{319, 100}, {535, 100}, {535, 365}, {319, 365}}};
    static const float kLarge[2][4][2] = {{{69, 80}, {319, 80}, {319, 375}, {69, 375}},
                                          {{319, 80}, {569, 80}, {569, 375}, {319, 375}}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            out[i][k] = kSmall[cover][i][k] + (kLarge[cover][i][k] - kSmall[cover][i][k]) * t;
}

// t must lie in 0 to 1, as the caller narrows the result to u8; 0.5 gives 127.
int CStateBase::GreyCoverTransparency(float t) { return int(255.0f * t); }

void CStateKVRSplash::Draw() {
    // Waits for the background map too, though only the logo is drawn, so the logo first shows
    // after the Update that loads the remaining images.
    if (!m_pBGMap || !m_pKVRLogo) return;
    gfx()->SetMode2D(1);
    const float pos[4][2] = {{0, 160}, {640, 160}, {640, 320}, {0, 320}};
    quad(m_pKVRLogo, pos, kFullUV, 0);
    gfx()->SetMode2D(0);
}

void CStateBase::DrawBackground() {
    if (!m_pBGMap) return;
    cGFXCONTEXT_CONSOLE* g = gfx();
    g->SetMode2D(1);
    gc_sys_KVR_SetCurrentMapSlot(m_pBGMap);
    // The map holds half the picture. The left half runs u from 0 at the screen edge to 1 in the
    // middle, and the right half mirrors it from x = 640 inwards.
    sGFXVECTORex left[4] = {corner(0, 0, 0, 1, 0), corner(320, 0, 1, 1, 0), corner(320, 480, 1, 0, 0),
                            corner(0, 480, 0, 0, 0)};
    g->DrawTriangleEx(left, 0, 1, 2, 0);
    g->DrawTriangleEx(left, 0, 2, 3, 0);
    sGFXVECTORex right[4] = {corner(640, 0, 0, 1, 0), corner(320, 0, 1, 1, 0), corner(320, 480, 1, 0, 0),
                             corner(640, 480, 0, 0, 0)};
    // Mirroring the corners would reverse the winding, so the indices are swapped to keep both
    // halves facing the same way.
    g->DrawTriangleEx(right, 0, 2, 1, 0);
    g->DrawTriangleEx(right, 2, 0, 3, 0);
    g->SetMode2D(0);
}

void CStateBase::DrawSelectionScreen() {
    DrawBackground();
    cGFXCONTEXT_CONSOLE* g = gfx();
    g->SetMode2D(1);
    // The side value splits into two weights that add up to 1: at 0.25 the first cover gets 0.75
    // and the second 0.25.
    const float weights[2] = {1.0f - m_SelectionSide, m_SelectionSide};
    sGCMap* colour[2] = {m_pDisc1_RGB_Map, m_pDisc2_RGB_Map};
    sGCMap* grey[2] = {m_pDisc1_Grey_Map, m_pDisc2_Grey_Map};
    for (int c = 0; c < 2; ++c) {
        float pos[4][2];
        CoverCorners(c, weights[c], pos);
        quad(colour[c], pos, kFullUV, 0);
        // Lies over the colour cover at the same corners. At weight 1 its transparency is 255 and
        // the colour shows; at weight 0 it is 0 and the grey covers it.
        quad(grey[c], pos, kFullUV, u8(GreyCoverTransparency(weights[c])));
    }
    g->SetMode2D(0);
    DrawAButton();
    DrawStick();
    // Has to follow the pictures, because it replaces the projection, texture stage and blending
    // they use.
    SetFontPipeline();
    const tDISC disc = GetRunFromDisc();
    const u8 lang = GetErrorLanguage();
    DrawString(430, 391, getMultiDiscMessage(lang, disc, 7)[0], false);
    DrawString(180, 391, getMultiDiscMessage(lang, disc, 8)[0], false);
    // The x of 0 is ignored, as a centred string works out its own.
    DrawString(0, 50, getMultiDiscMessage(lang, disc, 9)[0], true);
}

void CStateBase::DrawAButton() {
    gfx()->SetMode2D(1);
    const float pos[4][2] = {{380, 376}, {436, 376}, {436, 432}, {380, 432}};
    // One map carries two pictures side by side: the left half is the button, the right half the
    // flash laid over it.
    const float base[4][2] = {{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}};
    const float flash[4][2] = {{0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}};
    quad(m_pAButtonMap, pos, base, 0);
    quad(m_pAButtonMap, pos, flash, u8(AButtonFlashTransparency(m_AButtonFlash)));
    gfx()->SetMode2D(0);
}

void CStateBase::DrawStick() {
    gfx()->SetMode2D(1);
    const int frame = StickFrame(m_StickPos);
    // Six frames lie side by side, each about a sixth of the width: frame 3 spans u from 0.4998 to
    // 0.6664.
    const float u0 = 0.1666f * frame, u1 = u0 + 0.1666f, dx = float(kStickOffset[frame]);
    const float pos[4][2] = {{120 + dx, 376}, {176 + dx, 376}, {176 + dx, 432}, {120 + dx, 432}};
    const float uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
    quad(m_pStickMap, pos, uv, 0);
    gfx()->SetMode2D(0);
}

int CStateBase::GetStringWidth(const char* text) {
    int w = 0;
    while (text && *text) {
        s32 adv = 0;
        // OSGetFontWidth returns the start of the next character, so the step through the text
        // follows the font's encoding. Null text has width 0.
        text = OSGetFontWidth(text, &adv);
        w += adv;
    }
    return w;
}

void CStateBase::SetFontPipeline() {
    cGFXCONTEXT_CONSOLE* g = gfx();
    sGCCONTEXT* s = g->m_pSys;
    Mtx44 ortho;
    // Top is 0 and bottom the viewport height, so y grows downwards in pixels as it does for the
    // pictures. The graphics must exist, since the viewport is read without a check.
    C_MTXOrtho(ortho, 0.0f, s->m_Viewport[3], 0.0f, s->m_Viewport[2], 0.0f, -100.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // One plus one adds the glyph to the picture, so black texels of the sheet leave the
    // background as it is.
    GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    gc_sys_SetVertexType(5);
}

int CStateBase::DrawString(int x, int y, const char* text, bool centre) {
    const OSFontHeader* f = m_FontData;
    if (!f || !text) return 0;
    // A text 200 pixels wide starts at (640 - 200) / 2 = 220.
    if (centre) x = (640 - GetStringWidth(text)) / 2;
    int pen = 0;
    void* loaded = nullptr;
    while (*text) {
        void* sheet = nullptr;
        s32 sx = 0, sy = 0, adv = 0;
        text = OSGetFontTexture(text, &sheet, &sx, &sy, &adv);
        // Every character of the ROM font lies on one sheet: it is loaded
        // again only when the sheet changes.
        if (sheet != loaded) {
            loaded = sheet;
            GXTexObj tex;
            GXInitTexObj(&tex, sheet, f->sheetWidth, f->sheetHeight, GXTexFmt(f->sheetFormat), GX_CLAMP, GX_CLAMP,
                         GX_FALSE);
            GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            GXLoadTexObj(&tex, GX_TEXMAP0);
            // Texture coordinates are sent as whole texels; this matrix divides them by the sheet
            // size, so s = 256 on a sheet 512 wide becomes 0.5.
            Mtx scale;
            PSMTXScale(scale, 1.0f / f->sheetWidth, 1.0f / f->sheetHeight, 1.0f);
            GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
            GXSetNumTexGens(1);
            GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
        }
        const s16 x0 = s16(x + pen), y0 = s16(y), x1 = s16(x + pen + f->cellWidth), y1 = s16(y + f->cellHeight);
        const s16 s0 = s16(sx), t0 = s16(sy), s1 = s16(sx + f->cellWidth), t1 = s16(sy + f->cellHeight);
        GXBegin(GX_QUADS, GX_VTXFMT5, 4);
        GXPosition3s16(x0, y0, 0);
        GXTexCoord2s16(s0, t0);
        GXPosition3s16(x1, y0, 0);
        GXTexCoord2s16(s1, t0);
        GXPosition3s16(x1, y1, 0);
        GXTexCoord2s16(s1, t1);
        GXPosition3s16(x0, y1, 0);
        GXTexCoord2s16(s0, t1);
        GXEnd();
        // Each quad is a full cell wide, but the pen moves by the character's own advance, which
        // gives proportional spacing. The sum is the returned width.
        pen += adv;
    }
    return pen;
}
