/*
 * Runs the pkgbuild and pkglist programs on small manifests and checks their exit status and
 * printed text. A test writes a manifest into a folder of its own process, builds a package from
 * it, and then lists that package or a copy with one word changed. Faulty manifests must make the
 * builder fail with a message that names the trouble. The last test calls the manifest parser
 * directly and needs neither the programs nor the folder.
 */
#include "engine/util/xString.h"
#include "tests/tools/tool_run.h"
#include "tools/common/pkg_manifest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Dir() {
    std::string d = std::string(TEST_BUILD_DIR) + "/pkgtools_test." + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a tool is started on it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs a command; returns its exit status and what it printed.
int RunTool(const std::string& cmd, std::string* out) {
    tooltest::Result r = tooltest::RunCommand(cmd + " 2>&1");
    *out = r.out;
    return r.status;
}

const std::string kBuild = std::string(TEST_TOOLS_DIR) + "/pkgbuild";
const std::string kList = std::string(TEST_TOOLS_DIR) + "/pkglist";

class PkgTools : public ::testing::Test {
protected:
    // Set up anew for each test, since gtest makes a new fixture object every time. The tests of
    // one process share the folder's name, so TearDown must remove it to give the next one an
    // empty folder.
    std::string dir = Dir();
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PkgTools, BuildThenListASoundPackage) {
    Write(dir + "/hello.txt", "hello, disc");
    Write(dir + "/m.txt",
          "# a small package\n"
          "client 0xA0010\n"
          "asset greeting TEXT hello.txt DEFAULT\n"
          "asset 0x00001234 MODL fill:100 MODEL 32\n"
          "asset second MODL fill:50 MODEL 128\n"
          "asset nothing TEXT - DEFAULT\n"
          "asset loose RAW fill:7 none\n");
    std::string out;
    ASSERT_EQ(RunTool(kBuild + " " + dir + "/m.txt " + dir + "/p.qav", &out), 0) << out;
    ASSERT_EQ(RunTool(kList + " " + dir + "/p.qav", &out), 0) << out;
    // Five assets but only two layers, DEFAULT and MODEL: the asset marked none is in the package
    // without a layer.
    EXPECT_NE(out.find("client version 0xA0010, 5 asset(s), 2 layer(s)"), std::string::npos) << out;
    char idText[16];
    std::snprintf(idText, sizeof idText, "0x%08X", xStrHash("greeting"));
    EXPECT_NE(out.find(idText), std::string::npos);
    EXPECT_NE(out.find("layer 1 MODEL: 0x00001234"), std::string::npos) << out;
    EXPECT_NE(out.find("package is sound"), std::string::npos);
}

TEST_F(PkgTools, ListerFindsTheFaults) {
    Write(dir + "/m.txt", "asset a TEXT fill:40 DEFAULT\nasset b TEXT fill:40 DEFAULT\n");
    std::string out;
    ASSERT_EQ(RunTool(kBuild + " " + dir + "/m.txt " + dir + "/p.qav", &out), 0) << out;
    std::ifstream f(dir + "/p.qav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        const char* code;
        // Negative values reach back into the eight-byte header: -1 is the chunk's size and -2 its
        // four-letter code.
        int field; // word after the chunk header
        uint32_t value;
        const char* expect;
    } cases[] = {
        {"count", "PCNT", 0, 3, "PCNT counts 3 asset(s), the table holds 2"},
        {"first chunk", "QAVA", -2, 0x5041434B, "first chunk is PACK"},
        {"size past parent", "AHDR", -1, 5000, "runs"},
        {"unknown id", "LHDR", 2, 0xDEAD, "not in the table"},
        {"offset past end", "AHDR", 2, 0x7FFFFFF0, "lies past the end of the file; left empty"},
    };
    for (const Case& c : cases) {
        // Each case starts from the sound package again, so the lister meets one fault at a time.
        std::string b = bytes;
        // For a code found at offset p, field 0 gives p + 8, field -1 gives p + 4 and field -2
        // gives p itself. The code must occur in the package, as the result of find is not
        // checked.
        size_t at = b.find(c.code) + 8 + 4 * c.field;
        // The new word is written high byte first, the order the package's words are stored in.
        for (int i = 0; i < 4; ++i) b[at + i] = char(c.value >> (24 - 8 * i));
        Write(dir + "/bad.qav", b);
        EXPECT_EQ(RunTool(kList + " " + dir + "/bad.qav", &out), 1) << c.what << "\n" << out;
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.what << "\n" << out;
    }
}

TEST_F(PkgTools, BuilderNamesTheBadLine) {
    struct Case {
        const char* manifest;
        const char* expect;
    } cases[] = {
        {"asset a TEXT missing.bin DEFAULT\n", "line 1: cannot read source file"},
        {"client 1\nasset a TOOLONG fill:1 DEFAULT\n", "line 2: asset type"},
        {"asset a TEXT fill:1 NOSUCHLAYER\n", "unknown layer type"},
        {"asset a TEXT fill:1 DEFAULT 3\n", "power of two"},
        {"asset a TEXT fill:1 DEFAULT\nasset a TEXT fill:1 DEFAULT\n", "already used"},
        {"frobnicate\n", "cannot read 'frobnicate'"},
    };
    for (const Case& c : cases) {
        Write(dir + "/m.txt", c.manifest);
        std::string out;
        EXPECT_EQ(RunTool(kBuild + " " + dir + "/m.txt " + dir + "/p.qav", &out), 1) << c.manifest;
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
    }
}

TEST(PkgManifest, LayersInOrderOfFirstMention) {
    // MODEL.2 gives layer type 3, DEFAULT gives 0, and a bare number such as 12 is taken as the
    // type. The second mention of MODEL.2 joins the first layer, so that layer holds the asset
    // indices 0 and 2 and there are three layers for four assets.
    pkgtool::PackageSpec spec;
    std::string error;
    ASSERT_TRUE(pkgtool::ParseManifest("asset a TEXT fill:4 MODEL.2\n"
                                       "asset b TEXT fill:4 DEFAULT\n"
                                       "asset c TEXT fill:4 MODEL.2\n"
                                       "asset d TEXT fill:4 12\n"
                                       "subversion 1\ncompat none\n",
                                       "", &spec, &error))
        << error;
    ASSERT_EQ(spec.layers.size(), 3u);
    EXPECT_EQ(spec.layers[0].type, 3u);
    EXPECT_EQ(spec.layers[0].assets, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(spec.layers[1].type, 0u);
    EXPECT_EQ(spec.layers[2].type, 12u);
    EXPECT_EQ(spec.subVersion, 1u);
    EXPECT_FALSE(spec.writeCompat);
    EXPECT_EQ(spec.assets[0].id, xStrHash("a"));
}

} // namespace
