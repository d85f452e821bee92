#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// The 16-bit texel at x, y of a level w wide, in its 4x4 blocks of 32 bytes (as stored).
u16 texel16(const std::vector<u8>& data, u32 w, u32 x, u32 y) {
    const u32 blocksWide = (w + 3) / 4;
    const size_t at = (size_t(y / 4) * blocksWide + x / 4) * 32 + 2 * ((y % 4) * 4 + x % 4);
    u16 v;
    std::memcpy(&v, &data[at], 2);
    return v;
}

std::vector<u32> pattern(u32 w, u32 h) {
    std::vector<u32> img(size_t(w) * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) img[y * w + x] = rgba((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255, 255);
    return img;
}

TEST(GxTexture, TexturedQuadNearestSamplesEachTexel) {
    setup2D();
    auto img = pattern(8, 8);
    std::vector<u8> tex;
    GXTexObj obj;
    makeTexture(&obj, tex, img.data(), 8, 8);
    texturedQuad(&obj, 0, 0, 64, 64);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x) EXPECT_EQ(gxHostEfbPixel(x * 8 + 4, y * 8 + 4), img[y * 8 + x]) << x << "," << y;
}

TEST(GxTexture, BilinearBlendsNeighbours) {
    setup2D();
    u32 img[2] = {rgba(0, 0, 0), rgba(200, 200, 200)};
    std::vector<u8> tex(gxtex::levelSize(GX_TF_RGBA8, 2, 1));
    gxtex::encode(img, 2, 1, GX_TF_RGBA8, tex.data());
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 2, 1, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    texturedQuad(&obj, 0, 0, 200, 4);
    EXPECT_EQ(chan(gxHostEfbPixel(10, 1), 0), 0);    // clamped left texel
    EXPECT_NEAR(chan(gxHostEfbPixel(100, 1), 0), 100, 2);
    EXPECT_EQ(chan(gxHostEfbPixel(190, 1), 0), 200);
}

TEST(GxTexture, WrapModes) {
    struct Case {
        GXTexWrapMode mode;
        u32 expectAt15;  // coordinate 1.5 of 2x1 texture, texel column 3
    } cases[] = {{GX_CLAMP, 1}, {GX_REPEAT, 1}, {GX_MIRROR, 0}};
    u32 img[2] = {rgba(10, 0, 0), rgba(90, 0, 0)};
    std::vector<u8> tex(gxtex::levelSize(GX_TF_RGBA8, 2, 1));
    gxtex::encode(img, 2, 1, GX_TF_RGBA8, tex.data());
    for (const auto& c : cases) {
        setup2D();
        GXTexObj obj;
        GXInitTexObj(&obj, tex.data(), 2, 1, GX_TF_RGBA8, c.mode, c.mode, GX_FALSE);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        texturedQuad(&obj, 0, 0, 40, 4, GX_MODULATE, 0, 0, 2, 1);  // 10 pixels a texel
        EXPECT_EQ(gxHostEfbPixel(35, 1), img[c.expectAt15]) << c.mode;
    }
}

// Every encodable format decodes back to the colours it can represent.
TEST(GxTexture, FormatsRoundTrip) {
    struct Case {
        u32 format;
        u32 (*expect)(u32);
    } cases[] = {
        {GX_TF_RGBA8, [](u32 p) { return p; }},
        {GX_TF_RGB565, [](u32 p) { return gxtex::unpackRGB565(gxtex::packRGB565(p)); }},
        {GX_TF_RGB5A3, [](u32 p) { return gxtex::unpackRGB5A3(gxtex::packRGB5A3(p)); }},
        {GX_TF_I8, [](u32 p) { u32 i = p & 255; return rgba(i, i, i, i); }},
        {GX_TF_IA8, [](u32 p) { u32 i = p & 255; return rgba(i, i, i, p >> 24); }},
        {GX_TF_I4, [](u32 p) { u32 i = ((p & 255) >> 4) * 17; return rgba(i, i, i, i); }},
        {GX_TF_IA4, [](u32 p) { u32 i = ((p & 255) >> 4) * 17; return rgba(i, i, i, ((p >> 24) >> 4) * 17); }},
    };
    const u32 w = 13, h = 7;  // partial blocks on both edges
    std::vector<u32> img(w * h);
    for (u32 i = 0; i < w * h; ++i) {
        u32 v = (i * 29) & 255;
        img[i] = rgba(v, v, v, (i * 71) & 255);
    }
    for (const auto& c : cases) {
        std::vector<u8> data(gxtex::levelSize(c.format, w, h));
        ASSERT_EQ(gxtex::encode(img.data(), w, h, c.format, data.data()), data.size());
        std::vector<u32> back(w * h);
        ASSERT_TRUE(gxtex::decode(data.data(), w, h, c.format, nullptr, 0, 0, back.data()));
        for (u32 i = 0; i < w * h; ++i) ASSERT_EQ(back[i], c.expect(img[i])) << c.format << " texel " << i;
    }
}

