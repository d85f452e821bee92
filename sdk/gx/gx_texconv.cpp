/*
 * Converts texture levels between a plain image of 32-bit pixels (red in the low byte, alpha in
 * the high one) and the graphics processor's formats, which store texels in small blocks.
 * blockShape gives a format's block geometry, which sizes the data and drives the walk in block
 * order; decoding fills a linear image, encoding reads one that may have a wider stride or takes
 * palette indices. Whole-block vector paths stand beside the texel-by-texel ones and must give the
 * same bytes, so a change to one format's arithmetic has to be made in both. 16-bit values are
 * read and written in the host's byte order. Nothing is kept between calls except the cached
 * answer to whether the processor has AVX2.
 */
#include "sdk/gx/gx_texconv.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gxtex {
namespace {

// The components are not masked, so each must be at most 255 or it spills into the next channel.
u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
u32 ch(u32 p, int i) { return (p >> (8 * i)) & 255; }
// The weights add up to 256 and 128 rounds to nearest, so the result stays within a byte: white
// gives (255 * 256 + 128) >> 8 = 255.
u32 luma(u32 p) { return (ch(p, 0) * 77 + ch(p, 1) * 150 + ch(p, 2) * 29 + 128) >> 8; }
// The top bits are repeated below so that the ends of the range are exact: 31 becomes 248 | 7 =
// 255, and 16 becomes 128 | 4 = 132.
u32 expand5(u32 v) { return (v << 3) | (v >> 2); }
u32 expand6(u32 v) { return (v << 2) | (v >> 4); }
// Multiplying by 17 repeats the nibble, v << 4 | v, so 15 gives 255.
u32 expand4(u32 v) { return v * 17; }
// Three bits repeated until eight are filled: 5 gives 160 | 20 | 2 = 182, and 7 gives 255.
u32 expand3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }

// Goes through memcpy because the pointer need not be aligned for a u16.
u16 rd16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
void wr16(u8* p, u16 v) { std::memcpy(p, &v, 2); }

// Walks every texel of a level in block order: fn(x, y, blockPtr, indexInBlock).
template <typename Fn>
void forTexels(u32 width, u32 height, const BlockShape& b, u8* base, Fn&& fn) {
    // Rounded up, so a level that ends inside a block still gets that block: 10 texels in blocks 4
    // wide take 3 blocks.
    u32 bx = (width + b.width - 1) / b.width;
    u32 by = (height + b.height - 1) / b.height;
    for (u32 ty = 0; ty < by; ++ty)
        for (u32 tx = 0; tx < bx; ++tx) {
            // Blocks lie one after another, a row of blocks at a time; the cast comes first so the
            // product is not worked out in 32 bits.
            u8* blk = base + (size_t(ty) * bx + tx) * b.bytes;
            for (u32 iy = 0; iy < b.height; ++iy)
                for (u32 ix = 0; ix < b.width; ++ix) {
                    u32 x = tx * b.width + ix, y = ty * b.height + iy;
                    // Texels of an edge block that lie beyond the level are skipped: a decoder
                    // never writes outside its image, and an encoder leaves those bits of the
                    // block as they were.
                    if (x < width && y < height) fn(x, y, blk, iy * b.width + ix);
                }
        }
}

// A missing palette or an index past its end gives 0, transparent black, so callers may pass
// indices straight from texture data. A palette format other than IA8 and RGB565 is read as
// RGB5A3.
u32 paletteEntry(const u16* pal, u32 fmt, u32 entries, u32 idx) {
    if (!pal || idx >= entries) return 0;
    u16 v = pal[idx];
    switch (fmt) {
        case GX_TL_IA8: return unpackIA8(v);
        case GX_TL_RGB565: return unpackRGB565(v);
        default: return unpackRGB5A3(v);
    }
}

