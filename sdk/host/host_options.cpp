/*
 * Turns a command line into a HostOptions value, turns such a value back into arguments, and
 * readies a run. One parser table, bound to a caller's struct, serves parsing, the help text and
 * the start of a program. Starting parses, stores the options for HostGetOptions, starts the
 * clock, then tries the files, folder and window that were asked for, and installs the signal
 * handling last. The way back leaves out options that still have their default value.
 */
#include "sdk/host/host_options.h"

#include <cstdio>
#include <limits>

#include "sdk/host/host_audio.h"
#include "sdk/host/host_clock.h"
#include "sdk/host/host_file.h"
#include "sdk/host/host_input.h"
#include "sdk/host/host_quit.h"
#include "sdk/host/host_trace.h"
#include "sdk/host/host_video.h"
#include "sdk/host/option_parser.h"
#include "sdk/host/sdl/sdl_window.h"

namespace {

HostOptions sOptions;

// 2147483647 fits a long even where that has 32 bits, and a --screenshot-every up to it keeps its
// value when the video back-end casts it to uint32_t.
constexpr long kMaxCount = std::numeric_limits<int32_t>::max();

// The one table of the programs' options: parsing, --help and the arguments
// a restarted program is given all come from it.
OptionParser MakeParser(const char* program, HostOptions& o) {
    // The parser is given pointers and a reference into o, so o must stay in place for as long as
    // the returned parser is used.
    OptionParser p(program, "", "Runs headless unless --window is given; exits with a non-zero status on a panic.");
    p.text("--disc", "DIR", &o.disc, "folder that stands in for the disc (else $HOST_DISC, else ./disc)");
    p.number("--frames", "N", 0L, kMaxCount, &o.frames, "stop with status 0 after N frames");
    p.flag("--fast", &o.fast, "do not wait for real time: the clock advances one frame per frame");
    p.text("--input", "FILE", &o.input, "scripted controller input (docs/input-script.md)");
    p.flag("--window", &o.window, "show a window (keyboard and game controllers work there)");
    p.text("--screenshot-dir", "DIR", &o.screenshotDir,
           "write frames as PNG files into DIR (every frame unless --screenshot-every),\n"
           "named after the program; the last frame of the run is written too");
    p.number("--screenshot-every", "N", 0L, kMaxCount, &o.screenshotEvery, "write every Nth frame");
    p.text("--wav", "FILE", &o.wav,
           "write the sound output to a WAV file; one file for the whole run:\n"
           "after a reset, or when a disc's game starts, the new program appends to it");
    p.text("--trace", "FILE", &o.trace,
           "write a line of the program's state each frame to FILE, for tests of scripted\n"
           "runs (the game: frame, scene, the player's position, health, shiny objects,\n"
           "checkpoint and animation state)");
    p.text("--data-dir", "DIR", &o.dataDir,
           "the user's data folder, where slot A's card image lives\n"
           "(default $XDG_DATA_HOME/" + std::string(HostProjectName()) + ", else ~/.local/share/" +
               HostProjectName() + ")");
    p.text("--card-a", "CARD", &o.cardA,
           "memory card slot A: none, device, FILE or STATE:FILE (STATE for a new\n"
           "FILE: card, unformatted, damaged, foreign, full, bigsector);\n"
           "default: card-a.img in the data folder");
    p.text("--card-b", "CARD", &o.cardB, "memory card slot B, the same way; default: empty");
    // The callback answers with an empty string for a time it accepts and with the error text
    // otherwise. The test asks whether the optional holds a value, so a time that comes out as 0
    // ticks is still accepted.
    p.option("--clock-start", "TIME", [&o](const std::string& v) {
        o.clockStart = HostClockParseTime(v);
        return o.clockStart ? std::string() : "'" + v + "' is not a date and time written YYYY-MM-DDTHH:MM:SS";
    }, "the console clock's time at start, YYYY-MM-DDTHH:MM:SS (else the local time,\n"
       "or with --fast " + std::string(kHostClockFastStart) + "); a restarted program carries on from its clock");
    p.epilog(HostInputKeyboardHelp());
    return p;
}

}  // namespace