// The 16-bit formats decode a whole block at a time where the level is whole
// blocks: every one of the 65,536 values gives what its format's unpacking
// gives, in its place in the block layout; a level with partial blocks
// decodes texel by texel to the same.
TEST(GxTexture, SixteenBitFormatsDecodeEveryValue) {
    struct Case {
        u32 format;
        u32 (*unpack)(u16);
    } cases[] = {
        {GX_TF_RGB565, gxtex::unpackRGB565},
        {GX_TF_RGB5A3, gxtex::unpackRGB5A3},
        {GX_TF_IA8, gxtex::unpackIA8},
    };
    struct Size {
        u32 w, h;
    };
    for (const auto& c : cases)
        for (const Size& k : {Size{256, 256}, Size{8, 4}, Size{13, 7}}) {
            SCOPED_TRACE(testing::Message() << c.format << " " << k.w << "x" << k.h);
            std::vector<u8> data(gxtex::levelSize(c.format, k.w, k.h));
            // Scrambled so neighbouring texels differ in every field.
            for (size_t i = 0; i < data.size() / 2; ++i) {
                const u16 v = static_cast<u16>(i * 40503u);
                std::memcpy(&data[2 * i], &v, 2);
            }
            std::vector<u32> back(size_t(k.w) * k.h);
            ASSERT_TRUE(gxtex::decode(data.data(), k.w, k.h, c.format, nullptr, 0, 0, back.data()));
            for (u32 y = 0; y < k.h; ++y)
                for (u32 x = 0; x < k.w; ++x)
                    ASSERT_EQ(back[size_t(y) * k.w + x], c.unpack(texel16(data, k.w, x, y))) << x << "," << y;
        }
}

// Pixels straight to the texels RGB565 gives back, for every value of each
// channel (the other channels and alpha varied alongside).
TEST(GxTexture, Rgb565RoundTripOfPixels) {
    std::vector<u32> px;
    for (u32 v = 0; v < 256; ++v)
        for (u32 k : {0u, 85u, 170u, 255u}) {
            px.push_back(rgba(v, k, 255 - k, k));
            px.push_back(rgba(k, v, k ^ 0x5A, 255 - k));
            px.push_back(rgba(255 - k, k ^ 0xA5, v, v));
        }
    for (size_t n : {px.size(), px.size() - 3, size_t(13), size_t(3)}) {  // whole lanes, and over
        std::vector<u32> out(n + 1, 0x12345678);
        gxtex::roundTripRGB565(px.data(), n, out.data());
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], gxtex::unpackRGB565(gxtex::packRGB565(px[i]))) << std::hex << px[i];
        EXPECT_EQ(out.back(), 0x12345678u);
    }
}