// Eight bytes make 16 texels: two RGB565 end colours, then one byte a row holding four 2-bit
// palette indices. The texels come out row by row.
void decodeCmprBlock(const u8* blk, u32 out[16]) {
    u16 c0 = rd16(blk), c1 = rd16(blk + 2);
    u32 p[4];
    p[0] = unpackRGB565(c0);
    p[1] = unpackRGB565(c1);
    // The order of the packed end colours is itself the mode flag. With c0 greater, the two other
    // entries lie at thirds between the ends: reds of 255 and 0 give 170 and 85. Otherwise entry 2
    // is the midpoint and entry 3 is transparent.
    if (c0 > c1) {
        p[2] = rgba((2 * ch(p[0], 0) + ch(p[1], 0)) / 3, (2 * ch(p[0], 1) + ch(p[1], 1)) / 3,
                    (2 * ch(p[0], 2) + ch(p[1], 2)) / 3, 255);
        p[3] = rgba((ch(p[0], 0) + 2 * ch(p[1], 0)) / 3, (ch(p[0], 1) + 2 * ch(p[1], 1)) / 3,
                    (ch(p[0], 2) + 2 * ch(p[1], 2)) / 3, 255);
    } else {
        p[2] = rgba((ch(p[0], 0) + ch(p[1], 0)) / 2, (ch(p[0], 1) + ch(p[1], 1)) / 2,
                    (ch(p[0], 2) + ch(p[1], 2)) / 2, 255);
        p[3] = 0;
    }
    // The leftmost texel has the top two bits: a row byte of 0x1B picks entries 0, 1, 2, 3 from
    // left to right.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out[row * 4 + col] = p[(blk[4 + row] >> (6 - 2 * col)) & 3];
}

// Squared distance over red, green and blue. Alpha is left out, so callers have to sort out
// transparent texels themselves.
u32 dist2(u32 a, u32 b) {
    u32 d = 0;
    for (int i = 0; i < 3; ++i) {
        int e = int(ch(a, i)) - int(ch(b, i));
        d += u32(e * e);
    }
    return d;
}

// Endpoint fit by the two texels farthest apart; transparent texels pick the
// three-colour mode with the transparent entry.
void encodeCmprBlock(const u32 in[16], bool valid[16], u8* blk) {
    bool anyTransparent = false;
    u32 e0 = 0, e1 = 0, best = 0;
    bool first = true;
    for (int i = 0; i < 16; ++i) {
        if (!valid[i]) continue;
        if (ch(in[i], 3) < 128) {
            anyTransparent = true;
            continue;
        }
        // The first opaque texel seeds both ends, since a block whose opaque texels are all alike
        // never gets a distance above 0 and would otherwise keep black. With no opaque texel at
        // all, both ends stay 0.
        if (first) e0 = e1 = in[i], first = false;
        for (int j = i + 1; j < 16; ++j) {
            if (!valid[j] || ch(in[j], 3) < 128) continue;
            u32 d = dist2(in[i], in[j]);
            if (d > best) best = d, e0 = in[i], e1 = in[j];
        }
    }
    u16 c0 = packRGB565(e0), c1 = packRGB565(e1);
    // Puts the ends in the order the decoder reads as the wanted mode: c0 <= c1 for three colours
    // and transparency, c0 > c1 for four. Swapping costs nothing here because the indices are
    // chosen only afterwards.
    if (anyTransparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
    if (!anyTransparent && c0 == c1) {
        // Four-colour mode needs c0 > c1; a flat block uses index 0 only.
        if (c1 > 0) --c1;
        else ++c0;
    }
    wr16(blk, c0);
    wr16(blk + 2, c1);
    // The palette is obtained by running the decoder on a made-up block, so the indices below are
    // matched against exactly the colours that decoding will give, rounding included.
    u8 probe[8];
    wr16(probe, c0);
    wr16(probe + 2, c1);
    std::memset(probe + 4, 0, 4);
    u32 pal[16];
    u32 palette[4];
    for (int k = 0; k < 4; ++k) {
        // k * 0x55 repeats the 2-bit index k four times in a byte (2 gives 0xAA), so the whole
        // probe block decodes to entry k and its first texel is enough.
        std::memset(probe + 4, static_cast<u8>(k * 0x55), 4);
        decodeCmprBlock(probe, pal);
        palette[k] = pal[0];
    }
    for (int row = 0; row < 4; ++row) {
        u8 bits = 0;
        for (int col = 0; col < 4; ++col) {
            int i = row * 4 + col;
            u32 pick = 0;
            // In three-colour mode, texels outside the image share the transparent entry. In
            // four-colour mode they are matched as the 0 the caller filled in, and decode drops
            // them again at the edge.
            if (anyTransparent && (!valid[i] || ch(in[i], 3) < 128)) {
                pick = 3;
            } else {
                u32 bestD = ~0u;
                // Entry 3 is kept out of the search in three-colour mode: dist2 ignores alpha, so
                // a dark opaque texel would otherwise match its zero colour and turn transparent.
                int n = anyTransparent ? 3 : 4;
                for (int k = 0; k < n; ++k) {
                    u32 d = dist2(in[i], palette[k]);
                    if (d < bestD) bestD = d, pick = static_cast<u32>(k);
                }
            }
            bits = static_cast<u8>(bits | (pick << (6 - 2 * col)));
        }
        blk[4 + row] = bits;
    }
}

}  // namespace

