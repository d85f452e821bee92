// Copies out of the embedded frame buffer: to a display buffer (RGB565, one
// host-order u16 per pixel, with the vertical filter and line doubling) and to
// textures in any encodable format, optionally halved for a mipmap level.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "sdk/gx/gx_copied_texture.h"
#include "sdk/gx/gx_depth_tiles.h"
#include "sdk/gx/gx_efb_held.h"
#include "sdk/gx/gx_efb_rows.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_video.h"
#include "sdk/gx/gx_state.h"
#include "sdk/gx/gx_texconv.h"

namespace {

using gxi::kEfbHeight;
using gxi::kEfbWidth;

// The copy-clear colour as a frame-buffer pixel.
u32 clearColorWord() {
    const auto& s = gxi::state();
    return u32(s.clearColor.r) | u32(s.clearColor.g) << 8 | u32(s.clearColor.b) << 16 | u32(s.clearColor.a) << 24;
}

void clearRect(int left, int top, int w, int h) {
    const auto& s = gxi::state();
    const u32 c = clearColorWord();
    const int x0 = std::max(left, 0), x1 = std::min(left + w, kEfbWidth);
    if (x0 >= x1) return;
    for (int y = std::max(top, 0); y < std::min(top + h, kEfbHeight); ++y) {
        gxi::fillWords(gxi::efbColor() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), c);
        gxi::fillWords(gxi::efbDepth() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), s.clearZ);
        gxi::staleDepthTiles(y, x0, x1);
    }
}

inline u32 efbAt(int x, int y) {
    x = std::clamp(x, 0, kEfbWidth - 1);
    y = std::clamp(y, 0, kEfbHeight - 1);
    return gxi::efbColor()[size_t(y) * kEfbWidth + x];
}

u32 depthAsColor(int x, int y) {
    x = std::clamp(x, 0, kEfbWidth - 1);
    y = std::clamp(y, 0, kEfbHeight - 1);
    u32 z = gxi::efbDepth()[size_t(y) * kEfbWidth + x];
    // Depth copies keep the top byte where intensity is read.
    u32 hi = z >> 16;
    return hi | hi << 8 | hi << 16 | 0xFF000000u;
}

}  // namespace

namespace {

struct DispCopy {
    int left, top, w, h, stride;
    u32 outLines;
    f32 yscale;
    int above, centre, below;
    u8* out;
    bool clear;
    u32 clearColor, clearZ;
    std::atomic<int> met{0};
};

// Which worker's bands hold each frame-buffer row.
struct RowOwners {
    u8 of[kEfbHeight];
    explicit RowOwners(int workers) {
        int k = 0;
        for (int y = 0; y < kEfbHeight; ++y) {
            if (!gxi::ownsRow(y, k, workers))
                for (k = 0; k + 1 < workers && !gxi::ownsRow(y, k, workers);) ++k;
            of[y] = static_cast<u8>(k);
        }
    }
};

// Waits until every worker running the task has come here `round` times, so
// rows other workers still read are cleared only once they have read them.
// The others usually come soon: a spin that lets other threads run now and
// then, and only after a long wait sleep until the last one wakes everybody.
void meet(std::atomic<int>& met, int workers, int round) {
    if (workers <= 1) return;
    const int all = workers * round;
    int seen = met.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (seen >= all) {
        met.notify_all();
        return;
    }
    for (int spin = 1; spin <= 20000; ++spin) {
        if ((spin & 63) == 0) std::this_thread::yield();
#if defined(__SSE2__)
        else _mm_pause();
#endif
        if ((seen = met.load(std::memory_order_acquire)) >= all) return;
    }
    while ((seen = met.load(std::memory_order_acquire)) < all) met.wait(seen, std::memory_order_acquire);
}

inline u16 to565(u32 r, u32 g, u32 b) { return static_cast<u16>(((r & 0xF8) << 8) | ((g >> 2) << 5) | (b >> 3)); }

// r, g and b of a pixel in 16-bit lanes of a 64-bit word.
inline u64 spread(u32 p) { return u64(p & 0xFF) | u64(p & 0xFF00) << 8 | u64(p & 0xFF0000) << 16; }

#if defined(__SSE2__)
// Four RGBA pixels (their bytes widened to 16-bit lanes by the caller and
// already saturated back to bytes in p) to four RGB565 pixels.
inline void store565x4(__m128i p, u8* dst) {
    const __m128i px = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0xF8)), 8),
                     _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x7E0))),
        _mm_and_si128(_mm_srli_epi32(p, 19), _mm_set1_epi32(0x1F)));
    // Each value fits 16 bits: sign-extended first so the signed pack keeps it whole.
    const __m128i h = _mm_srai_epi32(_mm_slli_epi32(px, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(h, h));
}
#endif

