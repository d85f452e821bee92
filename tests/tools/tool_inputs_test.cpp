// Tools given what is not a file, an output folder that is a file, names that
// would leave the output folder, and sizes past what the formats hold: each
// is a message and status 1 or 2, never an abort, a hang or a stray write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/util/xString.h"
#include "tests/tools/tool_run.h"
#include "tools/common/wav_reader.h"

namespace {

namespace fs = std::filesystem;

using tooltest::Result;

// Runs a tool with a time limit, so a tool that would hang fails the test.
Result Tool(const std::string& args) {
    return tooltest::RunCommand("timeout 60 " + std::string(TEST_TOOLS_DIR) + "/" + args + " 2>&1");
}

class ToolInputs : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(TEST_BUILD_DIR) / "test-out" / "tool_inputs" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "a-folder");
        std::ofstream(dir / "a-file") << "x";
        ASSERT_EQ(mkfifo((dir / "a-pipe").c_str(), 0600), 0);
    }
    std::string P(const char* name) const { return (dir / name).string(); }
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

struct Case {
    std::string args;
    int status;
    std::string message;
};

void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST_F(ToolInputs, NotAFileIsRefusedAtOnce) {
    Write("dir-source.txt", "asset a TEXT a-folder DEFAULT\n");
    Write("pipe-source.txt", "asset a TEXT a-pipe DEFAULT\n");
    Write("sounds-dir.txt", "sample A a-folder\n");
    Write("sounds-zero.txt", "sample A /dev/zero\n");
    Write("good.txt", "asset a TEXT fill:4 DEFAULT\n");
    const std::string folder = P("a-folder"), pipe = P("a-pipe");
    Expect({
        {"pkglist " + folder, 2, "pkglist: " + folder + ": is a folder, not a file"},
        {"pkglist /dev/zero", 2, "pkglist: /dev/zero: is a pipe or a device, not a file"},
        {"pkglist " + pipe, 2, "pkglist: " + pipe + ": is a pipe or a device, not a file"},
        {"cardtool list /dev/zero", 2, "/dev/zero: broken card: cannot read the image file: is a pipe or a device"},
        {"cardtool list " + pipe, 2, "broken card: cannot read the image file: is a pipe or a device"},
        {"cardtool list " + folder, 2, "broken card: cannot read the image file: is a folder, not a file"},
        {"pkgbuild " + folder + " " + P("p.qav"), 1, "pkgbuild: " + folder + ": is a folder, not a file"},
        {"pkgbuild " + pipe + " " + P("p.qav"), 1, "is a pipe or a device, not a file"},
        {"pkgbuild " + P("dir-source.txt") + " " + P("p.qav"), 1,
         "line 1: cannot read source file " + folder + ": is a folder, not a file"},
        {"pkgbuild " + P("pipe-source.txt") + " " + P("p.qav"), 1, "a-pipe: is a pipe or a device, not a file"},
        {"pkgbuild " + P("good.txt") + " " + folder, 1, "pkgbuild: " + folder + ": is a folder, not a file"},
        {"sndbuild " + P("sounds-dir.txt") + " " + P("out") + " S", 1, "a-folder: is a folder, not a file"},
        {"sndbuild " + P("sounds-zero.txt") + " " + P("out") + " S", 1, "/dev/zero: is a pipe or a device"},
        {"launcherart " + P("art") + " " + folder, 1, "launcherart: " + folder + ": is a folder, not a file"},
        {"launcherart " + P("art") + " /dev/zero", 1, "launcherart: /dev/zero: is a pipe or a device"},
        {"objwrite " + pipe + " " + P("out"), 1, "is a pipe or a device, not a file"},
        {"animbuild skb " + folder + " " + P("o.skb"), 1, "animbuild: " + folder + ": is a folder, not a file"},
        {"animbuild atbl " + pipe + " " + P("o.atbl"), 1, "is a pipe or a device, not a file"},
    });
}

TEST_F(ToolInputs, AnOutputFolderThatIsAFileIsRefused) {
    Write("scene.txt", "counter C 1 0\n");
    Write("sounds.txt", "");
    const std::string file = P("a-file");
    Expect({
        {"objwrite " + P("scene.txt") + " " + file, 1, "objwrite: " + file + ": is a file, not a folder"},
        {"sndbuild " + P("sounds.txt") + " " + file + " S", 1, "sndbuild: " + file + ": is a file, not a folder"},
        {"discset " + file, 1, "discset: " + file + "/disc1: cannot make the folder"},
        {"cardtool art " + file, 1, "cardtool: " + file + ": is a file, not a folder"},
        {"rwmodel box " + P("a-folder"), 1, "rwmodel: " + P("a-folder") + ": is a folder, not a file"},
        {"animbuild atbl " + P("sounds.txt") + " " + P("a-folder"), 1, "animbuild: " + P("a-folder") + ":"},
    });
}

