/*
 * Checks the trackwrite tool from two sides: the built program is run on a description and the
 * files it leaves are decoded, and its parser is called directly with faulty text to compare the
 * messages. The decoding reads big-endian fields by offset and also passes the jaw file to the
 * engine's own lookup and evaluation, so writer and reader are held to the same layout. The last
 * test looks at exit statuses alone: 2 for misuse, 1 for input that cannot be read.
 */
#include "engine/curve/xCurveAsset.h"
#include "engine/jaw/xJaw.h"
#include "engine/util/xString.h"
#include "tests/tools/tool_run.h"
#include "tools/common/track_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> slurp(const fs::path& p) { return tooltest::ReadBytes(p.string()); }

int run(const std::string& args) { return tooltest::ToolStatus("trackwrite", args); }

using tooltest::Be32;

TEST(TrackWrite, WritesJawAndCurveFilesAndTheirManifestLines) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(TEST_BUILD_DIR) / ("trackwrite_test." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "tracks.txt") << "# mouths\n"
                                         "jaw TALK\n"
                                         "track WX_hello 0 128 255 64\n"
                                         "track 0x1234 10\n"
                                         "curve FADE pingpong 0.25 1 0.5 0   # fades out and back\n";
    ASSERT_EQ(run((dir / "tracks.txt").string() + " " + (dir / "out").string() + " DEFAULT"), 0);

    std::vector<uint8_t> jaw = slurp(dir / "out/TALK.jaw");
    // A 4-byte count, two 12-byte table entries, then 8 bytes of data for each track, whether it
    // has four samples or one.
    ASSERT_EQ(jaw.size(), 4u + 24 + 8 + 8);
    EXPECT_EQ(Be32(jaw, 0), 2u);
    EXPECT_EQ(Be32(jaw, 4), xStrHash("WX_hello"));
    // A name written as a hex number is stored as that number, not hashed.
    EXPECT_EQ(Be32(jaw, 16), 0x1234u);
    // Offsets count from the end of the table, not from the start of the file, so the first track
    // is at 0.
    EXPECT_EQ(Be32(jaw, 20), 8u);  // the second track's offset
    auto* track = xJaw_FindInAsset(jaw.data(), uint32_t(jaw.size()), xStrHash("WX_hello"));
    ASSERT_NE(track, nullptr);
    // At 60 samples a second this time falls midway between the third sample (255) and the fourth
    // (64): 159.5 / 255, about 0.625.
    EXPECT_FLOAT_EQ(xJaw_EvalData(track, 2.5f / 60), (0.5f * 255 + 0.5f * 64) / 255);

    std::vector<uint8_t> crv = slurp(dir / "out/FADE.crv");
    // A 20-byte header, then three 4-byte samples.
    ASSERT_EQ(crv.size(), 20u + 12);
    EXPECT_EQ(Be32(crv, 4), 2u);
    EXPECT_EQ(Be32(crv, 8), 0x3E800000u);  // 0.25
    EXPECT_EQ(Be32(crv, 12), 3u);

    std::ifstream manifest(dir / "out/tracks.manifest");
    std::string text((std::istreambuf_iterator<char>(manifest)), {});
    EXPECT_EQ(text, "asset TALK JAW TALK.jaw DEFAULT 4\nasset FADE CRV FADE.crv DEFAULT 4\n");
    fs::remove_all(dir);
}

TEST(TrackWrite, RefusesBadDescriptions) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"jaw ../up\n", "line 1: bad name '../up'"},
        {"jaw a/b\n", "line 1: bad name 'a/b'"},
        {"track S 1 2\n", "line 1: track outside a jaw"},
        {"jaw J\ntrack S 1 256\n", "line 2: bad sample '256' (0 to 255)"},
        {"curve C bounce 1 0 1\n", "line 1: bad mode 'bounce' (clamp, repeat or pingpong)"},
        {"curve C clamp 0 0 1\n", "line 1: bad interval '0'"},
        {"curve C clamp 1 0 x\n", "line 1: bad sample 'x'"},
        {"curve C clamp 1\n", "line 1: curve needs NAME MODE INTERVAL SAMPLE..."},
        {"jaw J\njaw J\n", "line 2: 'J' is named twice"},
        {"sound X\n", "line 1: cannot read 'sound' line"},
    };
    // The parser is called directly because run() throws the tool's messages away.
    for (const Case& c : cases) {
        std::vector<trackwrite::TrackAsset> out;
        std::string error;
        EXPECT_FALSE(trackwrite::ParseTracks(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(TrackWrite, OptionsAndMisuse) {
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    // One more than the three arguments the tool can take.
    EXPECT_EQ(run("a b c d"), 2);
    EXPECT_EQ(run("/nonexistent/tracks.txt " + std::string(TEST_BUILD_DIR)), 1);
    EXPECT_EQ(run(std::string(TEST_BUILD_DIR) + " " + std::string(TEST_BUILD_DIR)), 1);  // a folder
}

}  // namespace
