/*
 * Builds, combines and applies matrices whose rows are the right, up and at axes, with vectors
 * multiplied in as rows. Results are worked out in temporaries or row by row, so an output may be
 * the same object as an input. Most builders finish through one helper that writes the three rows
 * and clears the flags. The 4x3 routines reuse the 3x3 ones and treat the position row separately.
 * The identity routines copy a shared global that has to be filled beforehand.
 */
#include "engine/math/xMath3.h"

#include <cmath>
#include <utility>

namespace {
void set_rows(xMat3x3* m, const xVec3& right, const xVec3& up, const xVec3& at)
{
    m->right = right;
    m->up = up;
    m->at = at;
    m->flags = 0;
}

xVec3 rmul(const xMat3x3& m, const xVec3& v)
{
    return m.right * v.x + m.up * v.y + m.at * v.z;
}

// The general look-along frame: right stays horizontal, so the frame never rolls.
void level_frame(xMat3x3* m, const xVec3& at)
{
    // This is the Y axis crossed with at. It shrinks to nothing when at is vertical, so callers
    // must deal with that case first.
    xVec3 flat = {at.z, 0.0f, -at.x};
    xVec3 right;
    xVec3Normalize(&right, &flat);
    xVec3 up = at.cross(right);
    // Right is derived again from up and at, which keeps it perpendicular to both.
    set_rows(m, up.cross(at), up, at);
}
} // namespace

void xMat3x3Identity(xMat3x3* m)
{
    *m = g_I3;
}

void xMat4x3Identity(xMat4x3* m)
{
    *m = g_I3;
}

void xMat3x3RMulVec(xVec3* o, const xMat3x3* m, const xVec3* v)
{
    *o = rmul(*m, *v);
}

void xMat3x3LMulVec(xVec3* o, const xMat3x3* m, const xVec3* v)
{
    *o = xVec3{m->right.dot(*v), m->up.dot(*v), m->at.dot(*v)};
}

void xMat3x3Tolocal(xVec3* o, const xMat3x3* m, const xVec3* v)
{
    xVec3 r;
    xMat3x3LMulVec(&r, m, v);
    // Dividing by the squared row length undoes scale: with right = (2, 0, 0), a local x of 3
    // became 6, the dot product gives 12, and 12 / 4 is 3 again. The rows must be perpendicular
    // and not zero.
    r.x /= m->right.length2();
    r.y /= m->up.length2();
    r.z /= m->at.length2();
    *o = r;
}

void xMat4x3Toworld(xVec3* o, const xMat4x3* m, const xVec3* p)
{
    *o = rmul(*m, *p) + m->pos;
}

void xMat4x3Tolocal(xVec3* o, const xMat4x3* m, const xVec3* p)
{
    xVec3 d = *p - m->pos;
    xMat3x3Tolocal(o, m, &d);
}

void xMat4x3OrthoInv(xMat4x3* o, const xMat4x3* m)
{
    xMat4x3 r = *m;
    xMat3x3Transpose(&r, m);
    xVec3 pos;
    // The inverse of p * R + pos is p * R' - pos * R', with R' the transpose, so the old position
    // is rotated back and then negated.
    xMat3x3RMulVec(&pos, &r, &m->pos);
    r.pos = -pos;
    *o = r;
}

void xMat3x3Transpose(xMat3x3* o, const xMat3x3* m)
{
    if (o == m)
    {
        // In place, only the three off-diagonal pairs trade places and the flags stay as they are;
        // the other path clears them.
        std::swap(o->right.y, o->up.x);
        std::swap(o->right.z, o->at.x);
        std::swap(o->up.z, o->at.y);
        return;
    }
    set_rows(o, xVec3{m->right.x, m->up.x, m->at.x}, xVec3{m->right.y, m->up.y, m->at.y},
             xVec3{m->right.z, m->up.z, m->at.z});
}

void xMat3x3Mul(xMat3x3* o, const xMat3x3* a, const xMat3x3* b)
{
    xVec3 right = rmul(*b, a->right);
    xVec3 up = rmul(*b, a->up);
    xVec3 at = rmul(*b, a->at);
    set_rows(o, right, up, at);
}

