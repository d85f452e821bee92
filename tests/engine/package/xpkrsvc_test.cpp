/*
 * Builds packages in memory, writes them to a test disc, opens them with the package reader and
 * steps the loader, then checks what it serves by id, by type and by layer. The callbacks in the
 * asset type table talk to the tests through globals: the size to report and the expected block
 * must be set before loading, and the list of unloaded ids is read after closing. The fixture
 * keeps the packages opened through it, so that any a test leaves open are closed before their
 * memory is popped. Later tests force failed reads, fill memory with garbage and use up the
 * reader's slots.
 */
#include "engine/package/xpkrsvc.h"

#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc_internal.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pkgtool::LayerSpec;
using pkgtool::PackageSpec;
using testpkg::Asset;
using testpkg::Code;

// Ids in the order their unload callbacks ran. Only the TEXT type has that callback, so assets of
// other types do not show up here.
std::vector<uint32_t> gUnloaded;
// The size ReadInPlace reports for every asset it is given; 0 makes the asset count as absent.
uint32_t gInPlaceSize = 0;

// Read callback that leaves the data where it lies and only changes its size: with gInPlaceSize at
// 64, a 200 byte asset is served as 64 bytes.
void* ReadInPlace(void*, uint32_t, void* data, uint32_t, uint32_t* out) {
    *out = gInPlaceSize;
    return data;
}
void NoteUnload(void*, uint32_t aid) { gUnloaded.push_back(aid); }

// What the layer block holding the asset must contain when its read callback
// runs: the file's bytes as far as the file goes, zeros after that.
st_PACKER_READ_DATA* gPeekPackage = nullptr;
std::vector<uint8_t> gPeekExpect;
// Counts finished looks at a block, matching or not. Without it, a callback that did not run would
// pass for a block without errors.
int gPeekChecked = 0;
void* PeekAtBlock(void*, uint32_t aid, void* data, uint32_t size, uint32_t* out) {
    *out = size;
    // The callback is handed one asset's data, but the check is on the whole block. It goes from
    // the id to the node, and through ownlayer to the layer that holds the block.
    const st_PACKER_ATOC_NODE* node = PKR_findNode(gPeekPackage, aid);
    EXPECT_NE(node, nullptr);
    if (!node) return data;
    const auto* layer = static_cast<st_PACKER_LTOC_NODE*>(gPeekPackage->laylist.list[node->ownlayer]);
    EXPECT_EQ(size_t(layer->laysize), gPeekExpect.size());
    const auto* block = reinterpret_cast<const uint8_t*>(layer->laymem);
    // Bounded by both sizes, because the size check above reports a mismatch without stopping the
    // function.
    for (size_t i = 0; i < gPeekExpect.size() && i < size_t(layer->laysize); ++i)
        if (block[i] != gPeekExpect[i]) {
            ADD_FAILURE() << "block byte " << i << " of " << layer->laysize << " is " << int(block[i]) << ", not "
                          << int(gPeekExpect[i]);
            // One differing byte is enough; going on could report a failure for each of the 2048
            // bytes.
            break;
        }
    ++gPeekChecked;
    return data;
}

