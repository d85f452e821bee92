#pragma once
// A PNG writer of its own for the frames a run saves: quick rather than
// small. Rows are stored unfiltered and compressed by a single greedy pass
// that copies from the pixel to the left or the one above, with the fixed
// codes of the compressed format: the rendered frames' flat areas and
// repeated rows cost a few bits, and the pass costs a fraction of a general
// compressor's search.
#include <cstddef>
#include <cstdint>
#include <string>

// The bytes an image's rows take as hostPngWriteRows reads them: each row a
// filter byte (0, none) and its pixels, 3 bytes each (RGB) or 4 (RGBA).
inline size_t hostPngRowsSize(uint32_t width, uint32_t height, bool alpha) {
    return size_t(height) * (1 + size_t(width) * (alpha ? 4 : 3));
}

// The most bytes hostPngDeflate writes for n: nine bits a byte at worst, and
// the stream's header, its block's ends and its checksum.
inline size_t hostPngDeflateBound(size_t n) { return n + n / 8 + 16; }

// Writes the compressed stream (with its two-byte header and checksum) of n
// bytes to out (room for hostPngDeflateBound(n)), copying from the byte bpp
// back and the one stride back; gives its size.
size_t hostPngDeflate(const uint8_t* data, size_t n, size_t bpp, size_t stride, uint8_t* out);

// Writes rows (laid out as hostPngRowsSize counts them) as the PNG at path;
// false, with a message, where the file cannot be written.
bool hostPngWriteRows(const std::string& path, const uint8_t* rows, uint32_t width, uint32_t height, bool alpha);
