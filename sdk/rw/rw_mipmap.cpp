// The smaller levels of mipmapped texture rasters, made from the base level.
#include <cstring>
#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "sdk/rw/rw_raster.h"

namespace {

// v & (v - 1) clears the lowest set bit: 64 leaves 0, while 48 leaves 32.
bool isPow2(RwInt32 v) { return v > 0 && (v & (v - 1)) == 0; }

u32 channel(u32 p, int i) { return (p >> (8 * i)) & 255; }

// Halves an image in each direction that is above 1 (2x2 or 2x1 averages, rounded).
std::vector<u32> halve(const std::vector<u32>& img, u32 w, u32 h, u32* nw, u32* nh) {
    *nw = w > 1 ? w / 2 : 1;
    *nh = h > 1 ? h / 2 : 1;
    std::vector<u32> out(size_t(*nw) * *nh);
    const u32 sx = w > 1 ? 2 : 1, sy = h > 1 ? 2 : 1;
    for (u32 y = 0; y < *nh; ++y)
        for (u32 x = 0; x < *nw; ++x) {
            u32 sum[4] = {0, 0, 0, 0};
            for (u32 dy = 0; dy < sy; ++dy)
                for (u32 dx = 0; dx < sx; ++dx) {
                    const u32 p = img[size_t(y * sy + dy) * w + x * sx + dx];
                    for (int i = 0; i < 4; ++i) sum[i] += channel(p, i);
                }
            // n is 4, or 2 when one side is already 1. Adding half of it rounds to nearest: a sum
            // of 43 over 4 gives 11, not 10.
            const u32 n = sx * sy;
            u32 v = 0;
            for (int i = 0; i < 4; ++i) v |= ((sum[i] + n / 2) / n) << (8 * i);
            out[size_t(y) * *nw + x] = v;
        }
    return out;
}

// Squared distance over four channels, alpha counting as much as a colour. The largest is 4 * 255
// * 255 = 260100, which stays below the starting bestD in encodeLevel.
u32 distance2(u32 a, u32 b) {
    u32 d = 0;
    for (int i = 0; i < 4; ++i) {
        const int e = static_cast<int>(channel(a, i)) - static_cast<int>(channel(b, i));
        d += static_cast<u32>(e * e);
    }
    return d;
}

// One level in the raster's format, appended to out; false when the format
// cannot be written.
bool encodeLevel(const RwRaster* r, const std::vector<u32>& img, u32 w, u32 h, const std::vector<u32>& palette,
                 std::vector<RwUInt8>& out) {
    const u32 fmt = r->ext.gxFormat;
    const size_t size = gxtex::levelSize(fmt, w, h), at = out.size();
    if (size == 0) return false;
    out.resize(at + size, 0);
    size_t written = 0;
    if (gxtex::isIndexed(fmt)) {
        std::vector<u16> idx(img.size(), 0);
        // Each pixel takes the nearest palette entry, the lowest index on a tie. No entries are
        // added, so averaged colours may only be approximated.
        for (size_t i = 0; i < img.size() && !palette.empty(); ++i) {
            u32 best = 0, bestD = ~0u;
            for (u32 k = 0; k < palette.size(); ++k) {
                const u32 d = distance2(img[i], palette[k]);
                if (d < bestD) bestD = d, best = k;
            }
            idx[i] = static_cast<u16>(best);
        }
        if (!palette.empty()) written = gxtex::encodeIndices(idx.data(), w, h, fmt, out.data() + at);
    } else {
        written = gxtex::encode(img.data(), w, h, fmt, out.data() + at);
    }
    // Undoes the growth on failure, so out still ends on the last whole level.
    if (written == 0) out.resize(at);
    return written != 0;
}

}  // namespace

// Rebuilds the levels below the base and returns the level count, base included. A raster whose
// sides are not powers of two, or that has too few texels, gives 1 and is left unchanged.
RwInt32 rwRasterBuildMipLevels(RwRaster* r) {
    if (!r || !r->ext.present || !isPow2(r->width) || !isPow2(r->height)) return 1;
    const u32 fmt = r->ext.gxFormat;
    u32 w = static_cast<u32>(r->width), h = static_cast<u32>(r->height);
    const size_t baseSize = gxtex::levelSize(fmt, w, h);
    if (baseSize == 0 || r->texels.size() < baseSize) return 1;
    // Cuts off whatever follows the base level, so a repeated call rebuilds the chain instead of
    // appending a second one.
    r->texels.resize(baseSize);
    std::vector<u32> palette;
    if (gxtex::isIndexed(fmt)) {
        // The palette's colours, decoded through a one-texel image per entry.
        const u32 entries = static_cast<u32>(r->palette.size());
        for (u32 k = 0; k < entries; ++k) {
            // Going through gxtex gives the palette colours in the same packed form as img, so
            // distance2 can compare the two.
            std::vector<RwUInt8> one(gxtex::levelSize(fmt, 1, 1), 0);
            const u16 index = static_cast<u16>(k);
            gxtex::encodeIndices(&index, 1, 1, fmt, one.data());
            u32 c = 0;
            gxtex::decode(one.data(), 1, 1, fmt, r->palette.data(), r->ext.tlutFormat, entries, &c);
            palette.push_back(c);
        }
    }
    std::vector<u32> img(size_t(w) * h);
    if (!gxtex::decode(r->texels.data(), w, h, fmt, r->palette.data(), r->ext.tlutFormat,
                       static_cast<u32>(r->palette.size()), img.data()))
        return 1;
    RwInt32 levels = 1;
    // A 64x16 base gives 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, 7 levels in all. The cap of 11 is just
    // what 1024x1024 needs.
    while ((w > 1 || h > 1) && levels < 11) {
        u32 nw, nh;
        // Halves the decoded image, not the encoded level, so encoding losses do not build up from
        // level to level.
        img = halve(img, w, h, &nw, &nh);
        w = nw, h = nh;
        if (!encodeLevel(r, img, w, h, palette, r->texels)) break;
        ++levels;
    }
    return levels;
}
