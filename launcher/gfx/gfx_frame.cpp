/*
 * Runs a frame from start to display. BeginGfxTask empties the sorters and picks the current
 * player's screen tint, the flush methods draw the sorted faces and apply that tint, EndGfxTask
 * updates the frame rate, and BlitAndFlip copies the finished picture to the display buffer. The
 * player must be chosen before BeginGfxTask, since tint settings and flags are kept per player.
 * The rest sets the background, screen scale and time step.
 */
#include <initializer_list>
#include <cstring>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_material.h"
#include "launcher/memx.h"
#include "sdk/vi/vi.h"

namespace {
u16 sFirstToken = 0;
// Start time and frame count of the current frame rate measurement; both are kept by EndGfxTask.
float sLastMeasure = 0.0f;
u32 sFramesSinceMeasure = 0;
}  // namespace

void cGFXCONTEXT_CONSOLE::BeginGfxTask() {
    sGCCONTEXT* s = m_pSys;
    sFirstToken = gpME ? gpME->m_Token : 0;
    SetCullMode(1);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    // Clears the flag for the current player only, which lets drawTintOnce apply this player's
    // tint again.
    s->m_TintDone[s->m_Player] = 0;
    s->m_SorterCount[0] = s->m_SorterCount[1] = 0;
    s->m_NumFaces = s->m_NumFaces2 = 0;
    s->m_Sorter[0].Clear();
    s->m_Sorter[1].Clear();
    s->m_ZUpdate = 1;
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    const int p = s->m_Player;
    sGFXBLURCTRL& t = s->m_Tint[p];
    // All three colour channels share one value, as do both scales; an alpha of 0 is the setting
    // for an ordinary view.
    auto tint = [&t](u8 a, u8 c, float ab) {
        t.alpha = a;
        t.r = t.g = t.b = c;
        t.uScale = t.vScale = ab;
        t.angle = 0.0f;
        t.additive = 0;
    };
    if (s->m_RenderEnviro == 1 && s->m_DeathFade[p] >= 8) {
        if (s->m_NightVision[p]) {
            gc_sys_EnableFog();
            tint(160, 160, 0.99f);
        } else {
            // The scale shrinks as the fade grows: a fade of 128 gives about 0.95 and 255 gives
            // 0.9.
            tint(255, 255, 1.0f - 0.1f * s->m_DeathFade[p] / 255.0f);
        }
    } else if (s->m_RenderEnviro == 1) {
        if (s->m_NightVision[p]) {
            gc_sys_EnableFog();
            tint(224, 160, 0.99f);
        } else {
            if (s->m_FogMode == 0) gc_sys_DisableFog();
            tint(s->m_HeroMode[p] ? 128 : 0, 255, 1.0f);
        }
    } else {
        if (s->m_FogMode == 0) gc_sys_DisableFog();
        tint(0, 255, 1.0f);
    }
}

void cGFXCONTEXT_CONSOLE::EndGfxTask() {
    sGCCONTEXT* s = m_pSys;
    const float seconds = float(OSGetTick() / OS_TIMER_CLOCK);
    s->m_LastTick = OSGetTick();
    s->m_LastSeconds = seconds;
    SetMode2D(1);
    Set2DColor(0xFFFFFFFF);
    SetFont(0);
    ResetFontParams();
    ++sFramesSinceMeasure;
    // If the clock has gone back, as when the tick counter wraps, measuring restarts from the
    // present time instead of waiting for it to catch up.
    if (seconds - sLastMeasure < 0.0f) sLastMeasure = seconds;
    if (seconds - sLastMeasure > 0.1f) {
        // Averaged over the whole interval, so 60 frames counted in one second give 60.
        s->m_Fps = float(sFramesSinceMeasure) / (seconds - sLastMeasure);
        sLastMeasure = seconds;
        sFramesSinceMeasure = 0;
    }
    SetMode2D(1);
    SetMode2D(1);
    Set2DColor(0xFFFFFFFF);
    SetFont(0);
    ResetFontParams();
    Set2DColor(0xFFFFFFFF);
    // The next caller finds 2D mode off, font 0, white and default font parameters.
    SetMode2D(0);
}

void cGFXCONTEXT_CONSOLE::BlitAndFlip() {
    sGCCONTEXT* s = m_pSys;
    // Sorted faces left over from the frame must be drawn before the copy, or they would miss this
    // picture.
    FlushTransparency();
    RTT_RenderPlasma();
    // The copy also clears colour and depth for the next frame, and that clear obeys these masks,
    // which earlier drawing may have turned off.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    if (m_PerfCallback) m_PerfCallback();
    if (s->m_FirstFrame) {
        VISetBlack(FALSE);
        s->m_FirstFrame = 0;
    }
    VIFlush();
    // Create points all three entries at one buffer, so the copy writes to the memory on display.
    // Waiting first makes it start as a new field begins.
    VIWaitForRetrace();
    const GXRenderModeObj* rm = s->m_pRenderMode;
    if (s->m_RenderEnviro == 3) {
        GXCopyDisp(s->m_pXfb[2], GX_TRUE);
    } else {
        u8 vf[7];
        // Brightness is applied by scaling the filter weights, with no extra drawing pass: at 0.5
        // a weight of 16 becomes 8, and 21 is cut to 10. The mode's own weights are put back after
        // the copy.
        for (int i = 0; i < 7; ++i) vf[i] = u8(int(rm->vfilter[i] * s->m_Brightness));
        GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_TRUE, vf);
        GXFlush();
        GXCopyDisp(s->m_pXfb[2], GX_TRUE);
        GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_TRUE, rm->vfilter);
        GXFlush();
    }
    memFrame_SwitchFrame();
}

