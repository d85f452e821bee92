#pragma once
// Writing the frames a run saves as PNG files: quick rather than small. Rows
// go to the library unfiltered at its quickest compression level; the
// rendered frames' flat areas still pack well, and the filters' search is
// most of what the library spends on a frame otherwise.
#include <cstddef>
#include <cstdint>
#include <string>

// The bytes an image's rows take as hostPngWriteRows reads them: rows packed,
// pixels of 3 bytes each (RGB) or 4 (RGBA).
inline size_t hostPngRowsSize(uint32_t width, uint32_t height, bool alpha) {
    return size_t(height) * width * (alpha ? 4 : 3);
}

// Writes rows (laid out as hostPngRowsSize counts them) as the PNG at path;
// false, with a message, where the image is empty or the file cannot be written.
bool hostPngWriteRows(const std::string& path, const uint8_t* rows, uint32_t width, uint32_t height, bool alpha);