// The low bits are cut off, not rounded, and alpha is dropped: (255, 128, 0) gives 31, 32, 0,
// packed as 0xFC00.
u16 packRGB565(u32 p) { return static_cast<u16>((ch(p, 0) >> 3) << 11 | (ch(p, 1) >> 2) << 5 | (ch(p, 2) >> 3)); }

#if defined(__x86_64__)
namespace {
// roundTripRGB565 eight pixels at a time where the machine has 256-bit
// integer lanes. Returns the pixels done.
[[gnu::target("avx2")]] size_t roundTripRGB565x8(const u32* px, size_t n, u32* out) {
    typedef u32 Lanes __attribute__((vector_size(32)));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes p;
        std::memcpy(&p, px + i, sizeof p);
        // Keeps the top five bits of red and blue and the top six of green, and clears alpha.
        const Lanes q = p & 0x00F8FCF8u;
        // Shifting by 5 brings the top three bits of red and blue to the bottom of their own
        // bytes, shifting by 6 the top two of green; the masks stop bits from crossing into a
        // neighbour. A red of 0x87 becomes 0x80 | 0x04 = 0x84, as expand5(16) gives.
        p = q | ((q >> 5) & 0x00070007u) | ((q >> 6) & 0x00000300u) | 0xFF000000u;
        std::memcpy(out + i, &p, sizeof p);
    }
    return i;
}
}  // namespace
#endif

// Each channel keeps its top bits and repeats its highest ones below them,
// as expand5 and expand6 do; four pixels at a time in vector lanes (eight
// where the machine has them).
void roundTripRGB565(const u32* px, size_t n, u32* out) {
    typedef u32 Lanes __attribute__((vector_size(16)));
    // Generic in its argument so that the same arithmetic serves the four-pixel lanes and the
    // single pixels at the end.
    auto texel = [](auto p) {
        const auto q = p & 0x00F8FCF8u;
        return q | ((q >> 5) & 0x00070007u) | ((q >> 6) & 0x00000300u) | 0xFF000000u;
    };
    size_t i = 0;
#if defined(__x86_64__)
    // Asked once and remembered. The eight-pixel function is compiled for AVX2 whatever the rest
    // of the build targets, so it must not be called on a processor without it.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) i = roundTripRGB565x8(px, n, out);
#endif
    // Carries on from the count already done, which is a multiple of 8; at most one group of four
    // and three single pixels are left after the wide path.
    for (; i + 4 <= n; i += 4) {
        Lanes p;
        std::memcpy(&p, px + i, sizeof p);
        p = texel(p);
        std::memcpy(out + i, &p, sizeof p);
    }
    for (; i < n; ++i) out[i] = texel(px[i]);
}

// The top bit of the result tells the two layouts apart. Alpha of 224 and above counts as opaque
// and leaves five bits a colour; anything lower keeps three bits of alpha and four a colour. An
// alpha of 200 is stored as 6 and unpacks to 219.
u16 packRGB5A3(u32 p) {
    u32 a3 = ch(p, 3) >> 5;
    if (a3 == 7) return static_cast<u16>(0x8000 | (ch(p, 0) >> 3) << 10 | (ch(p, 1) >> 3) << 5 | (ch(p, 2) >> 3));
    return static_cast<u16>(a3 << 12 | (ch(p, 0) >> 4) << 8 | (ch(p, 1) >> 4) << 4 | (ch(p, 2) >> 4));
}

u32 unpackRGB565(u16 v) { return rgba(expand5((v >> 11) & 31), expand6((v >> 5) & 63), expand5(v & 31), 255); }

u32 unpackRGB5A3(u16 v) {
    if (v & 0x8000) return rgba(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31), 255);
    return rgba(expand4((v >> 8) & 15), expand4((v >> 4) & 15), expand4(v & 15), expand3((v >> 12) & 7));
}

// The high byte is alpha and the low byte the intensity, copied to all three colours.
u32 unpackIA8(u16 v) {
    u32 i = v & 255;
    return rgba(i, i, i, v >> 8);
}

