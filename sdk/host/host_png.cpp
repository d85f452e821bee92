#include "sdk/host/host_png.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A code as written: its bits in the order they go out (lowest first) and how many.
struct Code {
    uint32_t bits;
    uint32_t n;
};

constexpr uint32_t reversed(uint32_t v, uint32_t n) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; ++i) r |= ((v >> i) & 1) << (n - 1 - i);
    return r;
}

// The fixed code of a literal or length symbol (Huffman codes go out from their top bit).
constexpr Code fixedCode(uint32_t s) {
    if (s < 144) return {reversed(0x30 + s, 8), 8};
    if (s < 256) return {reversed(0x190 + s - 144, 9), 9};
    if (s < 280) return {reversed(s - 256, 7), 7};
    return {reversed(0xC0 + s - 280, 8), 8};
}

// Each literal's code, and each match length's code with its extra bits after it.
struct FixedCodes {
    Code literal[256] = {};
    Code length[259] = {};
    Code end = {};
    constexpr FixedCodes() {
        for (uint32_t i = 0; i < 256; ++i) literal[i] = fixedCode(i);
        end = fixedCode(256);
        constexpr uint32_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr uint32_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (uint32_t len = 3; len <= 258; ++len) {
            uint32_t k = 28;
            while (base[k] > len) --k;
            Code c = fixedCode(257 + k);
            c.bits |= (len - base[k]) << c.n;
            c.n += extra[k];
            length[len] = c;
        }
    }
};
constexpr FixedCodes kCodes;

// A distance's code (five bits) with its extra bits; distances reach 32768.
Code distanceCode(uint32_t d) {
    static constexpr uint32_t base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                          33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                          1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
    uint32_t k = 29;
    while (base[k] > d) --k;
    const uint32_t extra = k < 4 ? 0 : (k - 2) / 2;
    return {reversed(k, 5) | (d - base[k]) << 5, 5 + extra};
}

// Bits out, lowest first, four bytes at a time; room for the worst case is made first.
struct BitOut {
    uint8_t* at;
    uint64_t acc = 0;
    uint32_t n = 0;
    void put(uint32_t bits, uint32_t count) {
        acc |= uint64_t(bits) << n;
        n += count;
        if (n >= 32) {
            const uint32_t word = static_cast<uint32_t>(acc);
            for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(word >> (8 * i));
            at += 4, acc >>= 32, n -= 32;
        }
    }
    void finish() {
        for (; n > 0; n = n > 8 ? n - 8 : 0) *at++ = static_cast<uint8_t>(acc), acc >>= 8;
    }
};

// How many bytes from a match those from b (behind a), at most `most`;
// the first eight are known to differ where they do, by diff (a's and b's XOR).
[[gnu::always_inline]] inline size_t matching(const uint8_t* a, const uint8_t* b, size_t most, uint64_t diff) {
    if (diff || most <= 8) return std::min<size_t>(most, diff ? __builtin_ctzll(diff) >> 3 : 8);
    size_t k = 8;
    for (; k + 8 <= most; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) return k + (__builtin_ctzll(x ^ y) >> 3);
    }
    while (k < most && a[k] == b[k]) ++k;
    return k;
}

// The stream's checksum of n bytes, sixteen at a time where the machine
// has the lanes (the library's goes a byte at a time).
uint32_t checksum(const uint8_t* p, size_t n) {
    constexpr uint32_t kMod = 65521;
    uint64_t a = 1, b = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto sum = [](__m128i v) {
        alignas(16) uint32_t l[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
        return uint64_t(l[0]) + l[1] + l[2] + l[3];
    };
    while (n >= 16) {
        // Blocks short enough that no lane overflows before the sums are reduced.
        const size_t k = std::min<size_t>(n, 5552) & ~size_t(15);
        __m128i s1 = zero, before = zero, s2 = zero;
        for (size_t i = 0; i < k; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            before = _mm_add_epi32(before, s1);  // each earlier byte counts 16 more per chunk after it
            s1 = _mm_add_epi32(s1, _mm_sad_epu8(v, zero));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLo));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHi));
        }
        b = (b + a * k + 16 * sum(before) + sum(s2)) % kMod;
        a = (a + sum(s1)) % kMod;
        p += k, n -= k;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        a += p[i], b += a;
        if ((i & 4095) == 4095) a %= kMod, b %= kMod;
    }
    return static_cast<uint32_t>(b % kMod << 16 | a % kMod);
}

// The same a byte at a time, for the stream's first and last bytes.
size_t slowMatching(const uint8_t* a, const uint8_t* b, size_t most) {
    size_t k = 0;
    while (k < most && a[k] == b[k]) ++k;
    return k;
}