#if defined(__x86_64__)
// Eight pixels at a time where the machine has 256-bit integer lanes: the
// same sums as below. Returns the pixels done.
struct Weights8 {
    __m256i a, c, b;
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i weighted8(const Weights8& k, __m256i a, __m256i c,
                                                                      __m256i b) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, k.a), _mm256_mullo_epi16(c, k.c)),
                                       _mm256_add_epi16(_mm256_mullo_epi16(b, k.b), _mm256_set1_epi16(32)));
    return _mm256_srli_epi16(s, 6);
}

[[gnu::target("avx2")]] int filterLine8(const u32* ra, const u32* rc, const u32* rb, int w, u32 above, u32 centre,
                                       u32 below, u8* dst) {
    const Weights8 k{_mm256_set1_epi16(static_cast<short>(above)), _mm256_set1_epi16(static_cast<short>(centre)),
                     _mm256_set1_epi16(static_cast<short>(below))};
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + x));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rc + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb + x));
        // Within each 128-bit half: pixels 0-1 low, 2-3 high; packing puts them back in order.
        const __m256i lo =
            weighted8(k, _mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(b, zero));
        const __m256i hi =
            weighted8(k, _mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(b, zero));
        const __m256i p = _mm256_packus_epi16(lo, hi);
        const __m256i px = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0xF8)), 8),
                            _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x7E0))),
            _mm256_and_si256(_mm256_srli_epi32(p, 19), _mm256_set1_epi32(0x1F)));
        const __m256i h = _mm256_srai_epi32(_mm256_slli_epi32(px, 16), 16);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(h, h), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm256_castsi256_si128(packed));
    }
    return x;
}

// The RGB565 form of eight RGBA pixels in the 16-bit halves of their 32-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i to565x8(__m256i p) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0xF8)), 8),
                                           _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x7E0))),
                           _mm256_and_si256(_mm256_srli_epi32(p, 19), _mm256_set1_epi32(0x1F)));
}

// convertLine sixteen pixels at a time. Returns the pixels done.
[[gnu::target("avx2")]] int convertLine16(const u32* rc, int w, u8* dst) {
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m256i a = to565x8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rc + x)));
        const __m256i b = to565x8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rc + x + 8)));
        // Each value fits 16 bits, so the unsigned pack keeps it; it interleaves the halves, put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * x), packed);
    }
    return x;
}

// n words of p set to v, 256 bits at a time.
[[gnu::target("avx2")]] void fillWords8(u32* p, size_t n, u32 v) {
    const __m256i lanes = _mm256_set1_epi32(static_cast<int>(v));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 8), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 16), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 24), lanes);
    }
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), lanes);
    for (; i < n; ++i) p[i] = v;
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// The frame buffer's words filled with the machine's widest stores.
inline void fillRow(u32* p, size_t n, u32 v) {
#if defined(__x86_64__)
    if (haveAvx2() && (v & 0xFF) * 0x01010101u != v) return fillWords8(p, n, v);
#endif
    gxi::fillWords(p, n, v);
}

// Colour and depth of part of one row set to the copy's clear values.
inline void clearRowSpan(int y, int x0, int x1, u32 color, u32 z) {
    fillRow(gxi::efbColor() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), color);
    fillRow(gxi::efbDepth() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), z);
    gxi::staleDepthTiles(y, x0, x1);  // this worker's row: its tile row is too
}