// RGB565 from rows of a wider image: every channel packed in its place, whole
// blocks and the partial ones on the edges alike, and the bytes of texels past
// the edges left as they were.
TEST(GxTexture, Rgb565FromStridedRows) {
    struct Size {
        u32 w, h, stride;
    };
    // Partial blocks on both edges, whole pairs of blocks with one block over,
    // and a frame-buffer row.
    for (const Size& k : {Size{13, 7, 20}, Size{28, 9, 31}, Size{640, 8, 640}, Size{4, 4, 4}}) {
        SCOPED_TRACE(k.w);
        std::vector<u32> img(k.stride * k.h);
        for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 29) & 255, (i * 53) & 255, (i * 97) & 255, 255);
        std::vector<u8> data(gxtex::levelSize(GX_TF_RGB565, k.w, k.h), 0xEE);
        ASSERT_EQ(gxtex::encodeStrided(img.data(), k.w, k.h, k.stride, GX_TF_RGB565, data.data()), data.size());
        for (u32 y = 0; y < k.h; ++y)
            for (u32 x = 0; x < k.w; ++x)
                ASSERT_EQ(texel16(data, k.w, x, y), gxtex::packRGB565(img[y * k.stride + x])) << x << "," << y;
    }
    // 13 x 7: texel (13, 0) lies outside, the fourth block's second texel.
    std::vector<u32> img(20 * 7, rgba(1, 2, 3));
    std::vector<u8> data(gxtex::levelSize(GX_TF_RGB565, 13, 7), 0xEE);
    gxtex::encodeStrided(img.data(), 13, 7, 20, GX_TF_RGB565, data.data());
    EXPECT_EQ(data[3 * 32 + 2], 0xEE);
    EXPECT_EQ(data[3 * 32 + 3], 0xEE);
}

// RGBA8 (and the depth copies' Z24X8, laid out alike) from rows of a wider
// image: each texel's alpha and red in the block's first half, green and blue
// in its second, for whole blocks and partial ones; decoding gives the image
// back.
TEST(GxTexture, Rgba8FromStridedRowsAndBack) {
    struct Size {
        u32 w, h, stride;
    };
    for (const Size& k : {Size{13, 7, 20}, Size{16, 8, 16}, Size{24, 12, 29}, Size{256, 4, 640}}) {
        for (u32 format : {u32(GX_TF_RGBA8), u32(GX_TF_Z24X8)}) {
            SCOPED_TRACE(k.w);
            SCOPED_TRACE(format);
            std::vector<u32> img(k.stride * k.h);
            for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 29) & 255, (i * 53) & 255, (i * 97) & 255, (i * 13 + 7) & 255);
            std::vector<u8> data(gxtex::levelSize(format, k.w, k.h), 0xEE);
            ASSERT_EQ(gxtex::encodeStrided(img.data(), k.w, k.h, k.stride, format, data.data()), data.size());
            const u32 blocksWide = (k.w + 3) / 4;
            for (u32 y = 0; y < k.h; ++y)
                for (u32 x = 0; x < k.w; ++x) {
                    const size_t at = (size_t(y / 4) * blocksWide + x / 4) * 64 + 2 * ((y % 4) * 4 + x % 4);
                    const u32 p = img[y * k.stride + x];
                    ASSERT_EQ(data[at], u8(p >> 24)) << x << "," << y;
                    ASSERT_EQ(data[at + 1], u8(p)) << x << "," << y;
                    ASSERT_EQ(data[at + 32], u8(p >> 8)) << x << "," << y;
                    ASSERT_EQ(data[at + 33], u8(p >> 16)) << x << "," << y;
                }
            if (format != GX_TF_RGBA8) continue;
            std::vector<u32> back(k.w * k.h);
            ASSERT_TRUE(gxtex::decode(data.data(), k.w, k.h, format, nullptr, 0, 0, back.data()));
            for (u32 y = 0; y < k.h; ++y)
                for (u32 x = 0; x < k.w; ++x) ASSERT_EQ(back[y * k.w + x], img[y * k.stride + x]) << x << "," << y;
        }
    }
}

TEST(GxTexture, Rgba8TileLayout) {
    // Six texels wide: two tiles a row; the pairs are (alpha, red) then (green, blue).
    std::vector<u32> img(6 * 4, 0);
    img[0] = rgba(30, 20, 10, 40);
    img[5] = rgba(1, 2, 3, 4);
    std::vector<u8> data(gxtex::levelSize(GX_TF_RGBA8, 6, 4), 0xEE);
    EXPECT_EQ(data.size(), 128u);
    gxtex::encode(img.data(), 6, 4, GX_TF_RGBA8, data.data());
    EXPECT_EQ(data[0], 40);
    EXPECT_EQ(data[1], 30);
    EXPECT_EQ(data[32], 20);
    EXPECT_EQ(data[33], 10);
    // Texel (5, 0) is texel 1 of the second tile; texel (6, 0) lies outside and keeps its bytes.
    EXPECT_EQ(data[64 + 2], 4);
    EXPECT_EQ(data[64 + 3], 1);
    EXPECT_EQ(data[64 + 4], 0xEE);
}

