#pragma once
// The time base (ticks since start-up, the game clock) and the console
// calendar.
#include "sdk/os/os.h"

typedef s64 iTime;

extern iTime sStartupTime;
extern float sGameTime;

void iTimeInit();
void iTimeExit();
// Ticks since iTimeInit.
iTime iTimeGet();
// Ticks as seconds at the timer rate (a quarter of the bus clock).
float iTimeDiffSec(iTime ticks);
float iTimeDiffSec(iTime t0, iTime t1);
void iTimeSetGame(float seconds);
void iTimeGameAdvance(float dt);

void iProfileClear(u32 sceneID);
void iFuncProfileDump();
void iFuncProfileParse(const char* symbolFile, int profile);

// The console clock's calendar.
int iGetMinute();
int iGetHour();
int iGetDay();    // of the month, 1-31
int iGetMonth();  // 1-12

// Room the formatted texts need, terminator included.
inline constexpr int kFormattedDateSize = 32;
inline constexpr int kFormattedTimeSize = 16;

// "Sunday January 5, 2003"; returns the bytes written including the zero.
int iGetCurrFormattedDate(char* buffer);
// "12:05:09 A.M."; returns the bytes written including the zero.
int iGetCurrFormattedTime(char* buffer);
// The same texts for a given calendar time.
int iFormatDate(const OSCalendarTime& when, char* buffer);
int iFormatTime(const OSCalendarTime& when, char* buffer);

extern const char* const dotw[7];
extern const char* const months[12];