void xMat4x3Mul(xMat4x3* o, const xMat4x3* a, const xMat4x3* b)
{
    // Worked out before the rows are written, because o may be b and its rows are needed here.
    xVec3 pos = rmul(*b, a->pos) + b->pos;
    xMat3x3Mul(o, a, b);
    o->pos = pos;
}

void xMat3x3SMul(xMat3x3* o, const xMat3x3* m, float s)
{
    set_rows(o, m->right * s, m->up * s, m->at * s);
}

void xMat3x3ScaleC(xMat3x3* m, float sx, float sy, float sz)
{
    set_rows(m, xVec3{sx, 0.0f, 0.0f}, xVec3{0.0f, sy, 0.0f}, xVec3{0.0f, 0.0f, sz});
}

void xMat3x3Normalize(xMat3x3* o, const xMat3x3* m)
{
    // A row of nearly zero length comes out as (0, 1, 0), the fallback of xVec3Normalize.
    xVec3Normalize(&o->right, &m->right);
    xVec3Normalize(&o->up, &m->up);
    xVec3Normalize(&o->at, &m->at);
    o->flags = m->flags;
}

void xMat3x3RotX(xMat3x3* m, float a)
{
    float c = icos(a);
    float s = isin(a);
    // A positive angle turns Y toward Z: after a quarter turn (0, 1, 0) becomes (0, 0, 1).
    set_rows(m, xVec3{1.0f, 0.0f, 0.0f}, xVec3{0.0f, c, s}, xVec3{0.0f, -s, c});
}

void xMat3x3RotY(xMat3x3* m, float a)
{
    float c = icos(a);
    float s = isin(a);
    // A positive angle turns Z toward X: after a quarter turn (0, 0, 1) becomes (1, 0, 0).
    set_rows(m, xVec3{c, 0.0f, -s}, xVec3{0.0f, 1.0f, 0.0f}, xVec3{s, 0.0f, c});
}

void xMat3x3RotZ(xMat3x3* m, float a)
{
    float c = icos(a);
    float s = isin(a);
    // A positive angle turns X toward Y.
    set_rows(m, xVec3{c, s, 0.0f}, xVec3{-s, c, 0.0f}, xVec3{0.0f, 0.0f, 1.0f});
}

