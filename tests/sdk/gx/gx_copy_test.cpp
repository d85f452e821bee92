#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

TEST(GxCopy, CopyDispWritesRgb565AndClears) {
    setup2D();
    quad(0, 0, 320, 480, rgba(255, 0, 0));
    quad(320, 0, 640, 480, rgba(0, 0, 255));
    GXSetCopyClear(GXColor{0, 255, 0, 255}, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    EXPECT_EQ(GXSetDispCopyYScale(1.0f), 480u);
    std::vector<u16> xfb(640 * 480, 0);
    GXCopyDisp(xfb.data(), GX_TRUE);
    EXPECT_EQ(xfb[0], 0xF800);
    EXPECT_EQ(xfb[639], 0x001F);
    EXPECT_EQ(xfb[479 * 640 + 319], 0xF800);
    // The frame buffer is cleared to the copy-clear colour.
    EXPECT_EQ(gxHostEfbPixel(10, 10), rgba(0, 255, 0));
}

TEST(GxCopy, CopyDispVerticalFilterAndLineDoubling) {
    setup2D();
    quad(0, 1, 4, 2, rgba(255, 255, 255));  // one white line at y = 1
    const u8 soft[7] = {0, 16, 16, 0, 16, 16, 0};  // 1/4 above, 1/4 centre, 1/2 below... sums to 64
    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, soft);
    GXSetDispCopySrc(0, 0, 4, 4);
    GXSetDispCopyDst(4, 8);
    EXPECT_EQ(GXSetDispCopyYScale(2.0f), 8u);
    std::vector<u16> xfb(4 * 8, 0);
    GXCopyDisp(xfb.data(), GX_FALSE);
    // Output lines 2 and 3 come from source line 1 (centre weight 32/64 of white).
    u32 c = gxtex::unpackRGB565(xfb[2 * 4]);
    EXPECT_NEAR(chan(c, 0), 128, 4);
    EXPECT_EQ(xfb[2 * 4], xfb[3 * 4]);
    // Source line 0 sees the white line below it with weight 16/64.
    EXPECT_NEAR(chan(gxtex::unpackRGB565(xfb[0]), 0), 64, 4);
}

// The filtered display copy and its clear, done band by band on the workers,
// give the lines the filter's sums make from the frame buffer's rows, for any
// number of workers, and clear exactly the copied rectangle.
TEST(GxCopy, CopyDispSameForAnyWorkers) {
    struct Case {
        int left, top, w, h;
        f32 yscale;
        u8 filter[7];
    };
    const Case cases[] = {
        {0, 0, 640, 480, 1.0f, {0, 0, 21, 22, 21, 0, 0}},        // the plain copy
        {0, 0, 640, 480, 1.0f, {8, 8, 10, 12, 10, 8, 8}},        // the usual soft filter
        {16, 5, 607, 471, 1.0f, {10, 13, 14, 14, 14, 13, 10}},   // weights summing to 88, rows off the bands
        {3, 17, 300, 150, 2.0f, {0, 16, 16, 0, 16, 16, 0}},      // line doubling
        {0, 31, 640, 200, 1.19f, {4, 8, 12, 16, 12, 8, 4}},      // lines repeated now and then
        {16, 5, 607, 471, 1.0f, {0, 0, 21, 22, 21, 0, 0}},       // the plain copy, lines ending between lane groups
        {5, 44, 13, 30, 1.0f, {0, 0, 21, 22, 21, 0, 0}},         // plain, narrower than a lane group
        {1, 2, 31, 9, 2.0f, {0, 0, 21, 22, 21, 0, 0}},           // plain, doubled
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.top);
        std::vector<u16> first;
        for (int threads : {0, 4, 3, 2, 6, 8}) {
            gxHostSetRasterThreads(threads);
            setup2D();
            for (int i = 0; i < 40; ++i)
                quad(f32((i * 37) % 600), f32((i * 53) % 450), f32((i * 37) % 600 + 60), f32((i * 53) % 450 + 35),
                     rgba((i * 67) & 255, 255 - ((i * 29) & 255), (i * 13 + 90) & 255, 200));
            std::vector<u32> efb(640 * 528);
            gxHostReadEfb(0, 0, 640, 528, efb.data(), nullptr);
            const int above = k.filter[0] + k.filter[1], centre = k.filter[2] + k.filter[3] + k.filter[4],
                      below = k.filter[5] + k.filter[6];
            GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, k.filter);
            GXSetDispCopySrc(u16(k.left), u16(k.top), u16(k.w), u16(k.h));
            const u32 lines = GXSetDispCopyYScale(k.yscale);
            GXSetDispCopyDst(u16(k.w), u16(lines));
            GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
            std::vector<u16> want(size_t(k.w) * lines), got(want.size(), 0xBEEF);
            for (u32 oy = 0; oy < lines; ++oy) {
                const int sy = k.top + int(f32(oy) / k.yscale);
                const int ya = std::max(sy - 1, k.top), yb = std::min(sy + 1, k.top + k.h - 1);
                for (int x = 0; x < k.w; ++x) {
                    u32 p = 0;
                    for (int i = 0; i < 3; ++i) {
                        const int v = (chan(efb[size_t(ya) * 640 + k.left + x], i) * above +
                                       chan(efb[size_t(sy) * 640 + k.left + x], i) * centre +
                                       chan(efb[size_t(yb) * 640 + k.left + x], i) * below + 32) >> 6;
                        p |= u32(std::min(v, 255)) << (8 * i);
                    }
                    want[size_t(oy) * k.w + x] = gxtex::packRGB565(p);
                }
            }
            GXCopyDisp(got.data(), GX_TRUE);
            EXPECT_EQ(got, want) << threads << " workers";
            std::vector<u32> colour(640 * 528), depth(640 * 528);
            gxHostReadEfb(0, 0, 640, 528, colour.data(), depth.data());
            int wrong = 0;
            for (int y = 0; y < 528; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool inside = x >= k.left && x < k.left + k.w && y >= k.top && y < k.top + k.h;
                    const size_t i = size_t(y) * 640 + x;
                    if (inside ? colour[i] != rgba(1, 2, 3, 4) || depth[i] != 0x123456u : colour[i] != efb[i]) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << threads << " workers";
            if (threads == 0) first = got;
            else EXPECT_EQ(got, first);
        }
    }
    gxHostSetRasterThreads(4);
}