// One output line from source rows a, c and b (the whole line inside the
// frame buffer), filtered with the three weights, which sum to at most 256:
// each channel's weighted sum then fits its 16-bit lane.
void filterLine(const u32* ra, const u32* rc, const u32* rb, int w, u32 above, u32 centre, u32 below, u8* dst) {
    int x = 0;
#if defined(__x86_64__)
    if (haveAvx2()) x = filterLine8(ra, rc, rb, w, above, centre, below, dst);
#endif
#if defined(__SSE2__)
    // Four pixels at a time, the same sums in 16-bit lanes; saturating to a byte is the clamp to 255.
    const __m128i wa = _mm_set1_epi16(static_cast<short>(above)), wc = _mm_set1_epi16(static_cast<short>(centre));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(below)), round = _mm_set1_epi16(32);
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i a, __m128i c, __m128i b) {
        const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(c, wc)),
                                        _mm_add_epi16(_mm_mullo_epi16(b, wb), round));
        return _mm_srli_epi16(s, 6);
    };
    for (; x + 4 <= w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rc + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + x));
        const __m128i lo = sum(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = sum(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(b, zero));
        store565x4(_mm_packus_epi16(lo, hi), dst + 2 * x);
    }
#endif
    for (; x < w; ++x) {
        const u64 acc = spread(ra[x]) * above + spread(rc[x]) * centre + spread(rb[x]) * below + 0x0000002000200020ull;
        const u32 r = std::min<u32>(u32(acc >> 6) & 0x3FF, 255), g = std::min<u32>(u32(acc >> 22) & 0x3FF, 255),
                  b = std::min<u32>(u32(acc >> 38) & 0x3FF, 255);
        const u16 px = to565(r, g, b);
        std::memcpy(dst + 2 * x, &px, 2);
    }
}

// One output line of a copy without the filter.
void convertLine(const u32* rc, int w, u8* dst) {
    int x = 0;
#if defined(__x86_64__)
    if (haveAvx2()) x = convertLine16(rc, w, dst);
#endif
#if defined(__SSE2__)
    for (; x + 4 <= w; x += 4) store565x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rc + x)), dst + 2 * x);
#endif
    for (; x < w; ++x) {
        const u32 p = rc[x];
        const u16 px = to565(p & 255, (p >> 8) & 255, (p >> 16) & 255);
        std::memcpy(dst + 2 * x, &px, 2);
    }
}

// The display copy of a rectangle inside the frame buffer, and its clear, as
// one pass over this worker's rows. Each worker starts when its own bands are
// drawn: lines it can make from its own rows come first, each row cleared once
// the lines below have passed it; lines that read another worker's rows wait
// until every worker has arrived, and those rows are cleared only after that.
void copyDispBands(void* ctx, int worker, int workers) {
    DispCopy& c = *static_cast<DispCopy*>(ctx);
    const bool plain = c.above == 0 && c.below == 0 && c.centre == 64;
    const int bottom = c.top + c.h - 1;
    struct Line {
        int ya, yc, yb;
    };
    auto lineRows = [&](u32 oy) {
        const int sy = c.top + static_cast<int>(oy / c.yscale);
        const int yc = std::clamp(sy, 0, kEfbHeight - 1);
        return Line{std::clamp(std::max(sy - 1, c.top), 0, kEfbHeight - 1), yc,
                    std::clamp(std::min(sy + 1, bottom), 0, kEfbHeight - 1)};
    };
    const RowOwners owners(workers);
    auto local = [&](const Line& l) {
        return plain || (owners.of[l.ya] == owners.of[l.yc] && owners.of[l.yb] == owners.of[l.yc]);
    };
    auto mine = [&](int y) { return owners.of[y] == worker; };
    // Rows a line of another worker's (or a later) pass reads.
    bool late[kEfbHeight] = {};
    bool anyLate = false;
    if (workers > 1 && !plain)
        for (u32 oy = 0; oy < c.outLines; ++oy) {
            const Line l = lineRows(oy);
            if (!local(l)) late[l.ya] = late[l.yc] = late[l.yb] = anyLate = true;
        }
    auto row = [&](int y) { return gxi::efbColor() + size_t(y) * kEfbWidth + c.left; };
    auto makeLine = [&](u32 oy, const Line& l) {
        u8* dst = c.out + size_t(oy) * c.stride * 2;
        if (plain) convertLine(row(l.yc), c.w, dst);
        else filterLine(row(l.ya), row(l.yc), row(l.yb), c.w, u32(c.above), u32(c.centre), u32(c.below), dst);
    };
    const int x0 = c.left, x1 = c.left + c.w;
    int cleared = c.top;  // rows above this one are cleared, or left for the last pass
    auto clearUpTo = [&](int end) {
        if (!c.clear) return;
        for (; cleared < end; ++cleared)
            if (mine(cleared) && !late[cleared]) clearRowSpan(cleared, x0, x1, c.clearColor, c.clearZ);
    };
    for (u32 oy = 0; oy < c.outLines; ++oy) {
        const Line l = lineRows(oy);
        // Later lines read from the row above this one's centre on.
        clearUpTo(std::min(l.yc - 1, bottom + 1));
        if (mine(l.yc) && local(l)) makeLine(oy, l);
    }
    clearUpTo(bottom + 1);
    if (!anyLate) return;
    meet(c.met, workers, 1);
    for (u32 oy = 0; oy < c.outLines; ++oy) {
        const Line l = lineRows(oy);
        if (mine(l.yc) && !local(l)) makeLine(oy, l);
    }
    if (!c.clear) return;
    meet(c.met, workers, 2);
    for (int y = c.top; y <= bottom; ++y)
        if (late[y] && mine(y)) clearRowSpan(y, x0, x1, c.clearColor, c.clearZ);
}

