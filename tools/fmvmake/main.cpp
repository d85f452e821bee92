// fmvmake OUT: writes a short movie of our own (a moving pattern in two
// colours, a bar that fills as it plays, an optional tone) for the disc.
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/color_value.h"
#include "tools/common/movie_writer.h"
#include "tools/common/tool_files.h"

// Gathers the options into a MovieSpec, has the whole movie made in memory, then writes it out.
int main(int argc, char** argv) {
    movietool::MovieSpec spec;
    // The number options are read into plain ints that start from the spec's own defaults, and go
    // back into its unsigned fields once parsing and the even check have passed.
    int width = int(spec.width), height = int(spec.height), fps = int(spec.fps), frames = int(spec.frames);
    double tone = 0.0;
    OptionParser options("fmvmake", "OUT",
                         "Writes a movie file (MPEG-4 pictures, MPEG audio, in AVI) of a moving pattern; the same\n"
                         "options always give the same bytes.");
    options.number("--width", "N", 16, 1920, &width, "picture width, even (default 320)");
    options.number("--height", "N", 16, 1080, &height, "picture height, even (default 264)");
    options.number("--fps", "N", 1, 60, &fps, "frames a second (default 30)");
    options.number("--frames", "N", 1, 36000, &frames, "number of frames (default 45)");
    // A reader returns the error text, and an empty string means the value was accepted. That is
    // why ParsePattern's message is passed on as the result.
    options.option("--pattern", "KIND", [&](const std::string& v) {
        std::string why;
        movietool::ParsePattern(v, &spec.pattern, &why);
        return why;
    }, "rings (default), stripes, checker or sweep");
    // Makes a reader for one colour field. The inner lambda copies the pointer, as it outlives
    // this call; the spec it points into lasts until main ends.
    auto colour = [](uint32_t* out) {
        return [out](const std::string& v) -> std::string {
            return tooltext::ParseRgba(v, out) ? std::string() : "'" + v + "' is not RRGGBBAA";
        };
    };
    options.option("--color", "RRGGBBAA", colour(&spec.color), "the background colour (default 203080FF)");
    options.option("--accent", "RRGGBBAA", colour(&spec.accent), "the pattern's and the bar's colour (default F0C020FF)");
    options.real("--tone", "HZ", 0.0, 8000.0, &tone, "a sine tone on the sound track (default 0: no sound track)");
    if (int status = options.parse(argc, argv, 1, 1); status >= 0) return status;
    // The ranges above let odd sizes such as 321 through, so evenness is tested separately.
    if (width % 2 || height % 2) return options.misuse("the width and height must be even");
    spec.width = uint32_t(width);
    spec.height = uint32_t(height);
    spec.fps = uint32_t(fps);
    spec.frames = uint32_t(frames);
    spec.toneHz = tone;
    std::vector<uint8_t> bytes;
    std::string why;
    // If making the movie fails, the || skips the write and leaves the output path alone.
    if (!movietool::WriteMovie(spec, &bytes, &why) || !toolfiles::WriteOutput(options.arguments()[0], bytes, &why)) {
        std::fprintf(stderr, "fmvmake: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
