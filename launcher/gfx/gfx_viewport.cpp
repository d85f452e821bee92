/*
 * Keeps the drawing rectangle, clip rectangle, aspect factors and 2D mode in the shared sGCCONTEXT
 * and passes the rectangles and projection on to GX. SetViewport overwrites the clip state as
 * well, so a narrower clip has to be set after it; ResetClipRect widens the clip back to the
 * stored viewport. The clip is held twice, in pixels and as a window whose x spans -1 to 1 and
 * whose y is scaled by height over width. SetMode2D sizes its projection from the clip held at the
 * time of the call.
 */
#include <initializer_list>
#include <algorithm>

#include "launcher/gfx/gfx_context.h"

void cGFXCONTEXT_CONSOLE::SetViewport(long x, long y, long w, long h, long) {
    sGCCONTEXT* s = m_pSys;
    w = std::min<long>(w, s->m_DisplayWidth);
    h = std::min<long>(h, s->m_DisplayHeight);
    s->m_Viewport[0] = float(x);
    s->m_Viewport[1] = float(y);
    s->m_Viewport[2] = float(w);
    s->m_Viewport[3] = float(h);
    s->m_Clip[0] = 0;
    s->m_Clip[1] = 0;
    s->m_Clip[2] = s32(w);
    s->m_Clip[3] = s32(h);
    const float fw = float(w), fh = float(h);
    // Order is left, top, width, height, then the depth range. A 640 by 480 viewport gives -1,
    // 0.75, 2 and 1.5.
    const float win[6] = {-1.0f, fh / fw, 2.0f, 2.0f * fh / fw, 0.0f, 1.0f};
    std::copy(win, win + 6, s->m_ClipWindow);
    GXSetViewport(float(x), float(y), fw, fh, 0.0f, 1.0f);
    GXSetScissor(u32(x), u32(y), u32(w), u32(h));
    const GXRenderModeObj* rm = s->m_pRenderMode;
    s->m_ViewportNorm[0] = float(x) / rm->fbWidth;
    s->m_ViewportNorm[1] = float(y) / rm->efbHeight;
    s->m_ViewportNorm[2] = fw / rm->fbWidth;
    s->m_ViewportNorm[3] = fh / rm->efbHeight;
}

void cGFXCONTEXT_CONSOLE::SetClipRect(long x0, long y0, long x1, long y1) {
    sGCCONTEXT* s = m_pSys;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Both corners lie inside the rectangle, hence the + 1: 320 to 639 is 320 wide. The swaps
    // above keep w and h at 1 or more.
    const long w = x1 + 1 - x0, h = y1 + 1 - y0;
    s->m_Clip[0] = s32(x0);
    s->m_Clip[1] = s32(y0);
    s->m_Clip[2] = s32(w);
    s->m_Clip[3] = s32(h);
    // Width and height are divisors, so a non-empty viewport must already be set. At 640 by 480, x
    // 320 to 639 gives left 0 and width 1; y 240 to 479 gives top 0 and height 0.75.
    const float W = s->m_Viewport[2], H = s->m_Viewport[3], a = H / W;
    s->m_ClipWindow[0] = 2.0f * x0 / W - 1.0f;
    s->m_ClipWindow[1] = a - 2.0f * a * y0 / H;
    s->m_ClipWindow[2] = 2.0f * w / W;
    s->m_ClipWindow[3] = 2.0f * a * h / H;
    s->m_ClipWindow[4] = 0.0f;
    s->m_ClipWindow[5] = 1.0f;
    GXSetScissor(u32(x0), u32(y0), u32(w), u32(h));
}

void cGFXCONTEXT_CONSOLE::ResetClipRect() {
    sGCCONTEXT* s = m_pSys;
    for (int i = 0; i < 4; ++i) s->m_Clip[i] = s32(s->m_Viewport[i]);
    const float W = s->m_Viewport[2], H = s->m_Viewport[3];
    const float win[6] = {-1.0f, H / W, 2.0f, 2.0f * H / W, 0.0f, 1.0f};
    std::copy(win, win + 6, s->m_ClipWindow);
    GXSetViewport(float(s->m_Clip[0]), float(s->m_Clip[1]), float(s->m_Clip[2]), float(s->m_Clip[3]), 0.0f, 1.0f);
    GXSetScissor(u32(s->m_Clip[0]), u32(s->m_Clip[1]), u32(s->m_Clip[2]), u32(s->m_Clip[3]));
}