// Output lines whose source line is one of this worker's rows (any rectangle,
// after every triangle is in).
void copyDispRows(void* ctx, int worker, int workers) {
    const DispCopy& c = *static_cast<const DispCopy*>(ctx);
    const bool plain = c.above == 0 && c.below == 0 && c.centre == 64;
    const bool inside = c.left >= 0 && c.left + c.w <= kEfbWidth;
    const bool lanes = u32(c.above) + u32(c.centre) + u32(c.below) <= 256;
    for (u32 oy = 0; oy < c.outLines; ++oy) {
        const int sy = c.top + static_cast<int>(oy / c.yscale);
        if (!gxi::ownsRow(std::clamp(sy, 0, kEfbHeight - 1), worker, workers)) continue;
        const int ya = std::max(sy - 1, c.top), yb = std::min(sy + 1, c.top + c.h - 1);
        u8* dst = c.out + size_t(oy) * c.stride * 2;
        if (inside && (plain || lanes)) {
            auto row = [&](int y) { return gxi::efbColor() + size_t(std::clamp(y, 0, kEfbHeight - 1)) * kEfbWidth + c.left; };
            const u32* rc = row(sy);
            if (plain) {
                convertLine(rc, c.w, dst);
            } else {
                filterLine(row(ya), rc, row(yb), c.w, u32(c.above), u32(c.centre), u32(c.below), dst);
            }
            continue;
        }
        for (int x = 0; x < c.w; ++x) {
            u32 rgba = efbAt(c.left + x, sy);
            if (!plain) {
                const u32 pa = efbAt(c.left + x, ya), pc = rgba, pb = efbAt(c.left + x, yb);
                rgba = 0;
                for (int i = 0; i < 3; ++i) {
                    u32 v = (((pa >> (8 * i)) & 255) * c.above + ((pc >> (8 * i)) & 255) * c.centre +
                             ((pb >> (8 * i)) & 255) * c.below + 32) >> 6;
                    rgba |= std::min<u32>(v, 255) << (8 * i);
                }
            }
            const u16 px = static_cast<u16>(((rgba & 0xF8) << 8) | ((rgba >> 5) & 0x7E0) | ((rgba >> 19) & 0x1F));
            std::memcpy(dst + 2 * x, &px, 2);
        }
    }
}

// A copy to a texture straight from the frame buffer's rows, and its clear:
// each row of blocks (its own run of bytes) is encoded by the worker whose
// bands hold its rows, once that worker has drawn them, and its rows cleared
// right after. A row of blocks across two workers' bands waits until every
// worker has arrived; its rows are cleared only after that. For a texture
// drawn with since its last copy each row of blocks is decoded back (from
// its bytes, as a load decodes them; RGB565 straight from the pixels, to the
// same texels) for the texture cache while it is at hand.
struct TexCopy {
    const u32* src;
    int top;
    u32 w, h, format;
    u32 blockH;
    size_t blockRowBytes;
    u8* dst;
    u32* texels;
    u8* source;
    bool clear;
    int clearLeft, clearRight, clearTop, clearBottom;  // columns and rows, ends excluded
    u32 clearColor, clearZ;
    std::atomic<int> met{0};
};

