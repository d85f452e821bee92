#include "game/asset/zAssetTypes.h"

#include "engine/package/xpkrformat.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

namespace {

int Rows() {
    int n = 0;
    while (assetTypeHandlers[n].typetag != 0) ++n;
    return n;
}

TEST(AssetTypes, TableInOrderWithRoomForMoreRows) {
    EXPECT_EQ(Rows(), 77);
    EXPECT_EQ(assetTypeHandlers[0].typetag, xPkrCode("BSP "));
    EXPECT_EQ(assetTypeHandlers[76].typetag, xPkrCode("CRDT"));
    EXPECT_GT(int(sizeof assetTypeHandlers / sizeof assetTypeHandlers[0]), 78);
}

TEST(AssetTypes, AnAddedRowGetsItsOwnList) {
    testpkg::InitMemoryOnce();
    std::string disc = testdisc::MakeDisc("assettypes");
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    assetTypeHandlers[77] = {xPkrCode("SCRP"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    pkgtool::PackageSpec spec;
    spec.assets = {testpkg::Asset(1, "SCRP", 12), testpkg::Asset(2, "TRIG", 8), testpkg::Asset(3, "SCRP", 12)};
    spec.layers = {pkgtool::LayerSpec{0, {0, 1, 2}}};
    testdisc::WriteFile(disc, "s.qav", testpkg::Build(spec));
    int32_t ver = 0;
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, "s.qav", 0, &ver, assetTypeHandlers);
    ASSERT_NE(pr, nullptr);
    testpkg::LoadAll();
    EXPECT_EQ(PKR_AssetCount(pr, xPkrCode("SCRP")), 2);
    EXPECT_EQ(PKR_AssetCount(pr, xPkrCode("TRIG")), 1);
    EXPECT_EQ(PKR_AssetByType(pr, xPkrCode("SCRP"), 1, nullptr), PKR_FindAsset(pr, 3));
    PKR_ReadDone(pr);
    assetTypeHandlers[77] = {};
    xMemPopBase(mark);
}

} // namespace
