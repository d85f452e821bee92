// A reset pressed while a memory card is written waits for the write.
#include <gtest/gtest.h>

#include <vector>

#include "platform/memcard/iSaveGame.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/card/card_host.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/host_input.h"
#include "sdk/os/os_reset.h"
#include "sdk/vi/vi.h"
#include "tests/support/disc_fixture.h"

namespace {

struct Seen {
    static inline int restarts = 0;
    static inline int enabledAtRestart = -1;
    static inline int screens = 0;
    // The file being written, and its size on the card when the restart came.
    static inline st_ISGSESSION* session = nullptr;
    static inline const char* file = nullptr;
    static inline int32_t sizeAtRestart = -1;
};

void onRestart(const OSHostRestart&) {
    ++Seen::restarts;
    Seen::enabledAtRestart = ResetButton::mResetEnabled;
    if (Seen::session) Seen::sizeAtRestart = iSGFileSize(Seen::session, Seen::file);
}

// The player lets go of the reset button while the disc screen is up in the
// middle of the write; the cover closes a poll later.
void onScreen() {
    ++Seen::screens;
    HostInputSetResetButton(false);
    DVDHostDriveActionAfterPolls(1, "close", "");
}

TEST(TrcCard, AResetDuringACardWriteWaitsForTheWriteToEnd) {
    testdisc::MakeDisc("trc_card");
    DVDHostDriveReset();
    HostInputReset();
    CARDHostReset();
    OSHostSetRestartHook(onRestart);
    iTRCDisk::SetSndSuspendFunction(onScreen);
    ResetButton::EnableReset();
    ResetButton::mWasResetButtonPressed = 0;

    CardImage img;
    ASSERT_TRUE(cardImageForState("card", img));
    CARDHostInsertImage(0, img);
    iSGStartup();
    st_ISGSESSION* s = iSGSessionBegin(nullptr, nullptr, 0);
    ASSERT_EQ(iSGTgtSetActive(s, 0), 1);

    HostInputSetResetButton(true);
    DVDHostDriveAction("open", "");
    std::vector<uint8_t> data(3000, 0x42);
    const char* name = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 1);
    Seen::session = s;
    Seen::file = name;
    EXPECT_EQ(iSGSaveFile(s, name, data.data(), int32_t(data.size()), 0, "x"), 1);
    Seen::session = nullptr;
    EXPECT_EQ(Seen::screens, 1);
    // The restart came once the write had ended and reset was enabled again.
    EXPECT_EQ(Seen::restarts, 1);
    EXPECT_EQ(Seen::enabledAtRestart, 1);
    EXPECT_GE(Seen::sizeAtRestart, 3000);  // the whole file was on the card by then
    EXPECT_GE(iSGFileSize(s, name), 3000);

    iSGSessionEnd(s);
    iSGShutdown();
    CARDHostReset();
    iTRCDisk::SetSndSuspendFunction(nullptr);
    VISetBlack(FALSE);
    VIFlush();
    HostInputReset();
    DVDHostDriveReset();
}

}  // namespace
