/*
 * Converts rotations between quaternions, axis-angle form and 3x3 matrices, and multiplies,
 * compares and interpolates quaternions. The conversions and angle functions expect unit
 * quaternions, and xQuatMul and xQuatSlerp renormalize their results so that rounding does not
 * build up over repeated use. Since q and -q are the same rotation, several functions flip signs
 * to pick the one that gives the shorter turn.
 */
#include "engine/math/xMath3.h"

#include <cmath>

namespace {
float q_dot(const xQuat& a, const xQuat& b)
{
    return a.v.dot(b.v) + a.s * b.s;
}

xQuat hamilton(const xQuat& a, const xQuat& b)
{
    float ax = a.v.x, ay = a.v.y, az = a.v.z, aw = a.s;
    float bx = b.v.x, by = b.v.y, bz = b.v.z, bw = b.s;
    return xQuat{{aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
                  aw * bz + az * bw + ax * by - ay * bx},
                 aw * bw - ax * bx - ay * by - az * bz};
}

float& component(xQuat& q, int i)
{
    return i == 0 ? q.v.x : (i == 1 ? q.v.y : q.v.z);
}

// Rows are right, up and at, matching the layout xQuatToMat writes; the signs in xQuatFromMat
// depend on this order.
float element(const xMat3x3& m, int row, int col)
{
    const xVec3& r = row == 0 ? m.right : (row == 1 ? m.up : m.at);
    return col == 0 ? r.x : (col == 1 ? r.y : r.z);
}
} // namespace

void xQuatFromAxisAngle(xQuat* q, const xVec3* axis, float a)
{
    // A unit axis is needed for a unit result, but at angle 0 the axis is not read at all.
    if (a == 0.0f)
    {
        *q = g_IQ;
        return;
    }
    float half = a * 0.5f;
    *q = xQuat{*axis * isin(half), icos(half)};
}

void xQuatToAxisAngle(const xQuat* q, xVec3* axis, float* angle)
{
    *angle = 2.0f * xacos(q->s);
    xVec3Normalize(axis, &q->v);
}

float xQuatGetAngle(const xQuat* q)
{
    // Near either end the angle is returned directly, which also keeps an s that rounding pushed
    // just past 1 or -1 out of xacos.
    if (q->s > 0.99999f)
        return 0.0f;
    if (q->s < -0.99999f)
        return xTwoPi;
    return 2.0f * xacos(q->s);
}

void xQuatToMat(const xQuat* q, xMat3x3* m)
{
    float x = q->v.x, y = q->v.y, z = q->v.z, w = q->s;
    m->right = xVec3{1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y - 2.0f * z * w, 2.0f * x * z + 2.0f * y * w};
    m->up = xVec3{2.0f * x * y + 2.0f * z * w, 1.0f - 2.0f * z * z - 2.0f * x * x, 2.0f * y * z - 2.0f * x * w};
    m->at = xVec3{2.0f * x * z - 2.0f * y * w, 2.0f * y * z + 2.0f * x * w, 1.0f - 2.0f * x * x - 2.0f * y * y};
    m->flags = 0;
}

void xQuatFromMat(xQuat* q, const xMat3x3* m)
{
    const xMat3x3& M = *m;
    float trace = element(M, 0, 0) + element(M, 1, 1) + element(M, 2, 2);
    if (trace > 0.0f)
    {
        // For a unit quaternion trace + 1 is 4 * s * s, so r is 2 * s, and each difference below
        // is 4 * s times one vector component.
        float r = xsqrt(trace + 1.0f);
        float f = 0.5f / r;
        *q = xQuat{{f * (element(M, 2, 1) - element(M, 1, 2)), f * (element(M, 0, 2) - element(M, 2, 0)),
                    f * (element(M, 1, 0) - element(M, 0, 1))},
                   r * 0.5f};
        return;
    }
    // With trace at or below 0, s may be near 0 and unfit as a divisor, so the largest diagonal
    // element selects the component to solve first. A half turn about x has diagonal (1, -1, -1),
    // giving i = 0, r = 2 and x = 1.
    int i = 0;
    if (element(M, 1, 1) > element(M, 0, 0))
        i = 1;
    if (element(M, 2, 2) > element(M, i, i))
        i = 2;
    int j = (i + 1) % 3;
    int k = (i + 2) % 3;
    float r = xsqrt(element(M, i, i) - element(M, j, j) - element(M, k, k) + 1.0f);
    if (std::fabs(r) < 0.00001f)
    {
        *q = g_IQ;
        return;
    }
    float f = 0.5f / r;
    xQuat out;
    component(out, i) = r * 0.5f;
    component(out, j) = f * (element(M, j, i) + element(M, i, j));
    component(out, k) = f * (element(M, k, i) + element(M, i, k));
    out.s = f * (element(M, k, j) - element(M, j, k));
    if (out.s < 0.0f)
        out = xQuat{-out.v, -out.s};
    *q = out;
}

float xQuatNormalize(xQuat* o, const xQuat* q)
{
    float len2 = q_dot(*q, *q);
    // The return value is the length before scaling, so 0 tells the caller that the input was zero
    // and o was set to the identity.
    if (len2 == 1.0f)
    {
        *o = *q;
        return 1.0f;
    }
    if (len2 == 0.0f)
    {
        *o = g_IQ;
        return 0.0f;
    }
    float len = xsqrt(len2);
    xQuatSMul(o, q, 1.0f / len);
    return len;
}

void xQuatMul(xQuat* o, const xQuat* a, const xQuat* b)
{
    *o = hamilton(*a, *b);
    // hamilton returns by value, so o may be the same quaternion as a or b.
    xQuatNormalize(o, o);
}

void xQuatDiff(xQuat* o, const xQuat* a, const xQuat* b)
{
    // For a unit a, the result is the turn that satisfies a * o = b. Keeping s at or above 0
    // limits its angle to 180 degrees.
    xQuat conj;
    xQuatConj(&conj, a);
    xQuatMul(o, &conj, b);
    if (o->s < 0.0f)
        *o = xQuat{-o->v, -o->s};
}

void xQuatSlerp(xQuat* o, const xQuat* a, const xQuat* b, float t)
{
    xQuat from = *a;
    xQuat to = *b;
    float d = q_dot(from, to);
    // A negative dot product means the path to b is the long way round, so b is negated to take
    // the short one.
    if (d < 0.0f)
    {
        to = xQuat{-to.v, -to.s};
        d = -d;
    }
    float wa;
    float wb;
    // Close to 1 the sine of theta nears 0 and dividing by it loses precision, so plain linear
    // weights are used and the final normalize restores unit length.
    if (d >= 0.999f)
    {
        wa = 1.0f - t;
        wb = t;
    }
    else
    {
        float theta = xacos(d);
        float inv = 1.0f / isin(theta);
        wa = isin((1.0f - t) * theta) * inv;
        wb = isin(t * theta) * inv;
    }
    *o = xQuat{from.v * wa + to.v * wb, from.s * wa + to.s * wb};
    xQuatNormalize(o, o);
}
