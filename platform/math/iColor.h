#pragma once

#include <cstdint>

// A colour as the renderer stores it: four bytes in this order.
struct iColor_tag
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
