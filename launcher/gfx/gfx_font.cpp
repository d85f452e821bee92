/*
 * Draws and measures bitmap text. Each font slot holds a glyph table and a set of texture pages;
 * textout walks a string, has drawchar emit one textured quad per character and moves on by the
 * scaled advance. GetWidth sums the same advances, so measured and drawn widths agree, while
 * TextRectangleFormat wraps text into a caller's buffer for the height prediction. The current
 * font, spacing, scale and 2D colour live in the shared context and must be set before drawing.
 */
#include <initializer_list>
#include <cstring>

#include "launcher/gfx/gfx_context.h"
#include "launcher/memx.h"

namespace {

sGCCONTEXT* sys() { return pGCContext; }

// The table starts at the space character, so 'A' (65) is entry 33. Codes below 32 have no entry
// and give null, which callers must rule out.
const sGFXGLYPH* own(const sGFXFONT* f, u8 c) { return c >= 32 ? &f->m_Glyphs[c - 32] : nullptr; }

// Advance of a character; control characters advance like a w.
u32 advance(const sGFXFONT* f, u8 c, u8 spacing, float scale) {
    // Substituting 'w' means the glyph pointer is never null here, provided the font itself is
    // not.
    const sGFXGLYPH* g = c >= 32 ? own(f, c) : own(f, 'w');
    // Rounded down per character, not per string: width 9 with spacing 1 at scale 1.15 gives 11,
    // so ten such characters take 110 and not 115.
    return u32(scale * float(g->width + spacing));
}

// Frees the page slots, then the page array, and zeroes the record. A zeroed font has no pages, so
// drawchar skips it and a repeated release does nothing.
void releaseFont(cGFXCONTEXT_CONSOLE* ctx, sGFXFONT& f) {
    if (f.m_NumPages) {
        for (u32 i = 0; i < f.m_NumPages && f.m_pPages; ++i) gc_sys_FreeMapSlot(&f.m_pPages[i]);
        if (f.m_pPages) {
            void* p = f.m_pPages;
            memxFree(p, ctx->m_pHeap2);
        }
    }
    std::memset(&f, 0, sizeof f);
}

}  // namespace

void drawchar(long x, long y, u8 c) {
    sGCCONTEXT* s = sys();
    const sGFXFONT* f = s->m_pFont;
    if (c < 32 || !f || !f->m_pPages) return;
    // The character's own entry only points to the glyph to draw, so several characters can share
    // one image. The advance still comes from the character's own entry.
    const sGFXGLYPH& g = f->m_Glyphs[own(f, c)->glyph];
    if (g.page >= f->m_NumPages) return;
    const long qw = long(s->m_FontScale * g.width), qh = long(s->m_FontScale * f->m_Height);
    Def_GC_MAPSLOT* page = &f->m_pPages[g.page];
    gc_sys_SetCurrentMapSlot(page);
    const int H = page->m_Height;
    // Texture height is the smallest power of two from 4 to 256 that holds the page, so a page 100
    // high uses 128. Heights below 3 or above 256 keep the default of 256.
    int P = 256;
    if (H >= 3)
        for (int cand : {4, 8, 16, 32, 64, 128, 256})
            if (cand >= H) {
                P = cand;
                break;
            }
    // Glyphs start at the top of their page, so v runs from 0 to here: a font height of 24 on a
    // 128 texture ends at 0.1875.
    const float vb = float(f->m_Height) / float(P);
    const float T = f->m_TexWidth ? float(f->m_TexWidth) : 1.0f;
    const u8 col[4] = {u8(int(s->m_Color2D[0])), u8(int(s->m_Color2D[1])), u8(int(s->m_Color2D[2])),
                       u8(int(s->m_Color2D[3]))};
    gc_sys_SetVertexType(4);
    GXBegin(GX_QUADS, GX_VTXFMT4, 4);
    const float u0 = g.x / T, u1 = (g.x + g.width) / T;
    const float corners[4][4] = {{float(x), float(y), u0, 0},
                                 {float(x + qw), float(y), u1, 0},
                                 {float(x + qw), float(y + qh), u1, vb},
                                 {float(x), float(y + qh), u0, vb}};
    for (const auto& k : corners) {
        GXPosition3f32(k[0], k[1], 50.0f);
        GXColor4u8(col[0], col[1], col[2], col[3]);
        GXTexCoord2f32(k[2], k[3]);
    }
    GXEnd();
}