bool HostParseOptions(int argc, char** argv, HostOptions& opts, std::string& err) {
    // Cleared first so that a struct used before carries nothing over. The program field stays
    // empty here; HostStartProgram fills it in for itself.
    opts = HostOptions{};
    OptionParser p = MakeParser(argc > 0 ? argv[0] : "game", opts);
    std::string message;
    switch (p.parseQuietly(argc, argv, 0, 0, &message)) {
    // Asking for help counts as success, so a caller has to look at opts.help before it starts
    // anything.
    case OptionParser::Outcome::Help: opts.help = true; return true;
    case OptionParser::Outcome::Misuse: err = message; return false;
    default: return true;
    }
}

std::string HostUsage(const char* program) {
    // The table needs a struct to point into, though only its help text is wanted here.
    HostOptions o;
    return MakeParser(program, o).helpText();
}

std::vector<std::string> HostOptionArgs(const HostOptions& o) {
    std::vector<std::string> a;
    auto text = [&a](const char* name, const std::string& v) {
        if (!v.empty()) a.insert(a.end(), {name, v});
    };
    text("--disc", o.disc);
    // Zero is a real request and gives "--frames 0"; the default of -1 means no limit and is left
    // out.
    if (o.frames >= 0) a.insert(a.end(), {"--frames", std::to_string(o.frames)});
    if (o.fast) a.push_back("--fast");
    text("--input", o.input);
    if (o.window) a.push_back("--window");
    text("--screenshot-dir", o.screenshotDir);
    // Here 0 is the default, so leaving it out tells the next program the same thing.
    if (o.screenshotEvery > 0) a.insert(a.end(), {"--screenshot-every", std::to_string(o.screenshotEvery)});
    text("--wav", o.wav);
    text("--trace", o.trace);
    text("--data-dir", o.dataDir);
    text("--card-a", o.cardA);
    text("--card-b", o.cardB);
    return a;
}

const HostOptions& HostGetOptions() { return sOptions; }

void HostSetOptions(const HostOptions& opts) { sOptions = opts; }

int HostStartProgram(const char* program, int argc, char** argv) {
    HostOptions opts;
    OptionParser p = MakeParser(program, opts);
    // A status of 0 or more is main's exit status; returning here leaves the stored options and
    // the clock untouched.
    if (int status = p.parse(argc, argv); status >= 0) return status;
    opts.program = program;
    HostSetOptions(opts);
    HostClockStart(opts.fast, opts.clockStart);

    // Outputs that cannot be written stop the run before it starts, rather
    // than a warning on every frame.
    std::string why;
    // Only the file itself is checked, against a limit of 16u << 20 = 16777216 bytes; its lines
    // are not parsed here.
    if (!opts.input.empty() && !HostCheckRegularFile(opts.input, kHostInputScriptMaxBytes, &why)) {
        std::fprintf(stderr, "%s: --input %s: %s\n", program, opts.input.c_str(), why.c_str());
        return 2;
    }
    if (!opts.screenshotDir.empty() && !hostVideoCheckScreenshotDir(opts.screenshotDir, &why)) {
        std::fprintf(stderr, "%s: --screenshot-dir %s: %s\n", program, opts.screenshotDir.c_str(), why.c_str());
        return 2;
    }
    if (!opts.wav.empty() && !hostAudioStartWav(opts.wav, &why)) {
        std::fprintf(stderr, "%s: --wav %s: %s\n", program, opts.wav.c_str(), why.c_str());
        return 2;
    }
    // This is more than a check: it opens the file that hostTraceLine writes to from then on.
    if (!opts.trace.empty() && !hostTraceStart(opts.trace, &why)) {
        std::fprintf(stderr, "%s: --trace %s: %s\n", program, opts.trace.c_str(), why.c_str());
        return 2;
    }
    if (opts.window && !hostSdlDisplayAvailable(&why)) {
        std::fprintf(stderr, "%s: --window: %s\n", program, why.c_str());
        return 2;
    }
    // Done last because the handler only records a first signal for a later retrace to honour; a
    // start that returned above has left the signal handling as it was.
    HostQuitOnSignals();
    return -1;
}