// The table is passed without a count, and the row with type 0 closes it. TEXT notes its unloads,
// while XFRM and PEEK have read callbacks. MODL and "SND " have no callbacks at all.
st_PACKER_ASSETTYPE gTypes[] = {
    {Code("TEXT"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, NoteUnload, nullptr},
    {Code("MODL"), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Code("XFRM"), 0, 0, ReadInPlace, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Code("SND "), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Code("PEEK"), 0, 0, PeekAtBlock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

class PkrTest : public ::testing::Test {
protected:
    std::string disc;
    int32_t mark = 0;
    // Packages that TearDown still has to close. Only successful opens are entered.
    std::vector<st_PACKER_READ_DATA*> open;

    void SetUp() override {
        testpkg::InitMemoryOnce();
        disc = testdisc::MakeDisc("xpkrsvc");
        mark = xMemGetBase();
        xMemPushBase();
        gUnloaded.clear();
        gInPlaceSize = 0;
    }
    // The order matters: packages are closed while their memory still stands, then pending reads
    // are served, and only then is the base popped.
    void TearDown() override {
        for (auto* pr : open) PKR_ReadDone(pr);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark);
    }
    // Writes the bytes under `name` and opens that file. Two packages open at once need different
    // names, or the second would overwrite the first one's file. A failed open returns null, with
    // the reported version still passed on through `ver`.
    st_PACKER_READ_DATA* Open(const std::vector<uint8_t>& bytes, int32_t* ver = nullptr, const char* name = "p.qav") {
        testdisc::WriteFile(disc, name, bytes);
        int32_t v = 0;
        st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, name, 0x2e, &v, gTypes);
        if (ver) *ver = v;
        if (pr) open.push_back(pr);
        return pr;
    }
    // Takes the package off the list first, so TearDown does not close it a second time.
    void Close(st_PACKER_READ_DATA* pr) {
        std::erase(open, pr);
        PKR_ReadDone(pr);
    }
    // Gives an empty vector when the asset is not found, so a missing asset fails a comparison
    // with real data but looks the same as an empty one.
    static std::vector<uint8_t> Bytes(st_PACKER_READ_DATA* pr, uint32_t id) {
        uint32_t size = PKR_GetAssetSize(pr, id);
        const uint8_t* p = static_cast<const uint8_t*>(PKR_FindAsset(pr, id));
        return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
    }
};

// Packages written by the builder come back byte for byte.
TEST_F(PkrTest, RoundTrips) {
    struct Case {
        const char* what;
        std::function<void(PackageSpec&)> make;
    };
    const Case cases[] = {
        {"odd sizes, alignments and an empty asset",
         [](PackageSpec& s) {
             // The layer names index 1 first, so the empty asset leads the layer and the data
             // order differs from the table order.
             s.assets = {Asset(1, "TEXT", 1), Asset(2, "TEXT", 0), Asset(3, "TEXT", 3, 16), Asset(4, "MODL", 17, 64)};
             s.layers = {LayerSpec{0, {1, 0, 2, 3}}};
         }},
        {"sub-version 1 debug records",
         [](PackageSpec& s) {
             s.subVersion = 1;
             s.assets = {Asset(5, "TEXT", 40), Asset(6, "TEXT", 41)};
             s.layers = {LayerSpec{0, {0}}, LayerSpec{0, {1}}};
         }},
        {"no debug records, short version chunk",
         [](PackageSpec& s) {
             s.debugRecords = false;
             s.writeCompat = false;
             s.assets = {Asset(7, "TEXT", 3000), Asset(8, "MODL", 5000, 32)};
             s.layers = {LayerSpec{0, {0, 1}}};
         }},
        {"many layers over several read units",
         [](PackageSpec& s) {
             // Twelve assets of 7, 1007 and so on up to 11007 bytes, each in a layer of its own.
             // Layers 0, 3, 6 and 9 have type 4, the others type 0.
             for (uint32_t i = 0; i < 12; ++i) {
                 s.assets.push_back(Asset(100 + i, i % 2 ? "TEXT" : "MODL", 1000 * i + 7, 4));
                 s.layers.push_back(LayerSpec{i % 3 == 0 ? 4u : 0u, {i}});
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageSpec spec;
        c.make(spec);
        int32_t ver = 0;
        st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec), &ver);
        ASSERT_NE(pr, nullptr);
        EXPECT_EQ(ver, int32_t(spec.clientVersion));
        EXPECT_EQ(pr->subver, int32_t(spec.subVersion));
        // Holds even for the package written with writeCompat off, where the reader has to come up
        // with the 1 itself.
        EXPECT_EQ(pr->compatver, 1);
        EXPECT_EQ(pr->asslist.cnt, int32_t(spec.assets.size()));
        testpkg::LoadAll();
        for (const auto& a : spec.assets) {
            // An empty asset keeps its record, and so is part of the count above, but lookups
            // treat it as absent.
            if (a.data.empty()) {
                EXPECT_EQ(PKR_FindAsset(pr, a.id), nullptr);
                EXPECT_EQ(PKR_PkgHasAsset(pr, a.id), 0);
            } else {
                EXPECT_EQ(Bytes(pr, a.id), a.data) << a.id;
                // Alignment must hold for the address in memory, not just for the offset in the
                // file.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(PKR_FindAsset(pr, a.id)) % a.align, 0u);
            }
        }
        EXPECT_EQ(PKRLoadStep(0), 0);
        Close(pr);
    }
}

// Layers naming many assets, in the order of their ids or not, with the
// table of contents listing the ids rising or falling: each layer holds the
// assets it names in its own order, and each comes back whole.
TEST_F(PkrTest, LayersOfManyAssetsInAnyOrder) {
    struct Case {
        const char* what;
        bool idsFalling;
        bool layersShuffled;
    };
    const Case cases[] = {
        {"ids rising, layers in table order", false, false},
        {"ids falling, layers in table order", true, false},
        {"ids rising, layers shuffled", false, true},
        {"ids falling, layers shuffled", true, true},
    };
    constexpr uint32_t kCount = 200, kFirstLayer = 150; // the first layer's ids span several reads
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageSpec spec;
        // Ids run from 1000 up to 1199, or from 5000 down to 4801. Sizes go from 8 to 20 bytes, so
        // neighbouring assets differ in length.
        for (uint32_t i = 0; i < kCount; ++i)
            spec.assets.push_back(Asset(c.idsFalling ? 5000 - i : 1000 + i, "TEXT", 8 + i % 13, 4));
        std::vector<uint32_t> order(kCount);
        // 77 and 200 share no factor, so the formula reaches each index exactly once: 5, 82, 159,
        // 36 and so on. A multiplier with a common factor would name some assets twice and leave
        // others out.
        for (uint32_t i = 0; i < kCount; ++i) order[i] = c.layersShuffled ? (i * 77 + 5) % kCount : i;
        // The first 150 entries of the order go to layer 0 and the remaining 50 to layer 1.
        spec.layers = {LayerSpec{0, {order.begin(), order.begin() + kFirstLayer}},
                       LayerSpec{0, {order.begin() + kFirstLayer, order.end()}}};
        st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
        ASSERT_NE(pr, nullptr);
        ASSERT_EQ(pr->asslist.cnt, int32_t(kCount));
        // The table in memory must rise strictly by id, even when the file lists the ids falling.
        for (int32_t i = 1; i < pr->asslist.cnt; ++i)
            EXPECT_LT(static_cast<st_PACKER_ATOC_NODE*>(pr->asslist.list[i - 1])->aid,
                      static_cast<st_PACKER_ATOC_NODE*>(pr->asslist.list[i])->aid);
        ASSERT_EQ(pr->laylist.cnt, 2);
        for (int32_t l = 0; l < 2; ++l) {
            const auto* layer = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[l]);
            const std::vector<uint32_t>& names = spec.layers[size_t(l)].assets;
            ASSERT_EQ(layer->assref.cnt, int32_t(names.size()));
            for (int32_t k = 0; k < layer->assref.cnt; ++k) {
                const auto* a = static_cast<st_PACKER_ATOC_NODE*>(layer->assref.list[k]);
                EXPECT_EQ(a->aid, spec.assets[names[size_t(k)]].id) << "layer " << l << " entry " << k;
                EXPECT_EQ(a->ownlayer, l);
                // A layer refers to the very nodes that lookup by id finds, not to copies of them.
                EXPECT_EQ(a, PKR_findNode(pr, a->aid));
            }
        }
        testpkg::LoadAll();
        for (const auto& a : spec.assets) EXPECT_EQ(Bytes(pr, a.id), a.data) << a.id;
        Close(pr);
    }
}

