#pragma once
// The run's trace (--trace FILE): one line of text a frame that a program
// writes about what it shows, so that tests of scripted runs can check state
// no picture tells exactly. A program that restarts itself within the run
// appends to the same file.
#include <string>

inline constexpr const char* kHostTraceAppendEnv = "HOST_TRACE_APPEND";

// Opens (or, within the run, reopens) the file; false with why when it cannot
// be written.
bool hostTraceStart(const std::string& path, std::string* why);
// A trace is being written.
bool hostTraceActive();
// Writes one line (the newline is added). A write that fails is reported
// once and the trace stops.
void hostTraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
