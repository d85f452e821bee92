#include "sdk/dvd/dvd_async.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> sEvents;

void readDone(s32 result, DVDFileInfo* info) {
    sEvents.push_back("read " + std::to_string(result) + " state " + std::to_string(info->cb.state));
}
void cancelDone(s32 result, DVDCommandBlock*) { sEvents.push_back("cancel " + std::to_string(result)); }

// A file may be closed and its record freed as soon as the cancel of its
// reads returns: nothing of them is left to arrive later.
TEST(DvdAsync, CancelFinishesTheReadsBeforeItReturns) {
    const fs::path disc = fs::path(TEST_BUILD_DIR) / "dvd_async_test" / "disc";
    fs::remove_all(disc);
    fs::create_directories(disc);
    std::ofstream(disc / "A.BIN", std::ios::binary) << std::string(4096, 'a');
    DVDSetRootDir(disc.c_str());
    sEvents.clear();

    auto doomed = std::make_unique<DVDFileInfo>();
    DVDFileInfo kept{};
    ASSERT_TRUE(DVDOpen("A.BIN", doomed.get()));
    ASSERT_TRUE(DVDOpen("A.BIN", &kept));
    std::vector<u8> buf(3 * 1024);
    ASSERT_TRUE(DVDReadAsyncPrio(doomed.get(), buf.data(), 1024, 0, readDone, 2));
    ASSERT_TRUE(DVDReadAsyncPrio(&kept, buf.data() + 1024, 1024, 0, readDone, 2));
    ASSERT_TRUE(DVDReadAsyncPrio(doomed.get(), buf.data() + 2048, 1024, 1024, readDone, 2));

    ASSERT_TRUE(DVDCancelAsync(&doomed->cb, cancelDone));
    const std::string canceled = "read " + std::to_string(DVD_RESULT_CANCELED) + " state " +
                                 std::to_string(DVD_STATE_CANCELED);
    EXPECT_EQ(sEvents, (std::vector<std::string>{canceled, canceled, "cancel 0"}));
    EXPECT_EQ(DVDPendingReads(), 1);
    EXPECT_TRUE(DVDClose(doomed.get()));
    doomed.reset();

    DVDDeliverCompletions();
    EXPECT_EQ(sEvents.back(), "read 1024 state " + std::to_string(DVD_STATE_END));
    EXPECT_EQ(DVDPendingReads(), 0);
    EXPECT_EQ(buf[1024], 'a');
    EXPECT_TRUE(DVDClose(&kept));
}

}  // namespace