// Plus bytes fill each asset up to where the next may start. From the layer's start, 100 + 28 =
// 128 suits the alignment of 128; 128 + 50 + 14 = 192 is a multiple of 64; 192 + 10 + 22 = 224 is
// a multiple of 32. The 224 bytes are then rounded up to one read unit of 2048.
TEST_F(PkrTest, LayerLengthIsRoundedToReadUnits) {
    PackageSpec spec;
    spec.assets = {Asset(1, "MODL", 100), Asset(2, "MODL", 50, 128), Asset(3, "MODL", 10, 64)};
    spec.layers = {LayerSpec{0, {0, 1, 2}}};
    pkgtool::WriteResult w;
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec, &w));
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(w.placement[0].plus, 28u);
    EXPECT_EQ(w.placement[1].plus, 14u);
    EXPECT_EQ(w.placement[2].plus, 22u);
    auto* layer = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[0]);
    EXPECT_EQ(layer->laysize, 2048);
}

// One layer for each type from 0 to 12, each with a single asset of id 10 + type, so the type
// serves as index for both layers and ids.
TEST_F(PkrTest, LayerTypesDecideWhereBlocksGo) {
    PackageSpec spec;
    for (uint32_t t = 0; t <= 12; ++t) {
        spec.assets.push_back(Asset(10 + t, "MODL", 64));
        spec.layers.push_back(LayerSpec{t, {t}});
    }
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
    ASSERT_NE(pr, nullptr);
    const int32_t before = xMemGetBase();
    testpkg::LoadAll();
    EXPECT_EQ(xMemGetBase(), before); // every mark a layer pushed is popped again
    for (uint32_t t = 0; t <= 12; ++t) {
        SCOPED_TRACE(pkrfmt::LayerTypeName(t));
        // Layers of these two types are passed over: their assets do not become ready, yet the
        // layer is marked done below like the others.
        const bool read = t != pkrfmt::LAYER_SRAM && t != pkrfmt::LAYER_CUTSCENE;
        // Assets in texture, BSP and model layers become ready, but their raw bytes can no longer
        // be found once loading is over.
        const bool raw = read && t != pkrfmt::LAYER_TEXTURE && t != pkrfmt::LAYER_BSP && t != pkrfmt::LAYER_MODEL;
        EXPECT_EQ(PKR_IsAssetReady(pr, 10 + t), read ? 1 : 0);
        EXPECT_EQ(PKR_FindAsset(pr, 10 + t) != nullptr, raw);
        auto* layer = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[t]);
        EXPECT_TRUE(layer->flg_ldstat & PKR_LAYER_DONE);
        EXPECT_EQ(layer->rawmem != nullptr, t == pkrfmt::LAYER_ANIMATION || t == pkrfmt::LAYER_JSPINFO);
    }
    Close(pr);
}

