#pragma once
// Disc-error layer: the drive poll every disc-dependent wait calls, the hooks
// it calls around a disc problem, and the reset button.

#include <cstdint>

typedef void (*iTRCHook)();

struct iTRCDisk {
    static char mMessage[256];
    static iTRCHook mSndSuspend;
    static iTRCHook mSndResume;
    static iTRCHook mPadStopRumbling;
    static iTRCHook mMovieSuspendFunction;
    static iTRCHook mMovieResumeFunction;
    static iTRCHook mSndKill;  // stored, not called by the disc code

    static void Init();
    static void SetSndSuspendFunction(iTRCHook f);
    static void SetSndResumeFunction(iTRCHook f);
    static void SetSndKillFunction(iTRCHook f);
    static void SetPadStopRumblingFunction(iTRCHook f);
    static void SetMovieSuspendFunction(iTRCHook f);
    static void SetMovieResumeFunction(iTRCHook f);

    // Returns 1 when it had to handle a drive problem, else 0.
    static int32_t CheckDVDAndResetState();
};

struct ResetButton {
    static int mResetEnabled;
    static int mWasResetButtonPressed;
    static iTRCHook mSndKill;

    static void SetSndKillFunction(iTRCHook f);
    // Reset stays off while a memory card is written.
    static void DisableReset();
    static void EnableReset();
};