void copyTexBands(void* ctx, int worker, int workers) {
    TexCopy& c = *static_cast<TexCopy*>(ctx);
    const RowOwners owners(workers);
    auto across = [&](u32 y) {  // rows of the row of blocks at y lie in more than one worker's bands
        const u32 end = std::min(y + c.blockH, c.h);
        for (u32 r = y + 1; r < end; ++r)
            if (owners.of[c.top + int(r)] != owners.of[c.top + int(y)]) return true;
        return false;
    };
    auto encode = [&](u32 y) {
        const u32 rows = std::min(c.blockH, c.h - y);
        const size_t at = size_t(y / c.blockH) * c.blockRowBytes;
        const size_t bytes = gxtex::encodeStrided(c.src + size_t(y) * kEfbWidth, c.w, rows, kEfbWidth, c.format, c.dst + at);
        if (!c.texels) return;
        if (c.format == GX_TF_RGB565) {
            for (u32 r = 0; r < rows; ++r)
                gxtex::roundTripRGB565(c.src + size_t(y + r) * kEfbWidth, c.w, c.texels + size_t(y + r) * c.w);
        } else {
            gxtex::decode(c.dst + at, c.w, rows, c.format, nullptr, 0, 0, c.texels + size_t(y) * c.w);
        }
        std::memcpy(c.source + at, c.dst + at, bytes);
    };
    auto clearBlockRows = [&](u32 y, bool wanted) {
        if (!c.clear) return;
        const int end = std::min(c.top + int(std::min(y + c.blockH, c.h)), c.clearBottom);
        for (int r = std::max(c.top + int(y), c.clearTop); r < end; ++r)
            if (owners.of[r] == worker && across(y) == wanted) clearRowSpan(r, c.clearLeft, c.clearRight, c.clearColor, c.clearZ);
    };
    bool anyAcross = false;
    for (u32 y = 0; y < c.h; y += c.blockH) {
        if (across(y)) {
            anyAcross = true;
            continue;
        }
        if (owners.of[c.top + int(y)] != worker) continue;
        encode(y);
        clearBlockRows(y, false);
    }
    if (!anyAcross) return;
    meet(c.met, workers, 1);
    for (u32 y = 0; y < c.h; y += c.blockH)
        if (across(y) && owners.of[c.top + int(y)] == worker) encode(y);
    if (!c.clear) return;
    meet(c.met, workers, 2);
    for (u32 y = 0; y < c.h; y += c.blockH)
        if (across(y)) clearBlockRows(y, true);
}

struct ClearRows {
    int left, top, w, h;
};

void clearRows(void* ctx, int worker, int workers) {
    const ClearRows& c = *static_cast<const ClearRows*>(ctx);
    const auto& s = gxi::state();
    const u32 col = clearColorWord();
    const int x0 = std::max(c.left, 0), x1 = std::min(c.left + c.w, kEfbWidth);
    if (x0 >= x1) return;
    for (int y = std::max(c.top, 0); y < std::min(c.top + c.h, kEfbHeight); ++y) {
        if (!gxi::ownsRow(y, worker, workers)) continue;
        fillRow(gxi::efbColor() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), col);
        fillRow(gxi::efbDepth() + size_t(y) * kEfbWidth + x0, size_t(x1 - x0), s.clearZ);
        gxi::staleDepthTiles(y, x0, x1);  // this worker's row: its tile row is too
    }
}

}  // namespace

