// World and tree-level assets read through the asset-type table from packages.
#include "engine/asset/xstransvc.h"
#include "engine/collision/xJSP.h"
#include "engine/env/xEnv.h"
#include "engine/package/xpkrformat.h"
#include "game/asset/zAssetTypes.h"
#include "game/asset/zAssetWorld.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "sdk/gx/gx_types.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tree_level_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

pkgtool::AssetSpec asset(uint32_t id, const char* type, std::vector<uint8_t> bytes) {
    pkgtool::AssetSpec a;
    a.id = id;
    a.type = testpkg::Code(type);
    a.data = std::move(bytes);
    a.align = 16;
    return a;
}

worldtool::Mesh twoBoxes() {
    worldtool::Mesh m;
    worldtool::addBox(m, {-1, -1, -1}, {1, 1, 1}, 1);
    worldtool::addBox(m, {3, -1, -1}, {5, 1, 1}, 2);
    return m;
}

// Parts of a two-atomic level as "JSP " assets with ids from `firstId`.
std::vector<pkgtool::AssetSpec> level(uint32_t firstId, std::vector<std::string> textures = {}) {
    std::vector<pkgtool::AssetSpec> out;
    for (auto& part : worldtool::writeTreeLevel(twoBoxes(), 2, textures)) out.push_back(asset(firstId++, "JSP ", part));
    EXPECT_EQ(out.size(), 3u);
    return out;
}

xJSPHeader* header(uint32_t id, uint32_t* size = nullptr) {
    return static_cast<xJSPHeader*>(xSTFindAsset(id, size));
}

class WorldAssets : public ::testing::Test {
protected:
    void SetUp() override {
        testpkg::InitMemoryOnce();
        if (g_straninit == 0) xSTStartup(assetTypeHandlers);
        PKR_SetLayerReadDone(JSP_LayerReadDone);
        disc_ = testdisc::MakeDisc("worldassets");
        mark_ = xMemGetBase();
        xMemPushBase();
    }
    void TearDown() override {
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
        EXPECT_EQ(sTempJSP, nullptr);
    }
    // One package; each inner list is one layer of the given type.
    void load(const char* scene, const std::vector<pkgtool::AssetSpec>& assets,
              const std::vector<std::pair<int, std::vector<uint32_t>>>& layers) {
        pkgtool::PackageSpec p;
        p.assets = assets;
        for (const auto& [type, members] : layers) p.layers.push_back(pkgtool::LayerSpec{uint32_t(type), members});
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

TEST_F(WorldAssets, AWorldStreamBecomesAWorld) {
    rwshapes::ShapeOptions o;
    o.size = 10;
    RpWorld* floor = rwshapes::makeFloorWorld(o);
    std::vector<uint8_t> bytes = rwshapes::worldStream(floor);
    RpWorldDestroy(floor);
    RwTexDictionary* dict = RwTexDictionaryCreate();
    std::vector<uint8_t> textures = rwshapes::texDictionaryStream(dict);  // a stream without a world
    RwTexDictionaryDestroy(dict);
    load("BS01", {asset(1, "BSP ", bytes), asset(2, "BSP ", textures), asset(3, "BSP ", {1, 2, 3, 4, 5, 6, 7, 8})},
         {{pkrfmt::LAYER_BSP, {0, 1, 2}}});
    uint32_t size = 0;
    RpWorld* world = static_cast<RpWorld*>(xSTFindAsset(1, &size));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RpWorldGetBBox(world)->sup.x, 5.0f);
    EXPECT_EQ(xSTFindAsset(2, nullptr), nullptr);
    EXPECT_EQ(xSTFindAsset(3, nullptr), nullptr);
}

// The parts before the last read as the empty header; the last one is the
// level, its clump holding every part's atomic.
TEST_F(WorldAssets, ATreeLevelInThreeAssets) {
    load("JS01", level(1), {{pkrfmt::LAYER_JSPINFO, {0, 1, 2}}});
    uint32_t size = 0;
    EXPECT_EQ(header(1, &size), &sDummyEmptyJSP);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(header(2), &sDummyEmptyJSP);
    xJSPHeader* h = header(3, &size);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, &sDummyEmptyJSP);
    EXPECT_EQ(size, 4u);
    ASSERT_NE(h->clump, nullptr);
    EXPECT_EQ(RpClumpGetNumAtomics(h->clump), 2);
    ASSERT_NE(h->collTree, nullptr);
    EXPECT_EQ(h->collTree->triangleCount, 24u);
    EXPECT_EQ(h->nodeCount, 2u);
    EXPECT_EQ(std::memcmp(h->tag, "JSP\0", 4), 0);  // what the environment takes for a tree level
    EXPECT_EQ(sDummyEmptyJSP.clump, nullptr);
}