TEST_F(PkrTest, ReadCallbackInPlaceAndUnloadOrder) {
    PackageSpec spec;
    spec.assets = {Asset(1, "XFRM", 200), Asset(2, "TEXT", 8), Asset(3, "TEXT", 8), Asset(4, "TEXT", 8)};
    spec.layers = {LayerSpec{0, {0, 1}}, LayerSpec{0, {2, 3}}};
    // Set before loading, because the read callback runs inside LoadAll.
    gInPlaceSize = 64;
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
    ASSERT_NE(pr, nullptr);
    testpkg::LoadAll();
    EXPECT_NE(PKR_FindAsset(pr, 1), nullptr);
    EXPECT_EQ(PKR_GetAssetSize(pr, 1), 64u);
    uint32_t size = 0;
    // A negative index gives the first asset of the type.
    EXPECT_EQ(PKR_AssetByType(pr, Code("TEXT"), -5, &size), PKR_FindAsset(pr, 2));
    EXPECT_EQ(size, 8u);
    // The three TEXT assets have indexes 0 to 2, so 3 is one past the last.
    EXPECT_EQ(PKR_AssetByType(pr, Code("TEXT"), 3, &size), nullptr);
    EXPECT_EQ(PKR_AssetCount(pr, Code("TEXT")), 3);
    // Type 0 counts assets of every type.
    EXPECT_EQ(PKR_AssetCount(pr, 0), 4);
    EXPECT_EQ(PKR_AssetCount(pr, Code("ZZZZ")), 0);
    // An id in the table gets a placeholder name here; an id the package does not hold gets null.
    EXPECT_STREQ(PKR_AssetName(pr, 3), "<unknown>");
    EXPECT_EQ(PKR_AssetName(pr, 99), nullptr);
    st_PKR_ASSET_TOCINFO info;
    ASSERT_EQ(PKR_GetAssetInfoByType(pr, Code("TEXT"), 1, &info), 1);
    EXPECT_EQ(info.aid, 3u);
    // Sectors here are 32 bytes: an asset at offset 4096 lies 128 sectors past the package's base.
    EXPECT_EQ(info.sector, pr->base_sector + uint32_t(PKR_findNode(pr, 3)->d_off) / 32);
    Close(pr);
    // Unloading runs backwards through the layers and their assets. Asset 1 is missing because
    // XFRM has no unload callback.
    EXPECT_EQ(gUnloaded, (std::vector<uint32_t>{4, 3, 2}));
}

