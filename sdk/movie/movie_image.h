#pragma once
// The image surface a movie is decoded into.
#include <cstdint>
#include <vector>

struct MovieImage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // r | g << 8 | b << 16 | a << 24
};
