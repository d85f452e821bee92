#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// An 8x8 RGBA8 texture whose levels are solid red, green, blue and white
// (levels 0 to 3), one after the other as the processor reads them.
struct LeveledTexture {
    std::vector<u8> store;
    GXTexObj obj;
    explicit LeveledTexture(GXTexFilter minFilter, f32 bias = 0.0f, f32 maxLod = 3.0f) {
        const u32 colours[4] = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 255)};
        store.assign(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_TRUE, 4), 0);
        size_t at = 0;
        for (u32 level = 0, size = 8; level < 4; ++level, size /= 2) {
            std::vector<u32> img(size * size, colours[level]);
            at += gxtex::encode(img.data(), size, size, GX_TF_RGBA8, store.data() + at);
        }
        GXInitTexObj(&obj, store.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
        GXInitTexObjLOD(&obj, minFilter, GX_NEAR, 0, maxLod, bias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
};

// A 16-pixel square showing `texelsPerPixel` texels of the texture per pixel.
u32 drawnColour(const LeveledTexture& t, f32 texelsPerPixel) {
    setup2D();
    const f32 extent = 16.0f * texelsPerPixel / 8.0f;
    texturedQuad(&t.obj, 0, 0, 16, 16, GX_REPLACE, 0, 0, extent, extent);
    return gxHostEfbPixel(8, 8);
}

TEST(GxMipmap, LevelFollowsTexelsPerPixel) {
    struct Case {
        GXTexFilter filter;
        f32 texelsPerPixel, bias;
        u32 expect;
    } cases[] = {
        {GX_LIN_MIP_NEAR, 1.0f, 0, rgba(255, 0, 0)},   // level 0
        {GX_LIN_MIP_NEAR, 0.5f, 0, rgba(255, 0, 0)},   // magnified
        {GX_LIN_MIP_NEAR, 2.0f, 0, rgba(0, 255, 0)},   // level 1
        {GX_LIN_MIP_NEAR, 4.0f, 0, rgba(0, 0, 255)},   // level 2
        {GX_LIN_MIP_NEAR, 64.0f, 0, rgba(255, 255, 255)},  // past the last level
        {GX_LIN_MIP_NEAR, 4.0f, -1.0f, rgba(0, 255, 0)},   // a negative bias sharpens
        {GX_LIN_MIP_NEAR, 1.0f, 2.0f, rgba(0, 0, 255)},    // a positive one blurs
        {GX_NEAR_MIP_NEAR, 2.0f, 0, rgba(0, 255, 0)},
        {GX_LINEAR, 4.0f, 0, rgba(255, 0, 0)},  // no level choice: the base level
    };
    for (const auto& c : cases) {
        LeveledTexture t(c.filter, c.bias);
        EXPECT_EQ(drawnColour(t, c.texelsPerPixel), c.expect) << c.filter << " " << c.texelsPerPixel << " " << c.bias;
    }
}

// Between levels 1 and 2 (a little over 2^1.5 texels a pixel) the linear
// choice mixes both halves.
TEST(GxMipmap, LinearBetweenLevelsMixes) {
    LeveledTexture t(GX_LIN_MIP_LIN);
    const u32 c = drawnColour(t, 2.83f);
    EXPECT_EQ(chan(c, 1), 128);
    EXPECT_EQ(chan(c, 2), 128);
    EXPECT_EQ(chan(c, 0), 0);
    EXPECT_EQ(drawnColour(t, 2.0f), rgba(0, 255, 0));
}

TEST(GxMipmap, MaxLodLimitsTheLevel) {
    LeveledTexture t(GX_LIN_MIP_NEAR, 0, 1.0f);
    EXPECT_EQ(drawnColour(t, 8.0f), rgba(0, 255, 0));
}

// Same pixels every run: the level choice needs no maths library.
TEST(GxMipmap, RepeatsExactly) {
    LeveledTexture t(GX_LIN_MIP_LIN);
    const u32 first = drawnColour(t, 2.5f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(drawnColour(t, 2.5f), first);
}

}  // namespace