// The callback still returns its data pointer; the reported size of 0 is enough to make the asset
// absent.
TEST_F(PkrTest, CallbackThatReturnsNothingEmptiesTheAsset) {
    PackageSpec spec;
    spec.assets = {Asset(1, "XFRM", 200)};
    spec.layers = {LayerSpec{0, {0}}};
    gInPlaceSize = 0;
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
    ASSERT_NE(pr, nullptr);
    testpkg::LoadAll();
    EXPECT_EQ(PKR_FindAsset(pr, 1), nullptr);
    EXPECT_EQ(PKR_PkgHasAsset(pr, 1), 0);
}

// An id that an earlier package already serves is hidden in a later one, except for 0x7AB6743A,
// which both may serve. The first package is loaded before the second is opened.
TEST_F(PkrTest, SecondPackageShadowsWhatTheFirstServes) {
    PackageSpec a, b;
    a.assets = {Asset(1, "TEXT", 16), Asset(0x7AB6743A, "TEXT", 16)};
    a.layers = {LayerSpec{0, {0, 1}}};
    b.assets = {Asset(1, "TEXT", 16), Asset(2, "TEXT", 16), Asset(0x7AB6743A, "TEXT", 16)};
    b.layers = {LayerSpec{0, {0, 1, 2}}};
    st_PACKER_READ_DATA* first = Open(testpkg::Build(a), nullptr, "a.qav");
    testpkg::LoadAll();
    st_PACKER_READ_DATA* second = Open(testpkg::Build(b), nullptr, "b.qav");
    ASSERT_NE(second, nullptr);
    testpkg::LoadAll();
    EXPECT_EQ(PKR_PkgHasAsset(second, 1), 0);
    EXPECT_EQ(PKR_PkgHasAsset(second, 2), 1);
    EXPECT_EQ(PKR_PkgHasAsset(second, 0x7AB6743A), 1); // never shadowed
    // Two of the second package's three TEXT assets are counted; the shadowed one is left out.
    EXPECT_EQ(PKR_AssetCount(second, Code("TEXT")), 2);
    EXPECT_EQ(PKR_IsAssetReady(second, 1), 0);
    Close(second);
    // The shadowed asset gets no unload call from the second package, and closing that package
    // leaves the first one's copy in place.
    EXPECT_EQ(gUnloaded, (std::vector<uint32_t>{0x7AB6743A, 2}));
    EXPECT_EQ(PKR_PkgHasAsset(first, 1), 1);
}

