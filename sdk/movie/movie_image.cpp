// The image layer: the surface a movie is decoded into and its blit into the
// frame buffer at whole-number scales.
#include "sdk/movie/movie_image.h"

#include <algorithm>
#include <cmath>

#include "sdk/gx/gx_host.h"
#include "sdk/movie/movie_internal.h"

namespace {

// The formats the caller accepts, in its order; this layer writes RGBA8.
uint32_t sSurfaceTypes[5] = {kMovieSurfaceRGBA8, 0, 0, 0, 0};

// The place of RGBA8 in the list does not matter: the other formats are passed over, and without
// it MovieImageOpen refuses every image.
bool canWrite() {
    for (uint32_t t : sSurfaceTypes)
        if (t == kMovieSurfaceRGBA8) return true;
    return false;
}

// Blends red, green and blue one byte at a time, rounding to the nearest, and makes the result
// opaque. With 200 over 100 at alpha 0.25, a channel becomes 100 + 100 × 0.25 = 125.
uint32_t mix(uint32_t over, uint32_t under, float alpha) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = float((over >> shift) & 0xFF), b = float((under >> shift) & 0xFF);
        out |= uint32_t(std::lrint(b + (a - b) * alpha)) << shift;
    }
    return out;
}

}  // namespace

// Null restores the default list, RGBA8 alone.
void MovieSetSurfaceTypes(const uint32_t types[5]) {
    for (int i = 0; i < 5; ++i) sSurfaceTypes[i] = types ? types[i] : (i == 0 ? uint32_t(kMovieSurfaceRGBA8) : 0u);
}

MovieImage* MovieImageOpen(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > moviei::kMaxSide || height > moviei::kMaxSide || !canWrite())
        return nullptr;
    MovieImage* image = new MovieImage;
    image->width = width;
    image->height = height;
    // A new image is opaque black until a frame is decoded into it.
    image->pixels.assign(size_t(width) * height, 0xFF000000u);
    return image;
}

void MovieImageClose(MovieImage* image) { delete image; }
uint32_t MovieImageWidth(const MovieImage* image) { return image ? image->width : 0; }
uint32_t MovieImageHeight(const MovieImage* image) { return image ? image->height : 0; }
const uint32_t* MovieImagePixels(const MovieImage* image) { return image ? image->pixels.data() : nullptr; }

void MovieImageBlit(const MovieImage* image, int32_t x, int32_t y, uint32_t xscale, uint32_t yscale, float alpha) {
    if (!image || alpha <= 0.0f) return;
    xscale = std::max(xscale, 1u);
    yscale = std::max(yscale, 1u);
    // Only the part inside the frame buffer is drawn.
    const int64_t w = std::min<int64_t>(int64_t(image->width) * xscale, kGxEfbWidth - int64_t(x));
    // Worked out in 64 bits so that a large scale cannot wrap. A picture that starts beyond the
    // right or bottom edge leaves zero or less here and is dropped below.
    const int64_t h = std::min<int64_t>(int64_t(image->height) * yscale, kGxEfbHeight - int64_t(y));
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    // What is already there matters only for blending; at full alpha every pixel of the buffer is
    // overwritten, so the read is skipped.
    if (alpha < 1.0f) gxHostReadEfb(x, y, int(w), int(h), out.data(), nullptr);
    for (int64_t row = 0; row < h; ++row) {
        // Whole-number division repeats source rows: with yscale 2, rows 0 and 1 both come from
        // source row 0, and rows 2 and 3 from row 1. Columns work the same way.
        const uint32_t* src = image->pixels.data() + size_t(row / yscale) * image->width;
        uint32_t* dst = out.data() + size_t(row) * size_t(w);
        for (int64_t col = 0; col < w; ++col) {
            const uint32_t p = src[col / xscale];
            // The pixel's own alpha byte is ignored; only the alpha argument decides the blend.
            dst[col] = alpha < 1.0f ? mix(p, dst[col], alpha) : (p | 0xFF000000u);
        }
    }
    gxHostWriteEfb(x, y, int(w), int(h), out.data(), nullptr);
}