void GXCopyDisp(void* dest, GXBool clear) {
    const auto& s = gxi::state();
    if (!dest) return;
    gxi::settleEfb();
    DispCopy c;
    c.left = s.dispSrcLeft, c.top = s.dispSrcTop, c.w = s.dispSrcW, c.h = s.dispSrcH;
    c.outLines = static_cast<u32>(c.h * s.dispYScale);
    c.yscale = s.dispYScale;
    c.stride = std::max<int>(s.dispDstW, c.w);
    c.above = 0, c.centre = 64, c.below = 0;
    if (s.vfEnable) {
        c.above = s.vfilter[0] + s.vfilter[1];
        c.centre = s.vfilter[2] + s.vfilter[3] + s.vfilter[4];
        c.below = s.vfilter[5] + s.vfilter[6];
    }
    c.out = static_cast<u8*>(dest);
    c.clear = clear;
    c.clearColor = clearColorWord(), c.clearZ = s.clearZ;
    HostVideoRegister();  // whoever makes frames gets them shown
    const bool lanes = u32(c.above) + u32(c.centre) + u32(c.below) <= 256;
    if (lanes && c.w > 0 && c.h > 0 && c.left >= 0 && c.left + c.w <= kEfbWidth && c.top >= 0 &&
        c.top + c.h <= kEfbHeight) {
        gxi::runOnRows(copyDispBands, &c);
    } else {
        // The filter reads neighbouring rows, so every triangle must be in first.
        if (c.above || c.below) gxi::flushRaster();
        gxi::runOnRows(copyDispRows, &c);
        if (clear) {
            ClearRows cr{c.left, c.top, c.w, c.h};
            gxi::runOnRows(clearRows, &cr);
        }
    }
    hostVideoNoteDisplayBuffer(dest, static_cast<u32>(c.w), c.outLines, static_cast<u32>(c.stride));
}

void GXCopyTex(void* dest, GXBool clear) {
    const auto& s = gxi::state();
    if (!dest) return;
    const int left = s.texSrcLeft, top = s.texSrcTop;
    const u32 w = s.texDstW, h = s.texDstH;
    if (w == 0 || h == 0) return;
    gxi::settleEfb();
    const bool depth = s.texDstFmt == GX_TF_Z8 || s.texDstFmt == GX_TF_Z16 || s.texDstFmt == GX_TF_Z24X8;
    if (!depth && !s.texDstMip && left >= 0 && top >= 0 && left + int(w) <= kEfbWidth && top + int(h) <= kEfbHeight) {
        // Colours straight from the frame buffer's rows, no copy of them first.
        gxtex::BlockShape b;
        const int cw = std::min<int>(int(w), s.texSrcW ? s.texSrcW : int(w));
        const int ch = std::min<int>(int(h), s.texSrcH ? s.texSrcH : int(h));
        if (gxtex::blockShape(s.texDstFmt, &b) && !gxtex::isIndexed(s.texDstFmt)) {
            TexCopy c;
            c.src = gxi::efbColor() + size_t(top) * kEfbWidth + left;
            c.top = top, c.w = w, c.h = h, c.format = s.texDstFmt, c.blockH = b.height;
            c.blockRowBytes = gxtex::levelSize(s.texDstFmt, w, b.height);
            c.dst = static_cast<u8*>(dest);
            const size_t bytes = gxtex::levelSize(s.texDstFmt, w, h);
            const bool handOff = gxi::copiedTexelsWanted(dest, w, h, s.texDstFmt);
            c.texels = nullptr, c.source = nullptr;
            if (handOff) {
                gxi::CopiedTexels& out = gxi::copiedTexelBuffers(size_t(w) * h, bytes);
                c.texels = out.texels.data(), c.source = out.source.data();
            }
            c.clear = clear;
            c.clearLeft = left, c.clearRight = left + cw, c.clearTop = top, c.clearBottom = top + ch;
            c.clearColor = clearColorWord(), c.clearZ = s.clearZ;
            gxi::runOnRows(copyTexBands, &c);
            gxi::invalidateTexturesAt(dest, bytes);
            if (handOff) gxi::adoptCopiedTexels(dest, w, h, s.texDstFmt);
        } else if (clear) {
            ClearRows cr{left, top, cw, ch};
            gxi::runOnRows(clearRows, &cr);
        }
        return;
    }
    gxi::flushRaster();
    std::vector<u32> img(size_t(w) * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            int sx = left + int(s.texDstMip ? 2 * x : x), sy = top + int(s.texDstMip ? 2 * y : y);
            u32 p;
            if (!s.texDstMip) {
                p = depth ? depthAsColor(sx, sy) : efbAt(sx, sy);
            } else {
                u32 q[4] = {efbAt(sx, sy), efbAt(sx + 1, sy), efbAt(sx, sy + 1), efbAt(sx + 1, sy + 1)};
                if (depth) q[0] = depthAsColor(sx, sy), q[1] = depthAsColor(sx + 1, sy), q[2] = depthAsColor(sx, sy + 1),
                           q[3] = depthAsColor(sx + 1, sy + 1);
                p = 0;
                for (int i = 0; i < 4; ++i) {
                    u32 sum = 0;
                    for (u32 v : q) sum += (v >> (8 * i)) & 255;
                    p |= ((sum + 2) / 4) << (8 * i);
                }
            }
            img[size_t(y) * w + x] = p;
        }
    if (s.texDstFmt == GX_TF_Z24X8) {
        // Keep the full depth in the three colour bytes.
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                int sx = std::clamp(left + int(s.texDstMip ? 2 * x : x), 0, kEfbWidth - 1);
                int sy = std::clamp(top + int(s.texDstMip ? 2 * y : y), 0, kEfbHeight - 1);
                u32 z = gxi::efbDepth()[size_t(sy) * kEfbWidth + sx];
                img[size_t(y) * w + x] = (z >> 16) | ((z >> 8) & 255) << 8 | (z & 255) << 16;
            }
    }
    size_t bytes = gxtex::encode(img.data(), w, h, s.texDstFmt, dest);
    if (bytes) gxi::invalidateTexturesAt(dest, bytes);
    if (clear) {
        int sw = int(s.texDstMip ? 2 * w : w), sh = int(s.texDstMip ? 2 * h : h);
        clearRect(left, top, std::min<int>(sw, s.texSrcW ? s.texSrcW : sw), std::min<int>(sh, s.texSrcH ? s.texSrcH : sh));
    }
}

