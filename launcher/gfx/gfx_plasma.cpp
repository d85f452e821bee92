/*
 * Produces an animated plasma texture from one fixed image of palette indices and colour tables
 * that change. gc_sys_AllocPlasma creates the map and lookup tables, computes six long palettes
 * and draws the image by repeated subdivision with random offsets. gc_sys_PlasmaRefreshPalette
 * then copies a 256-entry window of a palette into the lookup tables, so motion comes from sliding
 * that window and the texels stay as they are. The global seed drives the random numbers, and
 * plasmaBuild restarts it.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_plasma.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/memx.h"
#include "sdk/os/os_cache.h"

s32 _rtt_PlasmaSeed = 0;
// Corner values of the image, one row per variant, in the order top left, bottom right, bottom
// left, top right.
const u8 uStart[6][4] = {{0x00, 0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00, 0x00}, {0x00, 0xFF, 0xFF, 0x00},
                         {0xFF, 0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0xFF, 0x00}};

namespace {

float nextRandom() {
    // The step is done unsigned because signed overflow is undefined in C++, while unsigned values
    // wrap.
    _rtt_PlasmaSeed = s32(u32(_rtt_PlasmaSeed) * 1103515245u + 12345u);
    // Uses the low 31 bits. The conversion to float can round the largest values up to exactly
    // 1.0, so callers must cope with that end point.
    return float(u32(_rtt_PlasmaSeed) & 0x7FFFFFFF) * (1.0f / 2147483648.0f);
}

float clamp01(float v) { return v >= 1.0f ? 1.0f : (v <= 0.0f ? 0.0f : v); }

float power(float v, int n) {
    float r = v;
    for (int i = 1; i < n; ++i) r *= v;
    return r;
}

constexpr float kDeg = 3.14159265358979f / 180.0f;

// A lookup table has 256 entries of two bytes. Both texture objects share the same texels but name
// different tables, so one image can be shown in two colourings. Missing tables are skipped.
void loadTluts(sGCCONTEXT* s) {
    for (int t = 0; t < 2; ++t) {
        if (!s->m_pTlut[t]) continue;
        GXInitTlutObj(&s->m_TlutObj[t], s->m_pTlut[t], GX_TL_RGB5A3, 256);
        GXLoadTlut(&s->m_TlutObj[t], u32(t));
        DCFlushRange(s->m_pTlut[t], 512);
        if (s->m_PlasmaSlot.m_pMap)
            GXInitTexObjCI(&s->m_PlasmaTex[t], s->m_PlasmaSlot.m_pMap->m_pTexels, 256, 256, GX_TF_C8, GX_REPEAT,
                           GX_REPEAT, GX_FALSE, u32(t));
    }
}

}  // namespace

// Components must be 0-255 or their bits would run into each other. Alpha of 224 and up selects
// the opaque form with 5 bits per colour: full red gives 0xFC00. Lower alpha keeps 3 bits and
// leaves 4 per colour: red at alpha 128 gives 0x4F00.
u16 plasmaPackRGB5A3(int r, int g, int b, int a) {
    const int a3 = a >> 5;
    if (a3 == 7) return u16(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return u16(a3 << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// Sets the middle of each edge to the average of its two corners plus a random offset, then the
// centre, and repeats on the four quarters with half the offset range.
void plasmaSubDivide(u8* buf, u16 w, u16 R, u16 x0, u16 y0, u16 x1, u16 y1) {
    auto at = [buf, w](int x, int y) -> u8& { return buf[size_t(y) * w + x]; };
    const int TL = at(x0, y0), BL = at(x0, y1), TR = at(x1, y0), BR = at(x1, y1);
    const int mx = (x0 + x1) >> 1, my = (y0 + y1) >> 1;
    auto offset = [R]() { return int((2.0f * R + 1.0f) * nextRandom() - float(R)); };
    // The lower limit is 1 because a zero byte means not yet set.
    auto clampByte = [](int v) { return std::clamp<int>(s16(v), 1, 255); };
    // All four offsets are drawn even if the texel is already set, so the random sequence does not
    // depend on the buffer contents.
    const int left = clampByte(((TL + BL) >> 1) + offset());
    const int right = clampByte(((TR + BR) >> 1) + offset());
    const int top = clampByte(((TL + TR) >> 1) + offset());
    const int bottom = clampByte(((BL + BR) >> 1) + offset());
    auto put = [&](int x, int y, int v) {
        // The first value wins. Neighbouring quarters share an edge, and overwriting it would
        // leave a seam against texels derived from the earlier value.
        if (at(x, y) == 0) at(x, y) = u8(v);
    };
    put(x0, my, left);
    put(x1, my, right);
    put(mx, y0, top);
    put(mx, y1, bottom);
    put(mx, my, (left + right + top + bottom) >> 2);
    // Ends when the halves cannot shrink further in one direction: x0 = 4 and x1 = 5 give mx = 4.
    if (mx == x0 || my == y0) return;
    const u16 r2 = u16(R >> 1);
    plasmaSubDivide(buf, w, r2, x0, y0, u16(mx), u16(my));
    plasmaSubDivide(buf, w, r2, u16(mx), y0, x1, u16(my));
    plasmaSubDivide(buf, w, r2, x0, u16(my), u16(mx), y1);
    plasmaSubDivide(buf, w, r2, u16(mx), u16(my), x1, y1);
}

// The same seed, size and roughness give the same image. Buffers under 2 x 2 are refused.
void plasmaBuild(u8* buf, int w, int h, long seed, u16 roughness) {
    if (!buf || w < 2 || h < 2) return;
    _rtt_PlasmaSeed = s32(u32(seed) * 1103515245u + 12345u);
    const float r = float(u32(_rtt_PlasmaSeed) & 0x7FFFFFFF) * (1.0f / 2147483648.0f);
    // The mask leaves even numbers, so rows 0, 2 and 4 are used: r = 0.5 gives 3, then 2.
    int k = int(7 * r) & 6;
    if (k > 5) k = 0;  // the table has six rows
    std::memset(buf, 0, size_t(w) * h);
    auto put = [buf](size_t i, u8 v) {
        if (buf[i] == 0) buf[i] = v;
    };
    put(0, uStart[k][0]);
    put(size_t(h - 1) * w + w - 1, uStart[k][1]);
    put(size_t(h - 1) * w, uStart[k][2]);
    put(size_t(w - 1), uStart[k][3]);
    plasmaSubDivide(buf, u16(w), roughness, 0, 0, u16(w - 1), u16(h - 1));
}

// Each palette has 768 entries so that a 256-entry window can start anywhere from 0 to 512.
void plasmaBuildPalettes(u16 P[6][768]) {
    u16* X = P[0];
    u16* Y = P[1];
    std::fill(X, X + 768, 0);
    for (int i = 0; i < 32; ++i) {
        const float s = clamp01(std::sin(2 * i * 1.4285714f * kDeg));
        // This rising ramp fills entries 256 to 287 and the falling one below fills 288 to 351.
        // The rest stays transparent, so sliding the window moves a bright band through the image.
        X[256 + i] = plasmaPackRGB5A3(int(255 * s), int(255 * power(s, 8)), int(64 * power(s, 32)),
                                      int(255 * clamp01(2 * power(s, 8))));
    }
    for (int i = 0; i < 64; ++i) {
        const float c = clamp01(std::cos(2 * i * 0.70866144f * kDeg));
        X[288 + i] = plasmaPackRGB5A3(int(255 * c), int(255 * power(c, 4)), int(64 * power(c, 8)),
                                      int(255 * clamp01(2 * c)));
    }
    // Opaque white up to the peak of the band in the first palette, transparent from there on.
    for (int j = 0; j < 768; ++j) Y[j] = j < 288 ? 0xFFFF : 0;
    float prevB = 0.0f;
    for (int j = 0; j < 768; ++j) {
        // Angles are in degrees, so this wave repeats every 90 entries and the one in a every 180.
        // The negative half of each is clamped to zero.
        const float c = 0.66f * clamp01(std::cos(4 * j * kDeg));
        P[2][j] = plasmaPackRGB5A3(int(255 * c), int(255 * c * c), int(64 * c * c), int(255 * clamp01(2 * c * c)));
        const float a = 0.9f * clamp01(std::cos(2 * j * kDeg));
        const int alphaA = int(255 * clamp01(2 * power(a, 8)));
        P[3][j] = plasmaPackRGB5A3(int(255 * a), int(255 * power(a, 8)), int(64 * power(a, 32)), alphaA);
        P[5][j] = plasmaPackRGB5A3(int(64 * power(a, 32)), int(255 * power(a, 8)), int(255 * a), alphaA);
        const float b = c;
        // Uses the value of the entry before, which shifts this highlight by one step; the first
        // entry has no predecessor and gets 0.
        const float q = j == 0 ? 0.0f : power(prevB, 8);
        P[4][j] = plasmaPackRGB5A3(int((255 * b * b + 64 * q) / 2), int((128 * b * b + 255 * q) / 2),
                                   int((255 * b + 255 * a) / 2), int(255 * clamp01(2 * b * b)));
        prevB = b;
    }
}

// Both context pointers must be valid. The lookup tables receive their colours later, from
// gc_sys_PlasmaRefreshPalette.
void gc_sys_AllocPlasma() {
    sGCCONTEXT* s = pGCContext;
    std::memset(s->m_Plasma, 0, sizeof s->m_Plasma);
    Def_GC_MAPSLOT& slot = s->m_PlasmaSlot;
    std::memset(&slot, 0, sizeof slot);
    slot.m_Width = slot.m_Height = 256;
    slot.m_NumRegions = 1;
    slot.m_pMap = gfxCreateNativeMap(0, 65536, 0);
    if (slot.m_pMap) {
        GXInitTexObjCI(&slot.m_pMap->m_TexObj, slot.m_pMap->m_pTexels, 256, 256, GX_TF_C8, GX_REPEAT, GX_REPEAT,
                       GX_FALSE, 0);
        GXInitTexObjLOD(&slot.m_pMap->m_TexObj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    auto* ctx = static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext);
    for (int t = 0; t < 2; ++t)
        s->m_pTlut[t] = static_cast<u16*>(memxAllocate(512, __FILE__, "tlut", __LINE__, ctx->m_pHeap));
    loadTluts(s);
    plasmaBuildPalettes(s->m_Pal);
    s->m_PlasmaWord = 0;
    u8* scratch = static_cast<u8*>(memxScratchLock(0));
    // The image is 256 x 256 at one byte per index, so it is drawn only if 65536 scratch bytes and
    // a map are available.
    if (scratch && memxScratchSize() >= 65536 && slot.m_pMap) {
        plasmaBuild(scratch, 256, 256, 230297, 255);
        gc_sys_WriteImage_A8(scratch, 256, 256, static_cast<u8*>(slot.m_pMap->m_pTexels));
        DCStoreRange(slot.m_pMap->m_pTexels, 65536);
    }
    if (scratch) memxScratchUnlock(scratch);
}

void gc_sys_FreePlasma() {
    sGCCONTEXT* s = pGCContext;
    auto* ctx = static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext);
    if (s->m_PlasmaSlot.m_pMap) {
        void* p = s->m_PlasmaSlot.m_pMap->m_pTexels;
        memxFree(p, ctx->m_pHeap);
        s->m_PlasmaSlot.m_pMap = nullptr;
    }
    // Clearing each pointer makes loadTluts skip the table afterwards.
    for (u16*& t : s->m_pTlut) {
        void* p = t;
        memxFree(p, ctx->m_pHeap);
        t = nullptr;
    }
}

void gc_sys_PlasmaRefreshPalette(s16 position, unsigned long mode) {
    sGCCONTEXT* s = pGCContext;
    // The limit of 512 keeps the window inside the palette, as 512 + 256 = 768.
    const int p = std::clamp<int>(position, 0, 512);
    if (s->m_pTlut[0] && s->m_pTlut[1]) {
        // Mode 0 fills both tables from the first two palettes at the same position. Modes 1 to 4
        // fill the first table from palettes 2 to 5 and leave the second alone. Other modes change
        // no colours, but the tables are still loaded again.
        if (mode == 0) {
            std::memcpy(s->m_pTlut[0], &s->m_Pal[0][p], 512);
            std::memcpy(s->m_pTlut[1], &s->m_Pal[1][p], 512);
        } else if (mode >= 1 && mode <= 4) {
            std::memcpy(s->m_pTlut[0], &s->m_Pal[1 + mode][p], 512);
        }
    }
    loadTluts(s);
}
