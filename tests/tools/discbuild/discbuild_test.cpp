// The disc manifest and discbuild; the score of tonegen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tools/common/disc_manifest.h"
#include "tools/common/tone_score.h"

namespace {

namespace fs = std::filesystem;

TEST(DiscManifest, RefusesLinesThatNameNoDiscFile) {
    struct Case {
        const char* text;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"# nothing\n\nfile WX.INI src/wx.ini  # a comment\npackage DM/DM01.QAV dm01.manifest\n", ""},
        {"disc A B\n", "line 1: 'disc' is neither package nor file"},
        {"file WX.INI\n", "line 1: file needs a disc path and a source"},
        {"file A B C\n", "line 1: 'C' follows the source"},
        {"file ../A B\n", "line 1: '../A' is not a path inside the disc"},
        {"file /A B\n", "line 1: '/A' is not a path inside the disc"},
        {"file DM//A B\n", "line 1: 'DM//A' is not a path inside the disc"},
        {"file DM/./A B\n", "line 1: 'DM/./A' is not a path inside the disc"},
        {"file DM\\A B\n", "line 1: 'DM\\A' is not a path inside the disc"},
        {"file wx.ini a\n\nfile WX.INI b\n", "line 3: 'WX.INI' is on the disc already"},
    };
    for (const Case& c : cases) {
        std::vector<disctool::DiscEntry> entries;
        std::string error;
        const bool ok = disctool::ParseDiscManifest(c.text, "base", &entries, &error);
        EXPECT_EQ(ok, c.error[0] == 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<disctool::DiscEntry> entries;
    std::string error;
    ASSERT_TRUE(disctool::ParseDiscManifest("file WX.INI src/wx.ini\npackage DM/DM01.QAV /abs/dm.manifest\n", "base",
                                            &entries, &error));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, disctool::DiscEntry::File);
    EXPECT_EQ(entries[0].source, "base/src/wx.ini");
    EXPECT_EQ(entries[1].kind, disctool::DiscEntry::Package);
    EXPECT_EQ(entries[1].path, "DM/DM01.QAV");
    EXPECT_EQ(entries[1].source, "/abs/dm.manifest");
}

TEST(DiscBuild, WritesPackagesAndFilesIntoTheDisc) {
    const fs::path work = fs::path(TEST_BUILD_DIR) / "test_discs" / ("discbuild." + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "pkg");
    std::ofstream(work / "wx.ini") << "BOOT = DM01\n";
    std::ofstream(work / "pkg" / "DM01.manifest") << "asset HELLO TEXT hello.bin DEFAULT\n";
    std::ofstream(work / "pkg" / "hello.bin") << "hello";
    std::ofstream(work / "disc.manifest") << "file WX.INI wx.ini\npackage DM/DM01.QAV pkg/DM01.manifest\n";
    const std::string tools = TEST_TOOLS_DIR;
    const std::string disc = (work / "disc").string();
    ASSERT_EQ(std::system((tools + "/discbuild " + (work / "disc.manifest").string() + " " + disc + " > /dev/null").c_str()), 0);
    EXPECT_EQ(fs::file_size(work / "disc" / "WX.INI"), 12u);
    EXPECT_EQ(std::system((tools + "/pkglist " + disc + "/DM/DM01.QAV > /dev/null").c_str()), 0);

    // A source that is not there, and misuse.
    std::ofstream(work / "bad.manifest") << "file A missing.txt\n";
    EXPECT_NE(std::system((tools + "/discbuild " + (work / "bad.manifest").string() + " " + disc + " 2> /dev/null").c_str()), 0);
    EXPECT_FALSE(fs::exists(work / "disc" / "A"));
    EXPECT_EQ(WEXITSTATUS(std::system((tools + "/discbuild 2> /dev/null").c_str())), 2);
    fs::remove_all(work);
}

TEST(ToneScore, ReadsNotesChordsAndRests) {
    struct Case {
        const char* token;
        bool ok;
        size_t pitches;
        double firstHertz, beats;
    };
    const Case cases[] = {
        {"A4:1", true, 1, 440.0, 1.0},   {"A4", true, 1, 440.0, 1.0},    {"A5:0.5", true, 1, 880.0, 0.5},
        {"C4+E4+G4:2", true, 3, 261.626, 2.0}, {"R:3", true, 0, 0.0, 3.0}, {"Bb3", true, 1, 233.082, 1.0},
        {"F#3", true, 1, 184.997, 1.0},  {"H4", false, 0, 0, 0},         {"A9", false, 0, 0, 0},
        {"A4:0", false, 0, 0, 0},        {"A4:x", false, 0, 0, 0},       {"A4+", false, 0, 0, 0},
        {"A4:65", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tonetool::Note n;
        std::string why;
        ASSERT_EQ(tonetool::ParseNote(c.token, &n, &why), c.ok) << c.token;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(n.hertz.size(), c.pitches) << c.token;
        if (c.pitches) {
            EXPECT_NEAR(n.hertz[0], c.firstHertz, 0.01) << c.token;
        }
        EXPECT_DOUBLE_EQ(n.beats, c.beats) << c.token;
    }
}

TEST(ToneScore, RendersTheBeatsAtTheTempoWithoutClicks) {
    tonetool::Note a{{440.0}, 1.0}, rest{{}, 0.5};
    const auto samples = tonetool::Render({a, rest}, 8000, 120.0, tonetool::Wave::Square, 0.5);
    ASSERT_EQ(samples.size(), 4000u + 2000u);  // half a second a beat
    EXPECT_EQ(samples.front(), 0);               // the attack starts from silence
    EXPECT_LE(std::abs(samples[3999]), 600);     // and the release ends near it
    EXPECT_EQ(samples[3000], 16384);             // a square at half volume
    EXPECT_EQ(samples[5000], 0);
    const auto wav = tonetool::WavBytes(samples, 8000);
    EXPECT_EQ(wav.size(), 44u + 2 * samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

}  // namespace
