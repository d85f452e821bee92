#pragma once
// The console's time base on the host. Ticks run at the timer rate (a quarter
// of the fixed bus clock) and count from the start of the year 2000, local
// time. In fast mode the clock stands still except for one frame's worth of
// ticks per retrace wait, so a run is repeatable and as quick as the host.
#include <cstdint>

inline constexpr uint32_t kHostBusClock = 162000000;        // Hz
inline constexpr uint32_t kHostTimerClock = kHostBusClock / 4;
inline constexpr uint32_t kHostFrameRate = 60;
inline constexpr int64_t kHostTicksPerFrame = kHostTimerClock / kHostFrameRate;

// Ticks since 2000-01-01 00:00:00 local time.
int64_t HostClockNow();

void HostClockSetFast(bool fast);
bool HostClockIsFast();

// Called once per retrace wait: in fast mode moves the clock one frame on;
// otherwise sleeps until the next 60 Hz boundary of real time.
void HostClockFrame();
