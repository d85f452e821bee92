#include <gtest/gtest.h>


#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/support/golden_scene.h"

namespace {

class Memory : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
    }
};
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new Memory);

using goldenscene::Scene;

struct Golden : ::testing::Test {
    int32_t mark = 0;
    void SetUp() override { mark = xMemPushBase(); }
    void TearDown() override { xMemPopBase(mark); }
};

// Checksums of whole frames (CRC-32 of each pixel's red, green and blue): the
// renderer is deterministic, so any change to these pixels shows. The scene:
// a lit floor, light-kit-lit boxes and a player whose projected shadow falls
// on the floor, a box with a blob shadow, see-through spheres drawn by layer
// and distance.

// The frame after the shadow caches have been filled.
uint32_t settled(Scene& s) {
    for (int i = 0; i < 4; ++i) s.frame();
    return s.checksum();
}

TEST_F(Golden, LitShadowedSceneWithSeeThroughModels) {
    Scene s;
    const uint32_t crc = settled(s);
    EXPECT_EQ(crc, 0xCA38A7B7u) << std::hex << crc;
    // The same frame again, and with four rasterizer workers.
    s.frame();
    EXPECT_EQ(s.checksum(), crc);
    gxHostSetRasterThreads(4);
    s.frame();
    EXPECT_EQ(s.checksum(), crc);
    gxHostSetRasterThreads(0);
}

TEST_F(Golden, FadeLetterboxAndGlare) {
    Scene s;
    settled(s);
    const iColor_tag clear = {0, 0, 0, 0}, blue = {0, 0, 160, 96};
    xScrFxFade(&clear, &blue, 0.0f, nullptr, 1);
    s.frame();
    s.frame();
    const uint32_t fade = s.checksum();
    xScrFxStopFade();
    xScrFxLetterBoxSetSize(12);
    xScrFxLetterbox(1);
    for (int i = 0; i < 10; ++i) s.frame(0.02f);
    const uint32_t letterbox = s.checksum();
    xScrFxLetterboxReset();
    xVec3 at = {0, 2, 3};
    xScrFXGlareAdd(&at, 10.0f, 1.0f, 3.0f, 1, 1, 0.8f, 1, RwTextureGetRaster(s.glareTexture));
    s.frame();
    const uint32_t glare = s.checksum();
    EXPECT_EQ(fade, 0x48519E47u) << std::hex << fade;
    EXPECT_EQ(letterbox, 0x61F99AC1u) << std::hex << letterbox;
    EXPECT_EQ(glare, 0xEB10D31Fu) << std::hex << glare;
}

}  // namespace