// The host's clear, run on every worker over its own rows, waits for the
// triangles queued before it and sets exactly the rectangle (held to the
// frame buffer) in the planes asked for, for any number of workers.
TEST(GxCopy, HostClearSameForAnyWorkers) {
    struct Case {
        int left, top, w, h;
        bool colour, depth;
    };
    const Case cases[] = {
        {0, 0, 640, 528, true, true},     // the whole frame buffer
        {101, 57, 103, 93, true, false},  // colour alone, rows off the bands
        {3, 19, 611, 43, false, true},    // depth alone, across band edges
        {-9, 470, 40, 90, true, true},    // off the left and the bottom
        {600, -5, 100, 9, true, true},    // off the right and the top
        {50, 60, 0, 30, true, true},      // no columns: nothing changes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.top);
        for (int threads : {0, 4, 3, 2, 8}) {
            gxHostSetRasterThreads(threads);
            setup2D();
            GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
            auto scene = [](int from) {
                for (int i = from; i < from + 40; ++i)
                    quad(f32((i * 37) % 600), f32((i * 53) % 450), f32((i * 37) % 600 + 60), f32((i * 53) % 450 + 35),
                         rgba((i * 67) & 255, 255 - ((i * 29) & 255), (i * 13 + 90) & 255, 200), -1.0f - f32(i));
            };
            scene(0);
            std::vector<u32> colour(640 * 528), depth(640 * 528);
            gxHostReadEfb(0, 0, 640, 528, colour.data(), depth.data());
            // Drawn again under the same state after a look at the frame: the clear must wait for these.
            scene(0);
            gxHostClearEfb(k.left, k.top, k.w, k.h, GXColor{1, 2, 3, 4}, 0xAB123456, k.colour, k.depth);
            std::vector<u32> gotColour(640 * 528), gotDepth(640 * 528);
            gxHostReadEfb(0, 0, 640, 528, gotColour.data(), gotDepth.data());
            int wrong = 0;
            for (int y = 0; y < 528; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool inside = x >= k.left && x < k.left + k.w && y >= k.top && y < k.top + k.h;
                    const size_t i = size_t(y) * 640 + x;
                    const u32 wantColour = inside && k.colour ? rgba(1, 2, 3, 4) : colour[i];
                    const u32 wantDepth = inside && k.depth ? 0x123456u : depth[i];
                    if (gotColour[i] != wantColour || gotDepth[i] != wantDepth) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << threads << " workers";
        }
    }
    gxHostSetRasterThreads(4);
}

// The host's reads and writes of a rectangle while triangles are queued (each
// worker copying its own rows) see and land after exactly those triangles,
// leave out what lies outside the frame buffer, and leave depth tests after a
// write right, for any number of workers.
TEST(GxCopy, HostReadAndWriteWhileDrawingSameForAnyWorkers) {
    struct Rect {
        int left, top, w, h;
    };
    const Rect reads[] = {{-7, 15, 70, 63}, {590, 500, 80, 40}, {0, 0, 640, 528}};
    const Rect write = {33, 38, 70, 63};  // across band edges, off their starts
    auto scene = [](int from, f32 z0) {
        for (int i = from; i < from + 40; ++i)
            quad(f32((i * 37) % 600), f32((i * 53) % 450), f32((i * 37) % 600 + 60), f32((i * 53) % 450 + 35),
                 rgba((i * 67) & 255, 255 - ((i * 29) & 255), (i * 13 + 90) & 255, 200), z0 - f32(i % 7));
    };
    for (const Rect& r : reads) {
        SCOPED_TRACE(r.top);
        std::vector<u32> firstSaved, firstFrame;
        for (int threads : {0, 4, 3, 2, 8}) {
            gxHostSetRasterThreads(threads);
            setup2D();
            GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
            scene(0, -1.0f);
            std::vector<u32> colour(size_t(r.w) * r.h, 0xEEEEEEEE), depth(colour.size(), 0xEEEEEEEE);
            gxHostReadEfb(r.left, r.top, r.w, r.h, colour.data(), depth.data());
            std::vector<u32> saved = colour;
            saved.insert(saved.end(), depth.begin(), depth.end());
            scene(40, -300.0f);
            gxHostWriteEfb(write.left, write.top, std::min(write.w, r.w), std::min(write.h, r.h), colour.data(),
                           depth.data());
            scene(80, -150.0f);  // tested against the written depths
            std::vector<u32> frame(640 * 528 * 2);
            gxHostReadEfb(0, 0, 640, 528, frame.data(), frame.data() + 640 * 528);
            if (threads == 0) {
                firstSaved = saved, firstFrame = frame;
                // What lies outside the frame buffer is left as it was.
                for (int y = 0; y < r.h; ++y)
                    for (int x = 0; x < r.w; ++x) {
                        const bool outside = r.left + x < 0 || r.left + x >= 640 || r.top + y < 0 || r.top + y >= 528;
                        if (outside) ASSERT_EQ(colour[size_t(y) * r.w + x], 0xEEEEEEEEu) << x << "," << y;
                        else ASSERT_NE(depth[size_t(y) * r.w + x], 0xEEEEEEEEu) << x << "," << y;
                    }
                continue;
            }
            EXPECT_TRUE(saved == firstSaved) << threads << " workers";
            EXPECT_TRUE(frame == firstFrame) << threads << " workers";
        }
    }
    gxHostSetRasterThreads(4);
}

// Render to a texture, then draw with it: the copy round-trips the pixels.
TEST(GxCopy, RenderToTexture) {
    setup2D();
    quad(0, 0, 8, 4, rgba(255, 0, 0));
    quad(8, 0, 16, 4, rgba(0, 0, 255));
    quad(0, 4, 16, 8, rgba(0, 255, 0));
    std::vector<u8> tex(GXGetTexBufferSize(16, 8, GX_TF_RGBA8, GX_FALSE, 0));
    GXSetTexCopySrc(0, 0, 16, 8);
    GXSetTexCopyDst(16, 8, GX_TF_RGBA8, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXCopyTex(tex.data(), GX_TRUE);
    EXPECT_EQ(gxHostEfbPixel(1, 1), rgba(0, 0, 0));
    GXTexObj obj;
    GXInitTexObj(&obj, tex.data(), 16, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    texturedQuad(&obj, 100, 100, 132, 116, GX_REPLACE);
    EXPECT_EQ(gxHostEfbPixel(101, 101), rgba(255, 0, 0));
    EXPECT_EQ(gxHostEfbPixel(130, 101), rgba(0, 0, 255));
    EXPECT_EQ(gxHostEfbPixel(110, 114), rgba(0, 255, 0));
}

TEST(GxCopy, CopyTexMipmapHalves) {
    setup2D();
    quad(0, 0, 1, 1, rgba(200, 0, 0));  // one red pixel of a 2x2 block
    std::vector<u8> tex(GXGetTexBufferSize(2, 2, GX_TF_RGBA8, GX_FALSE, 0));
    GXSetTexCopySrc(0, 0, 4, 4);
    GXSetTexCopyDst(2, 2, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(tex.data(), GX_FALSE);
    u32 out[4];
    gxtex::decode(tex.data(), 2, 2, GX_TF_RGBA8, nullptr, 0, 0, out);
    EXPECT_EQ(chan(out[0], 0), 50);
    EXPECT_EQ(chan(out[1], 0), 0);
}

// A copy to a texture, shared out between workers a row of blocks at a time,
// writes the bytes encoding the frame buffer's rectangle gives, for every
// block shape and any number of workers, and clears the rectangle.
TEST(GxCopy, CopyTexSameForAnyWorkers) {
    const u32 formats[] = {GX_TF_RGB565, GX_TF_RGBA8, GX_TF_I8, GX_TF_I4, GX_TF_IA4, GX_TF_CMPR};
    const int left = 6;
    const u32 w = 37, h = 29;  // partial blocks on both edges
    // Rows across the first edge of 20-row bands, and of 40-row ones.
    for (int top : {3, 27}) {
        for (u32 format : formats) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(top);
            std::vector<u8> first;
            for (int threads : {0, 4, 3, 2, 6, 8}) {
                gxHostSetRasterThreads(threads);
                setup2D();
                for (int i = 0; i < 12; ++i)
                    quad(f32(i * 4), f32(i * 3), f32(i * 4 + 20), f32(i * 3 + 9), rgba(i * 20, 255 - i * 17, i * 7 + 30, 40 + i * 9));
                std::vector<u32> efb(w * h);
                gxHostReadEfb(left, top, int(w), int(h), efb.data(), nullptr);
                std::vector<u8> want(gxtex::levelSize(format, w, h), 0xA5);
                gxtex::encode(efb.data(), w, h, format, want.data());
                std::vector<u8> got(want.size(), 0xA5);
                GXSetTexCopySrc(u16(left), u16(top), u16(w), u16(h));
                GXSetTexCopyDst(u16(w), u16(h), GXTexFmt(format), GX_FALSE);
                GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
                GXCopyTex(got.data(), GX_TRUE);
                EXPECT_EQ(got, want) << threads << " workers";
                EXPECT_EQ(gxHostEfbPixel(left, top), rgba(1, 2, 3, 4));
                EXPECT_EQ(gxHostEfbPixel(left + int(w) - 1, top + int(h) - 1), rgba(1, 2, 3, 4));
                EXPECT_EQ(gxHostEfbDepth(left + 3, top + 3), 0x123456u);
                EXPECT_NE(gxHostEfbPixel(left + int(w), top), rgba(1, 2, 3, 4));
                if (threads == 0) first = got;
                else EXPECT_EQ(got, first);
            }
        }
    }
    gxHostSetRasterThreads(4);
}

// A texture drawn straight after a copy into it (the copy hands its texels to
// the cache) looks exactly as the same bytes loaded afresh do, for each block
// shape, whole and partial blocks, a second copy into the same memory, and
// bytes the program writes over after the copy; for any number of workers.
TEST(GxCopy, CopiedTextureDrawsAsItsBytes) {
    const u32 formats[] = {GX_TF_RGB565, GX_TF_RGBA8, GX_TF_RGB5A3, GX_TF_I8, GX_TF_CMPR};
    struct Size {
        u32 w, h;
    };
    auto picture = [](int seed) {
        for (int i = 0; i < 12; ++i)
            quad(f32(i * 4), f32(i * 3), f32(i * 4 + 20), f32(i * 3 + 9),
                 rgba(i * 20 + seed, 255 - i * 17, i * 7 + 30 + seed, 40 + i * 9));
    };
    // The texture stretched over a rectangle, filtered, read back.
    auto drawn = [](const void* image, u32 w, u32 h, u32 format) {
        GXTexObj obj;
        GXInitTexObj(&obj, const_cast<void*>(image), u16(w), u16(h), GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
        texturedQuad(&obj, 300, 200, f32(300 + 2 * w), f32(200 + 2 * h), GX_REPLACE);
        std::vector<u32> px(size_t(4) * w * h);
        gxHostReadEfb(300, 200, int(2 * w), int(2 * h), px.data(), nullptr);
        return px;
    };
    for (int threads : {0, 4}) {
        gxHostSetRasterThreads(threads);
        for (u32 format : formats)
            for (const Size& k : {Size{37, 29}, Size{64, 32}}) {
                SCOPED_TRACE(testing::Message() << format << " " << k.w << "x" << k.h << " " << threads << " workers");
                setup2D();
                std::vector<u8> tex(gxtex::levelSize(format, k.w, k.h));
                GXSetTexCopySrc(6, 3, u16(k.w), u16(k.h));
                GXSetTexCopyDst(u16(k.w), u16(k.h), GXTexFmt(format), GX_FALSE);
                for (int seed : {0, 9}) {  // the second copy reuses the first one's entry
                    picture(seed);
                    GXCopyTex(tex.data(), GX_FALSE);
                    const std::vector<u32> got = drawn(tex.data(), k.w, k.h, format);
                    const std::vector<u8> bytes = tex;
                    EXPECT_EQ(got, drawn(bytes.data(), k.w, k.h, format)) << seed;
                }
                // Bytes written over the copy's before it is loaded are what it shows.
                picture(5);
                GXCopyTex(tex.data(), GX_FALSE);
                for (size_t i = 0; i < tex.size(); ++i) tex[i] = u8(tex[i] * 7 + i);
                const std::vector<u8> bytes = tex;
                EXPECT_EQ(drawn(tex.data(), k.w, k.h, format), drawn(bytes.data(), k.w, k.h, format));
            }
    }
    gxHostSetRasterThreads(4);
}

// A texture object set up once and loaded after each copy into its memory
// (as a shadow's camera texture is) looks exactly as the same bytes loaded
// afresh do: after a handed-over copy, after a copy not loaded before the
// next, and after bytes the program writes over a copy and then invalidates
// the cache for; for any number of workers.
TEST(GxCopy, KeptTextureObjectDrawsEachCopy) {
    const u32 formats[] = {GX_TF_RGB565, GX_TF_RGBA8, GX_TF_CMPR};
    struct Step {
        int seed;
        bool load;       // drawn with before the next copy
        bool overwrite;  // the program writes the bytes after the copy
    };
    const Step steps[] = {{0, true, false}, {9, true, false}, {14, false, false}, {21, true, false},
                          {5, true, true},  {3, true, false}};
    auto picture = [](int seed) {
        for (int i = 0; i < 12; ++i)
            quad(f32(i * 4), f32(i * 3), f32(i * 4 + 20), f32(i * 3 + 9),
                 rgba(i * 20 + seed, 255 - i * 17, i * 7 + 30 + seed, 40 + i * 9));
    };
    auto drawn = [](const GXTexObj& obj, u32 w, u32 h) {
        texturedQuad(&obj, 300, 200, f32(300 + 2 * w), f32(200 + 2 * h), GX_REPLACE);
        std::vector<u32> px(size_t(4) * w * h);
        gxHostReadEfb(300, 200, int(2 * w), int(2 * h), px.data(), nullptr);
        return px;
    };
    const u32 w = 37, h = 29;
    for (int threads : {0, 4}) {
        gxHostSetRasterThreads(threads);
        for (u32 format : formats) {
            setup2D();
            std::vector<u8> tex(gxtex::levelSize(format, w, h));
            GXTexObj kept;
            GXInitTexObj(&kept, tex.data(), u16(w), u16(h), GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
            GXSetTexCopySrc(6, 3, u16(w), u16(h));
            GXSetTexCopyDst(u16(w), u16(h), GXTexFmt(format), GX_FALSE);
            for (const Step& k : steps) {
                SCOPED_TRACE(testing::Message() << format << " seed " << k.seed << " " << threads << " workers");
                picture(k.seed);
                GXCopyTex(tex.data(), GX_FALSE);
                if (k.overwrite) {
                    for (size_t i = 0; i < tex.size(); ++i) tex[i] = u8(tex[i] * 7 + i);
                    GXInvalidateTexAll();
                }
                if (!k.load) continue;
                const std::vector<u32> got = drawn(kept, w, h);
                std::vector<u8> bytes = tex;
                GXTexObj afresh;
                GXInitTexObj(&afresh, bytes.data(), u16(w), u16(h), GXTexFmt(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
                EXPECT_EQ(got, drawn(afresh, w, h));
            }
        }
    }
    gxHostSetRasterThreads(4);
}

// A copy over memory a texture was decoded from refreshes that texture.
TEST(GxCopy, CopyInvalidatesDecodedTexture) {
    setup2D();
    std::vector<u8> tex;
    GXTexObj obj;
    makeTexture(&obj, tex, nullptr, 4, 4);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    quad(0, 0, 4, 4, rgba(9, 99, 199));
    GXSetTexCopySrc(0, 0, 4, 4);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(tex.data(), GX_FALSE);
    texturedQuad(&obj, 50, 50, 54, 54, GX_REPLACE);
    EXPECT_EQ(gxHostEfbPixel(51, 51), rgba(9, 99, 199));
}

}  // namespace