TEST(GxTexture, CompressedFormatStaysClose) {
    const u32 w = 16, h = 8;
    std::vector<u32> img(w * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) img[y * w + x] = rgba(x * 16, 255 - x * 16, y * 8, 255);
    img[3] = 0;  // one transparent texel switches its block to three colours
    std::vector<u8> data(gxtex::levelSize(GX_TF_CMPR, w, h));
    EXPECT_EQ(data.size(), w * h / 2);
    gxtex::encode(img.data(), w, h, GX_TF_CMPR, data.data());
    std::vector<u32> back(w * h);
    ASSERT_TRUE(gxtex::decode(data.data(), w, h, GX_TF_CMPR, nullptr, 0, 0, back.data()));
    EXPECT_EQ(back[3] >> 24, 0u);
    for (u32 i = 0; i < w * h; ++i) {
        if (i == 3) continue;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(chan(back[i], c), chan(img[i], c), 40) << i;
        EXPECT_EQ(chan(back[i], 3), 255);
    }
}

// Compressed blocks decode exactly: each 4x4 quarter's two colours and the
// two between them (thirds, or a half and transparent black when the first
// is not above the second), each texel its two bits, quarters in their
// places, and a level narrower than its blocks keeps only what lies inside.
TEST(GxTexture, CompressedBlocksDecodeExactly) {
    struct Quarter {
        u16 c0, c1;
        u32 p[4];
    };
    const Quarter q[4] = {
        {0xF800, 0x001F, {rgba(255, 0, 0), rgba(0, 0, 255), rgba(170, 0, 85), rgba(85, 0, 170)}},
        {0x001F, 0xF800, {rgba(0, 0, 255), rgba(255, 0, 0), rgba(127, 0, 127), 0}},
        {0x07E0, 0x0000, {rgba(0, 255, 0), rgba(0, 0, 0), rgba(0, 170, 0), rgba(0, 85, 0)}},
        {0x8410, 0x8410, {rgba(132, 130, 132), rgba(132, 130, 132), rgba(132, 130, 132), 0}},
    };
    const u8 rows[4] = {0x1B, 0xE4, 0x00, 0xC6};  // two-bit indices, the leftmost texel highest
    std::vector<u8> data(64);
    for (int blk = 0; blk < 2; ++blk)
        for (int k = 0; k < 4; ++k) {
            u8* at = &data[blk * 32 + k * 8];
            const Quarter& e = q[(k + blk) % 4];
            std::memcpy(at, &e.c0, 2);
            std::memcpy(at + 2, &e.c1, 2);
            for (int r = 0; r < 4; ++r) at[4 + r] = static_cast<u8>(rows[r] + blk);
        }
    for (u32 w : {16u, 12u}) {
        SCOPED_TRACE(w);
        std::vector<u32> back(size_t(w) * 8, 0xDEADBEEF);
        ASSERT_TRUE(gxtex::decode(data.data(), w, 8, GX_TF_CMPR, nullptr, 0, 0, back.data()));
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < w; ++x) {
                const u32 blk = x / 8, k = (y / 4) * 2 + (x % 8) / 4;
                const u32 bits = (static_cast<u32>(rows[y % 4] + blk) >> (6 - 2 * (x % 4))) & 3;
                ASSERT_EQ(back[size_t(y) * w + x], q[(k + blk) % 4].p[bits]) << x << "," << y;
            }
    }
}