// Depth testing, depth writes and fog are off while text is drawn, so it covers the scene and
// keeps its own colour. Depth goes back to less-or-equal with writes on, whatever it was before.
// Characters below 32 draw nothing but still move x.
void cGFXCONTEXT_CONSOLE::textout(const char* text, long count, long x, long y) {
    sGCCONTEXT* s = m_pSys;
    GpuWrapper::GXSetCullMode(GX_CULL_NONE);
    if (s->m_FogMode != 0) gc_sys_DisableFog();
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    for (long i = 0; i < count && s->m_pFont; ++i) {
        const u8 c = u8(text[i]);
        drawchar(x, y, c);
        x += long(advance(s->m_pFont, c, s->m_FontSpacing, s->m_FontScale));
    }
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    if (s->m_FogMode != 0) gc_sys_EnableFog();
}

// Newlines add no width, so text with several lines gives the sum of them all and not the widest.
u32 cGFXCONTEXT_CONSOLE::GetWidth(const u8* text, unsigned long count) {
    sGCCONTEXT* s = m_pSys;
    if (!s->m_pFont || !text) return 0;
    u32 w = 0;
    for (unsigned long i = 0; i < count; ++i)
        if (text[i] != '\n') w += advance(s->m_pFont, text[i], s->m_FontSpacing, s->m_FontScale);
    return w;
}

// Copies src to buf, breaks it into lines no wider than W and returns the line count; W of 0 means
// no limit. Each character counts its unscaled width plus 1. With characters of 9 and W of 30, "ab
// cd" reaches 40 at 'c', so the space becomes a newline and counting restarts after it. The buffer
// must leave room for inserted newlines: twice the text length plus 4 bytes is enough.
u32 cGFXCONTEXT_CONSOLE::TextRectangleFormat(const u8* src, u8* buf, unsigned long W) {
    const sGFXFONT* f = m_pSys->m_pFont;
    if (!f || !src || !buf) return 0;
    u32 lines = 1;
    u16 width = 0;
    size_t brk = 0;
    // The terminator is included, so it is scanned and moved along with the text.
    size_t n = std::strlen(reinterpret_cast<const char*>(src)) + 1;
    std::memcpy(buf, src, n);
    buf[n] = ' ';
    for (size_t i = 0; i < n; ++i) {
        const u8 c = buf[i];
        width = u16(width + (c >= 32 ? own(f, c)->width : own(f, 'w')->width) + 1);
        if (W != 0 && width > W) {
            // An index of 0 means no break is known, so a space at the very start is not used as
            // one.
            if (brk) {
                buf[brk] = '\n';
                i = brk;
                width = 0;
                brk = 0;
                ++lines;
                continue;
            }
            // A single character wider than W can never fit. Cutting the text here stops the loop
            // from inserting newlines for ever.
            if (i == 0 || buf[i - 1] == '\n') {
                buf[i] = 0;
                return lines;
            }
            // A word too long for a line is split: the rest shifts up by one, and the same
            // character is measured again on the new line.
            std::memmove(buf + i + 1, buf + i, n - i);
            buf[i] = '\n';
            ++n;
            width = 0;
            brk = 0;
            ++lines;
            continue;
        }
        if (c == '\n') {
            width = 0;
            brk = 0;
            ++lines;
        } else if (c == ' ' || c == 0) {
            brk = i;
        }
    }
    buf[n + 1] = 0;
    return lines;
}

// The old font is released first, since the copied record overwrites its page pointer. The slot
// then owns the new pages and frees them in releaseFont. A null or incomplete map just empties the
// slot.
void cGFXCONTEXT_CONSOLE::SetFontSlot(sGDBMAP* d, long k) {
    if (k < 0 || k >= kGfxFonts) return;
    sGFXFONT& f = m_pSys->m_Fonts[k];
    releaseFont(this, f);
    if (d && d->m_pMap && d->m_pFontRecord) std::memcpy(&f, d->m_pFontRecord, sizeof f);
}

