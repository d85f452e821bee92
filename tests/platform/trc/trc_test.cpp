/*
 * Runs the disc error screen and the reset button against a host drive and button that the tests
 * control. Suspend and resume hooks, restarts and retraces are recorded in global lists, which the
 * tests then compare with the expected order, messages and pixels. The fixture clears those lists
 * and puts the drive, input and reset state back before each test, because all of it is shared by
 * the whole process. A drive change that should end the error screen has to be queued before the
 * check is called, as the call returns only when the screen is over.
 */
#include "platform/trc/iTRCDisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/trc/xTRC.h"
#include "platform/memory/iMemMgr.h"
#include "sdk/dvd/dvd_async.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/gx/gx_misc.h"
#include "sdk/host/host_backend.h"
#include "sdk/host/host_input.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/pad.h"
#include "sdk/vi/vi.h"
#include "tests/support/disc_fixture.h"

extern "C" {
extern const unsigned char LAUNCHER_ROM_FONT[];
extern const unsigned int LAUNCHER_ROM_FONT_size;
}

namespace {

// The expected texts are compared character for character with iTRCDisk::mMessage, so a change of
// wording has to be made on both sides.
const char* const kCover =
    "The Disc Cover is open. If you want to continue the game, please close the Disc Cover.";
const char* const kNoDisc = "Please insert the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc.";
const char* const kWrong =
    "This is not the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc. Please insert the 'Wexley "
    "Tollbright: Storm over Quillane Deep' Game Disc.";
const char* const kRetry =
    "The Game Disc could not be read. Please read the console's Instruction Booklet for more information.";
const char* const kFatal =
    "An error has occurred. Turn the power off and refer to the console's Instruction Booklet for further "
    "instructions.";
const char* const kChecking =
    "Please wait... Checking for the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc.";

// Lets the drive finish checking a disc that was just put in.
void settle() {
    // The body is empty because asking for the status is what moves the drive on. The limit of 10
    // keeps a drive that stays busy from hanging the test.
    for (int i = 0; i < 10 && DVDGetDriveStatus() == DVD_STATE_BUSY; ++i) {
    }
}

// Names of the hooks in the order they were called, so a test can check the sequence as well as
// the set.
std::vector<std::string> gHooks;
std::vector<OSHostRestart> gRestarts;
// What each retrace of the error screen showed.
struct Shown {
    // Message and pixels are copies, because the message changes and the frame buffers are drawn
    // again while the screen is up.
    std::string message;
    const void* buffer;
    std::vector<u16> pixels;
    bool black;
};
std::vector<Shown> gShown;
// Called after the frame has been recorded, so the first retrace passes 1. A test can use it to
// change the input while the error screen holds control.
void (*gOnRetrace)(int frame) = nullptr;

void restart(const OSHostRestart& r) { gRestarts.push_back(r); }

// Must match the display mode in use: preRetrace copies this many pixels from the frame buffer and
// would read past the end of a smaller one.
constexpr int kWidth = 640, kHeight = 528;

void preRetrace(u32) {
    const void* fb = VIGetNextFrameBuffer();
    std::vector<u16> pixels;
    // Without a next frame buffer the pixel list stays empty, so a test has to check its size
    // before reading it.
    if (fb) pixels.assign(static_cast<const u16*>(fb), static_cast<const u16*>(fb) + kWidth * kHeight);
    gShown.push_back({iTRCDisk::mMessage, fb, std::move(pixels), VIGetBlack() != 0});
    if (gOnRetrace) gOnRetrace(int(gShown.size()));
}

// Lit pixels of a shown frame inside and outside a rectangle.
struct Lit {
    int inside = 0, outside = 0;
};
// The rectangle is half open: x0 and y0 belong to it, x1 and y1 do not. Whatever is not zero
// counts as lit.
Lit litPixels(const u16* fb, int x0, int y0, int x1, int y1) {
    Lit l;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!fb[y * kWidth + x]) continue;
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? l.inside : l.outside)++;
        }
    return l;
}
// Tells whether row y has a lit pixel from x0 up to but not including x1.
bool rowLit(const u16* fb, int y, int x0 = 0, int x1 = kWidth) {
    for (int x = x0; x < x1; ++x)
        if (fb[y * kWidth + x]) return true;
    return false;
}