TEST_F(PkrTest, FailedLayerReadIsTriedAgain) {
    PackageSpec spec;
    spec.assets = {Asset(1, "TEXT", 5000), Asset(2, "TEXT", 100)};
    spec.layers = {LayerSpec{0, {0}}, LayerSpec{1, {1}}};
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
    ASSERT_NE(pr, nullptr);
    // Injected after the open, so the failures meet the layer reads and not the table of contents.
    DVDHostInjectReadResult(DVD_RESULT_CANCELED, 2);
    const int32_t before = xMemGetBase();
    testpkg::LoadAll();
    // Failed attempts must give back the memory marks they pushed, just as successful ones do.
    EXPECT_EQ(xMemGetBase(), before);
    EXPECT_EQ(Bytes(pr, 1), spec.assets[0].data);
    EXPECT_EQ(PKR_IsAssetReady(pr, 2), 1);
}

// Layer blocks are not cleared before their read: whatever the read does not
// reach (the rounding past the end of the file, or the rest of a layer whose
// file was cut short) must still come out as zeros, not as what the memory
// held before.
TEST_F(PkrTest, BlockBytesPastTheReadAreZero) {
    struct Case {
        const char* what;
        uint32_t layerType;
        // Taking off 40 bytes reaches into the second asset but leaves the first whole, so one
        // asset in the cut layer must still load.
        size_t cutFromEnd; // bytes taken off the end of the file
    };
    const Case cases[] = {
        {"engine heap, rounded past the end", pkrfmt::LAYER_DEFAULT, 0},
        {"mark, rounded past the end", pkrfmt::LAYER_TEXTURE, 0},
        {"temporary, rounded past the end", pkrfmt::LAYER_ANIMATION, 0},
        {"engine heap, file cut inside the layer", pkrfmt::LAYER_DEFAULT, 40},
        {"mark, file cut inside the layer", pkrfmt::LAYER_MODEL, 40},
        {"temporary, file cut inside the layer", pkrfmt::LAYER_JSPINFO, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageSpec spec;
        spec.assets = {Asset(1, "PEEK", 300, 16), Asset(2, "PEEK", 77, 64)};
        spec.layers = {LayerSpec{c.layerType, {0, 1}}};
        pkgtool::WriteResult w;
        std::vector<uint8_t> bytes = testpkg::Build(spec, &w);
        bytes.resize(bytes.size() - c.cutFromEnd);
        st_PACKER_READ_DATA* pr = Open(bytes);
        ASSERT_NE(pr, nullptr);
        // The callback looks into this package during LoadAll, so it has to be set before that.
        gPeekPackage = pr;
        const uint32_t base = w.placement[0].offset;
        // The expected block is one read unit: zeros, overlaid with the file's bytes from the
        // layer's start to the end of the file. What lies beyond stays zero.
        gPeekExpect.assign(2048, 0);
        std::copy(bytes.begin() + base, bytes.end(), gPeekExpect.begin());
        ASSERT_GT(base + 2048, bytes.size()); // the block runs past the end of the file

        // Leave garbage where the block will be taken from.
        const int32_t m = xMemPushBase();
        void* heap = xMemAlloc(gActiveHeap, 1 << 16, 64);
        ASSERT_NE(heap, nullptr);
        // Popping the base gives the memory back with its contents, so a later block from this
        // heap starts out as 0xA5. Any byte the loader fails to clear then shows up as nonzero.
        // The temporary memory below is treated the same way.
        std::memset(heap, 0xA5, 1 << 16);
        xMemPopBase(m);
        void* temp = xMemPushTemp(2048 + 64);
        ASSERT_NE(temp, nullptr);
        std::memset(temp, 0xA5, 2048 + 64);
        xMemPopTemp(temp);

        gPeekChecked = 0;
        testpkg::LoadAll();
        // A cut-off asset is left empty but still sees its block.
        EXPECT_EQ(gPeekChecked, 2);
        // Only the engine heap block is compared after loading. The other blocks come from marked
        // or temporary memory and are checked by the callback while they stand.
        if (c.layerType == pkrfmt::LAYER_DEFAULT) {
            EXPECT_EQ(Bytes(pr, 1), spec.assets[0].data);
        }
        EXPECT_EQ(PKR_PkgHasAsset(pr, 2), c.cutFromEnd ? 0 : 1);
        Close(pr);
    }
}

TEST_F(PkrTest, LayerThatFailsAfterOthersAreDoneIsReadAgain) {
    PackageSpec spec;
    spec.assets = {Asset(1, "TEXT", 3000), Asset(2, "TEXT", 100), Asset(3, "TEXT", 700)};
    spec.layers = {LayerSpec{0, {0}}, LayerSpec{0, {1}}, LayerSpec{0, {2}}};
    st_PACKER_READ_DATA* pr = Open(testpkg::Build(spec));
    ASSERT_NE(pr, nullptr);
    auto* first = static_cast<st_PACKER_LTOC_NODE*>(pr->laylist.list[0]);
    // Steps the loader just until the first layer is done. The limit of 1000 rounds turns a stuck
    // loader into a failed assertion instead of a hang.
    for (int i = 0; i < 1000 && !(first->flg_ldstat & PKR_LAYER_DONE); ++i) {
        PKRLoadStep(0);
        iFileAsyncService();
    }
    ASSERT_TRUE(first->flg_ldstat & PKR_LAYER_DONE);
    // With the first layer done, the failure falls on a later one. All three assets are compared
    // afterwards, so the retry must not disturb the finished layer either.
    DVDHostInjectReadResult(DVD_RESULT_CANCELED, 1);
    testpkg::LoadAll();
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(Bytes(pr, id), spec.assets[id - 1].data) << id;
}

// Two limits are tested apart: chunk readers, held until a package is disconnected, and package
// slots, held until it is closed. These packages bypass Open, so the test closes them itself.
TEST_F(PkrTest, SlotsAndFailedOpens) {
    int32_t ver = 0;
    EXPECT_EQ(PKR_ReadInit(nullptr, "missing.qav", 0, &ver, gTypes), nullptr);
    EXPECT_EQ(ver, -1);
    PackageSpec spec;
    spec.assets = {Asset(1, "TEXT", 16)};
    spec.layers = {LayerSpec{0, {0}}};
    testdisc::WriteFile(disc, "p.qav", testpkg::Build(spec));
    std::vector<st_PACKER_READ_DATA*> many;
    // Eight chunk readers exist; a ninth open fails for want of one.
    for (int i = 0; i < QAVL_SLOTS; ++i) many.push_back(PKR_ReadInit(nullptr, "p.qav", 0, &ver, gTypes));
    for (auto* pr : many) ASSERT_NE(pr, nullptr);
    EXPECT_EQ(PKR_ReadInit(nullptr, "p.qav", 0, &ver, gTypes), nullptr);
    // Disconnecting gives back the chunk reader but keeps the package open, which lets the loop
    // below go beyond the number of readers.
    for (auto* pr : many) PKR_Disconnect(pr);
    for (int i = QAVL_SLOTS; i < PKR_PACKAGE_SLOTS; ++i) {
        many.push_back(PKR_ReadInit(nullptr, "p.qav", 0, &ver, gTypes));
        // Done right after each open, so no more than one reader is in use at a time.
        PKR_Disconnect(many.back());
    }
    for (auto* pr : many) ASSERT_NE(pr, nullptr);
    EXPECT_EQ(PKR_ReadInit(nullptr, "p.qav", 0, &ver, gTypes), nullptr); // sixteen packages open
    for (auto* pr : many) PKR_ReadDone(pr);
    // With all packages closed, including those disconnected before they loaded anything, no work
    // may be left.
    EXPECT_EQ(PKRLoadStep(0), 0);
}

} // namespace
