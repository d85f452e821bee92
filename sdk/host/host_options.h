#pragma once
// Program options shared by the game and the launcher. Parsed once in main;
// every back-end reads them through HostGetOptions().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HostOptions {
    std::string program;         // the program's name ("game", "launcher"): window title, frame names
    std::string disc;            // disc folder; empty: environment or default
    long frames = -1;            // stop after this many retraces; -1: run on
    bool fast = false;           // clock advances one frame per retrace wait
    std::string input;           // scripted controller input file
    bool window = false;         // show an SDL window
    bool fullscreen = false;     // the window takes the whole screen
    long scale = 0;              // the window is this many times 640 x 480; 0: not asked (1)
    std::string screenshotDir;   // where PNG frames go; empty: none
    long screenshotEvery = 0;    // save every Nth frame (0: every frame when a folder is given)
    std::string wav;             // audio sink file; empty: none
    std::string trace;           // a line of state a frame; empty: none
    std::string dataDir;         // the user's data folder; empty: the default (HostDataDir)
    std::string cardA;           // memory card image of slot A; empty: the data folder's
    std::string cardB;           // memory card image of slot B; empty: no card
    std::optional<int64_t> clockStart;  // clock ticks at start; none: the default
    bool help = false;           // --help was given
};

// Parses argv into opts, with the options of the program argv[0] names. On a
// bad option returns false and describes it in err.
bool HostParseOptions(int argc, char** argv, HostOptions& opts, std::string& err);

// The text --help prints, for the named program.
std::string HostUsage(const char* program);

// The command-line arguments that give these options again (the program's
// name is not among them), for a program that restarts itself.
std::vector<std::string> HostOptionArgs(const HostOptions& opts);

// The options in force (defaults until HostSetOptions is called).
const HostOptions& HostGetOptions();
void HostSetOptions(const HostOptions& opts);

// Parses, prints help or the error, and stores the options; checks that the
// outputs asked for can be written and that a window can open, and sets up
// the clean end on a signal. Returns -1 when the program should go on, else
// the exit status main should return.
int HostStartProgram(const char* program, int argc, char** argv);