void gc_sys_FntInit() { std::memset(sys()->m_Fonts, 0, sizeof sys()->m_Fonts); }

void gc_sys_FntFree() {
    auto* ctx = static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext);
    for (int k = kGfxFonts - 1; k >= 0; --k) releaseFont(ctx, sys()->m_Fonts[k]);
}

void cGFXCONTEXT_CONSOLE::SetFont(long k) {
    if (k >= 0 && k < kGfxFonts) m_pSys->m_pFont = &m_pSys->m_Fonts[k];
}
void cGFXCONTEXT_CONSOLE::SetFontHeight(long k, u16 h) {
    if (k >= 0 && k < kGfxFonts) m_pSys->m_Fonts[k].m_Height = h;
}
long cGFXCONTEXT_CONSOLE::TextGetHeight(long k) { return (k >= 0 && k < kGfxFonts) ? m_pSys->m_Fonts[k].m_Height : 0; }

long cGFXCONTEXT_CONSOLE::TextGetWidth(long k, const char* text) {
    if (k < 0 || k >= kGfxFonts || !text) return 0;
    // GetWidth measures with the current font, so the requested one is swapped in and the old one
    // put back. Current spacing and scale still apply.
    sGFXFONT* saved = m_pSys->m_pFont;
    m_pSys->m_pFont = &m_pSys->m_Fonts[k];
    const long w = long(GetWidth(reinterpret_cast<const u8*>(text), std::strlen(text)));
    m_pSys->m_pFont = saved;
    return w;
}

void cGFXCONTEXT_CONSOLE::SetTextWindow(long x0, long y0, long x1, long y1) {
    m_pSys->m_TextPos = 0;
    m_pSys->m_TextWindow[0] = s32(x0);
    m_pSys->m_TextWindow[1] = s32(y0);
    m_pSys->m_TextWindow[2] = s32(x1);
    m_pSys->m_TextWindow[3] = s32(y1);
}

// Null selects the defaults: spacing 1 and scale 1.0.
void cGFXCONTEXT_CONSOLE::SetFontParams(sGFXFONTPARAM* p) {
    if (!p) return ResetFontParams();
    m_pSys->m_FontSpacing = p->spacing;
    m_pSys->m_FontScale = p->scale;
}

void cGFXCONTEXT_CONSOLE::ResetFontParams() {
    m_pSys->m_FontSpacing = 1;
    m_pSys->m_FontScale = 1.0f;
}

void cGFXCONTEXT_CONSOLE::CharOut(char c, long x, long y) { textout(&c, 1, x, y); }

void cGFXCONTEXT_CONSOLE::TextOutG(const char* text, long x, long y, GFX_TEXT_JUSTIF h, GFX_TEXT_JUSTIF v) {
    const long height = m_pSys->m_pFont ? m_pSys->m_pFont->m_Height : 0;
    comTextOutG(text, x, y, h, v, height, m_pSys->m_FontSpacing, m_pSys->m_FontScale);
}

long cGFXCONTEXT_CONSOLE::TextOutJ(const char* text, long x, long y, GFX_TEXT_JUSTIF j, long wrap) {
    const long height = m_pSys->m_pFont ? m_pSys->m_pFont->m_Height : 0;
    return comTextOutJ(text, x, y, j, wrap, height);
}

long cGFXCONTEXT_CONSOLE::TextPredictLastLineWidth(const char* text, long wrap) {
    return comTextPredictLastLineWidth(text, wrap);
}

long cGFXCONTEXT_CONSOLE::TextPredictHeight(const char* text, long wrap) {
    // At worst each character gains a newline, so only half of comBuff may be filled; longer text
    // gives 0.
    if (!text || std::strlen(text) > sizeof comBuff / 2 - 2) return 0;
    const long height = m_pSys->m_pFont ? m_pSys->m_pFont->m_Height : 0;
    // Each line takes the font height plus one pixel, so three lines of a 20-pixel font give 63.
    return long(TextRectangleFormat(reinterpret_cast<const u8*>(text), comBuff, u32(wrap))) * (height + 1);
}
