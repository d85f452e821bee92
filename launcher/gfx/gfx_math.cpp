/*
 * Provides matrix and vector routines plus the start values for the random seeds and the sine and
 * arcsine tables. Camera matrices are composed from the smaller routines: the view is built from
 * an identity, and a roll, if given, is multiplied on. Points are rows multiplied from the left,
 * so in a product a x b the matrix a acts first. mthInitializeModule has to run before the seeds
 * or tables are read.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_math.h"

#include <cmath>
#include <cstring>

u32 __mthrndseed[4];
u32 __mthrndseedidx;
float __sintable[1024];
float __asintable[1024];

namespace {

MTH_VECTOR3 sub(const MTH_VECTOR3& a, const MTH_VECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MTH_VECTOR3 cross(const MTH_VECTOR3& a, const MTH_VECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const MTH_VECTOR3& a, const MTH_VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const MTH_VECTOR3& a) { return std::sqrt(dot(a, a)); }
MTH_VECTOR3 scale(const MTH_VECTOR3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

}  // namespace

void mthMat44_Identity(sMTHMATRIX44* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

void mthMat43_Identity(sMTHMATRIX43* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 1.0f;
}

MTH_VECTOR3 mthMat43_Apply(const sMTHMATRIX43* m, const MTH_VECTOR3& p) {
    return {p.x * m->m[0][0] + p.y * m->m[1][0] + p.z * m->m[2][0] + m->m[3][0],
            p.x * m->m[0][1] + p.y * m->m[1][1] + p.z * m->m[2][1] + m->m[3][1],
            p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2] + m->m[3][2]};
}

// Treats the missing fourth column as 0, 0, 0, 1, which is why b's translation is added to the
// last row alone. The output must be a different matrix from a and b, since it is written while
// they are still being read.
void mthMat43_MulMatF(sMTHMATRIX43* out, const sMTHMATRIX43* a, const sMTHMATRIX43* b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c];
            if (r == 3) v += b->m[3][c];
            out->m[r][c] = v;
        }
}

void mthMat32_ApplyV2(const sMTHMATRIX32* m, MTH_VECTOR2* v) {
    // Both inputs are saved first because v->x is overwritten before y is computed.
    const float x = v->x, y = v->y;
    v->x = x * m->m[0] + y * m->m[2] + m->m[4];
    v->y = x * m->m[1] + y * m->m[3] + m->m[5];
}

// Drops the fourth column, so the result is equivalent only for affine matrices, not for a
// projection.
void mthMat44_To43(const sMTHMATRIX44* src, sMTHMATRIX43* dst) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) dst->m[r][c] = src->at(r, c);
}

// The output must not be a or b: elements are stored while later ones still need the inputs.
void mthMat44_MulMatF(sMTHMATRIX44* out, const sMTHMATRIX44* a, const sMTHMATRIX44* b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += a->at(r, k) * b->at(k, c);
            out->at(r, c) = v;
        }
}

// Builds right, up and forward axes from the viewing direction. The two points must differ, since
// the direction is divided by its length.
void mthMat44_ComputeView(sMTHMATRIX44* out, const MTH_VECTOR3* from, const MTH_VECTOR3* to, const MTH_VECTOR3* up,
                          float roll) {
    mthMat44_Identity(out);
    MTH_VECTOR3 d = sub(*to, *from);
    d = scale(d, 1.0f / length(d));
    // Looking exactly along z gets a tiny x part, so d.x and d.y are never both zero from here on.
    if (d.x == 0.0f && d.y == 0.0f) d.x = 0.00001f;
    MTH_VECTOR3 r = cross(*up, d);
    // When up runs along the view direction the cross product vanishes. The substitute is
    // perpendicular to d: for d = (0, 1, 0) it is (0, 0, 1), and u becomes (1, 0, 0).
    if (length(r) < 0.0001f) r = {0.0f, -d.z, d.y};
    r = scale(r, 1.0f / length(r));
    const MTH_VECTOR3 u = cross(d, r);
    const MTH_VECTOR3 cols[3] = {r, u, d};
    for (int c = 0; c < 3; ++c) {
        // The axes go into columns so that a row vector times the matrix yields its distance along
        // each axis. The last row moves the eye to the origin: an eye at (0, 0, -5) looking at the
        // origin places the origin at z = 5.
        out->at(0, c) = cols[c].x;
        out->at(1, c) = cols[c].y;
        out->at(2, c) = cols[c].z;
        out->at(3, c) = -dot(cols[c], *from);
    }
    out->at(3, 3) = 1.0f;
    if (roll != 0.0f) {
        // The view is copied because the product cannot be written over its own input. Multiplying
        // the roll on the right turns the picture after the view transform.
        sMTHMATRIX44 rm, view = *out;
        mthMat44_ComputeRoll(&rm, roll);
        mthMat44_MulMatF(out, &view, &rm);
    }
}

// The angle is in radians and positive values turn x towards y: with a quarter turn (1, 0) becomes
// (0, 1).
void mthMat44_ComputeRoll(sMTHMATRIX44* out, float a) {
    mthMat44_Identity(out);
    const float c = std::cos(a), s = std::sin(a);
    out->at(0, 0) = c;
    out->at(0, 1) = s;
    out->at(1, 0) = -s;
    out->at(1, 1) = c;
}

// Takes the full field of view in radians and applies the same scale to x and y, so aspect ratio
// is not handled here. The distances must differ and f must not be zero.
void mthMat44_ComputePerspective(sMTHMATRIX44* out, float n, float f, float fov) {
    std::memset(out, 0, sizeof *out);
    // Everything is scaled by sin(h), which cancels in the division by w = z * s. Depth is q * (z
    // - n) / w: 0 at z = n and, since q * (f - n) equals s * f, 1 at z = f.
    const float h = fov / 2, c = std::cos(h), s = std::sin(h), q = s / (1.0f - n / f);
    out->m[0] = c;
    out->m[5] = c;
    out->m[10] = q;
    out->m[11] = s;
    out->m[14] = -q * n;
}

void mthMat44_ComputeInverse(sMTHMATRIX44* src, sMTHMATRIX44* out) {
    if (!out) out = src;
    const float* m = src->m;
    // Results collect in a local array, because out may be the same matrix as src and all
    // cofactors need the original values.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row using cofactors already computed. Scaling three axes by 2 gives
    // det = 8 and inv[0] = 4, so the first element ends as 0.5. A determinant within 0.0001 of 1
    // also skips the scaling.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A singular matrix yields the adjugate unscaled rather than infinities.
    const float k = (std::fabs(det - 1.0f) < 0.0001f || det == 0.0f) ? 1.0f : 1.0f / det;
    for (int i = 0; i < 16; ++i) out->m[i] = inv[i] * k;
}

void mthInitializeModule() {
    __mthrndseed[0] = 0;
    __mthrndseed[1] = 180;
    __mthrndseed[2] = 8;
    __mthrndseed[3] = 89;
    __mthrndseedidx = 0;
    const double pi = 3.14159265358979323846;
    // One full period from -pi: entry 256 is -1, entry 512 about 0 and entry 768 is 1. An index
    // for angle x is therefore offset by half the table.
    for (int i = 0; i < 1024; ++i) __sintable[i] = float(std::sin(2 * pi * i / 1024 - pi));
    // Dividing by 1023 rather than 1024 makes the last entry exactly asin(1), so the table covers
    // -1 to 1 inclusive.
    for (int i = 0; i < 1024; ++i) __asintable[i] = float(std::asin(2.0 * i / 1023 - 1));
}
