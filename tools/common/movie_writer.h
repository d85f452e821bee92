#pragma once
// Short movies of our own for the disc: frames drawn here (a pattern in two
// colours and a bar that fills as the movie goes on), encoded as MPEG-4
// pictures with an optional MPEG audio tone, in an AVI file. The same
// settings always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace movietool {

enum class Pattern { Rings, Stripes, Checker, Sweep };

struct MovieSpec {
    uint32_t width = 320, height = 264;
    uint32_t fps = 30;
    uint32_t frames = 45;
    Pattern pattern = Pattern::Rings;
    uint32_t color = 0x203080FF;   // RRGGBBAA, the alpha unused
    uint32_t accent = 0xF0C020FF;
    double toneHz = 0.0;           // 0: no sound track
};

// False with a reason for a pattern name that is not one of ours.
bool ParsePattern(const std::string& name, Pattern* out, std::string* why);
// Frame `index` as rows of RGB bytes.
std::vector<uint8_t> DrawFrame(const MovieSpec& spec, uint32_t index);
// The whole file; false with a reason when the encoder refuses the settings.
bool WriteMovie(const MovieSpec& spec, std::vector<uint8_t>* bytes, std::string* why);

}  // namespace movietool