void cGFXCONTEXT_CONSOLE::GetViewport(sGFXVIEWPORT* vp) {
    if (!vp) return;
    sGCCONTEXT* s = m_pSys;
    *vp = sGFXVIEWPORT{s32(s->m_Viewport[0]), s32(s->m_Viewport[1]), s->m_Clip[2],           s->m_Clip[3],
                       s->m_DisplayWidth,     s->m_DisplayHeight,     s32(s->m_Viewport[2]), s32(s->m_Viewport[3])};
}

void cGFXCONTEXT_CONSOLE::GetDisplaySize(long* w, long* h) {
    if (w) *w = m_pSys->m_pRenderMode->fbWidth;
    if (h) *h = m_pSys->m_pRenderMode->efbHeight;
}

void cGFXCONTEXT_CONSOLE::SetSurfaceSize(long w, long h, long) {
    m_pSys->m_SurfaceW = float(w);
    m_pSys->m_SurfaceH = float(h);
}

void cGFXCONTEXT_CONSOLE::SetAspectMode(unsigned long mode) {
    sGCCONTEXT* s = m_pSys;
    s->m_AspectMode = u32(mode & 0xFF);
    // The flags stay in their own byte, unshifted, so that GetAspectMode can rebuild the value
    // with an OR: 0x0102 splits into mode 2 and flags 0x0100.
    s->m_AspectFlags = u32(mode & 0xFF00);
    float x = 1.0f, y = 1.0f;
    switch (s->m_AspectMode) {
    case 1:
    case 5:
        if (s->m_SplitScreen) y = 0.5f;
        else x = 0.5f;
        break;
    case 2:
    case 6:
        if (s->m_SplitScreen) y = 1.0f / 3.0f;
        else x = 1.0f / 3.0f;
        break;
    case 0:
    case 3:
    case 4:
    case 7:
        break;
    default:
        s->m_AspectMode = 0;
        break;
    }
    // 4:3 over 16:9 is 0.75. It multiplies with the split factor, so mode 1 without m_SplitScreen
    // ends at 0.375.
    if (s->m_WideScreen) x *= 0.75f;
    s->m_AspectX = x;
    s->m_AspectY = y;
}

u32 cGFXCONTEXT_CONSOLE::GetAspectMode() { return m_pSys->m_AspectFlags | m_pSys->m_AspectMode; }

void cGFXCONTEXT_CONSOLE::SetMode2D(short on) {
    sGCCONTEXT* s = m_pSys;
    if (on) {
        Mtx44 ortho;
        // Top is 0 and bottom is the clip height, so y grows downward.
        C_MTXOrtho(ortho, 0.0f, float(s->m_Clip[3]), 0.0f, float(s->m_Clip[2]), -0.1f, -32767.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        Mtx id;
        PSMTXIdentity(id);
        GXLoadPosMtxImm(id, GX_PNMTX0);
        GXSetCurrentMtx(GX_PNMTX0);
        SetRenderModel(GFX_RM_ALPHA);
        GpuWrapper::GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
        // With depth testing and writing off, 2D items cover each other in draw order.
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        s->m_Mode2D = 1;
    } else {
        GXSetProjection(s->m_Proj[0], GX_PERSPECTIVE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, s->m_ZUpdate ? GX_TRUE : GX_FALSE);
        SetAspectMode(s->m_AspectMode);
        s->m_Mode2D = 0;
    }
}

void cGFXCONTEXT_CONSOLE::Set2DColor(u32 c) {
    // Bytes are taken from the highest down and stay in 0 to 255.
    float* col = m_pSys->m_Color2D;
    col[0] = float(c >> 24);
    col[1] = float((c >> 16) & 255);
    col[2] = float((c >> 8) & 255);
    col[3] = float(c & 255);
}