// Gives a block's width and height in texels and its size in bytes. For an unknown format it
// returns false and leaves out unwritten, so callers must test the result first.
bool blockShape(u32 format, BlockShape* out) {
    switch (format) {
        case GX_TF_I4: case GX_TF_C4: *out = {8, 8, 32}; return true;
        // Four 4x4 quarters of 8 bytes each, stored left to right and then top to bottom.
        case GX_TF_CMPR: *out = {8, 8, 32}; return true;
        case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: case GX_TF_Z8: case GX_CTF_A8: *out = {8, 4, 32}; return true;
        case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: case GX_TF_C14X2: case GX_TF_Z16:
            *out = {4, 4, 32};
            return true;
        case GX_TF_RGBA8: case GX_TF_Z24X8: *out = {4, 4, 64}; return true;
        default: return false;
    }
}

// Edge blocks count in full, so a 10 by 6 RGB565 level takes 3 * 2 * 32 = 192 bytes. An unknown
// format gives 0.
size_t levelSize(u32 format, u32 width, u32 height) {
    BlockShape b;
    if (!blockShape(format, &b)) return 0;
    return size_t((width + b.width - 1) / b.width) * ((height + b.height - 1) / b.height) * b.bytes;
}

bool isIndexed(u32 format) { return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2; }

namespace {

// A 4x4 block's rows of RGBA texels into the two halves of an RGBA8 block:
// alpha and red pairs, then green and blue pairs.
void encodeRgba8Block(const u32* img, u32 stride, u8* blk) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF), pairs = _mm_set1_epi32(0xFFFF);
    // Each 16-bit value sign-extended first so the signed pack keeps it whole.
    auto pack = [](__m128i a, __m128i b) {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    };
    // Each half of the block holds 8 bytes a row, so one 16-byte store covers two rows at offset
    // iy * 8.
    for (u32 iy = 0; iy < 4; iy += 2) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(img + iy * stride));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(img + (iy + 1) * stride));
        // Alpha goes in the low byte of each pair and red in the high one, which in memory puts
        // alpha first, as the scalar loop below writes them.
        auto ar = [&](__m128i p) { return _mm_or_si128(_mm_srli_epi32(p, 24), _mm_slli_epi32(_mm_and_si128(p, low), 8)); };
        auto gb = [&](__m128i p) { return _mm_and_si128(_mm_srli_epi32(p, 8), pairs); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blk + iy * 8), pack(ar(p0), ar(p1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blk + 32 + iy * 8), pack(gb(p0), gb(p1)));
    }
#else
    for (u32 i = 0; i < 16; ++i) {
        const u32 p = img[(i / 4) * stride + i % 4];
        blk[2 * i] = static_cast<u8>(ch(p, 3)), blk[2 * i + 1] = static_cast<u8>(ch(p, 0));
        blk[32 + 2 * i] = static_cast<u8>(ch(p, 1)), blk[32 + 2 * i + 1] = static_cast<u8>(ch(p, 2));
    }
#endif
}

// An RGBA8 block back into a 4x4 block of rows of width texels.
void decodeRgba8Block(const u8* blk, u32 width, u32* out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (u32 iy = 0; iy < 4; iy += 2) {
        const __m128i ar = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + iy * 8));
        const __m128i gb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 32 + iy * 8));
        // Shifting a (alpha | red << 8) lane up by 24 leaves the alpha alone at the top.
        auto texels = [](__m128i a, __m128i g) {
            // Each lane of a holds alpha | red << 8 and each of g green | blue << 8, widened with
            // zeros. Shifting a down by 8 leaves red at the bottom, and shifting g up by 8 puts
            // green and blue in their places.
            return _mm_or_si128(_mm_or_si128(_mm_srli_epi32(a, 8), _mm_slli_epi32(g, 8)), _mm_slli_epi32(a, 24));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + iy * width),
                         texels(_mm_unpacklo_epi16(ar, zero), _mm_unpacklo_epi16(gb, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (iy + 1) * width),
                         texels(_mm_unpackhi_epi16(ar, zero), _mm_unpackhi_epi16(gb, zero)));
    }
#else
    for (u32 i = 0; i < 16; ++i)
        out[(i / 4) * width + i % 4] = rgba(blk[2 * i + 1], blk[32 + 2 * i], blk[32 + 2 * i + 1], blk[2 * i]);
