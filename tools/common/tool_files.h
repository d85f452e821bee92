#pragma once
// What every tool does with the files it is given: inputs must be regular
// files of a size the format allows (a folder, pipe or device is refused at
// once), outputs are checked as they are written, and names taken from input
// files never lead an output out of its folder.
#include <cstdint>
#include <string>
#include <vector>

namespace toolfiles {

// Reads a whole input file; false with "PATH: reason" in `why`.
bool ReadInput(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* why);
bool ReadInputText(const std::string& path, uint64_t maxBytes, std::string* out, std::string* why);

// A text input (a manifest, a scene description) is never larger than this.
inline constexpr uint64_t kMaxTextBytes = 64u << 20;

// Reads the description a tool builds from (a manifest, a scene): a text
// input as above that holds more than white space; an empty one would build
// an empty output, so it is refused ("PATH: is empty: nothing to build").
bool ReadDescription(const std::string& path, std::string* out, std::string* why);

// Makes the output folder if need be; false with "DIR: reason" when it is a
// file or cannot be made.
bool PrepareOutputDir(const std::string& dir, std::string* why);

// Whether a name from an input file may name a file in the output folder:
// not empty, no path separator, no "..". False with the reason.
bool SafeFileName(const std::string& name, std::string* why);

// Writes a whole output file; false with "PATH: reason" when it cannot be
// created or written to the end.
bool WriteOutput(const std::string& path, const void* data, size_t size, std::string* why);
inline bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    return WriteOutput(path, bytes.data(), bytes.size(), why);
}
inline bool WriteOutput(const std::string& path, const std::string& text, std::string* why) {
    return WriteOutput(path, text.data(), text.size(), why);
}

}  // namespace toolfiles
