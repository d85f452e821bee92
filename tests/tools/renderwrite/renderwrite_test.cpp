/*
 * Runs the renderwrite program on short text descriptions and checks the light kits, shadow
 * tables, cutscene tables and cutscene streams it writes. Most results are read as raw big-endian
 * words at fixed offsets, while a light kit is also prepared by the engine and its lights are
 * queried through the graphics library. Faulty descriptions go to the parser directly or through
 * the program, which must then exit with 1. Files live in a folder that each test creates and
 * removes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "engine/light/xLightKit.h"
#include "engine/util/xString.h"
#include "sdk/rw/rw.h"
#include "tests/tools/tool_run.h"
#include "tools/common/render_writer.h"

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> slurp(const fs::path& p) { return tooltest::ReadBytes(p.string()); }

int run(const std::string& args) { return tooltest::ToolStatus("renderwrite", args); }

using tooltest::Be32;

// The destructor clears the folder even when a failed ASSERT leaves the test early, and the
// constructor clears anything left under the same name.
struct Dir {
    fs::path path = fs::path(TEST_BUILD_DIR) / ("renderwrite_test." + std::to_string(::getpid()));
    Dir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
};

TEST(RenderWrite, WritesKitsTablesAndTheirManifestLines) {
    Dir d;
    std::ofstream(d.path / "r.txt") << "lightkit SUNSET GRP_lamps   # evening\n"
                                       "ambient 0.2 0.2 0.3\n"
                                       "directional 2 1 0.5  0 -1 0\n"
                                       "point 1 0 0  1 2 3  8\n"
                                       "spot 0 1 0  0 5 0  0 -1 0  10 0.5\n"
                                       "shadows BLOBS\n"
                                       "shadow mdl_player shadow_round 0x1\n"
                                       "shadow 0x55 0x66\n";
    ASSERT_EQ(run((d.path / "r.txt").string() + " " + (d.path / "out").string() + " LEVEL"), 0);
    std::vector<uint8_t> kit = slurp(d.path / "out/SUNSET.lkit");
    // A header of 16 bytes and 96 for each of the four lights: ambient, directional, point and
    // spot, in the order of their lines.
    ASSERT_EQ(kit.size(), 16u + 4 * 96);
    EXPECT_EQ(Be32(kit, 0), 0x54494B4Cu);  // the tag the player takes a kit by
    EXPECT_EQ(Be32(kit, 4), xStrHash("GRP_lamps"));
    EXPECT_EQ(Be32(kit, 8), 4u);
    // The kit is prepared inside this same buffer, so the big-endian checks have to come before
    // it, and the vector must outlive the lights until xLightKit_Destroy below.
    xLightKit_Prepare(kit.data(), static_cast<uint32_t>(kit.size()));
    xLightKitLight* lights = xLightKit_Lights(reinterpret_cast<xLightKit*>(kit.data()));
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(RpLightGetType(xLightKit_PlatLight(&lights[1])), rpLIGHTDIRECTIONAL);
    EXPECT_FLOAT_EQ(RpLightGetColor(xLightKit_PlatLight(&lights[1]))->green, 0.5f);
    // The direction 0 -1 0 of the description ends up as the at axis of the light's frame,
    // compared with a small tolerance because it is a computed float.
    EXPECT_NEAR(RwFrameGetLTM(RpLightGetFrame(xLightKit_PlatLight(&lights[1])))->at.y, -1.0f, 1e-6);
    EXPECT_FLOAT_EQ(RpLightGetRadius(xLightKit_PlatLight(&lights[2])), 8.0f);
    EXPECT_FLOAT_EQ(RpLightGetConeAngle(xLightKit_PlatLight(&lights[3])), 0.5f);
    xLightKit_Destroy(reinterpret_cast<xLightKit*>(kit.data()));

    std::vector<uint8_t> table = slurp(d.path / "out/BLOBS.shdw");
    // A count of four bytes, then 12 for each shadow: the model's id, the texture's id and a word
    // of flags that is 1 for the first line.
    ASSERT_EQ(table.size(), 4u + 24);
    EXPECT_EQ(Be32(table, 0), 2u);
    EXPECT_EQ(Be32(table, 4), xStrHash("mdl_player"));
    EXPECT_EQ(Be32(table, 8), xStrHash("shadow_round"));
    EXPECT_EQ(Be32(table, 12), 1u);
    EXPECT_EQ(Be32(table, 16), 0x55u);
    std::ifstream manifest(d.path / "out/render.manifest");
    std::string text((std::istreambuf_iterator<char>(manifest)), {});
    EXPECT_EQ(text, "asset SUNSET LKIT SUNSET.lkit LEVEL 4\nasset BLOBS SHDW BLOBS.shdw LEVEL 4\n");
}

TEST(RenderWrite, WritesCutscenesAndTheirTable) {
    Dir d;
    std::ofstream(d.path / "blob.bin", std::ios::binary) << std::string(100, 'x');
    std::ofstream(d.path / "c.txt") << "cutscenes CS_TABLE\n"
                                       "cutscene INTRO 0x1234\n"
                                       "data raw BLOB blob.bin\n"
                                       "chunk 0 2\n"
                                       "camera 0  0 1 -5  0 0 1  1 35\n"
                                       "camera 60 0 1 -4  0 0 1  1 35\n"
                                       "chunk 2 3\n"
                                       "camera 60 0 1 -4  0 0 1  1 35\n"
                                       "break 1.5\n";
    ASSERT_EQ(run((d.path / "c.txt").string() + " " + (d.path / "out").string()), 0);
    std::vector<uint8_t> table = slurp(d.path / "out/CS_TABLE.ctoc");
    std::vector<uint8_t> stream = slurp(d.path / "out/INTRO.csn");
    ASSERT_GE(table.size(), 4u + 80);
    EXPECT_EQ(Be32(table, 0), 1u);
    EXPECT_EQ(Be32(table, 4 + 4), 0x1234u);   // asset id
    EXPECT_EQ(Be32(table, 4 + 8), 1u);        // data entries
    EXPECT_EQ(Be32(table, 4 + 12), 2u);       // chunks
    EXPECT_EQ(Be32(table, 4 + 16), 100u);     // the largest data item
    EXPECT_EQ(Be32(table, 4 + 40), 1u);       // break points
    EXPECT_EQ(stream.size() % 2048, 0u);
    // Each part is padded to a multiple of 2048 bytes, so even the 100 bytes of the blob take a
    // whole block: 4 * 2048 = 8192.
    EXPECT_EQ(stream.size(), 2048u * 4);      // header, data, two chunks
    // The table's entry is a copy of the start of the stream, and the word at 28 in the entry
    // gives its length. The two must agree byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + Be32(table, 4 + 28)),
              std::vector<uint8_t>(table.begin() + 4, table.end()));
    // In order: a cutscene before the cutscenes line, a camera before any cutscene, a data file
    // outside the description's folder, and a chunk that ends before it starts.
    const char* bad[] = {"cutscene C 1\nchunk 0 1\n", "cutscenes T\ncamera 0 0 0 0 0 0 1 1 35\n",
                         "cutscenes T\ncutscene C 1\ndata raw X ../escape.bin\n",
                         "cutscenes T\ncutscene C 1\nchunk 2 1\n"};
    for (const char* text : bad) {
        std::ofstream(d.path / "bad.txt") << text;
        EXPECT_EQ(run((d.path / "bad.txt").string() + " " + (d.path / "out").string()), 1) << text;
    }
}

TEST(RenderWrite, RefusesBadDescriptions) {
    const char* bad[] = {
        "ambient 1 1 1\n",                       // outside a kit
        "lightkit K\npoint 1 1 1 0 0 0\n",       // a number short
        "lightkit K\npoint 1 1 1 0 0 0 -2\n",    // negative radius
        "lightkit K\nspot 1 1 1 0 0 0 0 0 1 x 1\n",
        "lightkit ../K\n",                       // a name that leaves the folder
        "lightkit K\nlightkit K\n",
        "shadows S\nshadow m t 0x10000\n",
        "shadow m t\n",
        "fog 1 2\n",
    };
    std::vector<renderwrite::RenderAsset> out;
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(renderwrite::ParseRenderAssets(text, &out, &error)) << text;
        // rfind with position 0 can only match at the very start, so this checks that the message
        // begins with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    Dir d;
    EXPECT_EQ(run((d.path / "missing.txt").string() + " " + (d.path / "out").string()), 1);
    std::ofstream(d.path / "bad.txt") << bad[0];
    EXPECT_EQ(run((d.path / "bad.txt").string() + " " + (d.path / "out").string()), 1);
    EXPECT_EQ(run("--help"), 0);
    // A call without arguments gives 2, which sets wrong usage apart from the 1 of a description
    // that is missing or refused.
    EXPECT_EQ(run(""), 2);
}

}  // namespace
