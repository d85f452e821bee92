#include <gtest/gtest.h>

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
