/*
 * Draws the disc-error text with the console's built-in font and puts it on screen without the
 * renderer. DrawTextBox splits the text into words, DrawString moves the pen, DrawCell emits one
 * textured quad per character, and RenderEnd copies the picture out and swaps buffers. InitDisplay
 * must run before any drawing, since it chooses the two buffers and sets the GX and VI state.
 * mCurrentFrameBuffer is the buffer written next, not the one on screen.
 */
#include <algorithm>
#include <string>

#include "platform/memory/iMemMgr.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/gx/gx.h"
#include "sdk/gx/gx_misc.h"
#include "sdk/mtx/mtx.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/vi/vi.h"

OSFontHeader* ROMFont::mFontData;
const GXRenderModeObj* ROMFont::mRenderMode;
void* ROMFont::mXFBs[2];
void* ROMFont::mCurrentFrameBuffer;
int ROMFont::mFirstFrame = 1;

namespace {

constexpr GXVtxFmt kFormat = GX_VTXFMT0;

// The sheet last made the texture, so a string loads it once.
void* sLoadedSheet = nullptr;

}  // namespace

// Repeated calls keep the font already loaded. On failure the pointer goes back to null, so a
// non-null mFontData always means a usable font to the drawing code, and a later call can try
// again.
bool ROMFont::Init() {
    if (mFontData) return true;
    const u32 size = OSGetFontEncode() == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS : OS_FONT_SIZE_ANSI;
    mFontData = static_cast<OSFontHeader*>(heap::malloc(long(size)));
    if (!mFontData) {
        OSReport("ROMFont: no room for the font\n");
        return false;
    }
    if (!OSInitFont(mFontData)) {
        heap::free(mFontData);
        mFontData = nullptr;
        return false;
    }
    return true;
}

// The mode must not be null and is kept by pointer, so it has to outlive the screen. Mode and
// buffers are stored first because InitGX and InitVI read them.
void ROMFont::InitDisplay(const GXRenderModeObj* mode) {
    mRenderMode = mode;
    for (int i = 0; i < 2; ++i) mXFBs[i] = RwHostDisplayBuffer(i, mode->fbWidth, mode->xfbHeight);
    InitGX();
    InitVI();
}

