/*
 * Declares the hook slots through which disc errors and the reset button reach sound, rumble and
 * movies. A source file can include this header or iTRCDisk.h but not both, since each defines the
 * same two structs.
 */
#pragma once
// The disc-error layer's hooks and the reset-button handler.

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
};

struct ResetButton {
    // Zero holds a reset back without forgetting the press.
    static int mResetEnabled;
    static int mWasResetButtonPressed;
    static iTRCHook mSndKill;

    static void SetSndKillFunction(iTRCHook f);
};
