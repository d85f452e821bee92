/*
 * Checks the asset type table, which gives the package reader the callbacks for each
 * four-character type tag, first as plain data and then by loading small packages through it. Row
 * and Rows walk the table up to the zero tag that ends it. The loading tests build a package from
 * a spec, write it to a test disc and read it back. They save the memory base before pushing a new
 * one and pop to that mark at the end.
 */
#include "game/asset/zAssetTypes.h"

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/asset/zAssetCurve.h"
#include "game/asset/zAssetModel.h"
#include "game/asset/zAssetWorld.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

namespace {

int Rows() {
    int n = 0;
    while (assetTypeHandlers[n].typetag != 0) ++n;
    return n;
}

const st_PACKER_ASSETTYPE* Row(const char* code) {
    for (int i = 0; assetTypeHandlers[i].typetag; ++i)
        if (assetTypeHandlers[i].typetag == testpkg::Code(code)) return &assetTypeHandlers[i];
    return nullptr;
}

TEST(AssetTypes, TableInOrderWithScriptsAndRoomForMoreRows) {
    EXPECT_EQ(Rows(), 78);
    EXPECT_EQ(assetTypeHandlers[0].typetag, xPkrCode("BSP "));
    EXPECT_EQ(assetTypeHandlers[76].typetag, xPkrCode("CRDT"));
    EXPECT_EQ(assetTypeHandlers[77].typetag, xPkrCode("SCRP"));
    // The one entry beyond PKR_MAX_TYPES leaves room for the closing zero tag when the table is
    // full.
    EXPECT_EQ(int(sizeof assetTypeHandlers / sizeof assetTypeHandlers[0]), PKR_MAX_TYPES + 1);
}

using ReadCB = void* (*)(void*, uint32_t, void*, uint32_t, uint32_t*);
using UnloadCB = void (*)(void*, uint32_t);

TEST(AssetTypes, RowsWithCallbacks) {
    const struct {
        const char* code;
        ReadCB read;
        UnloadCB unload;
    } rows[] = {
        {"BSP ", BSP_Read, BSP_Unload},         {"JSP ", JSP_Read, JSP_Unload},
        {"MODL", Model_Read, Model_Unload},     {"ANIM", nullptr, Anim_Unload},
        {"RWTX", RWTX_Read, TextureRW3_Unload}, {"LKIT", nullptr, LightKit_Unload},
        {"ATBL", ATBL_Read, nullptr},           {"MVPT", nullptr, MovePoint_Unload},
        {"CRV ", Curve_Read, Curve_Unload},
    };
    for (const auto& r : rows) {
        const st_PACKER_ASSETTYPE* row = Row(r.code);
        ASSERT_NE(row, nullptr) << r.code;
        EXPECT_EQ(row->readXForm, r.read) << r.code;
        EXPECT_EQ(row->assetUnloaded, r.unload) << r.code;
    }
    // SNDI's reader is only checked for being there. With the nine rows above it makes the ten
    // counted below.
    EXPECT_NE(Row("SNDI")->readXForm, nullptr);
    // Every other row is used straight from the package bytes.
    int withCallbacks = 0;
    for (int i = 0; assetTypeHandlers[i].typetag; ++i) {
        const st_PACKER_ASSETTYPE& row = assetTypeHandlers[i];
        // A row with both callbacks counts once.
        if (row.readXForm || row.assetUnloaded) ++withCallbacks;
        EXPECT_EQ(row.writeXForm, nullptr);
        EXPECT_EQ(row.assetLoaded, nullptr);
        EXPECT_EQ(row.makeData, nullptr);
        EXPECT_EQ(row.cleanup, nullptr);
    }
    EXPECT_EQ(withCallbacks, 10);
}

TEST(AssetTypes, ScriptsAndAnAddedRowGetTheirOwnLists) {
    testpkg::InitMemoryOnce();
    std::string disc = testdisc::MakeDisc("assettypes");
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    // Index 78 held the zero tag that ended the 78 rows, so the new row is reached by the same
    // walk. It is cleared again below, or later walks of this shared table would count 79.
    assetTypeHandlers[78] = {xPkrCode("ZZZZ"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    pkgtool::PackageSpec spec;
    spec.assets = {testpkg::Asset(1, "SCRP", 12), testpkg::Asset(2, "ZZZZ", 8), testpkg::Asset(3, "SCRP", 12)};
    // The layer lists positions in spec.assets, not ids: 0, 1 and 2 are the assets with ids 1, 2
    // and 3.
    spec.layers = {pkgtool::LayerSpec{0, {0, 1, 2}}};
    testdisc::WriteFile(disc, "s.qav", testpkg::Build(spec));
    int32_t ver = 0;
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, "s.qav", 0, &ver, assetTypeHandlers);
    ASSERT_NE(pr, nullptr);
    testpkg::LoadAll();
    EXPECT_EQ(PKR_AssetCount(pr, xPkrCode("SCRP")), 2);
    EXPECT_EQ(PKR_AssetCount(pr, xPkrCode("ZZZZ")), 1);
    // The index counts within one type from zero: SCRP number 1 is id 3, since id 2 in between is
    // a ZZZZ.
    EXPECT_EQ(PKR_AssetByType(pr, xPkrCode("SCRP"), 1, nullptr), PKR_FindAsset(pr, 3));
    PKR_ReadDone(pr);
    assetTypeHandlers[78] = {};
    xMemPopBase(mark);
}

// A texture, world or model whose read builds nothing is an empty asset: no
// package claims it, so it is not found by id and reports no information.
TEST(AssetTypes, AFailedReadMarksTheAssetEmpty) {
    testpkg::InitMemoryOnce();
    // The service is started only if an earlier test in the same process has not done so.
    if (g_straninit == 0) xSTStartup(assetTypeHandlers);
    std::string disc = testdisc::MakeDisc("emptyreads");
    const int32_t mark = xMemGetBase();
    xMemPushBase();
    pkgtool::PackageSpec spec;
    spec.assets = {testpkg::Asset(1, "RWTX", 64), testpkg::Asset(2, "BSP ", 64), testpkg::Asset(3, "MODL", 64),
                   testpkg::Asset(4, "TEXT", 16)};
    spec.layers = {pkgtool::LayerSpec{pkrfmt::LAYER_TEXTURE, {0}}, pkgtool::LayerSpec{pkrfmt::LAYER_BSP, {1}},
                   pkgtool::LayerSpec{pkrfmt::LAYER_MODEL, {2}}, pkgtool::LayerSpec{pkrfmt::LAYER_DEFAULT, {3}}};
    testdisc::WriteFile(disc, "EM01.QAV", testpkg::Build(spec));
    const uint32_t sid = testpkg::Code("EM01");
    ASSERT_NE(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
    // Each call does some of the loading and returns the progress, 1.0 when done. The guard keeps
    // a load that never finishes from hanging the test.
    for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) {
    }
    st_PKR_ASSET_TOCINFO info;
    for (uint32_t id : {1u, 2u, 3u}) {
        EXPECT_EQ(xSTFindAsset(id, nullptr), nullptr) << id;
        EXPECT_EQ(xSTGetAssetInfo(id, &info), 0) << id;
    }
    // TEXT has no read callback, so its bytes stand as they are. Finding it shows that the package
    // did load and that only the three failed reads are empty.
    EXPECT_NE(xSTFindAsset(4, nullptr), nullptr);
    xSTUnLoadScene(0, 0);
    xMemPopBase(mark);
}

} // namespace
