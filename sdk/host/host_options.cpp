#include "sdk/host/host_options.h"

#include "sdk/host/host_clock.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

HostOptions sOptions;

bool ParseCount(const char* text, long& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && out >= 0;
}

// The options that take a text value, and where each goes.
std::string HostOptions::*TextOption(const std::string& arg) {
    static const struct {
        const char* name;
        std::string HostOptions::*field;
    } kText[] = {{"--disc", &HostOptions::disc},          {"--input", &HostOptions::input},
                 {"--screenshot-dir", &HostOptions::screenshotDir}, {"--wav", &HostOptions::wav},
                 {"--card-a", &HostOptions::cardA},       {"--card-b", &HostOptions::cardB}};
    for (const auto& t : kText)
        if (arg == t.name) return t.field;
    return nullptr;
}

}  // namespace

bool HostParseOptions(int argc, char** argv, HostOptions& opts, std::string& err) {
    opts = HostOptions{};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                err = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            opts.help = true;
        } else if (arg == "--fast") {
            opts.fast = true;
        } else if (arg == "--window") {
            opts.window = true;
        } else if (arg == "--frames" || arg == "--screenshot-every") {
            if (!value(v)) return false;
            long n = 0;
            if (!ParseCount(v, n)) {
                err = arg + " needs a whole number, not '" + v + "'";
                return false;
            }
            (arg == "--frames" ? opts.frames : opts.screenshotEvery) = n;
        } else if (arg == "--clock-start") {
            if (!value(v)) return false;
            opts.clockStart = HostClockParseTime(v);
            if (!opts.clockStart) {
                err = arg + " needs a date and time written YYYY-MM-DDTHH:MM:SS, not '" + v + "'";
                return false;
            }
        } else if (std::string HostOptions::*field = TextOption(arg)) {
            if (!value(v)) return false;
            opts.*field = v;
        } else {
            err = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string HostUsage(const char* program) {
    std::string u = "usage: ";
    u += program;
    u += " [options]\n"
         "  --disc DIR             folder that stands in for the disc (else $HOST_DISC, else ./disc)\n"
         "  --frames N             stop with status 0 after N frames\n"
         "  --fast                 do not wait for real time: the clock advances one frame per frame\n"
         "  --input FILE           scripted controller input\n"
         "  --window               show a window (keyboard and game controllers work there)\n"
         "  --screenshot-dir DIR   write frames as PNG files into DIR\n"
         "  --screenshot-every N   write every Nth frame\n"
         "  --wav FILE             write the sound output to a WAV file\n"
         "  --card-a CARD          memory card slot A: none, device, FILE or STATE:FILE (STATE for a new\n"
         "                         FILE: card, unformatted, damaged, foreign, full, bigsector)\n"
         "  --card-b CARD          memory card slot B, the same way\n"
         "  --clock-start TIME     the console clock's time at start, YYYY-MM-DDTHH:MM:SS (else the local\n"
         "                         time, or with --fast " + std::string(kHostClockFastStart) + ")\n"
         "  --help                 print this text\n"
         "Runs headless unless --window is given; exits with a non-zero status on a panic.\n";
    return u;
}

const HostOptions& HostGetOptions() { return sOptions; }

void HostSetOptions(const HostOptions& opts) { sOptions = opts; }

int HostStartProgram(const char* program, int argc, char** argv) {
    HostOptions opts;
    std::string err;
    if (!HostParseOptions(argc, argv, opts, err)) {
        std::fprintf(stderr, "%s: %s\n%s", program, err.c_str(), HostUsage(program).c_str());
        return 2;
    }
    if (opts.help) {
        std::fputs(HostUsage(program).c_str(), stdout);
        return 0;
    }
    HostSetOptions(opts);
    HostClockStart(opts.fast, opts.clockStart);
    return -1;
}