TEST_F(ToolInputs, NamesFromInputStayInTheOutputFolder) {
    Write("up.txt", "counter ../../x 1 0\n");
    Write("slash.txt", "counter a/b 1 0\n");
    Write("dots.txt", "counter .. 1 0\n");
    Write("text.txt", "text ../t hello\n");
    std::ofstream(dir / "beep.wav", std::ios::binary) << std::string(
        reinterpret_cast<const char*>(writeWav({1, 2, 3}, 8000).data()), writeWav({1, 2, 3}, 8000).size());
    Write("sounds.txt", "sample ../x beep.wav\n");
    Expect({
        {"objwrite " + P("up.txt") + " " + P("out"), 1, "line 1: object name '../../x' holds a path separator"},
        {"objwrite " + P("slash.txt") + " " + P("out"), 1, "line 1: object name 'a/b' holds a path separator"},
        {"objwrite " + P("dots.txt") + " " + P("out"), 1, "line 1: object name '..' holds '..'"},
        {"objwrite " + P("text.txt") + " " + P("out"), 1, "line 1: text name '../t' holds a path separator"},
        {"sndbuild " + P("sounds.txt") + " " + P("out") + " S", 1, "line 1: sound name '../x' holds a path separator"},
        {"sndbuild " + P("sounds.txt") + " " + P("out") + " ../S", 2, "SNDINAME: name '../S' holds a path separator"},
    });
    EXPECT_FALSE(fs::exists(dir.parent_path() / "x.obj"));
    EXPECT_FALSE(fs::exists(dir / "x.snd"));
}

TEST_F(ToolInputs, SizesPastTheFormatAreRefused) {
    Write("fill.txt", "asset a TEXT fill:4294967295 DEFAULT\n");
    Write("big.txt", "asset a TEXT fill:2147481601 DEFAULT\n");
    Write("size.txt", "counter C 1 0 size=4294967295\n");
    // A card image larger than any card: a sparse file, so nothing is written.
    {
        std::ofstream(dir / "huge.img");
        fs::resize_file(dir / "huge.img", 300u << 20);
    }
    Expect({
        {"pkgbuild " + P("fill.txt") + " " + P("p.qav"), 1,
         "line 1: fill size 4294967295 is more than the 2147481600 bytes a package may hold"},
        {"pkgbuild " + P("big.txt") + " " + P("p.qav"), 1,
         "line 1: fill size 2147481601 is more than the 2147481600 bytes a package may hold"},
        {"objwrite " + P("size.txt") + " " + P("out"), 1,
         "line 1: size 4294967295 is more than the 2147481600 bytes a package may hold"},
        {"cardtool list " + P("huge.img"), 2, "cannot read the image file: is 314572800 bytes, more than the"},
    });
}

// The lister's verdict is the game's reader's: what the reader refuses is
// never "sound", and the status says so.
TEST_F(ToolInputs, ListerAgreesWithTheReader) {
    std::ofstream(dir / "empty.qav");
    Write("odd.txt", "asset a TEXT fill:40 12\n");
    Write("zero.txt", "client 0\nasset a TEXT fill:40 DEFAULT\n");
    ASSERT_EQ(Tool("pkgbuild " + P("odd.txt") + " " + P("odd.qav")).status, 0);
    ASSERT_EQ(Tool("pkgbuild " + P("zero.txt") + " " + P("zero.qav")).status, 0);
    const struct {
        const char* file;
        std::vector<std::string> problems;
    } cases[] = {
        {"empty.qav", {"problem: the file is empty", "the game cannot use the package"}},
        {"odd.qav", {"problem: layer 0 has type 12, which the reader does not know"}},
        {"zero.qav", {"problem: reader: client version 0: the game counts the package as missing"}},
    };
    for (const auto& c : cases) {
        Result r = Tool(std::string("pkglist ") + P(c.file));
        EXPECT_EQ(r.status, 1) << c.file << "\n" << r.out;
        EXPECT_EQ(r.out.find("package is sound"), std::string::npos) << r.out;
        for (const std::string& p : c.problems) EXPECT_NE(r.out.find(p), std::string::npos) << c.file << "\n" << r.out;
    }
}

// Names the package holds are shown with the ids, in one id format.
TEST_F(ToolInputs, ListerShowsNamesAndOneIdFormat) {
    Write("m.txt", "asset greeting TEXT fill:8 DEFAULT\nasset 0x00001234 MODL fill:4 MODEL\ndebug on\n");
    ASSERT_EQ(Tool("pkgbuild " + P("m.txt") + " " + P("p.qav")).status, 0);
    Result r = Tool("pkglist " + P("p.qav"));
    EXPECT_EQ(r.status, 0) << r.out;
    char line[96];
    std::snprintf(line, sizeof line, "asset 0x%08X TEXT offset ", xStrHash("greeting"));
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" name greeting\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" name 0x00001234\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("layer 1 MODEL: 0x00001234\n"), std::string::npos) << r.out;
}

}  // namespace
