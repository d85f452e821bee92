// Multi-line and word-wrapped text layout shared by every context. Texts are
// cut at the layout's limits: 16 lines and 2,048 characters (terminator and
// inserted line breaks included).
#include <initializer_list>
#include <cstring>

#include "launcher/gfx/gfx_context.h"

// Shared work buffer: each layout call overwrites it, so its contents last only until the next one
// and calls must not overlap.
unsigned char comBuff[2048];
// Characters in each line laid out by comTextOutG, counting the line break that ends it.
s32 g_iCharCount[16];

namespace {

constexpr size_t kBuff = sizeof comBuff;
constexpr int kMaxLines = 16;

void drawLine(cGFXCONTEXT* c, const char* line, long n, long x, long y, int justif) {
    switch (justif) {
    case 0: c->textout(line, n, x, y); break;
    case 1: c->textout(line, n, x - (long(c->GetWidth(reinterpret_cast<const u8*>(line), n)) >> 1), y); break;
    case 2: c->textout(line, n, x - long(c->GetWidth(reinterpret_cast<const u8*>(line), n)), y); break;
    default: break;
    }
}

// Keeps a text that the wrapper will lay out inside the buffer: it needs
// room for the breaks it inserts and three bytes more.
const u8* clipped(const char* text, u8* holder) {
    // This keeps 1022 characters, so even a break after each one still fits into 2048 bytes.
    const size_t keep = kBuff / 2 - 2;
    if (strnlen(text, kBuff) <= keep) return reinterpret_cast<const u8*>(text);
    std::memcpy(holder, text, keep);
    holder[keep] = 0;
    return holder;
}

}  // namespace

void cGFXCONTEXT::comTextOutG(const char* text, long x, long y, GFX_TEXT_JUSTIF h, GFX_TEXT_JUSTIF v, long height,
                              long gap, float scale) {
    if (!text || !*text) return;
    int lines = 0;
    size_t len = 0, lineStart = 0;
    for (const char* p = text; *p && len < kBuff && lines < kMaxLines; ++p) {
        // A backslash followed by n or N, as two characters in the text, counts as one line break.
        const bool escape = p[0] == '\\' && (p[1] == 'n' || p[1] == 'N');
        comBuff[len++] = escape ? '\n' : u8(*p);
        if (escape) ++p;
        if (comBuff[len - 1] == '\n') {
            g_iCharCount[lines++] = s32(len - lineStart);
            lineStart = len;
        }
    }
    // The last line has no break to close it, so it is counted here.
    if (len > lineStart && lines < kMaxLines) g_iCharCount[lines++] = s32(len - lineStart);
    // For 3 lines with height 10, gap 2 and scale 1 the pitch is 12: v = 1 moves the block up by
    // 18 and v = 2 by 36.
    const float pitch = scale * float(height + gap);
    if (v == 1) y -= long(unsigned(0.5f * lines * pitch));
    else if (v == 2) y -= long(unsigned(lines * pitch));
    const long step = long(pitch);
    if (h < 0 || h > 2) return;
    size_t at = 0;
    for (int i = 0; i < lines; ++i) {
        drawLine(this, reinterpret_cast<const char*>(comBuff + at), g_iCharCount[i], x, y, h);
        at += size_t(g_iCharCount[i]);
        y += step;
    }
}

// Wraps the text, draws it and returns the y for whatever follows below. Three lines of height 10
// starting at y = 100 return 133, as each takes height + 1. With no text or no lines, y comes back
// unchanged.
long cGFXCONTEXT::comTextOutJ(const char* text, long x, long y, GFX_TEXT_JUSTIF j, long wrap, long height) {
    if (!text || !*text) return y;
    u8 holder[kBuff];
    const u32 lines = TextRectangleFormat(clipped(text, holder), comBuff, u32(wrap));
    if (lines == 0) return y;
    comBuff[kBuff - 1] = 0;
    const char* buf = reinterpret_cast<const char*>(comBuff);
    size_t start = 0, i = 0;
    for (; buf[i]; ++i) {
        if (buf[i] != '\n') continue;
        drawLine(this, buf + start, long(i - start), x, y, j);
        y += height + 1;
        start = i + 1;
    }
    // The last line ends at the terminator, not at a break, so the loop leaves it to be drawn
    // here.
    drawLine(this, buf + start, long(i - start), x, y, j);
    return y + height + 1;
}

// Wraps the text just as comTextOutJ does but draws nothing; it still overwrites comBuff.
long cGFXCONTEXT::comTextPredictLastLineWidth(const char* text, long wrap) {
    if (!text || !*text) return 0;
    u8 holder[kBuff];
    const u32 lines = TextRectangleFormat(clipped(text, holder), comBuff, u32(wrap));
    if (lines == 0) return 0;
    comBuff[kBuff - 1] = 0;
    const char* buf = reinterpret_cast<const char*>(comBuff);
    size_t start = 0;
    if (lines > 1) {
        const char* last = std::strrchr(buf, '\n');
        start = last ? size_t(last - buf) : 0;
    }
    return long(GetWidth(comBuff + start, std::strlen(buf + start)));
}
