// The pooled particle tanks: blocks of 64, stale slots hidden, tanks reused
// by texture and blend, 24 sprite tanks at most, drawn once a frame.
#include "engine/fx/xPTankPool.h"

#include <gtest/gtest.h>

#include "sdk/rw/rw.h"
#include "tests/support/render_fixture.h"

namespace {

struct PTankPool : ::testing::Test {
    RwTexture tex{};
    void SetUp() override { xPTankPoolSceneEnter(); }
    void TearDown() override { xPTankPoolSceneExit(); }
    // A batch of n sprites at the origin, white, of size 1.
    ptank_pool__pos_color_size_uv2 batch(uint32_t n, RwTexture* t, uint32_t* written = nullptr) {
        ptank_pool__pos_color_size_uv2 pool;
        pool.rs.texture = t;
        pool.reset();
        uint32_t w = 0;
        for (uint32_t i = 0; i < n; ++i) {
            pool.next();
            if (!pool.valid()) break;
            *pool.pos = {0, 0, 0};
            pool.color[0] = pool.color[1] = pool.color[2] = pool.color[3] = 255;
            *pool.size = {1, 1};
            pool.uv[0] = {0, 0};
            pool.uv[1] = {1, 1};
            ++w;
        }
        ptank_pool__pos_color_size_uv2 last = pool;
        pool.flush();
        if (written) *written = w;
        return last;
    }
};

TEST_F(PTankPool, SceneEntryMakesAQuarterOfEachGroupsTanks) {
    EXPECT_EQ(xPTankPoolGroup(PGT_COLOR_MAT_UV2).size, 1u);
    EXPECT_EQ(xPTankPoolGroup(PGT_POS_COLOR_SIZE_UV2).size, 6u);
    EXPECT_EQ(xPTankPoolGroup(PGT_POS_COLOR_SIZE_UV2).max, 24u);
}

TEST_F(PTankPool, SixtyFiveSpritesUseTwoBlocksAndTheSecondClearsTen) {
    ptank_pool__pos_color_size_uv2 last = batch(65, &tex);
    ASSERT_NE(last.ptank, nullptr);
    EXPECT_EQ(xPTankPoolGroup(PGT_POS_COLOR_SIZE_UV2).used, 2u);
    EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(last.ptank), 11);
    // The first block's tank is full.
    const ptank_group& g = xPTankPoolGroup(PGT_POS_COLOR_SIZE_UV2);
    int full = 0;
    for (uint32_t i = 0; i < g.size; ++i)
        if (RpPTankAtomicGetActiveParticlesCount(g.ptanks[i].ptank) == 64) ++full;
    EXPECT_EQ(full, 1);
}

TEST_F(PTankPool, ATankThatHeldFortyAndNowFiveHidesFortyFive) {
    ptank_pool__pos_color_size_uv2 first = batch(40, &tex);
    EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(first.ptank), 50);  // 40 and 10 hidden
    xPTankPoolRender();
    RpPTankAtomicSetActiveParticlesCount(first.ptank, 40);  // a tank that held 40
    // The same texture and blend find the same tank again.
    ptank_pool__pos_color_size_uv2 second = batch(5, &tex);
    EXPECT_EQ(second.ptank, first.ptank);
    EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(second.ptank), 50);  // 5 + 35 + 10
    // The hidden slots have no width.
    RpPTankLockStruct l;
    ASSERT_TRUE(RpPTankAtomicLock(second.ptank, &l, rpPTANKDFLAGSIZE, rpPTANKLOCKREAD));
    for (int i = 5; i < 50; ++i) EXPECT_EQ(reinterpret_cast<const RwV2d*>(l.data + i * l.stride)->x, 0.0f) << i;
    EXPECT_EQ(reinterpret_cast<const RwV2d*>(l.data + 4 * l.stride)->x, 1.0f);
    RpPTankAtomicUnlock(second.ptank);
}

TEST_F(PTankPool, TwentyFiveBatchesFindTwentyFourTanks) {
    RwTexture textures[25]{};
    uint32_t written = 0;
    for (int i = 0; i < 24; ++i) {
        batch(1, &textures[i], &written);
        EXPECT_EQ(written, 1u) << i;
    }
    batch(1, &textures[24], &written);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(xPTankPoolGroup(PGT_POS_COLOR_SIZE_UV2).size, 24u);
}

TEST_F(PTankPool, AnUnusedTankLosesItsTextureAtTheRender) {
    ptank_pool__pos_color_size_uv2 a = batch(3, &tex);
    xPTankPoolRender();
    EXPECT_EQ(RpPTankAtomicGetMaterial(a.ptank)->texture, &tex);
    RwTexture other{};
    batch(3, &other);  // another tank; the first rests this frame
    xPTankPoolRender();
    EXPECT_EQ(RpPTankAtomicGetMaterial(a.ptank)->texture, nullptr);
}

TEST_F(PTankPool, RenderDrawsTheUsedTanksOnce) {
    renderfixture::View v;
    v.begin();
    // A sprite of size 2 in front of the camera covers the middle pixel.
    ptank_pool__pos_color_size_uv2 pool;
    pool.rs.texture = nullptr;
    pool.rs.src_blend = rwBLENDONE;
    pool.rs.dst_blend = rwBLENDZERO;
    pool.reset();
    pool.next();
    ASSERT_TRUE(pool.valid());
    *pool.pos = {0, 0, 0};
    pool.color[0] = 255, pool.color[1] = 0, pool.color[2] = 0, pool.color[3] = 255;
    *pool.size = {2, 2};
    pool.uv[0] = {0, 0};
    pool.uv[1] = {1, 1};
    pool.flush();
    const RwUInt32 before = RpPTankDrawCount();
    xPTankPoolRender();
    v.end();
    EXPECT_EQ(RpPTankDrawCount(), before + 1);
    const uint32_t px = v.pixel(32, 32);
    EXPECT_EQ(renderfixture::chan(px, 0) + renderfixture::chan(px, 1) + renderfixture::chan(px, 2), 255)
        << std::hex << px;
    xPTankPoolRender();  // nothing used since
    EXPECT_EQ(RpPTankDrawCount(), before + 1);
}

}  // namespace
