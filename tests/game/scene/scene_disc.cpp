/*
 * Builds small discs for the scene tests by running the package tools, points the DVD layer at
 * them, and enters or leaves a scene there. Both builders write intermediate files to a work
 * folder, pack them into a .QAV under the folder named by the scene id's first two characters, and
 * end by making the result the disc root. A test therefore builds first, then enters, leaves and
 * finally removes the disc. The process id is part of the folder path, so removal has to happen in
 * the process that built it.
 */
#include "scene_disc.h"

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "game/scene/zScene.h"
#include "sdk/dvd/dvd.h"
#include "tools/common/pkg_manifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace scenedisc {

namespace fs = std::filesystem;

namespace {
// ASSERT_EQ returns only from this helper, so a failing tool marks the test as failed while the
// calling builder carries on.
void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
}  // namespace

void BuildFixtureDisc(const std::string& name, uint32_t companionVersion) {
    // One folder per process: ctest runs the tests of a program side by side.
    fs::path disc = fs::path(TEST_BUILD_DIR) / "test_discs" / (name + "." + std::to_string(getpid()));
    fs::path work = disc / "work";
    // Process ids are reused, so a folder from an earlier run could still hold a companion package
    // that this build does not want.
    fs::remove_all(disc);
    fs::create_directories(work);
    fs::create_directories(disc / "TS");
    std::string tools = TEST_TOOLS_DIR;
    std::string scene = std::string(TEST_SOURCE_DIR) + "/tests/game/scene/fixture_scene.txt";
    run(tools + "/objwrite " + scene + " " + work.string());
    // Three models that the fixture's collision tables pair.
    for (const char* m : {"MODEL_A", "MODEL_B", "MODEL_C"})
        run(tools + "/rwmodel box " + (work / (std::string(m) + ".dff")).string());
    // A level-of-detail table over the first model and a short camera path.
    run(tools + "/viewwrite " + std::string(TEST_SOURCE_DIR) + "/tests/game/scene/fixture_view.txt " + work.string());
    std::ifstream objects(work / "objects.manifest");
    std::ifstream views(work / "view.manifest");
    std::stringstream manifest;
    manifest << objects.rdbuf() << views.rdbuf() << "asset TEXT_A TEXT fill:16 DEFAULT\n";
    for (const char* m : {"MODEL_A", "MODEL_B", "MODEL_C"})
        manifest << "asset " << m << " MODL " << m << ".dff DEFAULT 16\n";
    // The temporary stream closes at the end of this statement, so the manifest is complete on
    // disk before pkgbuild reads it.
    std::ofstream(work / "TST1.manifest") << manifest.str();
    run(tools + "/pkgbuild " + (work / "TST1.manifest").string() + " " + (disc / "TS" / "TST1.QAV").string());
    if (companionVersion) {
        fs::path comp = work / "companion";
        fs::create_directories(comp);
        std::ofstream(comp / "scene.txt") << "counter COMP_C 1 7\nlink 20 1 PLAT_A\ncoll COLL_COMP MODEL_C MODEL_A 0\n";
        run(tools + "/objwrite " + (comp / "scene.txt").string() + " " + comp.string());
        std::ifstream lines(comp / "objects.manifest");
        std::ofstream out(comp / "TST1.manifest");
        out << "client " << companionVersion << "\n" << lines.rdbuf();
        // Unlike the temporaries above, this stream would still be open here, with lines perhaps
        // buffered, when pkgbuild starts.
        out.close();
        run(tools + "/pkgbuild " + (comp / "TST1.manifest").string() + " " + (disc / "TS" / "TST1.QOV").string());
    }
    DVDSetRootDir(disc.string().c_str());
}

void BuildSceneDisc(const std::string& name, const char* sceneId, const std::string& text,
                    const std::vector<pkgtool::AssetSpec>& extra) {
    fs::path disc = fs::path(TEST_BUILD_DIR) / "test_discs" / (name + "." + std::to_string(getpid()));
    fs::path work = disc / "work";
    fs::remove_all(disc);
    fs::create_directories(work);
    const std::string id(sceneId, 4), folder = id.substr(0, 2);
    fs::create_directories(disc / folder);
    std::ofstream(work / "scene.txt") << text;
    run(std::string(TEST_TOOLS_DIR) + "/objwrite " + (work / "scene.txt").string() + " " + work.string());
    std::ifstream lines(work / "objects.manifest");
    std::stringstream manifest;
    manifest << lines.rdbuf();
    pkgtool::PackageSpec spec;
    std::string error;
    ASSERT_TRUE(pkgtool::ParseManifest(manifest.str(), work.string(), &spec, &error)) << error;
    for (const pkgtool::AssetSpec& a : extra) {
        spec.assets.push_back(a);
        if (spec.layers.empty()) spec.layers.push_back(pkgtool::LayerSpec{0, {}});
        // Layers refer to assets by index, so each extra joins the last layer as the index just
        // pushed. A manifest without layers gets one first, because back() needs an element.
        spec.layers.back().assets.push_back(uint32_t(spec.assets.size() - 1));
    }
    pkgtool::WriteResult r = pkgtool::WritePackage(spec);
    ASSERT_EQ(r.error, "");
    std::ofstream out(disc / folder / (id + ".QAV"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    out.close();
    DVDSetRootDir(disc.string().c_str());
}

void RemoveFixtureDisc(const std::string& name) {
    fs::remove_all(fs::path(TEST_BUILD_DIR) / "test_discs" / (name + "." + std::to_string(getpid())));
}

void EnterScene(const char* sceneId) {
    // The first character goes in the top byte: "TM01" becomes 0x544D3031. The uint8_t casts stop
    // a signed char from spreading its sign over the other bytes.
    uint32_t code = (uint32_t(uint8_t(sceneId[0])) << 24) | (uint32_t(uint8_t(sceneId[1])) << 16) |
                    (uint32_t(uint8_t(sceneId[2])) << 8) | uint32_t(uint8_t(sceneId[3]));
    zSceneInit(code, 0);
}

void LeaveScene() {
    xSTUnLoadScene(0, 1);
    zSceneObjHashtableExit();
    zSceneSetCurrent(nullptr);
    // Popped last, since the steps before it still work on the scene held in this memory.
    xMemPopBase(sMemDepthSceneStart);
}

}  // namespace scenedisc
