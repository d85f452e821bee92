#pragma once
// Test assets loaded through the asset service as a scene's are: written as
// one package of one layer on a scratch disc, read step by step and found
// by id afterwards.

#include "engine/asset/xstransvc.h"
#include "game/asset/zAssetTypes.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testpkg {

// An asset of the package holding `bytes` as they are.
inline pkgtool::AssetSpec DataAsset(uint32_t id, const char* type, std::vector<uint8_t> bytes, uint32_t align) {
    pkgtool::AssetSpec a;
    a.id = id;
    a.type = Code(type);
    a.data = std::move(bytes);
    a.align = align;
    return a;
}

// Writes the assets as the package SCENE.QAV on the disc, all in one layer,
// and loads them as the main scene's (the steps bounded).
inline void LoadSceneAssets(const std::string& disc, const char* scene, std::vector<pkgtool::AssetSpec> assets) {
    pkgtool::PackageSpec p;
    p.assets = std::move(assets);
    pkgtool::LayerSpec layer;
    for (uint32_t i = 0; i < p.assets.size(); ++i) layer.assets.push_back(i);
    p.layers = {layer};
    testdisc::WriteFile(disc, std::string(scene) + ".QAV", Build(p));
    const uint32_t sid = Code(scene);
    ASSERT_NE(xSTPreLoadScene(sid, nullptr, XST_MAIN), 0);
    xSTQueueSceneAssets(sid, XST_MAIN);
    for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) {
    }
    xSTDisconnect(sid, XST_MAIN);
}

// The service started once with the game's asset types, a scratch disc of
// the given name for each test, and what a test loads unloaded and its
// memory given back after it.
class SceneAssetsTest : public ::testing::Test {
protected:
    explicit SceneAssetsTest(const char* discName) : discName_(discName) {}
    void SetUp() override {
        InitMemoryOnce();
        if (g_straninit == 0) xSTStartup(assetTypeHandlers);
        disc_ = testdisc::MakeDisc(discName_);
        mark_ = xMemGetBase();
        xMemPushBase();
    }
    void TearDown() override {
        xSTUnLoadScene(0, 0);
        while (DVDPendingReads() > 0) iFileAsyncService();
        xMemPopBase(mark_);
    }
    void load(const char* scene, std::vector<pkgtool::AssetSpec> assets) {
        LoadSceneAssets(disc_, scene, std::move(assets));
    }
    std::string disc_;
    int32_t mark_ = 0;

private:
    const char* discName_;
};

}  // namespace testpkg