#endif
}

// A row of a block's 16-bit texels at once, a lane each; each format's
// arithmetic is unpackRGB565's (unpackRGB5A3's, unpackIA8's) lane by lane.
typedef u16 U16x4 __attribute__((vector_size(8)));
// Texels are widened to 32 bits before the arithmetic, since each result is a full RGBA pixel.
typedef u32 U32x4 __attribute__((vector_size(16)));

inline U32x4 expand5x4(U32x4 v) { return (v << 3) | (v >> 2); }

inline U32x4 rgb565x4(U32x4 v) {
    // Red needs no mask because the lanes are zero-extended from 16 bits, with nothing above bit
    // 15.
    const U32x4 r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return expand5x4(r) | ((g << 2) | (g >> 4)) << 8 | expand5x4(b) << 16 | 0xFF000000u;
}

inline U32x4 rgb5a3x4(U32x4 v) {
    // Lanes cannot branch one by one, so both layouts are worked out for every texel and the mask
    // made from the top bit picks one of them.
    const U32x4 opaque = expand5x4((v >> 10) & 31) | expand5x4((v >> 5) & 31) << 8 | expand5x4(v & 31) << 16 |
                          0xFF000000u;
    const U32x4 a = (v >> 12) & 7;
    const U32x4 clear = ((v >> 8) & 15) * 17 | ((v >> 4) & 15) * 17 << 8 | (v & 15) * 17 << 16 |
                         ((a << 5) | (a << 2) | (a >> 1)) << 24;
    const U32x4 top = 0u - (v >> 15);  // all ones where the top bit is set
    return (opaque & top) | (clear & ~top);
}

inline U32x4 ia8x4(U32x4 v) {
    const U32x4 i = v & 255;
    return i | i << 8 | i << 16 | (v >> 8) << 24;
}

// A level of 16-bit texels in whole 4x4 blocks, a block at a time.
template <U32x4 (*Texels)(U32x4)>
void decode16Blocks(const u8* blk, u32 width, u32 height, u32* out) {
    // There is no edge test: every block writes four full rows of four texels, so width and height
    // must be multiples of 4, which decode checks before coming here.
    for (u32 y = 0; y < height; y += 4)
        for (u32 x = 0; x < width; x += 4, blk += 32) {
            u32* row = out + size_t(y) * width + x;
            for (u32 iy = 0; iy < 4; ++iy) {
                U16x4 raw;
                std::memcpy(&raw, blk + 8 * iy, sizeof raw);
                const U32x4 t = Texels(__builtin_convertvector(raw, U32x4));
                std::memcpy(row + size_t(iy) * width, &t, sizeof t);
            }
        }
}

}  // namespace

