#pragma once
// The console's time base on the host. Ticks run at the timer rate (a quarter
// of the fixed bus clock) and count from the start of the year 2000, local
// time. In fast mode the clock stands still except for one frame's worth of
// ticks per retrace wait, and starts at a fixed time, so a run is repeatable
// and as quick as the host.
#include <cstdint>
#include <optional>
#include <string>

inline constexpr uint32_t kHostBusClock = 162000000;        // Hz
inline constexpr uint32_t kHostTimerClock = kHostBusClock / 4;
inline constexpr uint32_t kHostFrameRate = 60;
inline constexpr int64_t kHostTicksPerFrame = kHostTimerClock / kHostFrameRate;

// Where a fast run's clock starts unless told otherwise.
inline constexpr const char* kHostClockFastStart = "2004-06-01T12:00:00";

// A program started again by a reset carries on from the clock reading its
// predecessor left here (ticks, decimal).
inline constexpr const char* kHostClockEnv = "HOST_CLOCK_TICKS";

// Ticks since 2000-01-01 00:00:00 local time.
int64_t HostClockNow();

void HostClockSetFast(bool fast);
bool HostClockIsFast();

// Starts the clock for a run: from the reading carried in kHostClockEnv,
// else at start when given, else (fast) at kHostClockFastStart or (real) at
// the local time. A real clock then runs with the host's.
void HostClockStart(bool fast, std::optional<int64_t> start);

// Ticks of a local date and time written YYYY-MM-DDTHH:MM:SS (years 2000 to
// 2099); nothing when the text is not one.
std::optional<int64_t> HostClockParseTime(const std::string& text);

// Called once per retrace wait: in fast mode moves the clock one frame on;
// otherwise sleeps until the next 60 Hz boundary of real time.
void HostClockFrame();
