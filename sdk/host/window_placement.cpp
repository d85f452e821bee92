#include "sdk/host/window_placement.h"

#include <cstdint>

HostPictureRect hostPicturePlacement(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    HostPictureRect r;
    // Wider than 4:3: full height, bars at the sides; else full width, bars
    // above and below. Rounded to the nearest pixel.
    if (int64_t(width) * 3 > int64_t(height) * 4) {
        r.h = height;
        r.w = int((int64_t(height) * 8 + 3) / 6);
    } else {
        r.w = width;
        r.h = int((int64_t(width) * 6 + 4) / 8);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}