// A level without its tree part in a layer is dropped at the layer's end,
// so it adds nothing to the next level, in the same package or the next.
TEST_F(WorldAssets, AnUnfinishedLevelEndsWithItsLayer) {
    std::vector<pkgtool::AssetSpec> a = level(1);
    a.resize(1);  // one clump part alone
    for (auto& part : level(11)) a.push_back(part);
    load("JS02", a, {{pkrfmt::LAYER_JSPINFO, {0}}, {pkrfmt::LAYER_JSPINFO, {1, 2, 3}}});
    xJSPHeader* h = header(13);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->clump, nullptr);
    EXPECT_EQ(RpClumpGetNumAtomics(h->clump), 2);

    std::vector<pkgtool::AssetSpec> lone = level(21);
    lone.resize(2);
    load("JS03", lone, {{pkrfmt::LAYER_JSPINFO, {0, 1}}});
    EXPECT_EQ(sTempJSP, nullptr);
    load("JS04", level(31), {{pkrfmt::LAYER_JSPINFO, {0, 1, 2}}});
    h = header(33);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(RpClumpGetNumAtomics(h->clump), 2);
}

// A tree part the loader refuses ends its level: the asset reads as the empty
// header and the next level starts afresh.
TEST_F(WorldAssets, ARefusedTreePartDropsItsLevel) {
    std::vector<pkgtool::AssetSpec> a = level(1);
    // The triangle count (third word of the tree chunk) far past the chunk.
    std::vector<uint8_t>& tree = a[2].data;
    tree[12 + 8] = 0x7F;
    for (auto& part : level(11)) a.push_back(part);
    load("JS05", a, {{pkrfmt::LAYER_JSPINFO, {0, 1, 2, 3, 4, 5}}});
    EXPECT_EQ(header(3), &sDummyEmptyJSP);
    xJSPHeader* h = header(13);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, &sDummyEmptyJSP);
    EXPECT_EQ(RpClumpGetNumAtomics(h->clump), 2);
}

// Atomics textured with one of the shadow fix-up names (in any case) have
// their node's triangles let through while shadows render; the others not.
TEST_F(WorldAssets, ShadowFixupMarksTheTrianglesOfListedTextures) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    for (const char* name : {"Glass_Broken", "crate"})
        RwTexDictionaryAddTexture(dict, rwshapes::makeTexture(name, GX_TF_RGBA8, 4, 4, rwshapes::Pattern::Solid,
                                                              {1, 2, 3, 4}));
    RwTexDictionarySetCurrent(dict);
    load("JS06", level(1, {"Glass_Broken", "crate"}), {{pkrfmt::LAYER_JSPINFO, {0, 1, 2}}});
    RwTexDictionarySetCurrent(nullptr);
    xJSPHeader* h = header(3);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->collTree, nullptr);
    int marked[3] = {0, 0, 0};
    for (uint32_t i = 0; i < h->collTree->triangleCount; ++i) {
        const xClumpCollBSPTriangle& t = h->collTree->triangles[i];
        ASSERT_LT(t.matIndex, 3);
        if (t.flags & kClumpCollTriFixup) ++marked[t.matIndex];
    }
    EXPECT_EQ(marked[1], 12);  // the first box: its atomic is glass
    EXPECT_EQ(marked[2], 0);
    xSTUnLoadScene(0, 0);
    RwTexDictionaryDestroy(dict);
}

std::vector<uint8_t> floorStream(float size) {
    rwshapes::ShapeOptions o;
    o.size = size;
    RpWorld* floor = rwshapes::makeFloorWorld(o);
    std::vector<uint8_t> bytes = rwshapes::worldStream(floor);
    RpWorldDestroy(floor);
    return bytes;
}