u32 gxHostEfbPixel(int x, int y) {
    gxi::settleEfbIn(x, y, x + 1, y + 1);
    gxi::flushRaster();
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    return gxi::efbColor()[size_t(y) * kEfbWidth + x];
}

u32 gxHostEfbDepth(int x, int y) {
    gxi::settleEfbIn(x, y, x + 1, y + 1);
    gxi::flushRaster();
    if (x < 0 || y < 0 || x >= kEfbWidth || y >= kEfbHeight) return 0;
    return gxi::efbDepth()[size_t(y) * kEfbWidth + x];
}

void gxHostReset() { gxi::resetState(); }
void gxHostSetRasterThreads(int n) { gxi::setRasterThreads(n); }

namespace {

struct HostClear {
    int x0, x1, top, bottom;  // columns and rows, ends excluded
    u32 color, depth;
    bool clearColor, clearDepth;
};

// Each worker clears its own rows once it has drawn them.
void hostClearRows(void* ctx, int worker, int workers) {
    const HostClear& c = *static_cast<const HostClear*>(ctx);
    for (int y = c.top; y < c.bottom; ++y) {
        if (!gxi::ownsRow(y, worker, workers)) continue;
        if (c.clearColor) fillRow(gxi::efbColor() + size_t(y) * kEfbWidth + c.x0, size_t(c.x1 - c.x0), c.color);
        if (c.clearDepth) {
            fillRow(gxi::efbDepth() + size_t(y) * kEfbWidth + c.x0, size_t(c.x1 - c.x0), c.depth);
            gxi::staleDepthTiles(y, c.x0, c.x1);  // this worker's row: its tile row is too
        }
    }
}

}  // namespace

void gxHostClearEfb(int left, int top, int width, int height, GXColor color, u32 depth, bool clearColor,
                    bool clearDepth) {
    HostClear c;
    c.color = u32(color.r) | u32(color.g) << 8 | u32(color.b) << 16 | u32(color.a) << 24;
    c.depth = depth & 0xFFFFFF;
    c.clearColor = clearColor, c.clearDepth = clearDepth;
    c.x0 = std::max(left, 0), c.x1 = std::min(left + width, kEfbWidth);
    c.top = std::max(top, 0), c.bottom = std::min(top + height, kEfbHeight);
    // Nothing to clear still waits for every triangle, as a clear does.
    if (c.x0 >= c.x1 || c.top >= c.bottom || !(clearColor || clearDepth)) return gxi::flushRaster();
    gxi::settleEfbForClear(c.x0, c.top, c.x1, c.bottom, clearColor, clearDepth);
    // A small one with nothing queued costs less here than a hand-off (gx_efb_rows.h).
    if (!gxi::efbRowsOnWorkers(c.x1 - c.x0, c.bottom - c.top)) return hostClearRows(&c, 0, 1);
    gxi::runOnRows(hostClearRows, &c);
}
