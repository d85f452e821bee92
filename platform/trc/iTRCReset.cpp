#include "platform/trc/iTRCDisk.h"

#include "sdk/dvd/dvd_drive.h"
#include "sdk/os/os_interrupt.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/pad.h"
#include "sdk/vi/vi.h"

int ResetButton::mResetEnabled = 1;
int ResetButton::mWasResetButtonPressed;
iTRCHook ResetButton::mSndKill;

void ResetButton::SetSndKillFunction(iTRCHook f) { mSndKill = f; }

void ResetButton::DisableReset() { mResetEnabled = 0; }

void ResetButton::EnableReset() { mResetEnabled = 1; }

void ResetButton::CheckResetButton() {
    if (OSGetResetButtonState()) {
        mWasResetButtonPressed = 1;
        return;
    }
    // A reset waits for the release, and while a memory card is written the
    // press stays remembered.
    if (!mWasResetButtonPressed || !mResetEnabled) return;
    mWasResetButtonPressed = 0;
    const BOOL level = OSDisableInterrupts();
    if (mSndKill) mSndKill();
    PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN0_BIT >> 1 | PAD_CHAN0_BIT >> 2 | PAD_CHAN0_BIT >> 3);
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
    // Without the right disc ready the console itself starts over; else the
    // game program restarts.
    const s32 status = DVDGetDriveStatus();
    const bool noGameDisc = status == DVD_STATE_WRONG_DISK || status == DVD_STATE_COVER_OPEN ||
                            (status == 0 && !DVDCheckDisk());
    OSResetSystem(noGameDisc ? OS_RESET_HOTRESET : OS_RESET_RESTART, 0, FALSE);
    OSRestoreInterrupts(level);
}
