#pragma once

#include "engine/math/xMath3.h"

// Axis-aligned box: the maximum corner first.
struct xBox
{
    xVec3 upper;
    xVec3 lower;
};
