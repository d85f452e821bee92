// Jaw tracks and curves read through the asset-type table from a package.
#include "engine/asset/xstransvc.h"
#include "engine/curve/xCurveAsset.h"
#include "engine/jaw/xJaw.h"
#include "platform/memory/iMemMgr.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/track_writer.h"

#include <gtest/gtest.h>

namespace {

// Loads jaw tracks and curves from small packages and checks what the asset service and the jaw
// lookup return for them. The tests cover lookup order, sampling between values and the release of
// memory on unload.
pkgtool::AssetSpec spec(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
    return testpkg::DataAsset(id, type, std::move(bytes), 4);
}

class TrackAssets : public testpkg::SceneAssetsTest {
protected:
    TrackAssets() : SceneAssetsTest("trackassets") {}
};

TEST_F(TrackAssets, JawTracksAreFoundAcrossAssetsInOrder) {
    load("JW01", {spec(1, "JAW", trackwrite::jawAsset({{100, {0, 255}}})),
                  spec(2, "JAW", trackwrite::jawAsset({{200, {0, 255, 0}}, {100, {9, 9}}}))});
    void* a = xJaw_FindData(100);
    ASSERT_NE(a, nullptr);
    // Track 100 is in both assets, and the one in the first asset wins.
    EXPECT_EQ(a, static_cast<uint8_t*>(xSTFindAsset(1, nullptr)) + 16);
    void* b = xJaw_FindData(200);
    ASSERT_NE(b, nullptr);
    // 1/120 is half of a 1/60 sample step, so the value is halfway from 0 to 255, scaled to 0.5.
    EXPECT_FLOAT_EQ(xJaw_EvalData(b, 1.0f / 120), 0.5f);
    EXPECT_EQ(xJaw_FindData(300), nullptr);
}

TEST_F(TrackAssets, CurvesBecomeHostRecordsThatGoWithTheirPackage) {
    const long freeBefore = OSCheckHeap(the_heap);
    load("CV01", {spec(5, "CRV", trackwrite::curveAsset(XCURVE_REPEAT, 1.0f, {0, 1, 4})),
                  spec(6, "CRV", trackwrite::curveAsset(7, 1.0f, {0, 1}))});
    uint32_t size = 0;
    auto* curve = static_cast<const xCurveAsset*>(xSTFindAsset(5, &size));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(size, 20u + 12u);
    // Three values at step 1 span 2, so -0.5 repeats as 1.5, halfway between 1 and 4.
    EXPECT_FLOAT_EQ(xCurveAssetEvaluate(curve, -0.5f), 2.5f);
    EXPECT_EQ(xSTFindAsset(6, nullptr), nullptr);  // unknown mode: left empty
    xSTUnLoadScene(testpkg::Code("CV01"), XST_MAIN);
    EXPECT_EQ(OSCheckHeap(the_heap), freeBefore);
}

}  // namespace
