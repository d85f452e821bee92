#include "tools/common/objasset_scene.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

TEST(ObjWrite, ObjectsAndLinksAsOnTheDisc) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene(
        "counter C1 3 -2   # a comment\n"
        "link 20 1 T1 1.5 0 0 4 param=0x55 sender=C1\n"
        "object T1 TRIG 1 1 u8:7 u16:0x102 u32:5 f32:2.5 id:C1\n"
        "group G1 1 2 T1 C1\n"
        "dyna D1 1 game_object:Teleport u32:9\n",
        &assets, &error))
        << error;
    ASSERT_EQ(assets.size(), 4u);

    const auto& c = assets[0].bytes;
    EXPECT_EQ(assets[0].type, "CNTR");
    ASSERT_EQ(c.size(), 12u + 32u);
    EXPECT_EQ(be32(c, 0), objwrite::nameId("C1"));
    EXPECT_EQ(c[4], 22);
    EXPECT_EQ(c[5], 1);
    EXPECT_EQ(c[7], 3);
    EXPECT_EQ(c[8], 0xFF);
    EXPECT_EQ(c[9], 0xFE);
    EXPECT_EQ(be32(c, 12), (20u << 16) | 1u);
    EXPECT_EQ(be32(c, 16), objwrite::nameId("T1"));
    EXPECT_EQ(be32(c, 20), 0x3FC00000u);  // 1.5
    EXPECT_EQ(be32(c, 32), 0x40800000u);  // 4.0
    EXPECT_EQ(be32(c, 36), 0x55u);
    EXPECT_EQ(be32(c, 40), objwrite::nameId("C1"));

    const auto& t = assets[1].bytes;
    ASSERT_EQ(t.size(), 8u + 1 + 2 + 4 + 4 + 4);
    EXPECT_EQ(t[8], 7);
    EXPECT_EQ(t[9], 0x01);
    EXPECT_EQ(t[10], 0x02);
    EXPECT_EQ(be32(t, 11), 5u);
    EXPECT_EQ(be32(t, 19), objwrite::nameId("C1"));

    const auto& g = assets[2].bytes;
    EXPECT_EQ(g.size(), 12u + 8u);
    EXPECT_EQ(g[9], 2);
    EXPECT_EQ(g[11], 2);
    EXPECT_EQ(be32(g, 16), objwrite::nameId("C1"));

    const auto& d = assets[3].bytes;
    EXPECT_EQ(d[4], 0);
    EXPECT_EQ(be32(d, 8), objwrite::nameId("game_object:Teleport"));
    EXPECT_EQ(be32(d, 12), 9u);
}

TEST(ObjWrite, OverridesForBadInput) {
    std::vector<objwrite::SceneAsset> assets;
    std::string error;
    ASSERT_TRUE(objwrite::ParseScene("counter C 1 0 links=9\nobject S TRIG 1 1 size=6\n", &assets, &error));
    EXPECT_EQ(assets[0].bytes[5], 9);
    EXPECT_EQ(assets[0].bytes.size(), 12u);
    EXPECT_EQ(assets[1].bytes.size(), 6u);
}

TEST(ObjWrite, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"link 1 2 X\n", "line 1: link before any object"},
        {"counter C 1 0\nlink 1 2\n", "line 2: link needs SOURCE_EVENT TARGET_EVENT TARGET"},
        {"object A TOOLONG 1 1\n", "line 1: asset type must be one to four characters"},
        {"object A TRIG 300 1\n", "line 1: bad base type"},
        {"counter A 1 0\ncounter A 1 0\n", "line 2: object 'A' has the id of 'A'"},
        {"object A TRIG 1 1 q:5\n", "line 1: bad field 'q:5'"},
        {"frobnicate\n", "line 1: cannot read 'frobnicate' line"},
    };
    for (const Case& c : cases) {
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        EXPECT_FALSE(objwrite::ParseScene(c.text, &assets, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The tool's files go through the package builder and come out sound.
TEST(ObjWrite, ToolOutputPacks) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(TEST_BUILD_DIR) / "objwrite_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "scene.txt") << "counter C1 1 2\nlink 20 1 T1\nobject T1 TRIG 1 1\n";
    std::string tools = TEST_TOOLS_DIR;
    std::string cmd = tools + "/objwrite " + (dir / "scene.txt").string() + " " + dir.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream lines(dir / "objects.manifest");
    std::ofstream(dir / "pkg.manifest") << lines.rdbuf();
    cmd = tools + "/pkgbuild " + (dir / "pkg.manifest").string() + " " + (dir / "T.QAV").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    cmd = tools + "/pkglist " + (dir / "T.QAV").string() + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
