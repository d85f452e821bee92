#pragma once

#include "engine/math/xMath3.h"

// A ballistic path: gravity pulls along -y.
struct xParabola
{
    xVec3 initPos;
    xVec3 initVel;
    float gravity;
    float minTime;
    float maxTime;
};