// Gives each test a fresh drive, released input, empty records and hooks that write down their
// names.
class Trc : public ::testing::Test {
protected:
    std::string disc;
    void SetUp() override {
        // Memory, font and error screen are set up once per process, as they live in static state;
        // everything after this block is repeated for each test.
        static bool once = false;
        if (!once) {
            once = true;
            iMemInit();
            // The font ROM has to be in place before the code that reads the font from it runs.
            OSHostSetFontRom(LAUNCHER_ROM_FONT, LAUNCHER_ROM_FONT_size);
            iTRCDisk::Init();
        }
        ASSERT_NE(ROMFont::mFontData, nullptr);
        disc = testdisc::MakeDisc("trc");
        DVDHostDriveReset();
        HostInputReset();
        OSHostSetRestartHook(restart);
        gHooks.clear();
        gRestarts.clear();
        gShown.clear();
        gOnRetrace = nullptr;
        VISetPreRetraceCallback(preRetrace);
        // The error screen shows its first frame black. Setting the flag again makes every test
        // start with that black frame, whatever ran before.
        ROMFont::mFirstFrame = 1;
        // A press left over from an earlier test would otherwise count as released at the next
        // check and cause a restart.
        ResetButton::mWasResetButtonPressed = 0;
        ResetButton::EnableReset();
        // These lambdas capture nothing, so that they convert to plain function pointers; that is
        // why they write to a global list.
        iTRCDisk::SetSndSuspendFunction([] { gHooks.push_back("sound suspend"); });
        iTRCDisk::SetSndResumeFunction([] { gHooks.push_back("sound resume"); });
        iTRCDisk::SetPadStopRumblingFunction([] { gHooks.push_back("rumble stop"); });
        iTRCDisk::SetMovieSuspendFunction([] { gHooks.push_back("movie suspend"); });
        iTRCDisk::SetMovieResumeFunction([] { gHooks.push_back("movie resume"); });
        ResetButton::SetSndKillFunction([] { gHooks.push_back("sound kill"); });
    }
    void TearDown() override {
        // Taken off first, so that nothing more is recorded while the display is put back.
        VISetPreRetraceCallback(nullptr);
        VISetBlack(FALSE);
        VIFlush();
        HostInputReset();
        DVDHostDriveReset();
        // A test may end with reset disabled, for example when an assertion stops it early.
        ResetButton::EnableReset();
    }
    static std::vector<std::string> messagesShown() {
        std::vector<std::string> m;
        for (const Shown& s : gShown) m.push_back(s.message);
        return m;
    }
};

TEST_F(Trc, EachDriveStateChoosesItsMessage) {
    struct Case {
        const char* verb;
        const char* arg;
        int32_t state;
        const char* message;
    };
    const Case cases[] = {
        {"open", "", 5, kCover},    {"eject", "", 4, kNoDisc}, {"insert", "wrong", 6, kWrong},
        {"retry", "", 11, kRetry}, {"fatal", "", -1, kFatal},
    };
    for (const Case& c : cases) {
        DVDHostDriveReset();
        DVDHostDriveAction(c.verb, c.arg);
        // An inserted disc is first checked by the drive; without the wait the state could still
        // be busy instead of wrong disc.
        settle();
        // Some states leave the message alone, so text from the previous case must be cleared
        // first.
        iTRCDisk::ResetMessage();
        EXPECT_EQ(iTRCDisk::SetDVDState(), c.state) << c.verb << " " << c.arg;
        EXPECT_STREQ(iTRCDisk::mMessage, c.message) << c.verb << " " << c.arg;
    }
    // While the drive checks the disc after the cover closes, the game waits
    // with the checking message; a busy drive with its disc known, or an idle
    // one, leaves the message alone.
    DVDHostDriveReset();
    DVDHostDriveAction("open", "");
    DVDHostDriveAction("close", "");
    iTRCDisk::ResetMessage();
    // The same 5 as for an open cover, but with the checking message, so the number alone does not
    // tell the two apart. The next two calls give 1 and then 0 as the drive finishes.
    EXPECT_EQ(iTRCDisk::SetDVDState(), 5);
    EXPECT_STREQ(iTRCDisk::mMessage, kChecking);
    iTRCDisk::ResetMessage();
    EXPECT_EQ(iTRCDisk::SetDVDState(), 1);
    EXPECT_STREQ(iTRCDisk::mMessage, "");
    EXPECT_EQ(iTRCDisk::SetDVDState(), 0);
    EXPECT_EQ(iTRCDisk::IsDiskIDed(), 1);
}

