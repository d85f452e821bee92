/*
 * Defines the shared vector and matrix constants and the routines that normalise vectors. The
 * identity matrix is an ordinary variable filled at start-up, so initialising has to come before
 * its first use. Both pointer-style normalisers run one template and differ only in the square
 * root they hand it.
 */
#include "engine/math/xMath3.h"

#include <cmath>

#include "platform/math/iMath3.h"

const xVec3 xVec3::m_Null = {0.0f, 0.0f, 0.0f};
const xVec3 xVec3::m_UnitAxisX = {1.0f, 0.0f, 0.0f};
const xVec3 xVec3::m_UnitAxisY = {0.0f, 1.0f, 0.0f};

const xVec3 g_O3 = {0.0f, 0.0f, 0.0f};
const xVec3 g_X3 = {1.0f, 0.0f, 0.0f};
const xVec3 g_Y3 = {0.0f, 1.0f, 0.0f};
const xVec3 g_Z3 = {0.0f, 0.0f, 1.0f};
const xVec3 g_NX3 = {-1.0f, 0.0f, 0.0f};
const xVec3 g_NY3 = {0.0f, -1.0f, 0.0f};
const xVec3 g_NZ3 = {0.0f, 0.0f, -1.0f};
const xQuat g_IQ = {{0.0f, 0.0f, 0.0f}, 1.0f};
xMat4x3 g_I3;

void xMath3Init()
{
    iMath3Init();
    // Also zeroes the flags and padding words, which copies of the identity carry along.
    g_I3 = xMat4x3{};
    g_I3.right = g_X3;
    g_I3.up = g_Y3;
    g_I3.at = g_Z3;
    g_I3.pos = g_O3;
}

xVec3 xVec3::get_abs() const
{
    return xVec3{std::fabs(x), std::fabs(y), std::fabs(z)};
}

xVec3& xVec3::set_abs()
{
    *this = get_abs();
    return *this;
}

xVec3& xVec3::safe_normalize(const xVec3& fallback)
{
    float len2 = length2();
    // The limit applies to the squared length, so vectors shorter than 0.01 take the fallback.
    if (len2 < 0.0001f)
        *this = fallback;
    else
        *this *= 1.0f / xsqrt(len2);
    return *this;
}

namespace {
template <typename Sqrt>
float normalize_with(xVec3* o, const xVec3* v, Sqrt root)
{
    float len2 = v->length2();
    // A vector this close to unit length is copied unchanged and reported as exactly 1, which
    // saves the root.
    if (std::fabs(len2 - 1.0f) <= 0.00001f)
    {
        *o = *v;
        return 1.0f;
    }
    // On the squared length this means anything shorter than about 0.003.
    if (std::fabs(len2) <= 0.00001f)
    {
        *o = g_Y3;
        return 0.0f;
    }
    float len = root(len2);
    *o = *v * (1.0f / len);
    return len;
}
} // namespace

float xVec3Normalize(xVec3* o, const xVec3* v)
{
    return normalize_with(o, v, xsqrt);
}

float xVec3NormalizeFast(xVec3* o, const xVec3* v)
{
    return normalize_with(o, v, [](float x) { return std::sqrt(x); });
}
