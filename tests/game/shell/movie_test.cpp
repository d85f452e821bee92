// Movies by number: a name that is null plays nothing, a file the disc does
// not hold ends the movie at once; a movie plays to its end, is skipped only
// after its minimum time, and is drawn at whole-number scales.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/pad/xPad.h"
#include "game/shell/zFMV.h"
#include "game/shell/zMenu.h"
#include "game/worldobj/zDispatcher.h"
#include "platform/fmv/iFMV.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/gx/gx_host.h"
#include "sdk/host/host_clock.h"
#include "sdk/host/host_input.h"
#include "sdk/pad/pad.h"
#include "sdk/vi/vi.h"
#include "tools/common/movie_writer.h"

namespace {

TEST(Movies, TheTableAnswersByNumber) {
    EXPECT_STREQ(zFMVFileGetName(4), "FMV\\BWLogo");
    EXPECT_STREQ(zFMVFileGetName(5), "FMV\\ZorvLogo");
    EXPECT_STREQ(zFMVFileGetName(7), "FMV\\KVRLogo");
    EXPECT_STREQ(zFMVFileGetName(8), "FMV\\demo1");
    EXPECT_EQ(zFMVFileGetName(9), nullptr);
    EXPECT_EQ(zFMVFileGetName(-1), nullptr);
}

TEST(Movies, ANullNamePlaysNothing) { EXPECT_EQ(zFMVPlay(nullptr, 0, 0.0f, false, false), 1u); }

TEST(Movies, AMissingFileEndsTheMovieAtOnce) {
    const auto disc = std::filesystem::path(TEST_BUILD_DIR) / "test_discs" / ("movies." + std::to_string(getpid()));
    std::filesystem::create_directories(disc);
    DVDSetRootDir(disc.string().c_str());
    frame_num = 5;
    EXPECT_EQ(zFMVPlay(zFMVFileGetName(5), 0x10000, 2.0f, true, false), 0u);
    EXPECT_EQ(frame_num, -1);
    std::filesystem::remove_all(disc);
}

TEST(Movies, APictureIsScaledByWholeNumbersOfAtLeastOne) {
    const struct {
        uint32_t screen, side, scale;
    } kCases[] = {
        {640, 320, 2}, {528, 264, 2}, {640, 640, 1}, {528, 480, 1}, {640, 200, 3},
        {640, 1280, 1}, {640, 641, 1}, {640, 0, 1},
    };
    for (const auto& c : kCases) EXPECT_EQ(iFMVScale(c.screen, c.side), c.scale) << c.screen << "/" << c.side;
}

// A 320 x 264 movie of 4 s at 30 frames a second on a disc of its own; A is
// pressed at a chosen retrace.
class MoviePlay : public ::testing::Test {
protected:
    static constexpr uint32_t kFrames = 120;
    void SetUp() override {
        HostClockStart(true, std::nullopt);
        HostInputReset();
        ASSERT_EQ(xPadInit(), 1);
        xPadEnable(0);
        disc_ = std::filesystem::path(TEST_BUILD_DIR) / "test_discs" / ("movieplay." + std::to_string(getpid()));
        std::filesystem::create_directories(disc_ / "FMV");
        movietool::MovieSpec spec;
        spec.frames = kFrames;
        spec.pattern = movietool::Pattern::Sweep;
        std::vector<uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(movietool::WriteMovie(spec, &bytes, &why)) << why;
        std::ofstream(disc_ / "FMV" / "ZorvLogo.bkp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        DVDSetRootDir(disc_.string().c_str());
    }
    void TearDown() override {
        VISetPostRetraceCallback(nullptr);
        HostInputReset();
        std::filesystem::remove_all(disc_);
    }
    static void pressAt(u32 retrace) {
        sPressAt = VIGetRetraceCount() + retrace;
        VISetPostRetraceCallback([](u32 count) {
            HostPadInput in;
            in.connected = true;
            in.buttons = count >= sPressAt ? PAD_BUTTON_A : 0;
            HostInputSetPad(0, in);
        });
    }
    // Retraces the movie took.
    static u32 play(uint32_t skip, float minSeconds) {
        const u32 before = VIGetRetraceCount();
        EXPECT_EQ(zFMVPlay(zFMVFileGetName(5), skip, minSeconds, true, false), 0u);
        EXPECT_EQ(frame_num, -1);
        return VIGetRetraceCount() - before;
    }
    std::filesystem::path disc_;
    static inline u32 sPressAt = 0;
    static inline u32 sOpenAt = 0;
};

TEST_F(MoviePlay, ADispatchersPlayMovieEventPlaysTheNumberedMovie) {
    pressAt(1u << 30);
    st_ZDISPATCH_DATA dispatcher{};
    const struct {
        float number;
        bool plays;
    } kCases[] = {{5.0f, true}, {9.0f, false}, {-3.0f, false}, {1e9f, false}};
    for (const auto& c : kCases) {
        menu_fmv_played = 0;
        const float p[4] = {c.number, 0, 0, 0};
        const u32 before = VIGetRetraceCount();
        EXPECT_EQ(ZDSP_elcb_event(nullptr, &dispatcher.base, 294, p, nullptr), 1);
        EXPECT_EQ(menu_fmv_played, 1) << c.number;
        EXPECT_EQ(VIGetRetraceCount() - before >= 2 * (kFrames - 1), c.plays) << c.number;
    }
    menu_fmv_played = 0;
}

TEST_F(MoviePlay, PlaysToItsLastFrameDrawnAtTwiceItsSize) {
    pressAt(1u << 30);
    // Two retraces a frame, the last not shown, and the player's own waits.
    const u32 took = play(0x10000, 2.0f);
    EXPECT_GE(took, 2 * (kFrames - 1));
    EXPECT_LE(took, 2 * (kFrames - 1) + 6);
    EXPECT_EQ(Width_scale, 2.0f);
    EXPECT_EQ(Height_scale, 2.0f);
}

TEST_F(MoviePlay, ADiscErrorDuringTheMovieResumesItAtTheFrameReached) {
    // The cover opens 100 retraces in (about frame 48) and closes again after
    // three polls of the drive.
    sOpenAt = VIGetRetraceCount() + 100;
    VISetPostRetraceCallback([](u32 count) {
        if (count != sOpenAt) return;
        DVDHostDriveAction("open", "");
        DVDHostDriveActionAfterPolls(3, "close", "");
    });
    const u32 took = play(0, 0.0f);
    DVDHostDriveReset();
    // The whole movie once, the message's frames and a second start; played
    // again from its first frame it would take some 100 retraces more.
    EXPECT_GE(took, 2 * (kFrames - 1));
    EXPECT_LE(took, 2 * (kFrames - 1) + 40);
}

TEST_F(MoviePlay, TheSkipButtonCountsOnlyAfterTheMinimumTime) {
    const struct {
        u32 pressAt;
        bool skipped;
    } kCases[] = {{30, false}, {150, true}};
    for (const auto& c : kCases) {
        pressAt(c.pressAt);
        const u32 took = play(0x10000, 2.0f);
        if (c.skipped) {
            EXPECT_GE(took, c.pressAt) << c.pressAt;
            EXPECT_LE(took, c.pressAt + 4) << c.pressAt;
        } else {
            EXPECT_GE(took, 2 * (kFrames - 1)) << c.pressAt;
        }
    }
    // Any button of the mask; none given, nothing skips.
    pressAt(150);
    EXPECT_GE(play(0, 0.1f), 2 * (kFrames - 1));
}

}  // namespace