TEST_F(Trc, ACoverOpenedDuringPlayTakesTheScreenUntilItCloses) {
    DVDHostDriveAction("open", "");
    // Queued beforehand because the next call keeps control until the drive is ready again; the
    // cover closes after three polls.
    DVDHostDriveActionAfterPolls(3, "close", "");
    EXPECT_EQ(iTRCDisk::CheckDVDAndResetState(), 1);
    // Sound, rumble and movie are stopped in that order. Movie and sound resume in reverse, and
    // rumble has no resume.
    EXPECT_EQ(gHooks, (std::vector<std::string>{"sound suspend", "rumble stop", "movie suspend", "movie resume",
                                                 "sound resume"}));
    // The first retrace shows the renderer's buffer as it was; the first
    // frame of the screen is black; then the message until the drive has
    // checked the disc.
    EXPECT_EQ(messagesShown(), (std::vector<std::string>{kCover, kCover, kCover, kChecking, kChecking}));
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(gShown.size(), 5u);
    EXPECT_TRUE(gShown[1].black);
    EXPECT_FALSE(gShown[2].black);
    EXPECT_STREQ(iTRCDisk::mMessage, "");
    EXPECT_EQ(DVDGetDriveStatus(), 0);
    EXPECT_TRUE(gRestarts.empty());
}

TEST_F(Trc, TheMessageIsDrawnWrappedInItsBox) {
    DVDHostDriveAction("open", "");
    DVDHostDriveActionAfterPolls(3, "close", "");
    iTRCDisk::CheckDVDAndResetState();
    // Frame 0 is the renderer's and frame 1 is black, so index 2 is the first that shows text.
    ASSERT_GE(gShown.size(), 3u);
    ASSERT_EQ(gShown[2].pixels.size(), size_t(kWidth * kHeight));
    const u16* fb = gShown[2].pixels.data();
    const int cell = ROMFont::mFontData->cellHeight;
    // The deflicker filter may bleed a row either way.
    const Lit lit = litPixels(fb, 50, 169, 630, 271 + cell);
    // A rough floor that only shows that text was drawn; the exact count depends on the glyphs.
    EXPECT_GT(lit.inside, 500);
    EXPECT_EQ(lit.outside, 0);
    // Two lines: the message is wider than the box.
    EXPECT_TRUE(rowLit(fb, 170 + cell / 2));
    // Each check takes the middle row of a text line. With a cell 24 rows high, for example, the
    // lines at 170 and 194 are looked at in rows 182 and 206.
    EXPECT_TRUE(rowLit(fb, 170 + cell + cell / 2));
    // The two frame buffers take turns.
    EXPECT_NE(gShown[2].buffer, gShown[3].buffer);
    EXPECT_EQ(gShown[2].buffer, gShown[4].buffer);
}

TEST_F(Trc, AWordWiderThanTheBoxGetsALineOfItsOwn) {
    // The text box is drawn directly here, without the error screen, so the test sets up the
    // display itself.
    ROMFont::InitDisplay(&GXPal528IntDf);
    const std::string text = "a " + std::string(40, 'W') + " b";
    ROMFont::DrawTextBox(50, 100, 200, 200, text.c_str());
    ROMFont::DrawTextBox(50, 100, 200, 200, text.c_str());  // the first frame is black
    const u16* fb = static_cast<const u16*>(VIGetNextFrameBuffer());
    const int cell = ROMFont::mFontData->cellHeight;
    const int mid = cell / 2;
    EXPECT_TRUE(rowLit(fb, 100 + mid, 50, 80));             // "a"
    EXPECT_FALSE(rowLit(fb, 100 + mid, 80, kWidth));        // nothing after it on its line
    // Lit pixels from column 250 on show that the word was neither broken nor cut at the edge of
    // the box.
    EXPECT_TRUE(rowLit(fb, 100 + cell + mid, 250, kWidth));  // the long word runs past the box
    EXPECT_TRUE(rowLit(fb, 100 + 2 * cell + mid, 50, 80));  // "b"
    // An empty fourth line confirms that the long word took up a single line.
    EXPECT_FALSE(rowLit(fb, 100 + 3 * cell + mid));
}

