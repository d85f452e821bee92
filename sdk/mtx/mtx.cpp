/*
 * Builds, combines and applies 3x4 transforms, and builds 4x4 projections and a camera matrix. A
 * 3x4 matrix holds a 3x3 part and a translation in column 3; its fourth row is taken to be 0 0 0 1
 * and is never stored. Functions that read one matrix while making another work in a local copy
 * and write the result last, so input and output may be the same matrix. There is no shared state.
 */
#include "sdk/mtx/mtx.h"

#include <cmath>
#include <cstring>

void PSMTXIdentity(Mtx m) {
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void PSMTXCopy(const Mtx src, Mtx dst) {
    if (src != dst) std::memmove(dst, src, sizeof(Mtx));
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab) {
    Mtx t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
        // The unstored fourth row of b adds a's translation to column 3 only. Moving by 5 after
        // moving by 3 along x gives 1 * 3 + 5 = 8.
        t[r][3] += a[r][3];
    }
    std::memcpy(ab, t, sizeof(Mtx));
}

// Divides the cofactors of the 3x3 part by its determinant, then works out the translation that
// undoes m's. A scale of 2 with x translation 6 becomes a scale of 0.5 with translation -(0.5 * 6)
// = -3.
u32 PSMTXInverse(const Mtx m, Mtx inv) {
    f32 det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
              m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Only an exact zero is refused; a tiny determinant still goes through and gives very large
    // entries.
    if (det == 0.0f) return 0;
    f32 k = 1.0f / det;
    Mtx t;
    t[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    t[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    t[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    t[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    t[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    t[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    t[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    t[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    t[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    for (int r = 0; r < 3; ++r) {
        t[r][3] = -(t[r][0] * m[0][3] + t[r][1] * m[1][3] + t[r][2] * m[2][3]);
    }
    std::memcpy(inv, t, sizeof(Mtx));
    return 1;
}

void PSMTXTranspose(const Mtx src, Mtx xpose) {
    Mtx t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = src[c][r];
        t[r][3] = 0.0f;
    }
    std::memcpy(xpose, t, sizeof(Mtx));
}

// Overwrites m with a pure scale; it does not multiply into what m held.
void PSMTXScale(Mtx m, f32 xS, f32 yS, f32 zS) {
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = xS;
    m[1][1] = yS;
    m[2][2] = zS;
}

void PSMTXTrans(Mtx m, f32 xT, f32 yT, f32 zT) {
    PSMTXIdentity(m);
    m[0][3] = xT;
    m[1][3] = yT;
    m[2][3] = zT;
}

// Treats s as a point, so the translation applies. The local result lets s and d be the same
// vector.
void PSMTXMultVec(const Mtx m, const Vec* s, Vec* d) {
    Vec r;
    r.x = m[0][0] * s->x + m[0][1] * s->y + m[0][2] * s->z + m[0][3];
    r.y = m[1][0] * s->x + m[1][1] * s->y + m[1][2] * s->z + m[1][3];
    r.z = m[2][0] * s->x + m[2][1] * s->y + m[2][2] * s->z + m[2][3];
    *d = r;
}

// Opposite planes must differ, as each distance is a divisor. With n = 1 and f = 11, fn is 0.1: z
// = -1 gives 0.1 - 1.1 = -1, and z = -11 gives 1.1 - 1.1 = 0.
void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    std::memset(m, 0, sizeof(Mtx44));
    f32 rl = 1.0f / (r - l), tb = 1.0f / (t - b), fn = 1.0f / (f - n);
    m[0][0] = 2.0f * rl;
    m[0][3] = -(r + l) * rl;
    m[1][1] = 2.0f * tb;
    m[1][3] = -(t + b) * tb;
    m[2][2] = -fn;
    m[2][3] = -f * fn;
    m[3][3] = 1.0f;
}

void C_MTXFrustum(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    std::memset(m, 0, sizeof(Mtx44));
    f32 rl = 1.0f / (r - l), tb = 1.0f / (t - b), fn = 1.0f / (f - n);
    m[0][0] = 2.0f * n * rl;
    m[0][2] = (r + l) * rl;
    m[1][1] = 2.0f * n * tb;
    m[1][2] = (t + b) * tb;
    m[2][2] = -n * fn;
    m[2][3] = -f * n * fn;
    // Makes w equal to -z, so the later divide shrinks things with distance.
    m[3][2] = -1.0f;
}

// A symmetric frustum given by its full vertical angle. At 90 degrees the half angle is 45 and cot
// is 1; an aspect of 2 then makes the x scale 0.5.
void C_MTXPerspective(Mtx44 m, f32 fovYDeg, f32 aspect, f32 n, f32 f) {
    f32 half = 0.5f * fovYDeg * 3.14159265358979f / 180.0f;
    f32 cot = std::cos(half) / std::sin(half);
    std::memset(m, 0, sizeof(Mtx44));
    f32 fn = 1.0f / (f - n);
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    m[2][2] = -n * fn;
    m[2][3] = -f * n * fn;
    m[3][2] = -1.0f;
}

static Vec normalized(Vec v) {
    f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction and is returned as it is, which avoids dividing by zero.
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

static Vec cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The rows are the camera's axes in world space. From (0,0,5) towards the origin with up (0,1,0),
// back is (0,0,1), right is (1,0,0), and the origin lands at z = -5.
void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target) {
    // The eye looks down its own -z axis.
    Vec back = normalized({camPos->x - target->x, camPos->y - target->y, camPos->z - target->z});
    // camUp need not be square to the view, but must not lie along it, or the cross product
    // vanishes. The true up below comes from two perpendicular unit vectors and needs no
    // normalizing.
    Vec right = normalized(cross(*camUp, back));
    Vec up = cross(back, right);
    const Vec* rows[3] = {&right, &up, &back};
    for (int r = 0; r < 3; ++r) {
        m[r][0] = rows[r]->x;
        m[r][1] = rows[r]->y;
        m[r][2] = rows[r]->z;
        m[r][3] = -(rows[r]->x * camPos->x + rows[r]->y * camPos->y + rows[r]->z * camPos->z);
    }
}