namespace {

// The current player's screen tint, at most once a frame.
void drawTintOnce(cGFXCONTEXT_CONSOLE* ctx, sGCCONTEXT* s) {
    const int p = s->m_Player;
    // Whichever flush comes first draws the tint; the other then skips it. A suppressed player
    // gets none, and the done flag stays clear.
    if (!s->m_TintDone[p] && !s->m_TintSuppress[p]) {
        ctx->RTT_RenderBlur(&s->m_Tint[p]);
        ctx->RTT_CopyBlur();
        s->m_TintDone[p] = 1;
    }
}

}  // namespace

// Draws the first sorter's faces and then the tint, so the tint covers them. The render model and
// override matrix are saved and put back, but the depth bias always ends at 0.
void cGFXCONTEXT_CONSOLE::FlushTransparency() {
    sGCCONTEXT* s = m_pSys;
    const GFX_RENDERMODEL model = s->m_RenderModel;
    sMTHMATRIX43 saved = s->m_Override;
    SetWT_Override(nullptr);
    gc_sys_DH_SetZBias(8);
    s->m_Sorter[0].Process(-1, -1, -1);
    s->m_SorterCount[0] = 0;
    drawTintOnce(this, s);
    SetRenderModel(model);
    SetWT_Override(&saved);
    gc_sys_DH_SetZBias(0);
}

// The reverse order of FlushTransparency: the tint goes first, so the second sorter's faces are
// drawn on top of it.
void cGFXCONTEXT_CONSOLE::FlushWarp() {
    sGCCONTEXT* s = m_pSys;
    const GFX_RENDERMODEL model = s->m_RenderModel;
    sMTHMATRIX43 saved = s->m_Override;
    SetWT_Override(nullptr);
    gc_sys_DH_SetZBias(8);
    drawTintOnce(this, s);
    s->m_Sorter[1].Process(-1, -1, -1);
    s->m_SorterCount[1] = 0;
    SetRenderModel(model);
    SetWT_Override(&saved);
    gc_sys_DH_SetZBias(0);
}

// Resets depth by drawing instead of copying: a quad the size of the viewport is written at a far
// depth with the test set to pass always. Colour writes are off, so the picture is unchanged.
void cGFXCONTEXT_CONSOLE::ClearZBuffer() {
    sGCCONTEXT* s = m_pSys;
    SetMode2D(1);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetScissor(0, 0, s->m_pRenderMode->fbWidth, s->m_pRenderMode->efbHeight);
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    GXSetColorUpdate(GX_FALSE);
    const float w = s->m_Viewport[2], h = s->m_Viewport[3];
    gc_sys_SetVertexType(4);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], 32767.0f);
        GXColor4u8(255, 255, 255, 255);
        GXTexCoord2f32(0, 0);
    }
    GXEnd();
    SetMode2D(0);
    GXSetColorUpdate(GX_TRUE);
    // The scissor was widened to the full frame for the quad and is narrowed to the player's view
    // again.
    GXSetScissor(u32(s->m_Viewport[0]), u32(s->m_Viewport[1]), u32(s->m_Clip[2]), u32(s->m_Clip[3]));
    const u32 meMirror = gpME ? gpME->m_Mirror : 0;
    if (!s->m_RenderInMirror && !meMirror) GpuWrapper::GXSetCullMode(GX_CULL_BACK);
    else if (s->m_RenderInMirror && meMirror) GpuWrapper::GXSetCullMode(GX_CULL_FRONT);
}

void cGFXCONTEXT_CONSOLE::SetBackgroundColor(u32 colour) {
    m_pSys->m_BackgroundColor = colour;
    // An alpha of 0 turns the background clear flag off, although the colour is still stored. The
    // copy clear colour shows after the next copy that clears, such as the one in BlitAndFlip.
    m_pSys->m_BackgroundClear = gfxAlpha(colour) != 0;
    GXSetCopyClear(GXColor{gfxRed(colour), gfxGreen(colour), gfxBlue(colour), gfxAlpha(colour)}, 0xFFFFFF);
}

void cGFXCONTEXT_CONSOLE::SetScreenScale(float x, float y) {
    m_pSys->m_ScreenScaleX = x;
    m_pSys->m_ScreenScaleY = y;
}

void cGFXCONTEXT_CONSOLE::ResetScreenScale() { SetScreenScale(1.0f, 1.0f); }

void cGFXCONTEXT_CONSOLE::SetRenderTarget(unsigned long) {}

// A step is never shorter than one refresh period and counts as at least one frame. Longer steps
// round down: 0.04 s at 60 Hz is 2.4, so 2 frames are added to the total.
void cGFXCONTEXT_CONSOLE::SetTimeElapsed(float seconds) {
    sGCCONTEXT* s = m_pSys;
    if (seconds < s->m_FramePeriod) {
        s->m_Elapsed = s->m_FramePeriod;
        s->m_FramesInStep = 1;
    } else {
        s->m_Elapsed = seconds;
        s->m_FramesInStep = u32(seconds * s->m_Refresh);
    }
    s->m_TotalFrames += s->m_FramesInStep;
}

// Null pointers are skipped, so callers can ask for just the values they need.
void cGFXCONTEXT_CONSOLE::GetTimeElapsed(float* seconds, u32* frames, u32* total) {
    if (seconds) *seconds = m_pSys->m_Elapsed;
    if (frames) *frames = m_pSys->m_FramesInStep;
    if (total) *total = m_pSys->m_TotalFrames;
}

// Players run from 0 to 3; a number outside that range selects player 0, which keeps the
// per-player arrays within bounds.
void cGFXCONTEXT_CONSOLE::SetPlayer(long n) { m_pSys->m_Player = (n > 0 && n < 4) ? s32(n) : 0; }
