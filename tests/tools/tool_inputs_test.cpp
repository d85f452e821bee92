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
    // When the time runs out, timeout exits with 124, which no case expects. Standard error is
    // merged into the output because the cases look for their messages there.
    return tooltest::RunCommand("timeout 60 " + std::string(TEST_TOOLS_DIR) + "/" + args + " 2>&1");
}

// Gives each test a fresh folder named after it, stocked with one folder, one ordinary file and
// one named pipe to hand to the tools in the wrong places.
class ToolInputs : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::path(TEST_BUILD_DIR) / "test-out" / "tool_inputs" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers must go first: mkfifo fails if the pipe already exists, and an old output
        // would upset the checks that nothing was written.
        fs::remove_all(dir);
        fs::create_directories(dir / "a-folder");
        std::ofstream(dir / "a-file") << "x";
        // Nothing ever writes to this pipe, so a tool that simply opened it for reading would
        // block until the time limit. A failed assertion here keeps the test body from running.
        ASSERT_EQ(mkfifo((dir / "a-pipe").c_str(), 0600), 0);
    }
    std::string P(const char* name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is complete before a
    // tool reads it.
    void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// One command line without the tools folder, the exit status it must give, and a piece of text its
// output must contain.
struct Case {
    std::string args;
    int status;
    std::string message;
};

// The checks are not fatal, so one failing case does not hide the ones after it.
void Expect(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        // The status alone could come from some other failure; the message ties the refusal to the
        // intended cause.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

// A pipe without a writer blocks and /dev/zero has no end, so the tools must look at the kind of
// file before reading it. The two that inspect, pkglist and cardtool list, answer 2 for an input
// they cannot read, and the tools that build answer 1.
TEST_F(ToolInputs, NotAFileIsRefusedAtOnce) {
    // These descriptions are ordinary files that name the bad input inside, so the check has to
    // cover sources as well as arguments. The names are relative and the messages show the full
    // path, so they are resolved against the description's own folder.
    Write("dir-source.txt", "asset a TEXT a-folder DEFAULT\n");
    Write("pipe-source.txt", "asset a TEXT a-pipe DEFAULT\n");
    Write("sounds-dir.txt", "sample A a-folder\n");
    Write("sounds-zero.txt", "sample A /dev/zero\n");
    // A valid description, so that in the case using it only the output path can be at fault.
    Write("good.txt", "asset a TEXT fill:4 DEFAULT\n");
    Write("disc-pipe.txt", "file x.bin a-pipe\n");
    fs::create_directories(dir / "folder.png");
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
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
        {"trackwrite " + folder + " " + P("out"), 1, "trackwrite: " + folder + ": is a folder, not a file"},
        {"trackwrite " + pipe + " " + P("out"), 1, "trackwrite: " + pipe + ": is a pipe or a device, not a file"},
        {"renderwrite " + pipe + " " + P("out"), 1, "renderwrite: " + pipe + ": is a pipe or a device, not a file"},
        {"viewwrite " + folder + " " + P("out"), 1, "viewwrite: " + folder + ": is a folder, not a file"},
        {"discbuild " + pipe + " " + P("disc"), 1, "discbuild: " + pipe + ": is a pipe or a device, not a file"},
        {"discbuild " + P("disc-pipe.txt") + " " + P("disc"), 1, "line 1: " + pipe + ": is a pipe or a device"},
        {"discfile " + folder + " " + pipe, 1, "discfile: " + pipe + ": is a pipe or a device, not a file"},
        {"discfile " + folder + " /dev/zero", 1, "discfile: /dev/zero: is a pipe or a device, not a file"},
        {"discfile " + folder + " " + folder + " x", 1, "discfile: " + folder + ": is a folder, not a file"},
        {"fontsheet " + P("fonts") + " " + pipe + " " + pipe, 1, "fontsheet: " + pipe + ": is a pipe or a device"},
        {"fontsheet " + P("fonts") + " " + folder + " " + folder, 1, "fontsheet: " + folder + ": is a folder, not a file"},
        {"rwmorph targets " + pipe + " " + P("o.mph") + " base", 1, "rwmorph: " + pipe + ": is a pipe or a device"},
        {"rwtexture " + P("o.txd") + " t:rgba8:" + P("pipe.png"), 1, P("pipe.png") + ": is a pipe or a device"},
        {"rwtexture " + P("o.txd") + " t:rgba8:" + P("folder.png"), 1, P("folder.png") + ": is a folder, not a file"},
    });
}

