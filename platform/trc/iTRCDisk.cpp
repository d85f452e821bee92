#include "platform/trc/iTRCDisk.h"

char iTRCDisk::mMessage[256];
iTRCHook iTRCDisk::mSndSuspend;
iTRCHook iTRCDisk::mSndResume;
iTRCHook iTRCDisk::mPadStopRumbling;
iTRCHook iTRCDisk::mMovieSuspendFunction;
iTRCHook iTRCDisk::mMovieResumeFunction;
iTRCHook iTRCDisk::mSndKill;

int ResetButton::mResetEnabled = 1;
int ResetButton::mWasResetButtonPressed;
iTRCHook ResetButton::mSndKill;

// The error screens are not built yet: the font is not loaded and the drive
// never reports a problem.
void iTRCDisk::Init() { mMessage[0] = '\0'; }
void iTRCDisk::SetSndSuspendFunction(iTRCHook f) { mSndSuspend = f; }
void iTRCDisk::SetSndResumeFunction(iTRCHook f) { mSndResume = f; }
void iTRCDisk::SetSndKillFunction(iTRCHook f) { mSndKill = f; }
void iTRCDisk::SetPadStopRumblingFunction(iTRCHook f) { mPadStopRumbling = f; }
void iTRCDisk::SetMovieSuspendFunction(iTRCHook f) { mMovieSuspendFunction = f; }
void iTRCDisk::SetMovieResumeFunction(iTRCHook f) { mMovieResumeFunction = f; }

int32_t iTRCDisk::CheckDVDAndResetState() { return 0; }

void ResetButton::SetSndKillFunction(iTRCHook f) { mSndKill = f; }

void ResetButton::DisableReset() {}

void ResetButton::EnableReset() {}
