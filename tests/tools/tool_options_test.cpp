// Every program and tool parses its options the same way: --help on standard
// output with status 0 and a usage line that names the arguments, --version,
// and misuse (an unknown option, a missing value, a bad number, a wrong count
// of arguments) a message on standard error and status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <unistd.h>
#include <string>

#include "sdk/host/option_parser.h"
#include "tests/tools/tool_run.h"

namespace {

using tooltest::Result;
using tooltest::RunCommand;

// One row drives both table tests below. The strings are compared with real output, so a changed
// usage line or option name in a program needs the same change here. The name is both the word
// after "usage: " and the prefix of every misuse message. An empty usage marks a program that
// takes no arguments, for which a stray word is the misuse tested.
struct Program {
    const char* name;
    const char* path;        // below the build folder
    const char* usage;       // the usage line's arguments
    const char* valueOption; // an option that takes a value, or null
    const char* numberOption;  // an option that takes a number, or null
    const char* goodArgs;    // arguments that would be enough to run it
};

// The files named in the last column need not exist: the cases built from them expect status 2 and
// a message about the options or the argument count, not about a file that cannot be read.
const Program kPrograms[] = {
    {"game", "game/game", "", "--disc", "--frames", ""},
    {"launcher", "launcher/launcher", "", "--input", "--screenshot-every", ""},
    {"animbuild", "tools/animbuild", "skb|atbl DESCRIPTION OUTPUT", nullptr, nullptr, "skb d.txt o.skb"},
    {"cardtool", "tools/cardtool", "list IMAGE", nullptr, nullptr, "list x.img"},
    {"discbuild", "tools/discbuild", "MANIFEST DISCDIR", nullptr, nullptr, "m.txt disc"},
    {"discfile", "tools/discfile", "DISCDIR SOURCE [NAME]", nullptr, nullptr, "disc s.txt"},
    {"discset", "tools/discset", "OUTDIR", "--game", "--disc-version", "out"},
    {"fontsheet", "tools/fontsheet", "OUTDIR REGULAR.ttf BOLD.ttf", nullptr, nullptr, "out r.ttf b.ttf"},
    {"iniwrite", "tools/iniwrite", "OUT ENTRY...", nullptr, nullptr, "o.ini A=1"},
    {"launcherart", "tools/launcherart", "OUTDIR FONT.ttf", nullptr, nullptr, "out f.ttf"},
    {"mkworld", "tools/mkworld", "world|tree|level box|ramp|heightfield|demo OUT [CELLS]", "--texture", "--atomics",
     "world box o"},
    {"objwrite", "tools/objwrite", "SCENE OUTDIR [LAYER]", nullptr, nullptr, "s.txt out"},
    {"pkgbuild", "tools/pkgbuild", "MANIFEST OUTPUT", "--companion", nullptr, "m.txt p.qav"},
    {"pkglist", "tools/pkglist", "FILE", nullptr, nullptr, "p.qav"},
    {"rawasset", "tools/rawasset", "OUT FIELD...", nullptr, nullptr, "o.bin u8:1"},
    {"renderwrite", "tools/renderwrite", "DESCRIPTION OUTDIR [LAYER]", nullptr, nullptr, "d.txt out"},
    {"rwmodel", "tools/rwmodel", "box|sphere|quad|sky|character|floor|level OUT", "--texture", "--segments", "box o.dff"},
    {"rwmorph", "tools/rwmorph", "targets MODEL OUT TARGET...", nullptr, nullptr, "targets m.dff o.mph base"},
    {"rwtexture", "tools/rwtexture", "OUT TEXTURE...", "--png", nullptr, "o.txd t:rgba8:4x4:solid:FFFFFFFF"},
    {"sndbuild", "tools/sndbuild", "MANIFEST OUTDIR SNDINAME", nullptr, nullptr, "m.txt out S"},
    {"tonegen", "tools/tonegen", "OUT.wav NOTE...", "--wave", "--rate", "o.wav C4"},
    {"trackwrite", "tools/trackwrite", "DESCRIPTION OUTDIR [LAYER]", nullptr, nullptr, "d.txt out"},
    {"viewwrite", "tools/viewwrite", "DESCRIPTION OUTDIR [LAYER]", nullptr, nullptr, "d.txt out"},
};

// The folder macro is wrapped in a std::string because two string literals cannot be joined with
// +.
std::string Path(const Program& p) { return std::string(TEST_BUILD_DIR) + "/" + p.path; }

// The first line of the misuse message, which names the fault.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ToolOptions, HelpAndVersionOnStandardOutput) {
    for (const Program& p : kPrograms) {
        Result r = RunCommand(Path(p) + " --help 2>/dev/null");
        EXPECT_EQ(r.status, 0) << p.name;
        std::string usage = std::string("usage: ") + p.name;
        // The usage line shows "[options]" for a program with options of its own. The cardtool and
        // rwmorph rows have null in both option columns yet are expected to show it, so they are
        // named here: "usage: cardtool [options] list IMAGE", but "usage: animbuild skb|atbl
        // DESCRIPTION OUTPUT".
        if (p.valueOption || p.numberOption || std::string(p.name) == "cardtool" || std::string(p.name) == "rwmorph")
            usage += " [options]";
        // The space goes in only with arguments, so the game's line ends right after "[options]".
        if (*p.usage) usage += std::string(" ") + p.usage;
        EXPECT_EQ(FirstLine(r.out), usage) << p.name;
        EXPECT_NE(r.out.find("  --help"), std::string::npos) << p.name;
        r = RunCommand(Path(p) + " --version 2>/dev/null");
        EXPECT_EQ(r.status, 0) << p.name;
        // The whole output is compared, so the version must be a single line and nothing more.
        EXPECT_EQ(r.out, std::string(p.name) + " (" + HostProjectName() + ") " + HostProjectVersion() + "\n");
    }
}

