/*
 * Checks the viewwrite tool by running it on a description and decoding the binary files and
 * manifest it writes, and by calling its parser and its look-at function directly. Level-of-detail
 * tables are read back big-endian and fly paths little-endian, hence the two sets of readers.
 * Tests that touch the disk hold a Dir, which gives them an empty folder and clears it away again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/util/xString.h"
#include "tools/common/view_writer.h"

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// std::system returns a wait status, not the exit code, so it has to be unpacked; -1 stands for a
// tool that did not exit normally, which no expected status matches.
int run(const std::string& args) {
    const std::string cmd = std::string(TEST_TOOLS_DIR) + "/viewwrite " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
// The bytes are put in order as an integer first and its bits then copied into a float; memcpy
// does this without breaking the aliasing rules.
float beFloat(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = be32(b, at);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
float leFloat(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = le32(b, at);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// The path is initialised before the constructor body uses it. The destructor also runs when a
// failed ASSERT leaves the test early, so the folder is removed either way.
struct Dir {
    fs::path path = fs::path(TEST_BUILD_DIR) / ("viewwrite_test." + std::to_string(::getpid()));
    Dir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
};

TEST(ViewWrite, WritesTablesPathsAndTheirManifestLines) {
    Dir d;
    std::ofstream(d.path / "v.txt") << "lodt TREES   # two tables\n"
                                       "table mdl_tree 100 mdl_tree_lo 30 0x55 60\n"
                                       "table mdl_rock 50\n"
                                       "fly INTRO\n"
                                       "key 0 2 -10  0 2 0\n"
                                       "move 0.1 0 2 -7  0 2 0\n";
    ASSERT_EQ(run((d.path / "v.txt").string() + " " + (d.path / "out").string() + " LEVEL"), 0);
    std::vector<uint8_t> lod = slurp(d.path / "out/TREES.lodt");
    // A 4-byte count and two records of 32 bytes, which puts the second record at offset 36.
    ASSERT_EQ(lod.size(), 4u + 2 * 32);
    EXPECT_EQ(be32(lod, 0), 2u);
    EXPECT_EQ(be32(lod, 4), xStrHash("mdl_tree"));
    EXPECT_FLOAT_EQ(beFloat(lod, 8), 100.0f);
    EXPECT_EQ(be32(lod, 12), xStrHash("mdl_tree_lo"));
    // Within a record come the base model, its no-render distance, three model slots and three
    // distances. The tree fills two slots, one by name and one by a literal number, and the unused
    // third stays 0.
    EXPECT_EQ(be32(lod, 16), 0x55u);
    EXPECT_EQ(be32(lod, 20), 0u);
    EXPECT_FLOAT_EQ(beFloat(lod, 24), 30.0f);
    EXPECT_FLOAT_EQ(beFloat(lod, 28), 60.0f);
    EXPECT_EQ(be32(lod, 36), xStrHash("mdl_rock"));
    EXPECT_EQ(be32(lod, 44), 0u);

    // One key, then three for a tenth of a second at 30 a second.
    std::vector<uint8_t> fly = slurp(d.path / "out/INTRO.fly");
    // The move adds 0.1 x 30 = 3 keys to the starting one, each 64 bytes with its own number in
    // front.
    ASSERT_EQ(fly.size(), 4u * 64);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(le32(fly, k * 64), k);
    // Looking along +z: right (1, 0, 0) and at (0, 0, 1) are stored negated.
    EXPECT_FLOAT_EQ(leFloat(fly, 4), -1.0f);
    EXPECT_FLOAT_EQ(leFloat(fly, 20), 1.0f);   // up.y
    EXPECT_FLOAT_EQ(leFloat(fly, 36), -1.0f);  // at.z
    // The position follows the three axes, its z at byte 48 of a key. The move from -10 to -7 is
    // split evenly over three keys, so they hold -9, -8 and -7; the last lands exactly on the
    // target.
    EXPECT_FLOAT_EQ(leFloat(fly, 48), -10.0f);
    EXPECT_FLOAT_EQ(leFloat(fly, 64 + 48), -9.0f);
    EXPECT_FLOAT_EQ(leFloat(fly, 3 * 64 + 48), -7.0f);
    EXPECT_FLOAT_EQ(leFloat(fly, 3 * 64 + 44), 2.0f);

    std::ifstream manifest(d.path / "out/view.manifest");
    std::string text((std::istreambuf_iterator<char>(manifest)), {});
    EXPECT_EQ(text, "asset TREES LODT TREES.lodt LEVEL 4\nasset INTRO FLY INTRO.fly LEVEL 4\n");
}

TEST(ViewWrite, RefusesBadDescriptions) {
    // Each text has one fault, and the message must match in full, line number included. The
    // limits are tried just outside: four LOD pairs where three fit, and 4000 seconds where an
    // hour is 3600.
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"table a 1\n", "line 1: table outside a lodt"},
        {"lodt A\ntable a\n", "line 2: table needs BASE NORENDER and up to three LOD DISTANCE pairs"},
        {"lodt A\ntable a 1 b 2 c 3 d 4 e 5\n", "line 2: table needs BASE NORENDER and up to three LOD DISTANCE pairs"},
        {"lodt A\ntable a -1\n", "line 2: bad no-render distance '-1'"},
        {"lodt A\ntable a 1 b x\n", "line 2: bad distance 'x'"},
        {"fly P\nmove 1 0 0 0 0 0 1\n", "line 2: move needs a key to start from"},
        {"fly P\nkey 0 0 0 0 0\n", "line 2: key needs X Y Z (where) and X Y Z (looked at)"},
        {"fly P\nkey 0 0 0 0 0 1\nmove 0 0 0 0 0 0 1\n", "line 3: bad seconds '0'"},
        {"fly P\nkey 0 0 0 0 0 1\nmove 4000 0 0 0 0 0 1\n", "line 3: the path is longer than an hour"},
        {"fly ../P\n", "line 1: fly needs a NAME of letters, digits, _ - ."},
        {"lodt A\nfly A\n", "line 2: 'A' is named twice"},
        {"camera X\n", "line 1: cannot read 'camera' line"},
    };
    for (const Case& c : cases) {
        std::vector<viewwrite::ViewAsset> out;
        std::string error;
        EXPECT_FALSE(viewwrite::ParseViewAssets(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.why) << c.text;
    }
    Dir d;
    EXPECT_EQ(run(d.path.string() + " " + (d.path / "out").string()), 1);  // a folder is no description
}

TEST(ViewWrite, KeysLookAtTheirTargetUpright) {
    const float pos[3] = {0, 0, 0}, target[3] = {10, 0, 0};
    const viewwrite::FlyKey k = viewwrite::lookAt(pos, target);
    EXPECT_FLOAT_EQ(k.at[0], 1.0f);
    EXPECT_FLOAT_EQ(k.up[1], 1.0f);
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_FLOAT_EQ(k.right[2], -1.0f);  // right = up x at
    const float below[3] = {0, -5, 0};
    // Looking straight down, the view direction is parallel to the world's up and their cross
    // product is zero, so right cannot come from it. Only a unit length is asked for here, not a
    // particular direction.
    const viewwrite::FlyKey down = viewwrite::lookAt(pos, below);
    EXPECT_FLOAT_EQ(down.at[1], -1.0f);
    EXPECT_NEAR(down.right[0] * down.right[0] + down.right[1] * down.right[1] + down.right[2] * down.right[2], 1.0f,
                1e-6f);
}

}  // namespace