// Covers both mix-ups: a file where an output folder is needed, and a folder where an output file
// is needed.
TEST_F(ToolInputs, AnOutputFolderThatIsAFileIsRefused) {
    Write("scene.txt", "counter C 1 0\n");
    // Has only a comment line, and several tools are given it as input. The complaint expected is
    // still about the output path, not about the description.
    Write("sounds.txt", "# nothing to build\n");
    Write("track.txt", "curve C clamp 1 0 1\n");
    Write("disc.txt", "file x.bin a-file\n");
    // Makes x/y a folder inside the disc, for the discfile case that asks to write a file under
    // that very name.
    fs::create_directories(dir / "disc" / "x" / "y");
    const std::string file = P("a-file"), folder = P("a-folder");
    // The build finds the fonts there (tools/CMakeLists.txt).
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The messages differ with the point of failure. discset makes subfolders, so it names disc1
    // below the file, and discfile reports a-file when the name a-file/y would need it to be a
    // folder. For cardtool create, --force does not extend to replacing a folder.
    Expect({
        {"objwrite " + P("scene.txt") + " " + file, 1, "objwrite: " + file + ": is a file, not a folder"},
        {"sndbuild " + P("sounds.txt") + " " + file + " S", 1, "sndbuild: " + file + ": is a file, not a folder"},
        {"discset " + file, 1, "discset: " + file + "/disc1: cannot make the folder"},
        {"cardtool art " + file, 1, "cardtool: " + file + ": is a file, not a folder"},
        {"rwmodel box " + P("a-folder"), 1, "rwmodel: " + P("a-folder") + ": is a folder, not a file"},
        {"animbuild atbl " + P("sounds.txt") + " " + P("a-folder"), 1, "animbuild: " + P("a-folder") + ":"},
        {"trackwrite " + P("track.txt") + " " + file, 1, "trackwrite: " + file + ": is a file, not a folder"},
        {"renderwrite " + P("sounds.txt") + " " + file, 1, "renderwrite: " + file + ": is a file, not a folder"},
        {"viewwrite " + P("sounds.txt") + " " + file, 1, "viewwrite: " + file + ": is a file, not a folder"},
        {"iniwrite " + folder + " A=1", 1, "iniwrite: " + folder + ": is a folder, not a file"},
        {"fontsheet " + file + " " + font + " " + font, 1, "fontsheet: " + file + ": is a file, not a folder"},
        {"discbuild " + P("disc.txt") + " " + file, 1, file + ": is a file, not a folder"},
        {"discfile " + file + " " + file + " x", 1, "discfile: " + file + ": is not a folder"},
        {"discfile " + P("disc") + " " + file + " x/y", 1, "discfile: " + P("disc") + "/x/y: is a folder, not a file"},
        {"discfile " + dir.string() + " " + file + " a-file/y", 1, "discfile: " + file + ": is a file, not a folder"},
        {"tonegen " + folder + " C4", 1, "tonegen: " + folder + ": is a folder, not a file"},
        {"rawasset " + folder + " u8:1", 1, "rawasset: " + folder + ": is a folder, not a file"},
        {"mkworld world box " + folder, 1, "mkworld: " + folder + ": is a folder, not a file"},
        {"rwtexture " + folder + " t:rgba8:4x4:solid:FFFFFFFF", 1, "rwtexture: " + folder + ": is a folder, not a file"},
        {"rwmorph sequence " + folder + " M B 0/0/1/1", 1, "rwmorph: " + folder + ": is a folder, not a file"},
        {"cardtool create " + folder + " --force", 1, "cardtool: " + folder + ": is a folder, not a file"},
    });
}

// A description with nothing in it would build an empty output: refused.
TEST_F(ToolInputs, EmptyDescriptionsAreRefused) {
    Write("empty.txt", "");
    // Blank lines and a tab count as empty too, unlike a file holding a comment line, which other
    // tests use as input.
    Write("blank.txt", " \n\t\n");
    for (const char* name : {"empty.txt", "blank.txt"}) {
        // The reason is the same for every tool; only the tool's name in front of it changes.
        const std::string in = P(name), why = in + ": is empty: nothing to build";
        Expect({
            {"discbuild " + in + " " + P("disc"), 1, "discbuild: " + why},
            {"pkgbuild " + in + " " + P("p.qav"), 1, "pkgbuild: " + why},
            {"objwrite " + in + " " + P("out"), 1, "objwrite: " + why},
            {"renderwrite " + in + " " + P("out"), 1, "renderwrite: " + why},
            {"trackwrite " + in + " " + P("out"), 1, "trackwrite: " + why},
            {"viewwrite " + in + " " + P("out"), 1, "viewwrite: " + why},
            {"sndbuild " + in + " " + P("out") + " S", 1, "sndbuild: " + why},
            {"animbuild atbl " + in + " " + P("o.atbl"), 1, "animbuild: " + why},
        });
    }
    // The refusal must come before any output is created, the output folders included.
    for (const char* out : {"disc", "p.qav", "out", "o.atbl"}) EXPECT_FALSE(fs::exists(dir / out)) << out;
}