void ROMFont::InitGX() {
    const GXRenderModeObj* m = mRenderMode;
    GXSetViewport(0.0f, 0.0f, f32(m->fbWidth), f32(m->efbHeight), 0.0f, 1.0f);
    GXSetScissor(0, 0, m->fbWidth, m->efbHeight);
    GXSetDispCopySrc(0, 0, m->fbWidth, m->efbHeight);
    GXSetDispCopyDst(m->fbWidth, m->xfbHeight);
    // Stretches the embedded buffer to the output height: 264 lines copied to 528 give a factor of
    // 2.
    GXSetDispCopyYScale(f32(m->xfbHeight) / f32(m->efbHeight));
    GXSetCopyFilter(m->aa, m->sample_pattern, GX_TRUE, m->vfilter);
    GXSetPixelFmt(m->aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    // Pixels of the frame buffer, origin at the top left.
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, f32(m->efbHeight), 0.0f, f32(m->fbWidth), 0.0f, -100.0f);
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
    // Source and destination are added. Over the black clear colour the glyphs appear as they are,
    // and zero texels leave a neighbouring character untouched where cells overlap.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_NONE);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(kFormat, GX_VA_POS, GX_POS_XY, GX_S16, 0);
    GXSetVtxAttrFmt(kFormat, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
    // The game may have bound other textures since the last error screen, so the first character
    // must load its sheet again.
    sLoadedSheet = nullptr;
}

void ROMFont::InitVI() {
    // Buffer 0 goes on screen while buffer 1 becomes the first to be written.
    VISetNextFrameBuffer(mXFBs[0]);
    VIFlush();
    VIWaitForRetrace();
    if (mRenderMode->viTVmode & 1) VIWaitForRetrace();
    mCurrentFrameBuffer = mXFBs[1];
}

void ROMFont::RenderBegin() {}

void ROMFont::RenderEnd() {
    // GX_TRUE clears the embedded buffer after the copy, so the next frame starts black and
    // RenderBegin has nothing to do.
    GXCopyDisp(mCurrentFrameBuffer, GX_TRUE);
    // Waits for the copy to finish; otherwise a half-written buffer could be shown.
    GXDrawDone();
    SwapBuffers();
}

void ROMFont::SwapBuffers() {
    VISetNextFrameBuffer(mCurrentFrameBuffer);
    // What the frame buffer held before the screen took over is never shown.
    VISetBlack(mFirstFrame ? TRUE : FALSE);
    mFirstFrame = 0;
    VIFlush();
    VIWaitForRetrace();
    // Switches only after the retrace, when the old buffer has left the screen and can be
    // overwritten.
    mCurrentFrameBuffer = mCurrentFrameBuffer == mXFBs[0] ? mXFBs[1] : mXFBs[0];
}

void ROMFont::LoadSheet(void* image) {
    if (image == sLoadedSheet) return;
    sLoadedSheet = image;
    GXTexObj tex;
    GXInitTexObj(&tex, image, mFontData->sheetWidth, mFontData->sheetHeight, GXTexFmt(mFontData->sheetFormat),
                 GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    // Texel coordinates in, sheet fractions out.
    Mtx scale;
    // A texel at 48 on a sheet 512 wide becomes 48/512, or 0.09375.
    PSMTXScale(scale, 1.0f / mFontData->sheetWidth, 1.0f / mFontData->sheetHeight, 1.0f);
    GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
}

// Needs a loaded font, which DrawString checks. The quad covers the whole cell, while DrawString
// advances by the character's own width, so neighbouring quads can overlap.
const char* ROMFont::DrawCell(int x, int y, const char* string) {
    void* image = nullptr;
    s32 tx = 0, ty = 0, width = 0;
    // The returned pointer may be more than one byte on, as in a two-byte encoding, so callers
    // must step with it and not by one.
    const char* next = OSGetFontTexture(string, &image, &tx, &ty, &width);
    LoadSheet(image);
    const s16 cw = s16(mFontData->cellWidth), ch = s16(mFontData->cellHeight);
    const s16 x0 = s16(x), y0 = s16(y), x1 = s16(x + cw), y1 = s16(y + ch);
    const s16 s0 = s16(tx), t0 = s16(ty), s1 = s16(tx + cw), t1 = s16(ty + ch);
    GXBegin(GX_QUADS, kFormat, 4);
    GXPosition2s16(x0, y0);
    GXTexCoord2s16(s0, t0);
    GXPosition2s16(x1, y0);
    GXTexCoord2s16(s1, t0);
    GXPosition2s16(x1, y1);
    GXTexCoord2s16(s1, t1);
    GXPosition2s16(x0, y1);
    GXTexCoord2s16(s0, t1);
    GXEnd();
    return next;
}

int ROMFont::DrawString(int x, int y, const char* string) {
    if (!mFontData || !string) return 0;
    int pen = 0;
    while (*string) {
        s32 width = 0;
        OSGetFontWidth(string, &width);
        string = DrawCell(x + pen, y, string);
        pen += width;
    }
    return pen;
}

// Adds up the same widths DrawString advances by, so a measured word takes exactly that room when
// drawn.
int ROMFont::GetWidth(const char* string) {
    if (!mFontData || !string) return 0;
    int w = 0;
    while (*string) {
        s32 width = 0;
        string = OSGetFontWidth(string, &width);
        w += width;
    }
    return w;
}

// Without a font or text it still shows an empty frame, and the retrace wait inside RenderEnd
// keeps the error loop at display speed. Only a line's top is tested against the box: with y 170,
// height 100 and a 24-pixel cell, lines start at 170, 194, 218, 242 and 266, and one at 290 is
// dropped.
void ROMFont::DrawTextBox(int x, int y, int width, int height, const char* text) {
    RenderBegin();
    if (mFontData && text) {
        const int lineHeight = mFontData->cellHeight, space = GetWidth(" ");
        const std::string all(text);
        int penX = x, penY = y;
        size_t at = 0;
        while (at < all.size() && penY < y + height) {
            // With no space left, find returns npos and min turns that into the end of the text.
            // Two spaces in a row give an empty word, which only moves the pen.
            const size_t end = std::min(all.find(' ', at), all.size());
            const std::string word = all.substr(at, end - at);
            const int w = GetWidth(word.c_str());
            // A word too wide for the box still gets a line of its own.
            if (penX + w > x + width && penX > x) {
                penX = x;
                penY += lineHeight;
                if (penY >= y + height) break;
            }
            DrawString(penX, penY, word.c_str());
            penX += w + space;
            at = end + 1;
        }
    }
    RenderEnd();
}