// out takes width * height pixels without padding. An unknown format returns false with out
// untouched. The palette arguments matter only to the indexed formats, and a null palette decodes
// to zeros.
bool decode(const void* data, u32 width, u32 height, u32 format, const u16* pal, u32 palFmt, u32 palEntries,
            u32* out) {
    BlockShape b;
    if (!blockShape(format, &b)) return false;
    // The const is dropped only because forTexels is shared with the encoders; the decoding
    // callbacks just read.
    u8* base = const_cast<u8*>(static_cast<const u8*>(data));
    // Kept apart from the per-texel walk, which would decode a quarter again for each of its 16
    // texels.
    if (format == GX_TF_CMPR) {
        // Each 4x4 quarter of a block decoded once, its texels then placed.
        const u32 bx = (width + 7) / 8, by = (height + 7) / 8;
        for (u32 ty = 0; ty < by; ++ty)
            for (u32 tx = 0; tx < bx; ++tx)
                for (u32 sub = 0; sub < 4; ++sub) {
                    u32 texels[16];
                    decodeCmprBlock(base + (size_t(ty) * bx + tx) * 32 + sub * 8, texels);
                    // Bit 0 of sub moves right by four texels and bit 1 down by four, so quarter 3
                    // starts at (4, 4) within its block.
                    const u32 x0 = tx * 8 + (sub & 1) * 4, y0 = ty * 8 + (sub >> 1) * 4;
                    for (u32 k = 0; k < 16; ++k) {
                        const u32 x = x0 + k % 4, y = y0 + k / 4;
                        if (x < width && y < height) out[size_t(y) * width + x] = texels[k];
                    }
                }
        return true;
    }
    // The fast paths write complete blocks, which would run past the image in a level that ends
    // inside one; such levels take the per-texel loops.
    const bool whole = width % 4 == 0 && height % 4 == 0;  // every block inside the level
    // One loop per format, so no texel asks which format it is.
    auto each = [&](auto&& texel) {
        forTexels(width, height, b, base, [&](u32 x, u32 y, u8* blk, u32 i) { out[size_t(y) * width + x] = texel(blk, i); });
    };
    // Indexed formats look up a table of the palette unpacked once.
    u32 table[256];
    // Every entry asked for gets a value, even with a short palette: for a C8 texture with 16
    // palette entries, 16 to 255 become 0. Any index in the texture data therefore finds a defined
    // colour.
    auto unpackPalette = [&](u32 n) {
        for (u32 k = 0; k < n; ++k) table[k] = paletteEntry(pal, palFmt, palEntries, k);
    };
    switch (format) {
        case GX_TF_I4:
            // The even texel of each pair sits in the high nibble. The intensity also serves as
            // alpha.
            each([](const u8* blk, u32 i) { u32 v = expand4((blk[i / 2] >> (i & 1 ? 0 : 4)) & 15); return rgba(v, v, v, v); });
            break;
        case GX_TF_I8: case GX_TF_Z8: case GX_CTF_A8:
            each([](const u8* blk, u32 i) { return rgba(blk[i], blk[i], blk[i], blk[i]); });
            break;
        case GX_TF_IA4:
            each([](const u8* blk, u32 i) { u32 in = expand4(blk[i] & 15); return rgba(in, in, in, expand4(blk[i] >> 4)); });
            break;
        case GX_TF_IA8:
            if (whole) return decode16Blocks<ia8x4>(base, width, height, out), true;
            each([](const u8* blk, u32 i) { return unpackIA8(rd16(blk + 2 * i)); });
            break;
        case GX_TF_RGB565:
            if (whole) return decode16Blocks<rgb565x4>(base, width, height, out), true;
            each([](const u8* blk, u32 i) { return unpackRGB565(rd16(blk + 2 * i)); });
            break;
        case GX_TF_RGB5A3:
            if (whole) return decode16Blocks<rgb5a3x4>(base, width, height, out), true;
            each([](const u8* blk, u32 i) { return unpackRGB5A3(rd16(blk + 2 * i)); });
            break;
        // Only the high byte of the depth is shown, as an opaque grey.
        case GX_TF_Z16: each([](const u8* blk, u32 i) { u32 z = rd16(blk + 2 * i) >> 8; return rgba(z, z, z, 255); }); break;
        case GX_TF_RGBA8:
            if (whole) {
                // Whole blocks, four texels of a row at a time.
                for (u32 y = 0; y < height; y += 4)
                    for (u32 x = 0; x < width; x += 4, base += 64) decodeRgba8Block(base, width, out + size_t(y) * width + x);
                break;
            }
            each([](const u8* blk, u32 i) { return rgba(blk[2 * i + 1], blk[32 + 2 * i], blk[32 + 2 * i + 1], blk[2 * i]); });
            break;
        case GX_TF_Z24X8:
            // Shows the byte at the odd offset of the first half, where encodeStrided puts red, as
            // an opaque grey.
            each([](const u8* blk, u32 i) { return rgba(blk[2 * i + 1], blk[2 * i + 1], blk[2 * i + 1], 255); });
            break;
        case GX_TF_C4:
            unpackPalette(16);
            each([&](const u8* blk, u32 i) { return table[(blk[i / 2] >> (i & 1 ? 0 : 4)) & 15]; });
            break;
        case GX_TF_C8:
            unpackPalette(256);
            each([&](const u8* blk, u32 i) { return table[blk[i]]; });
            break;
        case GX_TF_C14X2:
            // A 14-bit index can reach 16384 entries, far more than the table holds, so each texel
            // is unpacked directly. The top two bits are ignored.
            each([&](const u8* blk, u32 i) { return paletteEntry(pal, palFmt, palEntries, rd16(blk + 2 * i) & 0x3FFF); });
            break;
        default: each([](const u8*, u32) { return 0u; }); break;
    }
    return true;
}

size_t encode(const u32* img, u32 width, u32 height, u32 format, void* outp) {
    return encodeStrided(img, width, height, width, format, outp);
}

