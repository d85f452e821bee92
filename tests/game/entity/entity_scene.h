/*
 * Builds a small scene package in memory, writes it to a test disc and loads it through the asset
 * service, so that entity tests run on assets that took the real loading path. The free functions
 * make the bytes of single assets, and a test hands them to Load, animations apart from the rest.
 * SetUp has to come first, because it makes the disc, marks the heap and sets the current scene.
 * After Load, Asset and Make build entities whose ids refer to what was loaded. TearDown takes
 * everything down again and returns the heap to its mark.
 */
#pragma once
// A scene package of models, animations, animation lists, animation tables
// and model information, all written by the tools' writers, loaded through
// the asset service; game entities made from hand-built assets over it.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/anim/zAnimList.h"
#include "game/asset/zAssetTypes.h"
#include "game/entity/zEnt.h"
#include "platform/model/iModel.h"
#include "tests/support/pkg_fixture.h"
#include "tools/common/anim_writer.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/world_assets.h"

namespace enttest {

inline uint32_t id(const char* name) { return xStrHash(name); }

// Takes the bytes by value and moves them on, so a writer's result can be passed straight in. The
// type is a four-character code, padded with a blank where needed, as in "VIL ".
inline pkgtool::AssetSpec Data(uint32_t aid, const char* type, std::vector<uint8_t> bytes) {
    pkgtool::AssetSpec s;
    s.id = aid;
    s.type = testpkg::Code(type);
    s.data = std::move(bytes);
    s.align = 16;
    return s;
}

// One bone besides the root, sliding from 0 to `to` over a second.
inline std::vector<uint8_t> Slide(float to) {
    animwrite::SkbAnim a;
    animwrite::BoneKey k0, k1;
    k1.time = 1.0f;
    k1.tran[0] = to;
    // Both bones get the same two keys: no offset at time 0 and `to` along the first axis at time
    // 1.
    a.bones.assign(2, {k0, k1});
    std::string error;
    return animwrite::skbAnimation(a, &error);
}

inline std::vector<uint8_t> Box(float size = 1.0f) {
    rwshapes::ShapeOptions o;
    o.size = size;
    RpClump* c = rwshapes::makeBox(o);
    // The stream is a copy of the shape in bytes, so the clump can be destroyed before returning.
    std::vector<uint8_t> b = rwshapes::clumpStream(c);
    RpClumpDestroy(c);
    return b;
}

// A count of -1 leaves the entry count to the writer. Another value is written in its place, which
// lets a test claim more entries than the bytes hold.
inline std::vector<uint8_t> ModelInfo(std::vector<objwrite::ModelInfoEntry> entries, uint32_t table = 0,
                                      std::vector<objwrite::ModelParam> params = {}, int64_t count = -1) {
    objwrite::ModelInfo m;
    m.entries = std::move(entries);
    m.animTableId = table;
    m.params = std::move(params);
    m.countOverride = count;
    return objwrite::modelInfoAsset(m);
}

class EntityScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testpkg::InitMemoryOnce();
        // Several suites share one process, and the asset service must be started once.
        if (g_straninit == 0) zAssetStartup();
        iModelInit();
    }
    void SetUp() override {
        disc_ = testdisc::MakeDisc("gameentity");
        // The mark is read before the push, so popping to it in TearDown undoes the push and frees
        // what was taken after it.
        mark_ = xMemGetBase();
        xMemPushBase();
        xAnimInit();
        xAnimTempTransitionInit(16);
        xModelInit();
        xModelInstStaticAlloc = 1;
        std::memset(static_cast<void*>(&scene_), 0, sizeof scene_);
        xAnimPoolInit(&scene_.animPool, 8, 1, 0x1, 4);
        g_xSceneCur = &scene_;
    }
    // The order matters: the lists go before the assets they were made from, and pending reads are
    // finished before the heap is popped, so no read can land in memory already given back.
    void TearDown() override {
        zAnimListExit();
        g_xSceneCur = nullptr;
        xModelInstStaticAlloc = 0;
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
    }

    // Animations go in an animation layer, the rest in the default layer.
    void Load(std::vector<pkgtool::AssetSpec> anims, std::vector<pkgtool::AssetSpec> rest) {
        pkgtool::PackageSpec spec;
        pkgtool::LayerSpec animLayer{4, {}}, defaultLayer{0, {}};
        for (auto& a : anims) {
            // The index is taken before the push, so it is the place the asset is about to get.
            animLayer.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(std::move(a));
        }
        for (auto& a : rest) {
            defaultLayer.assets.push_back(uint32_t(spec.assets.size()));
            spec.assets.push_back(std::move(a));
        }
        if (!animLayer.assets.empty()) spec.layers.push_back(animLayer);
        spec.layers.push_back(defaultLayer);
        testdisc::WriteFile(disc_, "GE/GE01.QAV", testpkg::Build(spec));
        const uint32_t sid = testpkg::Code("GE01");
        // A failed assertion here leaves Load but not the test that called it.
        ASSERT_NE(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
        xSTQueueSceneAssets(sid, XST_MAIN);
        // Steps until the load reports 1; the limit keeps a stuck load from hanging the run.
        for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) {
        }
        xSTDisconnect(sid, XST_MAIN);
        xSTSwitchScene(sid, nullptr, nullptr);
    }

    // An entity asset in host order (as the scene's load prepares it).
    xEntAsset* Asset(uint32_t aid, uint8_t baseType, uint32_t model, uint32_t animList = 0, uint8_t moreFlags = 0) {
        xEntAsset& a = assets_.emplace_back();
        std::memset(&a, 0, sizeof a);
        a.base = {aid, baseType, 0, XBASE_ENABLED};
        a.flags = XENT_VISIBLE;
        a.moreFlags = moreFlags;
        a.scale = {1, 1, 1};
        a.redMult = a.greenMult = a.blueMult = a.seeThru = 1;
        a.modelInfoID = model;
        a.animListID = animList;
        return &a;
    }
    // The entity is cleared first, so what zEntInit leaves alone reads as zero or null.
    zEnt* Make(xEntAsset* a, const char* type) {
        zEnt& e = ents_.emplace_back();
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        zEntInit(&e, a, testpkg::Code(type));
        return &e;
    }

    std::string disc_;
    int32_t mark_ = 0;
    xScene scene_;
    // A deque does not move its elements when it grows at the end, so pointers from Asset and Make
    // stay good for the whole test.
    std::deque<xEntAsset> assets_;
    std::deque<zEnt> ents_;
};

}  // namespace enttest
