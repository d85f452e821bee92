#pragma once
// PNG files as RGBA texels for the asset tools (libpng).
#include <cstdint>
#include <string>
#include <vector>

namespace toolpng {

// Reads any PNG as RGBA texels packed r | g << 8 | b << 16 | a << 24, rows
// top to bottom. False with "PATH: reason" when the file cannot be read, is
// not a PNG, or is larger than maxSide on a side.
bool ReadRgba(const std::string& path, uint32_t maxSide, uint32_t* width, uint32_t* height,
              std::vector<uint32_t>* texels, std::string* why);

}  // namespace toolpng
