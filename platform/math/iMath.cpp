/*
 * Takes angles in radians through the C library's double functions and narrows the results.
 */
#include "platform/math/iMath.h"

#include <cmath>

float isin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float icos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

float itan(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