void xMat3x3RotC(xMat3x3* m, float x, float y, float z, float a)
{
    if (a == 0.0f)
    {
        set_rows(m, g_X3, g_Y3, g_Z3);
        return;
    }
    float c = icos(a);
    float s = isin(a);
    float t = 1.0f - c;
    // The axis-angle rotation formula laid out for row vectors. For the axis (0, 0, 1) the rows
    // reduce to those of xMat3x3RotZ.
    set_rows(m, xVec3{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
             xVec3{t * x * y - s * z, t * y * y + c, t * y * z + s * x},
             xVec3{t * x * z + s * y, t * y * z - s * x, t * z * z + c});
}

void xMat4x3Rot(xMat4x3* m, const xVec3* axis, float a, const xVec3* point)
{
    // Copied first because point may be the position of m itself.
    xVec3 p = *point;
    xMat3x3RotC(m, axis->x, axis->y, axis->z, a);
    // Chosen so that the point stays put: p * M + pos gives p again.
    m->pos = p - rmul(*m, p);
}

void xMat3x3RMulRotY(xMat3x3* o, const xMat3x3* m, float a)
{
    float c = icos(a);
    float s = isin(a);
    // Multiplies a row by the matrix of xMat3x3RotY with the zero terms left out. The turn
    // therefore comes after m's own rotation, and the y components do not change.
    auto turn = [c, s](const xVec3& r) { return xVec3{c * r.x + s * r.z, r.y, c * r.z - s * r.x}; };
    xVec3 right = turn(m->right);
    xVec3 up = turn(m->up);
    xVec3 at = turn(m->at);
    if (o != m)
        o->flags = 0;
    o->right = right;
    o->up = up;
    o->at = at;
}

void xMat3x3Euler(xMat3x3* m, float yaw, float pitch, float roll)
{
    float sy = isin(yaw), cy = icos(yaw);
    float sp = isin(pitch), cp = icos(pitch);
    float sr = isin(roll), cr = icos(roll);
    // With pitch and roll at 0 the rows are those of xMat3x3RotY(yaw).
    set_rows(m, xVec3{cy * cr + sy * sp * sr, cp * sr, cy * sp * sr - sy * cr},
             xVec3{sy * sp * cr - cy * sr, cp * cr, sy * sr + cy * sp * cr}, xVec3{sy * cp, -sp, cy * cp});
}

void xMat3x3Euler(xMat3x3* m, const xVec3* ypr)
{
    xMat3x3Euler(m, ypr->x, ypr->y, ypr->z);
}

void xMat3x3GetEuler(const xMat3x3* m, xVec3* ypr)
{
    // The Euler builder stores -sin(pitch) in at.y.
    float pitch = -xasin(m->at.y);
    float yaw;
    float roll;
    if (pitch > -xHalfPi && pitch < xHalfPi)
    {
        // Away from the poles cos(pitch) is positive and cancels out of both quotients. Yaw and
        // roll come back in [0, 2pi), while pitch keeps its sign.
        yaw = xatan2(m->at.x, m->at.z);
        roll = xatan2(m->right.y, m->up.y);
    }
    else if (pitch >= xHalfPi)
    {
        // Looking straight down or up, yaw and roll turn about one axis; all of
        // it goes to yaw, with the sign that rebuilds the same matrix.
        yaw = xatan2(m->up.x, m->right.x);
        roll = 0.0f;
    }
    else
    {
        yaw = xatan2(-m->up.x, m->right.x);
        roll = 0.0f;
    }
    *ypr = xVec3{yaw, pitch, roll};
}

float xMat3x3LookVec(xMat3x3* m, const xVec3* dir)
{
    xVec3 d = *dir;
    xVec3 at;
    float len = xVec3Normalize(&at, &d);
    at = -at;
    if (std::fabs(1.0f - at.y) < 0.00001f)
    {
        set_rows(m, xVec3{1.0f, 0.0f, 0.0f}, xVec3{0.0f, 0.0f, 1.0f}, xVec3{0.0f, -1.0f, 0.0f});
        return len;
    }
    if (std::fabs(1.0f + at.y) < 0.00001f)
    {
        set_rows(m, xVec3{-1.0f, 0.0f, 0.0f}, xVec3{0.0f, 0.0f, -1.0f}, xVec3{0.0f, 1.0f, 0.0f});
        return len;
    }
    if (std::fabs(d.x) < 0.00001f && std::fabs(d.z) < 0.00001f)
    {
        set_rows(m, g_X3, g_Y3, g_Z3);
        return 0.0f;
    }
    // Only directions clearly off the vertical get here, so level_frame has a horizontal part to
    // normalise. The at row is the reverse of dir.
    level_frame(m, at);
    return len;
}

float xMat3x3LookAt(xMat3x3* m, const xVec3* p, const xVec3* q)
{
    xVec3 d = *q - *p;
    return xMat3x3LookVec(m, &d);
}

float xMat3x3LookVec3(xMat3x3* m, const xVec3* dir)
{
    float len = dir->length();
    if (len >= -0.00001f && len <= 0.00001f)
    {
        set_rows(m, g_X3, g_Y3, g_Z3);
        return 0.0f;
    }
    xVec3 at = *dir / len;
    xVec3 a = at.get_abs();
    xVec3 right;
    // Drops the smallest component of at and swaps the other two with one sign changed, which
    // gives a perpendicular vector that cannot be near zero. For at = (0.6, 0.8, 0) right is (0.8,
    // -0.6, 0).
    if (a.x < a.y && a.x < a.z)
        right = xVec3{0.0f, at.z, -at.y};
    else if (a.y < a.z)
        right = xVec3{-at.z, 0.0f, at.x};
    else
        right = xVec3{at.y, -at.x, 0.0f};
    right.normalize();
    set_rows(m, right, right.cross(at), at);
    return len;
}