TEST(GxTexture, PalettedTextureUsesLoadedTable) {
    setup2D();
    u16 pal[4] = {gxtex::packRGB5A3(rgba(255, 0, 0)), gxtex::packRGB5A3(rgba(0, 255, 0)), 0, 0};
    u16 idx[8 * 4] = {};
    idx[0] = 1;
    std::vector<u8> data(gxtex::levelSize(GX_TF_C8, 8, 4));
    gxtex::encodeIndices(idx, 8, 4, GX_TF_C8, data.data());
    GXTlutObj tl;
    GXInitTlutObj(&tl, pal, GX_TL_RGB5A3, 4);
    GXLoadTlut(&tl, GX_TLUT0);
    GXTexObj obj;
    GXInitTexObjCI(&obj, data.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    texturedQuad(&obj, 0, 0, 8, 4);
    EXPECT_EQ(gxHostEfbPixel(0, 0), rgba(0, 255, 0));
    EXPECT_EQ(gxHostEfbPixel(1, 0), rgba(255, 0, 0));
    // A new table takes effect at the next load.
    pal[0] = gxtex::packRGB5A3(rgba(0, 0, 255));
    GXInitTlutObj(&tl, pal, GX_TL_RGB5A3, 4);
    GXLoadTlut(&tl, GX_TLUT0);
    texturedQuad(&obj, 0, 0, 8, 4);
    EXPECT_EQ(gxHostEfbPixel(1, 0), rgba(0, 0, 255));
}

// Triangles still queued for the workers when a texture's memory changes and
// its object is set up again (or the cache invalidated) draw the texels of
// their own time; the next ones draw the new memory.
TEST(GxTexture, QueuedTrianglesKeepTheirTexelsWhenTheMemoryChanges) {
    for (int threads : {0, 4}) {
        SCOPED_TRACE(threads);
        gxHostSetRasterThreads(threads);
        setup2D();
        for (int i = 0; i < 200; ++i) quad(0, 200, 640, 480, rgba(i, 0, 0));  // keeps the workers busy
        const u32 colours[3] = {rgba(10, 20, 30), rgba(200, 100, 50), rgba(7, 77, 177)};
        std::vector<u32> img(8 * 8, colours[0]);
        std::vector<u8> tex;
        GXTexObj obj;
        makeTexture(&obj, tex, img.data(), 8, 8);
        texturedQuad(&obj, 0, 0, 50, 50, GX_REPLACE);
        img.assign(8 * 8, colours[1]);
        gxtex::encode(img.data(), 8, 8, GX_TF_RGBA8, tex.data());
        GXInitTexObj(&obj, tex.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        texturedQuad(&obj, 60, 0, 110, 50, GX_REPLACE);
        GXInvalidateTexAll();
        img.assign(8 * 8, colours[2]);
        gxtex::encode(img.data(), 8, 8, GX_TF_RGBA8, tex.data());
        texturedQuad(&obj, 120, 0, 170, 50, GX_REPLACE);
        GXInvalidateTexAll();  // memory unchanged: the texels are used again
        texturedQuad(&obj, 180, 0, 230, 50, GX_REPLACE);
        EXPECT_EQ(gxHostEfbPixel(25, 25), colours[0]);
        EXPECT_EQ(gxHostEfbPixel(85, 25), colours[1]);
        EXPECT_EQ(gxHostEfbPixel(145, 25), colours[2]);
        EXPECT_EQ(gxHostEfbPixel(205, 25), colours[2]);
        EXPECT_EQ(gxHostEfbPixel(5, 300), rgba(199, 0, 0));
    }
    gxHostSetRasterThreads(4);
}

// After the texture cache is invalidated a texture shows what its memory
// holds at the next load: new texels when they changed, the same otherwise;
// a palette loaded again with other entries shows them.
TEST(GxTexture, InvalidatedTexturesShowTheirMemoryAtTheNextLoad) {
    setup2D();
    std::vector<u32> img(8 * 8, rgba(10, 20, 30));
    std::vector<u8> tex;
    GXTexObj obj;
    makeTexture(&obj, tex, img.data(), 8, 8);
    texturedQuad(&obj, 0, 0, 8, 8);
    EXPECT_EQ(gxHostEfbPixel(4, 4), rgba(10, 20, 30));
    img.assign(8 * 8, rgba(200, 100, 50));
    gxtex::encode(img.data(), 8, 8, GX_TF_RGBA8, tex.data());
    texturedQuad(&obj, 0, 0, 8, 8);  // not invalidated: the decoded texels stay
    EXPECT_EQ(gxHostEfbPixel(4, 4), rgba(10, 20, 30));
    GXInvalidateTexAll();
    texturedQuad(&obj, 0, 0, 8, 8);
    EXPECT_EQ(gxHostEfbPixel(4, 4), rgba(200, 100, 50));
    GXInvalidateTexAll();
    texturedQuad(&obj, 0, 0, 8, 8);
    EXPECT_EQ(gxHostEfbPixel(4, 4), rgba(200, 100, 50));

    u16 pal[2] = {gxtex::packRGB5A3(rgba(255, 0, 0)), gxtex::packRGB5A3(rgba(0, 255, 0))};
    std::vector<u16> idx(8 * 4, 1);
    std::vector<u8> data(gxtex::levelSize(GX_TF_C8, 8, 4));
    gxtex::encodeIndices(idx.data(), 8, 4, GX_TF_C8, data.data());
    GXTlutObj tl;
    GXInitTlutObj(&tl, pal, GX_TL_RGB5A3, 2);
    GXLoadTlut(&tl, GX_TLUT1);
    GXTexObj ci;
    GXInitTexObjCI(&ci, data.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT1);
    GXInitTexObjLOD(&ci, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    texturedQuad(&ci, 0, 0, 8, 4);
    EXPECT_EQ(gxHostEfbPixel(2, 2), rgba(0, 255, 0));
    GXLoadTlut(&tl, GX_TLUT1);  // the same entries again
    texturedQuad(&ci, 0, 0, 8, 4);
    EXPECT_EQ(gxHostEfbPixel(2, 2), rgba(0, 255, 0));
    pal[1] = gxtex::packRGB5A3(rgba(0, 0, 255));
    GXLoadTlut(&tl, GX_TLUT1);
    texturedQuad(&ci, 0, 0, 8, 4);
    EXPECT_EQ(gxHostEfbPixel(2, 2), rgba(0, 0, 255));
}

TEST(GxTexture, BufferSizes) {
    EXPECT_EQ(GXGetTexBufferSize(640, 480, GX_TF_RGB565, GX_FALSE, 0), 614400u);
    EXPECT_EQ(GXGetTexBufferSize(640, 160, GX_TF_RGBA8, GX_FALSE, 0), 409600u);
    EXPECT_EQ(GXGetTexBufferSize(6, 3, GX_TF_RGBA8, GX_FALSE, 0), 128u);
    EXPECT_EQ(GXGetTexBufferSize(64, 64, GX_TF_CMPR, GX_FALSE, 0), 2048u);
    // 8x8, 4x4 and 2x2 levels of an 8-bit format: 64 + 32 + 32 bytes.
    EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_I8, GX_TRUE, 3), 128u);
}

TEST(GxTexture, TexObjReadBack) {
    u8 buf[32];
    GXTexObj obj;
    GXInitTexObj(&obj, buf, 4, 4, GX_TF_RGB565, GX_REPEAT, GX_MIRROR, GX_FALSE);
    void* image;
    u16 w, h;
    GXTexFmt fmt;
    GXTexWrapMode ws, wt;
    GXBool mip;
    GXGetTexObjAll(&obj, &image, &w, &h, &fmt, &ws, &wt, &mip);
    EXPECT_EQ(image, buf);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(fmt, GX_TF_RGB565);
    EXPECT_EQ(ws, GX_REPEAT);
    EXPECT_EQ(wt, GX_MIRROR);
    EXPECT_EQ(mip, GX_FALSE);
}

TEST(GxTexture, TexCoordGenThroughTextureMatrix) {
    setup2D();
    auto img = pattern(4, 4);
    std::vector<u8> tex;
    GXTexObj obj;
    makeTexture(&obj, tex, img.data(), 4, 4);
    // Texel coordinates scaled into 0..1 by the matrix, as text drawing does.
    Mtx m;
    PSMTXScale(m, 1.0f / 4, 1.0f / 4, 1.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    texturedQuad(&obj, 0, 0, 16, 16, GX_REPLACE, 2, 1, 4, 3, GX_TEXMTX0);
    EXPECT_EQ(gxHostEfbPixel(2, 2), img[1 * 4 + 2]);
    EXPECT_EQ(gxHostEfbPixel(13, 13), img[2 * 4 + 3]);
}

}  // namespace