// An output name that holds a pipe or a device is left as it is: writing
// would wait for a reader for ever, or replace the device.
TEST_F(ToolInputs, OutputsThatAreNoFilesAreLeftAlone) {
    Write("good.txt", "asset a TEXT fill:4 DEFAULT\n");
    const std::string pipe = P("a-pipe");
    // The first case has a valid description, so the pipe is the only fault. With --force,
    // cardtool may still not replace a pipe or a device.
    Expect({
        {"pkgbuild " + P("good.txt") + " " + pipe, 1, "pkgbuild: " + pipe + ": is a pipe or a device, not a file"},
        {"rawasset " + pipe + " u8:1", 1, "rawasset: " + pipe + ": is a pipe or a device, not a file"},
        {"cardtool create " + pipe + " --force", 1, "cardtool: " + pipe + ": is a pipe or a device, not a file"},
        {"cardtool create /dev/null --force", 1, "cardtool: /dev/null: is a pipe or a device, not a file"},
    });
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    // A tool that wrote a new file and renamed it over the pipe would leave an ordinary file here,
    // even if it never blocked.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // No half-made temporary file may stay beside the target either.
    EXPECT_FALSE(fs::exists(pipe + ".tmp"));
}

TEST_F(ToolInputs, NamesFromInputStayInTheOutputFolder) {
    // Two levels up from the out folder is the parent of the test's own folder, so this one would
    // land outside everything SetUp clears; the check for x.obj below looks there.
    Write("up.txt", "counter ../../x 1 0\n");
    Write("slash.txt", "counter a/b 1 0\n");
    // Holds no separator, yet it would still name the parent folder, so it needs a rule and a
    // message of its own.
    Write("dots.txt", "counter .. 1 0\n");
    Write("text.txt", "text ../t hello\n");
    // The pointer comes from one writeWav result and the length from a second. Both temporaries
    // live to the end of the statement, and equal arguments give equal lengths.
    std::ofstream(dir / "beep.wav", std::ios::binary) << std::string(
        reinterpret_cast<const char*>(writeWav({1, 2, 3}, 8000).data()), writeWav({1, 2, 3}, 8000).size());
    Write("sounds.txt", "sample ../x beep.wav\n");
    Write("jaw.txt", "jaw ../x\n");
    Write("light.txt", "lightkit ../x\n");
    Write("view.txt", "lodt ../x\n");
    Write("disc.txt", "file ../x a-file\n");
    fs::create_directories(dir / "disc");
    // A bad name inside a description gives status 1 with its line number, while one given on the
    // command line, as with ../S for sndbuild and ../x for discfile, gives 2.
    Expect({
        {"objwrite " + P("up.txt") + " " + P("out"), 1, "line 1: object name '../../x' holds a path separator"},
        {"objwrite " + P("slash.txt") + " " + P("out"), 1, "line 1: object name 'a/b' holds a path separator"},
        {"objwrite " + P("dots.txt") + " " + P("out"), 1, "line 1: object name '..' holds '..'"},
        {"objwrite " + P("text.txt") + " " + P("out"), 1, "line 1: text name '../t' holds a path separator"},
        {"sndbuild " + P("sounds.txt") + " " + P("out") + " S", 1, "line 1: sound name '../x' holds a path separator"},
        {"sndbuild " + P("sounds.txt") + " " + P("out") + " ../S", 2, "SNDINAME: name '../S' holds a path separator"},
        {"trackwrite " + P("jaw.txt") + " " + P("out"), 1, "line 1: bad name '../x'"},
        {"renderwrite " + P("light.txt") + " " + P("out"), 1, "line 1: lightkit needs a NAME of letters"},
        {"viewwrite " + P("view.txt") + " " + P("out"), 1, "line 1: lodt needs a NAME of letters"},
        {"discbuild " + P("disc.txt") + " " + P("disc"), 1, "line 1: '../x' is not a path inside the disc"},
        {"discfile " + P("disc") + " " + P("a-file") + " ../x", 2, "discfile: '../x' is not a name inside the disc"},
    });
    // Checks the places the names would have led to: out/../../x is the parent of dir, and
    // out/../x is dir itself.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "x.obj"));
    for (const char* name : {"x", "x.snd", "x.jaw", "x.lkit", "x.lodt"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

TEST_F(ToolInputs, SizesPastTheFormatAreRefused) {
    // The largest 32-bit value: adding even 1 to it in 32 bits would wrap to 0 and make the size
    // look small.
    Write("fill.txt", "asset a TEXT fill:4294967295 DEFAULT\n");
    // One byte past the limit of 2147481600, so the comparison must be exact.
    Write("big.txt", "asset a TEXT fill:2147481601 DEFAULT\n");
    Write("size.txt", "counter C 1 0 size=4294967295\n");
    // Inputs larger than their readers take: sparse files, so nothing is written.
    auto sparse = [&](const char* name, uintmax_t size) {
        // Opening the stream creates the file, which resize_file needs to exist; growing it then
        // changes the size without writing data.
        std::ofstream(dir / name).flush();
        fs::resize_file(dir / name, size);
    };
    // 300 * 1048576 = 314572800 bytes, the figure the message must show.
    sparse("huge.img", 300u << 20);
    // 64 MiB plus one byte, 67108865, the smallest size that must be refused; the font file is cut
    // to the same edge.
    sparse("huge.txt", (64u << 20) + 1);
    sparse("huge.ttf", (64u << 20) + 1);
    // 1400 MiB plus one byte: 1468006401 against a limit of 1468006400.
    sparse("huge.bin", (1400ull << 20) + 1);
    fs::create_directories(dir / "disc");
    Expect({
        {"pkgbuild " + P("fill.txt") + " " + P("p.qav"), 1,
         "line 1: fill size 4294967295 is more than the 2147481600 bytes a package may hold"},
        {"pkgbuild " + P("big.txt") + " " + P("p.qav"), 1,
         "line 1: fill size 2147481601 is more than the 2147481600 bytes a package may hold"},
        {"objwrite " + P("size.txt") + " " + P("out"), 1,
         "line 1: size 4294967295 is more than the 2147481600 bytes a package may hold"},
        {"cardtool list " + P("huge.img"), 2, "cannot read the image file: is 314572800 bytes, more than the"},
        {"trackwrite " + P("huge.txt") + " " + P("out"), 1, P("huge.txt") + ": is 67108865 bytes, more than the 67108864"},
        {"fontsheet " + P("out") + " " + P("huge.ttf") + " " + P("huge.ttf"), 1, ": is 67108865 bytes, more than the"},
        {"discfile " + P("disc") + " " + P("huge.bin"), 1, ": is 1468006401 bytes, more than the 1468006400"},
    });
}

// The lister's verdict is the game's reader's: what the reader refuses is
// never "sound", and the status says so.
TEST_F(ToolInputs, ListerAgreesWithTheReader) {
    // Opening the file is enough to leave one of zero bytes.
    std::ofstream(dir / "empty.qav");
    // The layer is given as the number 12 instead of a name such as DEFAULT, which pkgbuild
    // accepts but the reader does not know.
    Write("odd.txt", "asset a TEXT fill:40 12\n");
    Write("zero.txt", "client 0\nasset a TEXT fill:40 DEFAULT\n");
    // pkgbuild has to succeed on both, as the test is about packages that build and are then found
    // unusable by the lister.
    ASSERT_EQ(Tool("pkgbuild " + P("odd.txt") + " " + P("odd.qav")).status, 0);
    ASSERT_EQ(Tool("pkgbuild " + P("zero.txt") + " " + P("zero.qav")).status, 0);
    // A file may have to show several messages: the empty one must state both the cause and the
    // consequence.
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
        // Guards against a contradictory report that lists a problem and still ends in a good
        // verdict.
        EXPECT_EQ(r.out.find("package is sound"), std::string::npos) << r.out;
        for (const std::string& p : c.problems) EXPECT_NE(r.out.find(p), std::string::npos) << c.file << "\n" << r.out;
    }
}

// Names the package holds are shown with the ids, in one id format.
TEST_F(ToolInputs, ListerShowsNamesAndOneIdFormat) {
    // One asset is given by name and one by its id written in hex, so that both ways of naming
    // show up in the listing.
    Write("m.txt", "asset greeting TEXT fill:8 DEFAULT\nasset 0x00001234 MODL fill:4 MODEL\ndebug on\n");
    ASSERT_EQ(Tool("pkgbuild " + P("m.txt") + " " + P("p.qav")).status, 0);
    Result r = Tool("pkglist " + P("p.qav"));
    EXPECT_EQ(r.status, 0) << r.out;
    char line[96];
    // The id is worked out with the engine's own xStrHash, so the listing must show the id under
    // which the game looks up the name. Eight padded hex digits are the one format expected
    // throughout.
    std::snprintf(line, sizeof line, "asset 0x%08X TEXT offset ", xStrHash("greeting"));
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" name greeting\n"), std::string::npos) << r.out;
    // An asset that was given as a number shows that number as its name, written the same way as
    // the id.
    EXPECT_NE(r.out.find(" name 0x00001234\n"), std::string::npos) << r.out;
    // DEFAULT is layer 0, so MODEL comes second as layer 1, and its asset is listed in the same
    // eight-digit form.
    EXPECT_NE(r.out.find("layer 1 MODEL: 0x00001234\n"), std::string::npos) << r.out;
}

}  // namespace
