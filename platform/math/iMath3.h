#pragma once

#include <cstdint>

#include "engine/math/xMath3.h"

// Signed measures of one primitive intersection test.
struct xIsect
{
    uint32_t flags;
    float penned;
    float contained;
    float lapped;
    xVec3 point;
    xVec3 norm;
    float dist;
};

// Platform hook of the vector maths start-up.
void iMath3Init();