uint8_t* put32(uint8_t* at, uint32_t v) {
    for (int i = 3; i >= 0; --i) *at++ = static_cast<uint8_t>(v >> (8 * i));
    return at;
}

// A chunk whose n bytes of data already lie after room for its length and type; gives its end.
uint8_t* finishChunk(uint8_t* at, const char* type, size_t n) {
    put32(at, static_cast<uint32_t>(n));
    std::memcpy(at + 4, type, 4);
    return put32(at + 8 + n, static_cast<uint32_t>(crc32(0, at + 4, static_cast<uInt>(n + 4))));
}

}  // namespace

size_t hostPngDeflate(const uint8_t* data, size_t n, size_t bpp, size_t stride, uint8_t* begin) {
    begin[0] = 0x78, begin[1] = 0x01;  // the smallest window size named, no dictionary
    BitOut bits{begin + 2};
    bits.put(1, 1);  // the last block,
    bits.put(1, 2);  // of the fixed codes
    const Code left = distanceCode(static_cast<uint32_t>(bpp));
    const bool above = stride <= 32768;  // the farthest a match may look back
    const Code up = above ? distanceCode(static_cast<uint32_t>(stride)) : Code{};
    auto load = [](const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    // The first bytes and the last few (where eight cannot be read) go byte by byte.
    const size_t first = above ? stride : bpp, last = n >= 8 ? n - 8 : 0;
    for (size_t i = 0; i < n;) {
        const size_t most = std::min<size_t>(258, n - i);
        size_t byLeft, byUp;
        if (i >= first && i <= last) [[likely]] {
            const uint64_t here = load(data + i), fromLeft = here ^ load(data + i - bpp);
            const uint64_t fromUp = above ? here ^ load(data + i - stride) : ~uint64_t(0);
            // Most bytes of a detailed picture copy from neither: a literal at once.
            if ((fromLeft & 0xFFFFFF) && (fromUp & 0xFFFFFF)) {
                const Code& c = kCodes.literal[data[i++]];
                bits.put(c.bits, c.n);
                continue;
            }
            byLeft = matching(data + i, data + i - bpp, most, fromLeft);
            byUp = above && byLeft < most ? matching(data + i, data + i - stride, most, fromUp) : 0;
        } else {
            byLeft = i >= bpp ? slowMatching(data + i, data + i - bpp, most) : 0;
            byUp = above && i >= stride ? slowMatching(data + i, data + i - stride, most) : 0;
        }
        const size_t len = std::max(byLeft, byUp);
        if (len < 3) {
            const Code& c = kCodes.literal[data[i++]];
            bits.put(c.bits, c.n);
            continue;
        }
        const Code& c = kCodes.length[len];
        const Code& d = byUp > byLeft ? up : left;
        bits.put(c.bits, c.n);
        bits.put(d.bits, d.n);
        i += len;
    }
    bits.put(kCodes.end.bits, kCodes.end.n);
    bits.finish();
    const uint32_t sum = checksum(data, n);
    for (int i = 3; i >= 0; --i) *bits.at++ = static_cast<uint8_t>(sum >> (8 * i));
    return static_cast<size_t>(bits.at - begin);
}

bool hostPngWriteRows(const std::string& path, const uint8_t* rows, uint32_t width, uint32_t height, bool alpha) {
    const size_t bpp = alpha ? 4 : 3, n = hostPngRowsSize(width, height, alpha);
    // The format holds no empty image, and a chunk's length is 31 bits.
    if (width == 0 || height == 0 || hostPngDeflateBound(n) > 0x7FFFFFFFu) {
        std::fprintf(stderr, "video: PNG encoding of %s failed\n", path.c_str());
        return false;
    }
    // The whole file, in a buffer kept for the next (not cleared first: every byte written is written over).
    static thread_local std::unique_ptr<uint8_t[]> file;
    static thread_local size_t room = 0;
    const size_t need = 8 + 25 + 12 + hostPngDeflateBound(n) + 12;
    if (need > room) file = std::make_unique_for_overwrite<uint8_t[]>(room = need);
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t* at = std::copy(kSignature, kSignature + 8, file.get());
    uint8_t* header = put32(put32(at + 8, width), height);
    header[0] = 8;                             // bits a channel
    header[1] = alpha ? 6 : 2;                 // RGBA or RGB
    header[2] = header[3] = header[4] = 0;     // compressed, filtered by rows, not interlaced
    at = finishChunk(at, "IHDR", 13);
    at = finishChunk(at, "IDAT", hostPngDeflate(rows, n, bpp, 1 + size_t(width) * bpp, at + 8));
    at = finishChunk(at, "IEND", 0);
    const size_t size = static_cast<size_t>(at - file.get());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "video: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(file.get(), 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "video: cannot finish %s\n", path.c_str());
        return false;
    }
    return true;
}
