// Jaw tracks and curves read through the asset-type table from a package.
#include "engine/asset/xstransvc.h"
#include "engine/curve/xCurveAsset.h"
#include "engine/jaw/xJaw.h"
#include "game/asset/zAssetTypes.h"
#include "platform/memory/iMemMgr.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/track_writer.h"

#include <gtest/gtest.h>

namespace {

pkgtool::AssetSpec spec(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
    pkgtool::AssetSpec a;
    a.id = id;
    a.type = testpkg::Code(type);
    a.data = std::move(bytes);
    a.align = 4;
    return a;
}

class TrackAssets : public ::testing::Test {
protected:
    void SetUp() override {
        testpkg::InitMemoryOnce();
        if (g_straninit == 0) xSTStartup(assetTypeHandlers);
        disc_ = testdisc::MakeDisc("trackassets");
        mark_ = xMemGetBase();
        xMemPushBase();
    }
    void TearDown() override {
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
    }
    void load(const char* scene, std::vector<pkgtool::AssetSpec> assets) {
        pkgtool::PackageSpec p;
        p.assets = std::move(assets);
        pkgtool::LayerSpec layer;
        for (uint32_t i = 0; i < p.assets.size(); ++i) layer.assets.push_back(i);
        p.layers = {layer};
        testdisc::WriteFile(disc_, std::string(scene) + ".QAV", testpkg::Build(p));
        const uint32_t sid = testpkg::Code(scene);
        ASSERT_NE(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
        xSTQueueSceneAssets(sid, XST_MAIN);
        for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) {
        }
        xSTDisconnect(sid, XST_MAIN);
    }
    std::string disc_;
    int32_t mark_ = 0;
};

TEST_F(TrackAssets, JawTracksAreFoundAcrossAssetsInOrder) {
    load("JW01", {spec(1, "JAW", trackwrite::jawAsset({{100, {0, 255}}})),
                  spec(2, "JAW", trackwrite::jawAsset({{200, {0, 255, 0}}, {100, {9, 9}}}))});
    void* a = xJaw_FindData(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, static_cast<uint8_t*>(xSTFindAsset(1, nullptr)) + 16);
    void* b = xJaw_FindData(200);
    ASSERT_NE(b, nullptr);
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
    EXPECT_FLOAT_EQ(xCurveAssetEvaluate(curve, -0.5f), 2.5f);
    EXPECT_EQ(xSTFindAsset(6, nullptr), nullptr);  // unknown mode: left empty
    xSTUnLoadScene(testpkg::Code("CV01"), XST_MAIN);
    EXPECT_EQ(OSCheckHeap(the_heap), freeBefore);
}

}  // namespace
