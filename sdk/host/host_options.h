#pragma once
// Program options shared by the game and the launcher. Parsed once in main;
// every back-end reads them through HostGetOptions().
#include <cstdint>
#include <optional>
#include <string>

struct HostOptions {
    std::string disc;            // disc folder; empty: environment or default
    long frames = -1;            // stop after this many retraces; -1: run on
    bool fast = false;           // clock advances one frame per retrace wait
    std::string input;           // scripted controller input file
    bool window = false;         // show an SDL window
    std::string screenshotDir;   // where PNG frames go; empty: none
    long screenshotEvery = 0;    // save every Nth frame (0: only when asked)
    std::string wav;             // audio sink file; empty: none
    std::string cardA;           // memory card image of slot A
    std::string cardB;           // memory card image of slot B
    std::optional<int64_t> clockStart;  // clock ticks at start; none: the default
    bool help = false;           // --help was given
};

// Parses argv into opts. On a bad option returns false and describes it in err.
bool HostParseOptions(int argc, char** argv, HostOptions& opts, std::string& err);

// The text --help prints, for the named program.
std::string HostUsage(const char* program);

// The options in force (defaults until HostSetOptions is called).
const HostOptions& HostGetOptions();
void HostSetOptions(const HostOptions& opts);

// Parses, prints help or the error, and stores the options. Returns -1 when
// the program should go on, else the exit status main should return.
int HostStartProgram(const char* program, int argc, char** argv);