TEST(ToolOptions, MisuseIsAMessageAndStatusTwo) {
    for (const Program& p : kPrograms) {
        const std::string prefix = std::string(p.name) + ": ";
        struct Case {
            std::string args;
            std::string first;  // expected first line on standard error
        };
        // Enough arguments come first, so that the option is the only fault to report. The message
        // for "--bogus=1" must name the option without its value.
        std::vector<Case> cases = {
            {std::string(p.goodArgs) + " --bogus", prefix + "unknown option '--bogus'"},
            {std::string(p.goodArgs) + " --bogus=1", prefix + "unknown option '--bogus'"},
            {std::string(p.goodArgs) + " --help=1", prefix + "--help takes no value"},
        };
        // The option stands last on the line, so no word is left to serve as its value.
        if (p.valueOption)
            cases.push_back({std::string(p.goodArgs) + " " + p.valueOption,
                             prefix + p.valueOption + " needs a value"});
        // Three bad numbers: trailing letters, a negative, and one beyond 64 bits (the largest
        // unsigned value is about 1.8e19). The expected text stops after "from " because the range
        // that follows differs by option and is not checked.
        if (p.numberOption) {
            cases.push_back({std::string(p.goodArgs) + " " + p.numberOption + " 12x",
                             prefix + p.numberOption + ": '12x' is not a whole number from "});
            cases.push_back({std::string(p.goodArgs) + " " + p.numberOption + "=-5",
                             prefix + p.numberOption + ": '-5' is not a whole number from "});
            cases.push_back({std::string(p.goodArgs) + " " + p.numberOption + " 99999999999999999999",
                             prefix + p.numberOption + ": '99999999999999999999' is not a whole number from "});
        }
        if (*p.usage) {
            cases.push_back({"", prefix + "arguments missing"});
            // Some take any number of their last argument: textures, targets and
            // keys, fields, notes, entries.
            const std::string name = p.name;
            // Five extra words overrun even a tool with an optional last argument. The expected
            // text stops at the opening quote since the word reported varies: discfile can take
            // "a" as its NAME, which leaves "b" as the first one too many, while animbuild already
            // has its three and stops at "a".
            if (name != "rwtexture" && name != "rwmorph" && name != "rawasset" && name != "tonegen" &&
                name != "iniwrite")
                cases.push_back({std::string(p.goodArgs) + " a b c d e", prefix + "unexpected argument '"});
        } else {
            cases.push_back({"stray", prefix + "unexpected argument 'stray'"});
        }
        for (const Case& c : cases) {
            // Standard output must stay empty; the message goes to standard error.
            Result out = RunCommand(Path(p) + " " + c.args + " 2>/dev/null");
            EXPECT_EQ(out.status, 2) << p.name << " " << c.args;
            EXPECT_EQ(out.out, "") << p.name << " " << c.args;
            // The order of the redirections matters: standard error is first pointed at the pipe,
            // then standard output alone is dropped. The other way round both would be discarded
            // and the message lost.
            Result err = RunCommand(Path(p) + " " + c.args + " 2>&1 >/dev/null");
            // rfind with position 0 can match only at the start, so this tests for a prefix: 0
            // when the line begins with the expected text, npos otherwise.
            EXPECT_EQ(FirstLine(err.out).rfind(c.first, 0), 0u) << p.name << " " << c.args << "\n" << err.out;
            EXPECT_NE(err.out.find("usage: " + std::string(p.name)), std::string::npos) << err.out;
        }
    }
}

// Tools added later keep the same manners: every program in the tools folder.
TEST(ToolOptions, EveryBuiltToolKeepsTheStyle) {
    // Counted so that a folder without any tool fails the test instead of passing with nothing
    // checked.
    int tools = 0;
    for (const auto& e : std::filesystem::directory_iterator(TEST_TOOLS_DIR)) {
        // Folders usually carry the execute bit too, so the file type is tested as well as the
        // permission. Subfolders are not entered.
        if (!e.is_regular_file() || access(e.path().c_str(), X_OK) != 0) continue;
        const std::string name = e.path().filename().string(), path = e.path().string();
        ++tools;
        Result r = RunCommand(path + " --help 2>/dev/null");
        EXPECT_EQ(r.status, 0) << name;
        // The tool must call itself by its file name, and the space after it means that something,
        // arguments or "[options]", has to follow.
        EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << name << "\n" << r.out;
        r = RunCommand(path + " --version 2>/dev/null");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, name + " (" + HostProjectName() + ") " + HostProjectVersion() + "\n");
        // No arguments are given here, so a tool that needs some has two faults. The unknown
        // option must be the one reported, which means a parser that counted arguments first would
        // fail this.
        r = RunCommand(path + " --bogus 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(FirstLine(r.out), name + ": unknown option '--bogus'") << name;
    }
    EXPECT_GT(tools, 0) << "no tools in " << TEST_TOOLS_DIR;
}

}  // namespace
