// Movies by number: a name that is null plays nothing, a file the disc does
// not hold ends the movie at once.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "game/shell/zFMV.h"
#include "platform/fmv/iFMV.h"
#include "sdk/dvd/dvd.h"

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

}  // namespace
