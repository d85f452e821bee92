/*
 * Polls the disc drive and, on a problem, holds the game in a modal message screen until the drive
 * is idle. CheckDVDAndResetState is the entry: SetDVDState turns the drive status into a state and
 * a message, the hooks quieten the game, and DisplayErrorMessage loops on sDriveState. The message
 * buffer links the two halves, and an empty one means there is nothing to show. Hooks may be left
 * null.
 */
#include "platform/trc/iTRCDisk.h"

#include <cstring>

#include "platform/system/iSystem.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/gx/gx.h"

char iTRCDisk::mMessage[256];
iTRCHook iTRCDisk::mSndSuspend;
iTRCHook iTRCDisk::mSndResume;
iTRCHook iTRCDisk::mPadStopRumbling;
iTRCHook iTRCDisk::mMovieSuspendFunction;
iTRCHook iTRCDisk::mMovieResumeFunction;
iTRCHook iTRCDisk::mSndKill;

namespace {

constexpr const char* kNoDisc = "Please insert the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc.";
constexpr const char* kCoverOpen =
    "The Disc Cover is open. If you want to continue the game, please close the Disc Cover.";
constexpr const char* kWrongDisc =
    "This is not the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc. Please insert the 'Wexley "
    "Tollbright: Storm over Quillane Deep' Game Disc.";
constexpr const char* kRetry =
    "The Game Disc could not be read. Please read the console's Instruction Booklet for more information.";
constexpr const char* kFatal =
    "An error has occurred. Turn the power off and refer to the console's Instruction Booklet for further "
    "instructions.";
constexpr const char* kChecking =
    "Please wait... Checking for the 'Wexley Tollbright: Storm over Quillane Deep' Game Disc.";

// The message box of the error screen, in frame-buffer pixels.
constexpr int kBoxX = 50, kBoxY = 170, kBoxW = 580, kBoxH = 100;

// The state the modal loop waits on.
int32_t sDriveState = 0;

void call(iTRCHook hook) {
    if (hook) hook();
}

}  // namespace

void iTRCDisk::Init() {
    mMessage[0] = '\0';
    ROMFont::Init();
}

void iTRCDisk::SetSndSuspendFunction(iTRCHook f) { mSndSuspend = f; }
void iTRCDisk::SetSndResumeFunction(iTRCHook f) { mSndResume = f; }
void iTRCDisk::SetSndKillFunction(iTRCHook f) { mSndKill = f; }
void iTRCDisk::SetPadStopRumblingFunction(iTRCHook f) { mPadStopRumbling = f; }
void iTRCDisk::SetMovieSuspendFunction(iTRCHook f) { mMovieSuspendFunction = f; }
void iTRCDisk::SetMovieResumeFunction(iTRCHook f) { mMovieResumeFunction = f; }

void iTRCDisk::SetErrorMessage(const char* text) {
    // Copies at most 255 characters and leaves the last byte for the terminator, because strncpy
    // adds none when it cuts. Null becomes the empty message.
    std::strncpy(mMessage, text ? text : "", sizeof mMessage - 1);
    mMessage[sizeof mMessage - 1] = '\0';
}

void iTRCDisk::ResetMessage() { mMessage[0] = '\0'; }

// Idle and busy leave the message alone, so text already on screen stays up while the drive spins
// up again.
int32_t iTRCDisk::SetDVDState() {
    const s32 status = DVDGetDriveStatus();
    switch (status) {
    case DVD_STATE_NO_DISK:
        SetErrorMessage(kNoDisc);
        return status;
    case DVD_STATE_COVER_OPEN:
        SetErrorMessage(kCoverOpen);
        return status;
    case DVD_STATE_WRONG_DISK:
        SetErrorMessage(kWrongDisc);
        return status;
    case DVD_STATE_RETRY:
        SetErrorMessage(kRetry);
        return status;
    case DVD_STATE_FATAL_ERROR:
        SetErrorMessage(kFatal);
        return status;
    case 0:
        return 0;
    default:
        // Covers busy and the states not listed above. If the disc check fails, the state is
        // reported as an open cover, which sends the caller down the error path with the checking
        // text instead of treating the drive as merely busy.
        if (DVDCheckDisk()) return status;
        SetErrorMessage(kChecking);
        return DVD_STATE_COVER_OPEN;
    }
}

int32_t iTRCDisk::CheckDVDAndResetState() {
    const int32_t state = SetDVDState();
    // After a fatal error the reset button is no longer polled, here or in the display loop.
    if (state != DVD_STATE_FATAL_ERROR) ResetButton::CheckResetButton();
    if (state == 0 || state == DVD_STATE_BUSY) return 0;
    call(mSndSuspend);
    call(mPadStopRumbling);
    call(mMovieSuspendFunction);
    // Must be set before the display call, whose loop tests it first: a leftover 0 would end the
    // screen at once.
    sDriveState = state;
    DisplayErrorMessage();
    // Resumes in the opposite order to the suspends, movie before sound. Rumble has no resume
    // hook.
    call(mMovieResumeFunction);
    call(mSndResume);
    return 1;
}

void iTRCDisk::DisplayErrorMessage() {
    if (!mMessage[0]) return;
    GXCullMode cull = GX_CULL_NONE;
    // InitGX turns culling off, so the game's mode is read first and put back on the way out.
    GXGetCullMode(&cull);
    ROMFont::InitDisplay(deviceConfig.renderMode ? deviceConfig.renderMode : &GXPal528IntDf);
    // Each pass is one displayed frame; a fatal error is never left.
    while (sDriveState != 0) {
        ROMFont::DrawTextBox(kBoxX, kBoxY, kBoxW, kBoxH, mMessage);
        if (sDriveState != DVD_STATE_FATAL_ERROR) ResetButton::CheckResetButton();
        // Refreshes state and message together, so the text follows the drive, for example from an
        // open cover to a missing disc.
        sDriveState = SetDVDState();
    }
    ResetMessage();
    GXSetCullMode(cull);
}

int32_t iTRCDisk::IsDiskIDed() { return DVDCheckDisk() && DVDGetDriveStatus() == 0 ? 1 : 0; }