// The scene's environment holding worlds of two packages, as over a reload
// that keeps the companion package.
class SceneEnvWorlds : public WorldAssets {
protected:
    void SetUp() override {
        WorldAssets::SetUp();
        globals.sceneCur = &scene_;
        scene_.env = &env_;
    }
    void TearDown() override {
        WorldAssets::TearDown();
        EXPECT_EQ(env_.geom, nullptr);
        globals.sceneCur = nullptr;
    }
    zScene scene_{};
    xEnv env_{};
};

// Unloading one package takes its own world out of the environment and
// destroys it; the other package's world stays whole and in its slot.
TEST_F(SceneEnvWorlds, AWorldGoesWithItsPackageAlone) {
    struct Case {
        const char* unloadFirst;
        bool mainLeft, fxLeft;
    };
    for (const Case c : {Case{"BS11", false, true}, Case{"BS12", true, false}}) {
        SCOPED_TRACE(c.unloadFirst);
        load("BS11", {asset(1, "BSP ", floorStream(10))}, {{pkrfmt::LAYER_BSP, {0}}});
        load("BS12", {asset(2, "BSP ", floorStream(20))}, {{pkrfmt::LAYER_BSP, {0}}});
        RpWorld* main = static_cast<RpWorld*>(xSTFindAsset(1, nullptr));
        RpWorld* fx = static_cast<RpWorld*>(xSTFindAsset(2, nullptr));
        ASSERT_NE(main, nullptr);
        ASSERT_NE(fx, nullptr);
        env_ = xEnv{};
        xEnvLoadBsp(&env_, main, 4, 0);
        xEnvLoadBsp(&env_, fx, 4, 2);

        xSTUnLoadScene(testpkg::Code(c.unloadFirst), XST_MAIN);
        EXPECT_EQ(env_.ienv.world, c.mainLeft ? main : nullptr);
        EXPECT_EQ(env_.ienv.fx, c.fxLeft ? fx : nullptr);
        EXPECT_EQ(env_.geom, c.mainLeft ? &env_.ienv : nullptr);
        // What is left is still the other package's live world.
        const uint32_t keptId = c.mainLeft ? 1 : 2;
        RpWorld* kept = static_cast<RpWorld*>(xSTFindAsset(keptId, nullptr));
        ASSERT_EQ(kept, c.mainLeft ? main : fx);
        EXPECT_EQ(RpWorldGetBBox(kept)->sup.x, c.mainLeft ? 5.0f : 10.0f);

        xSTUnLoadScene(0, 0);
        EXPECT_EQ(env_.ienv.world, nullptr);
        EXPECT_EQ(env_.ienv.fx, nullptr);
        EXPECT_EQ(env_.geom, nullptr);
    }
}

// A tree level's empty stand-in world goes with the level's package; a
// level of another package leaves the environment as it is.
TEST_F(SceneEnvWorlds, ATreeLevelGoesWithItsPackage) {
    load("JS11", level(1), {{pkrfmt::LAYER_JSPINFO, {0, 1, 2}}});
    load("JS12", level(11), {{pkrfmt::LAYER_JSPINFO, {0, 1, 2}}});
    xJSPHeader* h = header(3);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, &sDummyEmptyJSP);
    xEnvLoadBsp(&env_, h, 4, 0);
    ASSERT_NE(env_.ienv.world, nullptr);
    ASSERT_EQ(env_.ienv.jsp, h);
    RpWorld* standIn = env_.ienv.world;

    xSTUnLoadScene(testpkg::Code("JS12"), XST_MAIN);
    EXPECT_EQ(env_.ienv.world, standIn);
    EXPECT_EQ(env_.ienv.jsp, h);
    EXPECT_EQ(env_.geom, &env_.ienv);

    xSTUnLoadScene(testpkg::Code("JS11"), XST_MAIN);
    EXPECT_EQ(env_.ienv.world, nullptr);
    EXPECT_EQ(env_.ienv.jsp, nullptr);
    EXPECT_EQ(env_.geom, nullptr);
}

TEST_F(WorldAssets, UnloadingWhatNeverLoadedDoesNothing) {
    BSP_Unload(nullptr, 1);
    JSP_Unload(nullptr, 1);
    JSP_Unload(&sDummyEmptyJSP, 1);
    Anim_Unload(nullptr, 1);
    LightKit_Unload(nullptr, 1);
    MovePoint_Unload(nullptr, 1);
    EXPECT_EQ(sDummyEmptyJSP.clump, nullptr);
}

}  // namespace