namespace {

// Four pixels of a row to RGB565, as packRGB565 packs each.
void pack565x4(const u32* px, u8* dst) {
#if defined(__SSE2__)
    // Red moves up to bits 11 to 15, green down to bits 5 to 10 and blue down to bits 0 to 4 of
    // each lane.
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i v = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0xF8)), 8),
                     _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x7E0))),
        _mm_and_si128(_mm_srli_epi32(p, 19), _mm_set1_epi32(0x1F)));
    // Each value fits 16 bits: sign-extended first so the signed pack keeps it whole.
    const __m128i h = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    // The pack fills both halves with the same four values; only the low 8 bytes, one row of a
    // block, are stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(h, h));
#else
    for (int i = 0; i < 4; ++i) wr16(dst + 2 * i, packRGB565(px[i]));
#endif
}

#if defined(__x86_64__)
// Two whole blocks side by side: eight texels of two rows at once, the
// packing putting each block's halves of the two rows together.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i pack565x8(const u32* px) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    const __m256i v = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0xF8)), 8),
                        _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x7E0))),
        _mm256_and_si256(_mm256_srli_epi32(p, 19), _mm256_set1_epi32(0x1F)));
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

[[gnu::target("avx2")]] void encode565Pairs(const u32* img, u32 pairs, u32 stride, u8* blk) {
    for (u32 i = 0; i < pairs; ++i, img += 8, blk += 64)
        for (u32 iy = 0; iy < 4; iy += 2) {
            // The 256-bit pack works on each 128-bit half by itself: the low half gets texels 0 to
            // 3 of both rows, which belong to the first block, and the high half texels 4 to 7,
            // which go to the next block 32 bytes on.
            const __m256i two = _mm256_packs_epi32(pack565x8(img + iy * stride), pack565x8(img + (iy + 1) * stride));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blk + iy * 8), _mm256_castsi256_si128(two));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blk + 32 + iy * 8), _mm256_extracti128_si256(two, 1));
        }
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// RGB565 a whole 4x4 block at a time, four texels of a row at once (two
// blocks, eight, where the machine has 256-bit lanes); blocks over the
// image's edge texel by texel.
void encode565(const u32* img, u32 width, u32 height, u32 stride, u8* out) {
    const u32 bx = (width + 3) / 4, by = (height + 3) / 4;
    for (u32 ty = 0; ty < by; ++ty) {
        const u32 y0 = ty * 4;
        u32 tx = 0;
#if defined(__x86_64__)
        // The paired path needs all four rows inside the image, so a cut-off last row of blocks
        // goes to the loop below.
        if (y0 + 4 <= height && width >= 8 && haveAvx2()) {
            encode565Pairs(img + size_t(y0) * stride, width / 8, stride, out + size_t(ty) * bx * 32);
            // Resumes after the blocks done in pairs. For a width of 22, two pairs cover four
            // blocks, the fifth is packed a row at a time, and the sixth, with only two columns
            // inside, texel by texel.
            tx = width / 8 * 2;
        }
#endif
        for (; tx < bx; ++tx) {
            u8* blk = out + (size_t(ty) * bx + tx) * 32;
            const u32 x0 = tx * 4;
            if (x0 + 4 <= width && y0 + 4 <= height) {
                for (u32 iy = 0; iy < 4; ++iy) pack565x4(img + size_t(y0 + iy) * stride + x0, blk + iy * 8);
                continue;
            }
            for (u32 iy = 0; iy < 4; ++iy)
                for (u32 ix = 0; ix < 4; ++ix)
                    if (x0 + ix < width && y0 + iy < height)
                        wr16(blk + 2 * (iy * 4 + ix), packRGB565(img[size_t(y0 + iy) * stride + x0 + ix]));
        }
    }
}

}  // namespace

