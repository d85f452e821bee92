// tonegen OUT.wav NOTE...: writes a 16-bit mono WAV file of a small score,
// for the demo disc's music and sound effects.
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/tone_score.h"
#include "tools/common/tool_files.h"

// Renders a list of notes given on the command line into a mono WAV file. Each argument is parsed
// into a note, the notes are rendered together into samples at the chosen rate, tempo, wave and
// volume, and the samples are wrapped as WAV bytes for writing. A note that cannot be parsed ends
// the run as a usage error before anything is rendered or written.
int main(int argc, char** argv) {
    // With these defaults a beat lasts 60 / 120 = 0.5 seconds, which is 16000 samples at 32000 a
    // second.
    int rate = 32000, tempo = 120;
    double volume = 0.5;
    std::string waveName = "sine";
    OptionParser options("tonegen", "OUT.wav NOTE...",
                         "Writes a 16-bit mono WAV file of the notes: C4:1 (a pitch and its beats), F#3:0.5,\n"
                         "Bb2+D3+F3:2 (a chord), R:1 (a rest); the beats default to 1.");
    options.number("--rate", "HZ", 8000, 48000, &rate, "samples a second (default 32000)");
    options.number("--tempo", "BPM", 20, 400, &tempo, "beats a minute (default 120)");
    options.real("--volume", "V", 0.0, 1.0, &volume, "peak level from 0 to 1 (default 0.5)");
    options.option("--wave", "KIND", [&](const std::string& v) -> std::string {
        // Checking the word here means waveName can only hold one of the three names later on.
        if (v != "sine" && v != "square" && v != "triangle") return "'" + v + "' is not sine, square or triangle";
        waveName = v;
        return {};
    }, "sine (default), square or triangle");
    if (int status = options.parse(argc, argv, 2, OptionParser::kAny); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::vector<tonetool::Note> notes;
    // Notes keep the order of the arguments. A chord such as Bb2+D3+F3:2 is one argument and so
    // makes one entry in the list.
    for (size_t i = 1; i < args.size(); ++i) {
        tonetool::Note n;
        std::string why;
        if (!tonetool::ParseNote(args[i], &n, &why)) return options.misuse(why);
        notes.push_back(n);
    }
    // The last case needs no test of its own: whatever is neither square nor triangle must be
    // sine, by default or by --wave.
    const tonetool::Wave wave = waveName == "square"     ? tonetool::Wave::Square
                                : waveName == "triangle" ? tonetool::Wave::Triangle
                                                         : tonetool::Wave::Sine;
    const auto samples = tonetool::Render(notes, uint32_t(rate), double(tempo), wave, volume);
    std::string why;
    // The same rate goes to Render and to the WAV bytes; if the two differed, the file would play
    // at the wrong speed and pitch.
    if (!toolfiles::WriteOutput(args[0], tonetool::WavBytes(samples, uint32_t(rate)), &why)) {
        std::fprintf(stderr, "tonegen: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
