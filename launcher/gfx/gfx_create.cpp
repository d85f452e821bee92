/*
 * Brings the graphics context up, switches its video mode, resets it and tears it down. Create
 * allocates one zeroed sGCCONTEXT, publishes it through pGCContext and pGfxContext, and only then
 * runs the setup steps, because helpers such as the font routines reach their state through those
 * globals. SetActiveVideoMode needs that record and the heap pointer in place, and it prepares the
 * screen copy as well. CleanCache returns a live context to its starting view and drops cached
 * slots, while DestroyGfxContext frees the resources first and clears the globals last.
 */
#include <cstring>
#include <initializer_list>
#include <new>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_material.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/gfx/gfx_plasma.h"
#include "launcher/memx.h"
#include "sdk/vi/vi.h"
#include "sdk/vi/vi_tv.h"

// Both globals are set early in Create and go back to null at the end of DestroyGfxContext;
// between those points they name the same context as the object and its m_pSys.
cGFXCONTEXT* pGfxContext = nullptr;
sGCCONTEXT* pGCContext = nullptr;

namespace {

// Builds a mode from the few values that differ between them. Every mode made here renders 640x480
// without antialiasing; a taller xfbHeight is reached by vertical scaling during the display copy.
GXRenderModeObj makeMode(u32 tv, u16 xfbHeight, u16 yOrigin, u32 xfbMode, const u8 (&vf)[7]) {
    GXRenderModeObj m{};
    m.viTVmode = tv;
    m.fbWidth = 640;
    m.efbHeight = 480;
    m.xfbHeight = xfbHeight;
    m.viXOrigin = 40;
    m.viYOrigin = yOrigin;
    m.viWidth = 640;
    m.viHeight = xfbHeight;
    m.xFBmode = xfbMode;
    m.field_rendering = 0;
    m.aa = 0;
    for (auto& p : m.sample_pattern) p[0] = p[1] = 6;
    std::memcpy(m.vfilter, vf, 7);
    return m;
}

// Vertical filter weights for the display copy. Each set adds up to 64, so filtering keeps the
// overall brightness; the progressive set uses just the three middle taps and blurs less.
constexpr u8 kDeflicker[7] = {4, 8, 12, 16, 12, 8, 4};
constexpr u8 kProgressive[7] = {0, 0, 21, 22, 21, 0, 0};

void identity(Mtx m) { PSMTXIdentity(m); }

// Vertex formats, by vertex type.
void setFormats(int type) {
    // The type number doubles as the hardware format index, so callers pair
    // gc_sys_SetVertexType(4) with GX_VTXFMT4. The attributes listed here must match those that
    // gc_sys_SetVertexType enables for the same type.
    const GXVtxFmt f = GXVtxFmt(type);
    switch (type) {
    case 0:
        GXSetVtxAttrFmt(f, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(f, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
        // Ten fraction bits mean a stored 1024 is read as 1.0, which gives a range of -32 to just
        // under 32.
        GXSetVtxAttrFmt(f, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10);
        break;
    case 1:
    case 2:
        GXSetVtxAttrFmt(f, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(f, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(f, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10);
        break;
    case 4:
        GXSetVtxAttrFmt(f, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(f, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(f, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        break;
    case 5:
        GXSetVtxAttrFmt(f, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
        // No fraction bits: the stored integers are used as they are, for positions and texture
        // coordinates alike.
        GXSetVtxAttrFmt(f, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
        break;
    default:
        GXSetVtxAttrFmt(f, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(f, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(f, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        // Fifteen fraction bits cover -1 to just under 1, so this second set cannot express a
        // repeating texture the way the ten-bit format can.
        GXSetVtxAttrFmt(f, GX_VA_TEX1, GX_TEX_ST, GX_S16, 15);
        break;
    }
}

// The screen copy has a block of its own: the image loaders convert through
// the scratch area and must not overwrite the last copy (nor the other way).
void setUpScreenCopy(cGFXCONTEXT_CONSOLE* ctx) {
    sGCCONTEXT* s = ctx->m_pSys;
    s->m_CopyWidth = s->m_pRenderMode->fbWidth;
    s->m_CopyHeight = s->m_pRenderMode->efbHeight;
    s->m_CopyState[0] = 0;
    s->m_CopyState[1] = 1;
    s->m_CopyState[2] = 0;
    // RGB565 takes two bytes a texel, so 640x480 needs 614400 bytes.
    const u32 bytes = GXGetTexBufferSize(s->m_CopyWidth, s->m_CopyHeight, GX_TF_RGB565, GX_FALSE, 0);
    // This runs on each mode change and once more from Create, so an existing buffer is kept. That
    // works because every mode in the table has the same 640x480 frame buffer size, and a mode
    // with a larger one would need a new allocation here.
    if (!s->m_pCopyTexels) s->m_pCopyTexels = memxAllocate(bytes, __FILE__, "screen copy", __LINE__, ctx->m_pHeap);
    std::memset(&s->m_CopyMap, 0, sizeof s->m_CopyMap);
    s->m_CopyMap.m_pTexels = s->m_pCopyTexels;
    if (s->m_pCopyTexels)
        GXInitTexObj(&s->m_CopyMap.m_TexObj, s->m_pCopyTexels, s->m_CopyWidth, s->m_CopyHeight, GX_TF_RGB565,
                     GX_CLAMP, GX_CLAMP, GX_FALSE);
    s->m_CopySlot.m_Width = s16(s->m_CopyWidth);
    s->m_CopySlot.m_Height = s16(s->m_CopyHeight);
    s->m_CopySlot.m_pMap = &s->m_CopyMap;
}


// Shared by Create and CleanCache so that both leave the same neutral transforms. Both follow it
// with SetWT_Override(nullptr).
void resetMatrices(sGCCONTEXT* s) {
    identity(s->m_GXView);
    identity(s->m_GXModel);
    identity(s->m_GXModelView);
    identity(s->m_GXModelViewInv);
    identity(s->m_GXNormal);
    mthMat44_Identity(&s->m_View);
    mthMat44_Identity(&s->m_ViewInv);
    mthMat44_Identity(&s->m_ProjM);
    mthMat43_Identity(&s->m_World);
    mthMat43_Identity(&s->m_Combined);
    mthMat43_Identity(&s->m_Override);
    s->m_Tex1Short = 0;
}

}  // namespace

GXRenderModeObj dh_Ntsc480_IntDf = makeMode(0, 480, 0, 1, kDeflicker);
GXRenderModeObj dh_Ntsc480_Prog = makeMode(2, 480, 0, 0, kProgressive);
// The only mode with more output lines than rendered ones: 568 / 480 gives a vertical copy scale
// of about 1.18, where the others use 1.0.
GXRenderModeObj dh_Pal528_IntDf = makeMode(4, 568, 3, 1, kDeflicker);
GXRenderModeObj dh_Pal528_EURGB60_IntDf = makeMode(20, 480, 0, 1, kDeflicker);
GXRenderModeObj dh_Mpal480_IntDf = makeMode(8, 480, 0, 1, kDeflicker);

// Selects which attributes each vertex carries and whether they are indexed or written inline. The
// old description is cleared first, since an attribute left over from another type would make the
// hardware misread the vertex stream.
void gc_sys_SetVertexType(int type) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_NONE);
    switch (type) {
    case 0:
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        break;
    case 1:
    case 2:
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        break;
    case 4:
        // Direct data: the caller writes position, colour and texture coordinate for each vertex
        // in this order, as drawchar and ClearZBuffer do.
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        break;
    case 5:
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        break;
    default:
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX1, GX_INDEX16);
        break;
    }
}

// Applies the vertical scale and the video timing together. The VI settings are only queued until
// VIFlush and take effect at a retrace.
void gc_sys_ChangeVideoMode(GXRenderModeObj* mode) {
    GXSetDispCopyYScale(float(mode->xfbHeight) / float(mode->efbHeight));
    VIConfigure(mode);
    VIFlush();
    // Two retraces cover both fields of an interlaced picture, so the new mode is in force when
    // the caller goes on.
    VIWaitForRetrace();
    VIWaitForRetrace();
}

void cGFXCONTEXT_CONSOLE::SetCurrent(cGFXCONTEXT* ctx) { pGfxContext = ctx; }

// Returns 1 on success and 0 if the context record cannot be allocated, in which case the globals
// are untouched. The unnamed arguments are ignored. The heap is stored first because later steps
// allocate from m_pHeap.
int cGFXCONTEXT_CONSOLE::Create(sMEMX* heap, long, long, long, long, long, unsigned long) {
    m_pHeap = m_pHeap2 = heap;
    m_pSys = static_cast<sGCCONTEXT*>(memxAllocate(sizeof(sGCCONTEXT), __FILE__, "gc", __LINE__, heap));
    if (!m_pSys) return 0;
    std::memset(static_cast<void*>(m_pSys), 0, sizeof(sGCCONTEXT));
    sGCCONTEXT* s = pGCContext = m_pSys;
    // The sorters are constructed in place after the memset; clearing the record afterwards would
    // wipe out what their constructors set up.
    for (CAlphaSorter& sorter : s->m_Sorter) new (&sorter) CAlphaSorter();
    SetCurrent(this);
    ClearDevCamera();
    m_PerfCallback = nullptr;
    s->m_FirstFrame = 1;
    s->m_pFifoMem = memxAllocate(262144, __FILE__, "fifo", __LINE__, heap);
    s->m_pFifo = GXInit(s->m_pFifoMem, 262144);
    s->m_VideoMode = 0;
    s->m_Refresh = 60.0f;
    s->m_Near = 1.0f;
    s->m_Far = 8192.0f;
    s->m_ZClipScale = 1.0f;
    s->m_AspectX = s->m_AspectY = 1.0f;
    VIInit();
    // Must come before the frame buffer allocation, which takes its size from the mode chosen
    // here.
    SetActiveVideoMode(0, 0);
    const GXRenderModeObj* rm = s->m_pRenderMode;
    // The width is rounded up to a multiple of 16 and each pixel takes two bytes: 640 * 480 * 2 =
    // 614400, or 727040 for 568 lines. SetActiveVideoMode does not resize this buffer, but on PAL
    // the starting mode is the taller one, so the 60 Hz mode fits too.
    const u32 xfbBytes = ((rm->fbWidth + 15u) & ~15u) * rm->xfbHeight * 2u;
    void* xfb = memxAllocate(xfbBytes, __FILE__, "xfb", __LINE__, heap);
    // One buffer serves all three entries, so the picture is copied into the same memory that is
    // being displayed.
    s->m_pXfb[0] = s->m_pXfb[1] = s->m_pXfb[2] = xfb;
    VISetNextFrameBuffer(xfb);
    // The output stays black until BlitAndFlip sees m_FirstFrame and turns it on.
    VISetBlack(TRUE);
    VIFlush();
    // Depth and colour writes must be on here, because the clear done by GXCopyDisp obeys both
    // masks.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    VIFlush();
    if (xfb) GXCopyDisp(xfb, GX_TRUE);
    GXFlush();
    // Registers a format for each type up front, so drawing code later only has to switch the
    // description. The loop leaves type 5 selected.
    for (int type : {3, 4, 0, 1, 2, 5}) {
        gc_sys_SetVertexType(type);
        setFormats(type);
    }
    s->m_BackgroundClear = 0;
    s->m_Byte255 = 255;
    GpuWrapper::Reset();
    s->m_Brightness = 1.0f;
    s->m_Player = 0;
    s->m_ScreenScaleX = s->m_ScreenScaleY = 1.0f;
    s->m_FxFlag = 1;
    s->m_FxFloat = 1.0f;
    for (auto& e : s->m_ColorTable)
        for (float& f : e) f = 255.0f;
    s->m_BackgroundColor = 0;
    s->m_FogMode = 0;
    s->m_FogStart = 0.0f;
    s->m_FogEnd = 1.0f;
    s->m_FogColor[3] = 255.0f;
    s->m_FogOn = 0;
    s->m_Mode2D = 0;
    s->m_ZUpdate = 1;
    s->m_ZBias = 0.0f;
    s->m_RenderEnviro = 0;
    OSInitStopwatch(&s->m_FpsTimer, "FPS_Timer");
    s->m_Fps = 60.0f;
    s->m_FramesInStep = 1;
    // The buffers must exist before the sorters, which are handed their addresses;
    // DestroyGfxContext releases them in the opposite order.
    vbCreate(&s->m_VB[0], 16384, 13, 7, heap, nullptr, 0);
    vbCreate(&s->m_VB[1], 4096, 13, 7, heap, nullptr, 0);
    s->m_Sorter[0].Initialise(heap, heap, &s->m_VB[0]);
    s->m_Sorter[1].Initialise(heap, heap, &s->m_VB[1]);
    s->m_Sorter[1].NextBlock();
    s->m_Sorter[0].NextBlock();
    setUpScreenCopy(this);
    for (sGFXBLURCTRL& t : s->m_Tint) t = sGFXBLURCTRL{0, 255, 255, 255, 1.0f, 1.0f, 0.0f, 0};
    gc_sys_AllocPlasma();
    gc_sys_FntInit();
    gc_sys_ME_Init(m_pHeap, m_pHeap2);
    gc_sys_TC_Init();
    s->m_DisplayWidth = rm->fbWidth;
    s->m_DisplayHeight = rm->efbHeight;
    SetViewport(0, 0, s->m_DisplayWidth, s->m_DisplayHeight, 0);
    gc_sys_DH_BuildProjections();
    resetMatrices(s);
    SetWT_Override(nullptr);
    VIWaitForRetrace();
    static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext)->SetScreenScale(1.15f, 1.0f);
    return 1;
}

// PAL consoles look only at hz60, NTSC ones only at progressive, and MPAL ignores both. The choice
// sets the refresh rate, and from it m_FramePeriod, which SetTimeElapsed uses as its smallest
// step.
void cGFXCONTEXT_CONSOLE::SetActiveVideoMode(int hz60, int progressive) {
    sGCCONTEXT* s = m_pSys;
    s->m_pRenderMode = &s->m_RenderMode;
    const u32 tv = VIGetTvFormat();
    const GXRenderModeObj* chosen;
    if (tv == VI_PAL || tv == VI_EURGB60) {
        chosen = hz60 ? &dh_Pal528_EURGB60_IntDf : &dh_Pal528_IntDf;
        s->m_VideoMode = hz60 ? 0x40 : 0x21;
        s->m_Refresh = hz60 ? 60.0f : 50.0f;
    } else if (tv == VI_MPAL) {
        chosen = &dh_Mpal480_IntDf;
        s->m_VideoMode = 0x10;
        s->m_Refresh = 60.0f;
    } else {
        chosen = progressive ? &dh_Ntsc480_Prog : &dh_Ntsc480_IntDf;
        s->m_VideoMode = progressive ? 2 : 0;
        s->m_Refresh = 60.0f;
    }
    // Copied by value, so changes to the active mode never reach the shared tables, and pointers
    // to m_RenderMode stay valid across a switch.
    s->m_RenderMode = *chosen;
    const GXRenderModeObj* rm = s->m_pRenderMode;
    s->m_Fov = s->m_FovX = 0.9f;
    // Uses the output height: 0.9 * 640 / 480 = 1.2, but about 1.01 with 568 lines.
    s->m_FovY = 0.9f * rm->fbWidth / rm->xfbHeight;
    gc_sys_ChangeVideoMode(s->m_pRenderMode);
    s->m_FramePeriod = 1.0f / s->m_Refresh;
    GXSetViewport(0, 0, rm->fbWidth, rm->xfbHeight, 0, 1);
    GXSetScissor(0, 0, rm->fbWidth, rm->efbHeight);
    GXSetDispCopySrc(0, 0, rm->fbWidth, rm->efbHeight);
    GXSetDispCopyDst(rm->fbWidth, rm->efbHeight);
    GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_TRUE, rm->vfilter);
    // Black and the largest 24-bit depth, so that after a clear anything drawn passes the
    // less-or-equal test. SetBackgroundColor replaces the colour later.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXSetPixelFmt(rm->aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    setUpScreenCopy(this);
}

s32 cGFXCONTEXT_CONSOLE::GetVideoMode() { return m_pSys->m_VideoMode; }

// Does nothing when there is no record, so a second call returns at once.
void cGFXCONTEXT_CONSOLE::DestroyGfxContext() {
    sGCCONTEXT* s = m_pSys;
    if (!s) return;
    // Visits each player and finishes on 0, leaving the first player current for the steps below.
    for (long p : {0, 1, 2, 3, 0}) SetPlayer(p);
    s->m_Sorter[0].FreeMemory(0);
    s->m_Sorter[1].FreeMemory(0);
    for (Def_GC_MAPSLOT& slot : s->m_MapSlots) gc_sys_FreeMapSlot(&slot);
    for (Def_GC_MAPSLOT& slot : s->m_FontSlots) gc_sys_FreeMapSlot(&slot);
    gc_sys_FreePlasma();
    vbFree(&s->m_VB[0]);
    vbFree(&s->m_VB[1]);
    gc_sys_ME_Free();
    gc_sys_TC_Free();
    // Needs pGfxContext for the heap and pGCContext for the font table, so neither global may be
    // cleared before this point.
    gc_sys_FntFree();
    void* copy = s->m_pCopyTexels;
    memxFree(copy, m_pHeap);
    void* rec = s;
    memxFree(rec, m_pHeap);
    m_pSys = nullptr;
    pGCContext = nullptr;
    SetCurrent(nullptr);
}

// Resets a context that stays in use: video mode, frame buffer and vertex buffers are kept, while
// sorters, slots, tint flags and transforms start afresh.
void cGFXCONTEXT_CONSOLE::CleanCache() {
    sGCCONTEXT* s = m_pSys;
    s->m_Sorter[0].FreeMemory(1);
    s->m_Sorter[1].FreeMemory(1);
    // Slots are forgotten rather than released: their pointers are dropped without
    // gc_sys_FreeMapSlot, so the caller has to account for the memory behind them.
    for (int i = 0; i < 101; ++i) {
        Def_GC_MAPSLOT& m = s->m_MapSlots[i];
        m.m_Width = 0;
        m.m_NumRegions = 0;
        m.m_pMap = nullptr;
        m.m_pRegions = nullptr;
        m.m_pVisMask = nullptr;
        m.m_Flags = 0;
    }
    for (Def_GC_MAPSLOT& m : s->m_FontSlots) {
        m.m_pMap = nullptr;
        m.m_pRegions = nullptr;
        m.m_pVisMask = nullptr;
        m.m_Flags = 0;
    }
    for (u32& f : s->m_TintDone) f = 0;
    for (u32& f : s->m_TintSuppress) f = 0;
    for (u32& f : s->m_FrameFlags3) f = 0;
    s->m_BackgroundClear = 0;
    s->m_Byte255 = 255;
    GpuWrapper::Reset();
    s->m_FxFlag = 1;
    s->m_FxFloat = 1.0f;
    // SetDeathFade follows SetPlayer so that each player is handled in turn. Counting down leaves
    // player 0 current.
    for (long p : {3, 2, 1, 0}) {
        SetPlayer(p);
        SetDeathFade(0);
    }
    vbReset(&s->m_VB[0]);
    vbReset(&s->m_VB[1]);
    s->m_DisplayWidth = s->m_pRenderMode->fbWidth;
    s->m_DisplayHeight = s->m_pRenderMode->efbHeight;
    SetViewport(0, 0, s->m_DisplayWidth, s->m_DisplayHeight, 0);
    s->m_ZClipScale = 1.0f;
    gc_sys_DH_BuildProjections();
    resetMatrices(s);
    SetWT_Override(nullptr);
}