// stride is the distance between image rows in pixels and may exceed width. outp must have room
// for levelSize bytes, which is also the return value; unknown and indexed formats return 0 and
// write nothing.
size_t encodeStrided(const u32* img, u32 width, u32 height, u32 stride, u32 format, void* outp) {
    BlockShape b;
    if (!blockShape(format, &b) || isIndexed(format)) return 0;
    u8* out = static_cast<u8*>(outp);
    size_t size = levelSize(format, width, height);
    if (format == GX_TF_RGB565) {
        encode565(img, width, height, stride, out);
        return size;
    }
    // Both formats are stored with the same byte layout here, so they share the block encoder.
    if ((format == GX_TF_RGBA8 || format == GX_TF_Z24X8) && width % 4 == 0 && height % 4 == 0) {
        // Whole blocks, four texels of a row at a time.
        for (u32 y = 0; y < height; y += 4)
            for (u32 x = 0; x < width; x += 4, out += 64) encodeRgba8Block(img + size_t(y) * stride + x, stride, out);
        return size;
    }
    if (format == GX_TF_CMPR) {
        u32 bx = (width + 7) / 8, by = (height + 7) / 8;
        for (u32 ty = 0; ty < by; ++ty)
            for (u32 tx = 0; tx < bx; ++tx)
                for (u32 sub = 0; sub < 4; ++sub) {
                    u32 in[16];
                    bool valid[16];
                    for (u32 k = 0; k < 16; ++k) {
                        u32 x = tx * 8 + (sub & 1) * 4 + k % 4, y = ty * 8 + (sub >> 1) * 4 + k / 4;
                        // Pixels beyond the image are never read; the flag keeps their filler 0
                        // from influencing the choice of end colours.
                        valid[k] = x < width && y < height;
                        in[k] = valid[k] ? img[size_t(y) * stride + x] : 0;
                    }
                    encodeCmprBlock(in, valid, out + (size_t(ty) * bx + tx) * 32 + sub * 8);
                }
        return size;
    }
    forTexels(width, height, b, out, [&](u32 x, u32 y, u8* blk, u32 i) {
        u32 p = img[size_t(y) * stride + x];
        switch (format) {
            case GX_TF_I4: {
                u8 n = static_cast<u8>(luma(p) >> 4);
                // Two texels share a byte, so each write keeps the other's nibble. Where an odd
                // width ends the level, the unused nibble retains what the buffer held.
                blk[i / 2] = static_cast<u8>(i & 1 ? (blk[i / 2] & 0xF0) | n : (blk[i / 2] & 0x0F) | n << 4);
                break;
            }
            case GX_TF_I8: case GX_TF_Z8: blk[i] = static_cast<u8>(luma(p)); break;
            case GX_CTF_A8: blk[i] = static_cast<u8>(ch(p, 3)); break;
            case GX_TF_IA4: blk[i] = static_cast<u8>((ch(p, 3) >> 4) << 4 | (luma(p) >> 4)); break;
            case GX_TF_IA8: wr16(blk + 2 * i, static_cast<u16>(ch(p, 3) << 8 | luma(p))); break;
            case GX_TF_RGB565: wr16(blk + 2 * i, packRGB565(p)); break;
            case GX_TF_RGB5A3: wr16(blk + 2 * i, packRGB5A3(p)); break;
            // The brightness fills both bytes, so decode, which looks at the high one, gets the
            // same grey back.
            case GX_TF_Z16: wr16(blk + 2 * i, static_cast<u16>(luma(p) << 8 | luma(p))); break;
            case GX_TF_RGBA8: case GX_TF_Z24X8:
                blk[2 * i] = static_cast<u8>(ch(p, 3));
                blk[2 * i + 1] = static_cast<u8>(ch(p, 0));
                blk[32 + 2 * i] = static_cast<u8>(ch(p, 1));
                blk[32 + 2 * i + 1] = static_cast<u8>(ch(p, 2));
                break;
            default: break;
        }
    });
    return size;
}

// Writes palette indices instead of colours, from rows packed width apart. A format that is not
// indexed returns 0 with nothing written.
size_t encodeIndices(const u16* idx, u32 width, u32 height, u32 format, void* outp) {
    BlockShape b;
    if (!isIndexed(format) || !blockShape(format, &b)) return 0;
    u8* out = static_cast<u8*>(outp);
    forTexels(width, height, b, out, [&](u32 x, u32 y, u8* blk, u32 i) {
        u16 v = idx[size_t(y) * width + x];
        // Indices too large for the format lose their high bits rather than being clamped: 18 is
        // stored as 2 in C4.
        if (format == GX_TF_C4) {
            u8 n = static_cast<u8>(v & 15);
            blk[i / 2] = static_cast<u8>(i & 1 ? (blk[i / 2] & 0xF0) | n : (blk[i / 2] & 0x0F) | n << 4);
        } else if (format == GX_TF_C8) {
            blk[i] = static_cast<u8>(v);
        } else {
            wr16(blk + 2 * i, static_cast<u16>(v & 0x3FFF));
        }
    });
    return levelSize(format, width, height);
}

}  // namespace gxtex