TEST_F(Trc, ABusyDriveCausesNoMessageAndNoPause) {
    testdisc::WriteFile(disc, "file.bin", testdisc::Pattern(4096));
    DVDFileInfo fi{};
    ASSERT_TRUE(DVDOpen("file.bin", &fi));
    // The read finishes later, so its buffer must stay alive until the completions have been
    // delivered.
    static std::vector<u8> buf(4096);
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf.data(), 4096, 0, nullptr, 2));
    // Returns 0 when nothing held up the game, against 1 after the cover screen.
    EXPECT_EQ(iTRCDisk::CheckDVDAndResetState(), 0);
    while (DVDPendingReads() > 0) DVDDeliverCompletions();
    // Closed only after the pending read is done, because the request still uses the file info.
    DVDClose(&fi);
    EXPECT_TRUE(gHooks.empty());
    EXPECT_TRUE(gShown.empty());
}

TEST_F(Trc, AFatalErrorIsShownForEverAndResetIsNotPolled) {
    // The error never clears, so the check runs in a child process. In this style the child starts
    // the test program anew instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells what happened: 5 if the check returned, 6 if a restart came, 7 if
    // another message was shown. The expected 0 comes from the host's frame limit, set 8 frames
    // ahead.
    EXPECT_EXIT(
        {
            HostOptions o = HostGetOptions();
            o.frames = HostFrameCount() + 8;
            HostSetOptions(o);
            OSHostSetRestartHook([](const OSHostRestart&) { std::_Exit(6); });
            HostInputSetResetButton(true);
            gOnRetrace = [](int frame) {
                if (std::strcmp(iTRCDisk::mMessage, kFatal) != 0) std::_Exit(7);
                // Letting go of a held button would restart the game if the button were still
                // polled; the remaining frames give that time to show.
                if (frame == 3) HostInputSetResetButton(false);
            };
            DVDHostDriveAction("fatal", "");
            iTRCDisk::CheckDVDAndResetState();
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Trc, TheResetButtonRestartsTheGameOnRelease) {
    HostInputSetResetButton(true);
    // A press alone is only remembered; the restart comes at the first check that finds the button
    // up again.
    ResetButton::CheckResetButton();
    EXPECT_TRUE(gRestarts.empty());
    HostInputSetResetButton(false);
    ResetButton::CheckResetButton();
    ASSERT_EQ(gRestarts.size(), 1u);
    EXPECT_EQ(gRestarts[0].reset, OS_RESET_RESTART);
    EXPECT_FALSE(gRestarts[0].bootGame);
    EXPECT_EQ(gHooks, std::vector<std::string>{"sound kill"});
    EXPECT_TRUE(VIGetBlack());
    // Each press restarts once.
    ResetButton::CheckResetButton();
    // The release was used up by the restart, so a further check with the button up does nothing.
    EXPECT_EQ(gRestarts.size(), 1u);
}

TEST_F(Trc, WithoutTheGameDiscReadyTheConsoleResets) {
    struct Case {
        const char* verb;
        const char* arg;
        int reset;
    };
    // With the game disc ready the game itself restarts; a wrong disc or an open cover leads to a
    // hot reset of the console.
    const Case cases[] = {{"insert", "wrong", OS_RESET_HOTRESET}, {"open", "", OS_RESET_HOTRESET},
                          {"ready", "", OS_RESET_RESTART}};
    for (const Case& c : cases) {
        DVDHostDriveReset();
        DVDHostDriveAction(c.verb, c.arg);
        // The choice depends on the drive state at release, so the disc check must be over first.
        settle();
        gRestarts.clear();
        HostInputSetResetButton(true);
        ResetButton::CheckResetButton();
        HostInputSetResetButton(false);
        ResetButton::CheckResetButton();
        ASSERT_EQ(gRestarts.size(), 1u) << c.verb;
        EXPECT_EQ(gRestarts[0].reset, c.reset) << c.verb;
    }
}

TEST_F(Trc, ResetIsHeldOffWhileItIsDisabled) {
    ResetButton::DisableReset();
    HostInputSetResetButton(true);
    ResetButton::CheckResetButton();
    HostInputSetResetButton(false);
    // Several checks with the button up show that the release is held back, not merely late by one
    // poll.
    for (int i = 0; i < 3; ++i) ResetButton::CheckResetButton();
    EXPECT_TRUE(gRestarts.empty());
    ResetButton::EnableReset();
    // The held release takes effect without a new press. The result is 0 because the drive is
    // ready and no error screen was needed.
    EXPECT_EQ(iTRCDisk::CheckDVDAndResetState(), 0);
    ASSERT_EQ(gRestarts.size(), 1u);
    EXPECT_EQ(gRestarts[0].reset, OS_RESET_RESTART);
}

}  // namespace
