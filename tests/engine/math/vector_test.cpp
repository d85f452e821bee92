/*
 * Checks vectors, matrices, quaternions and bounding helpers against hand-worked values, or
 * against a second route through the same library, such as a product of single-axis turns. The
 * tests share a few conventions: matrix rows are the images of the x, y and z axes, a product
 * applies its left factor first, and Euler triples hold yaw, pitch and roll in radians. The
 * fixture runs xMath3Init before a test body starts. One table of angles feeds three tests, so a
 * new row there must suit the Euler composition and both round trips.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/xMath3.h"
#include "engine/math/xMath3Geom.h"

namespace {

// The tolerance is absolute and applies to each component; 0 asks for equal values. The checks are
// non-fatal, so a table loop goes on to its next case after a mismatch.
void expect_vec(const xVec3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Looks at the three axis rows alone. A test that cares about pos or flags has to check them
// itself.
void expect_same_rows(const xMat3x3& a, const xMat3x3& b, float tol = 1e-5f)
{
    expect_vec(a.right, b.right.x, b.right.y, b.right.z, tol);
    expect_vec(a.up, b.up.x, b.up.y, b.up.z, tol);
    expect_vec(a.at, b.at.x, b.at.y, b.at.z, tol);
}

class Math3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xMath3Init();
    }
};

// The returned length doubles as a status: 0 means the input was too short and (0, 1, 0) was
// stored instead. A length of 0.001 already counts as too short, so callers can't take the
// fallback as proof of an exact zero vector.
TEST_F(Math3, NormalizeFallbacks)
{
    struct Case
    {
        xVec3 in;
        xVec3 out;
        float length;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{0, 0, 1.000004f}, {0, 0, 1.000004f}, 1.0f},
        {{3, 0, 4}, {0.6f, 0, 0.8f}, 5.0f},
        {{0.001f, 0, 0}, {0, 1, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        xVec3 o;
        EXPECT_NEAR(xVec3Normalize(&o, &c.in), c.length, 1e-5f);
        expect_vec(o, c.out.x, c.out.y, c.out.z);
        EXPECT_NEAR(xVec3NormalizeFast(&o, &c.in), c.length, 1e-5f);
        expect_vec(o, c.out.x, c.out.y, c.out.z);
    }
    xVec3 v = {0, 0, 2};
    xVec3Normalize(&v, &v);
    expect_vec(v, 0, 0, 1);
}

// The fallback is stored as passed, without scaling: (0, 0, 7) keeps its length of 7. A length of
// 0.001 triggers it, while 0.02 is still long enough to be scaled to (1, 0, 0).
TEST_F(Math3, SafeNormalize)
{
    xVec3 v = {0.001f, 0, 0};
    v.safe_normalize(xVec3{0, 0, 7});
    expect_vec(v, 0, 0, 7);
    v = {0.02f, 0, 0};
    v.up_normalize();
    expect_vec(v, 1, 0, 0);
    v = {0, 0, 0};
    v.right_normalize();
    expect_vec(v, 1, 0, 0);
}

TEST_F(Math3, VectorBasics)
{
    xVec3 a = {1, 2, 3}, b = {4, 5, 6}, o;
    xVec3Cross(&o, &a, &b);
    expect_vec(o, -3, 6, -3);
    EXPECT_FLOAT_EQ(xVec3Dot(&a, &b), 32.0f);
    xVec3Lerp(&o, &a, &b, 0.5f);
    expect_vec(o, 2.5f, 3.5f, 4.5f);
    EXPECT_FLOAT_EQ(xVec3Dist2(&a, &b), 27.0f);
    expect_vec(b / 2.0f, 2, 2.5f, 3);
    xVec3 x = g_X3, y = g_Y3;
    expect_vec(x.cross(y), 0, 0, 1);
    xVec2 p = {3, 4};
    EXPECT_NEAR(p.length(), 5.0f, 1e-5f);
    p.normalize();
    EXPECT_NEAR(p.x, 0.6f, 1e-5f);
}

TEST_F(Math3, IdentityIsFilledAtStartup)
{
    xMat4x3 m;
    xMat4x3Identity(&m);
    expect_vec(m.right, 1, 0, 0);
    expect_vec(m.up, 0, 1, 0);
    expect_vec(m.at, 0, 0, 1);
    expect_vec(m.pos, 0, 0, 0);
    EXPECT_EQ(m.flags, 0u);
}

// Counter-clockwise seen from each axis's positive end: x->y about z, y->z about x, z->x about y.
TEST_F(Math3, AxisRotationsTurnBasisVectors)
{
    struct Case
    {
        void (*rot)(xMat3x3*, float);
        xVec3 from;
        xVec3 to;
    } cases[] = {
        {xMat3x3RotZ, {1, 0, 0}, {0, 1, 0}},
        {xMat3x3RotX, {0, 1, 0}, {0, 0, 1}},
        {xMat3x3RotY, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        xMat3x3 m;
        c.rot(&m, xHalfPi);
        xVec3 o;
        xMat3x3RMulVec(&o, &m, &c.from);
        expect_vec(o, c.to.x, c.to.y, c.to.z);
        // from x to is the axis that carries one onto the other by a quarter turn, e.g. x cross y
        // = z, so the general rotation must agree with the single-axis one.
        xMat3x3RotC(&m, c.from.cross(c.to).x, c.from.cross(c.to).y, c.from.cross(c.to).z, xHalfPi);
        xMat3x3RMulVec(&o, &m, &c.from);
        expect_vec(o, c.to.x, c.to.y, c.to.z);
    }
}

// The axis is deliberately not of unit length: at angle 0 it must drop out, leaving exact ones and
// zeros, hence the tolerance of 0.
TEST_F(Math3, RotCZeroAngleIsIdentity)
{
    xMat3x3 m;
    xMat3x3RotC(&m, 3.0f, -7.0f, 0.5f, 0.0f);
    expect_same_rows(m, g_I3, 0.0f);
}

struct Euler
{
    float yaw, pitch, roll;
};

// Pitch stays strictly inside +-pi/2 (largest here is 1.3), because beyond that the same matrix
// reads back as different angles. Rows at the poles belong in EulerAtThePoles.
const Euler kEulers[] = {
    {0.0f, 0.0f, 0.0f}, {xHalfPi, 0.0f, 0.0f}, {0.3f, 0.2f, 0.1f},   {2.5f, -0.7f, 4.0f},
    {5.9f, 1.2f, 0.4f}, {1.0f, -1.3f, 3.0f},   {4.0f, 0.5f, 6.0f}, {0.01f, 0.0f, 6.2f},
};

TEST_F(Math3, EulerIsRollThenPitchThenYaw)
{
    for (const Euler& e : kEulers)
    {
        xMat3x3 m, rz, rx, ry, t;
        xMat3x3Euler(&m, e.yaw, e.pitch, e.roll);
        xMat3x3RotZ(&rz, e.roll);
        xMat3x3RotX(&rx, e.pitch);
        xMat3x3RotY(&ry, e.yaw);
        xMat3x3Mul(&t, &rz, &rx);
        xMat3x3Mul(&t, &t, &ry);
        expect_same_rows(m, t);
        // Roll is missing from this formula because it is applied first and turns about the z
        // axis, which at is the image of. Yaw pi/2 with pitch 0 gives (1, 0, 0).
        expect_vec(m.at, std::sin(e.yaw) * std::cos(e.pitch), -std::sin(e.pitch), std::cos(e.yaw) * std::cos(e.pitch));
        // up cross at equal to right shows a proper rotation; a mirrored matrix would give the
        // opposite sign.
        xVec3 handed = m.up.cross(m.at);
        expect_vec(handed, m.right.x, m.right.y, m.right.z);
        EXPECT_EQ(m.flags, 0u);
    }
}

TEST_F(Math3, EulerQuarterYawLooksAlongX)
{
    xMat3x3 m;
    xMat3x3Euler(&m, xHalfPi, 0, 0);
    expect_vec(m.at, 1, 0, 0);
    expect_vec(m.right, 0, 0, -1);
    xVec3 e;
    xMat3x3GetEuler(&m, &e);
    EXPECT_NEAR(e.x, xHalfPi, 1e-5f);
    EXPECT_NEAR(e.y, 0.0f, 1e-5f);

    xMat3x3Euler(&m, 0, 0.5f, 0);
    EXPECT_LT(m.at.y, 0.0f); // positive pitch tips the view down
}

TEST_F(Math3, EulerRoundTrips)
{
    for (const Euler& e : kEulers)
    {
        xMat3x3 m;
        xVec3 in = {e.yaw, e.pitch, e.roll};
        xMat3x3Euler(&m, &in);
        xVec3 out;
        xMat3x3GetEuler(&m, &out);
        // Yaw and roll are compared as wrapped differences: an input of 0 may come back just under
        // a full turn, which is the same angle but about 6.28 away by plain subtraction.
        EXPECT_NEAR(std::fabs(xDangleClamp(out.x - e.yaw)), 0.0f, 1e-4f) << e.yaw;
        EXPECT_NEAR(out.y, e.pitch, 1e-4f);
        EXPECT_NEAR(std::fabs(xDangleClamp(out.z - e.roll)), 0.0f, 1e-4f) << e.roll;
        EXPECT_GE(out.x, 0.0f);
        EXPECT_LT(out.x, xTwoPi);
        EXPECT_GE(out.z, 0.0f);
    }
}

TEST_F(Math3, EulerAtThePoles)
{
    struct Case
    {
        float yaw, pitch, roll;
    } cases[] = {{0.7f, xHalfPi, 0.0f}, {0.7f, -xHalfPi, 0.0f}, {2.0f, xHalfPi, 0.5f}, {5.0f, -xHalfPi, 1.5f}};
    for (const Case& c : cases)
    {
        xMat3x3 m;
        xMat3x3Euler(&m, c.yaw, c.pitch, c.roll);
        xVec3 out;
        xMat3x3GetEuler(&m, &out);
        EXPECT_EQ(out.z, 0.0f);
        EXPECT_GE(out.x, 0.0f);
        EXPECT_LT(out.x, xTwoPi);
        xMat3x3 back;
        xMat3x3Euler(&back, &out);
        expect_same_rows(back, m, 1e-3f);
    }
}

// The output may be the left or the right factor. Writing rows straight into it would feed
// half-finished values into later rows; the zero tolerance demands the same result as with a
// separate output.
TEST_F(Math3, MulMayWriteOntoAnInput)
{
    xMat3x3 a, b, c;
    xMat3x3Euler(&a, 0.3f, 0.4f, 0.5f);
    xMat3x3Euler(&b, 1.3f, -0.4f, 2.5f);
    xMat3x3Mul(&c, &a, &b);
    xMat3x3 a2 = a, b2 = b;
    xMat3x3Mul(&a2, &a2, &b);
    xMat3x3Mul(&b2, &a, &b2);
    expect_same_rows(a2, c, 0.0f);
    expect_same_rows(b2, c, 0.0f);
}

TEST_F(Math3, FrameInverseAndTransforms)
{
    xMat4x3 m;
    xMat3x3Euler(&m, 0.8f, 0.3f, -0.2f);
    m.pos = {1, 2, 3};
    xMat4x3 inv, prod;
    xMat4x3OrthoInv(&inv, &m);
    xMat4x3Mul(&prod, &m, &inv);
    expect_same_rows(prod, g_I3);
    expect_vec(prod.pos, 0, 0, 0);

    xVec3 p = {4, -5, 6}, w, l;
    xMat4x3Toworld(&w, &m, &p);
    xMat4x3Tolocal(&l, &m, &w);
    expect_vec(l, 4, -5, 6, 1e-4f);

    // Takes just the rotation part of m. Multiplying by the transpose from one side must equal
    // multiplying by the original from the other.
    xMat3x3 t = m;
    xMat3x3Transpose(&t, &t);
    xVec3 a, b;
    xMat3x3RMulVec(&a, &t, &p);
    xMat3x3LMulVec(&b, &m, &p);
    expect_vec(a, b.x, b.y, b.z);

    xMat4x3OrthoInv(&m, &m); // in place
    expect_same_rows(m, inv);
}

// The point is the fixed centre: (2, 0, 0) lies (1, 0, 0) from it, a quarter turn about z makes
// that (0, 1, 0), and adding the point back gives (1, 1, 0).
TEST_F(Math3, RotateAboutAPoint)
{
    xMat4x3 m;
    xVec3 axis = {0, 0, 1}, point = {1, 0, 0}, p = {2, 0, 0}, o;
    xMat4x3Rot(&m, &axis, xHalfPi, &point);
    xMat4x3Toworld(&o, &m, &p);
    expect_vec(o, 1, 1, 0);
    xMat4x3Toworld(&o, &m, &point);
    expect_vec(o, 1, 0, 0);
}

// The yaw comes after m, as the right factor. m has pitch and roll too, so the swapped order would
// not match.
TEST_F(Math3, RMulRotYMatchesTheProduct)
{
    xMat3x3 m, ry, t, o;
    xMat3x3Euler(&m, 0.4f, 0.9f, 1.1f);
    xMat3x3RotY(&ry, 0.6f);
    xMat3x3Mul(&t, &m, &ry);
    xMat3x3RMulRotY(&o, &m, 0.6f);
    expect_same_rows(o, t);
}

// For a level direction at points against dir, but for straight up and down the table has at along
// dir. A zero direction gets the rows of straight up, and only the returned length of 0 tells them
// apart.
TEST_F(Math3, LookVec)
{
    struct Case
    {
        xVec3 dir;
        float length;
        xVec3 right, up, at;
    } cases[] = {
        {{0, 0, 5}, 5.0f, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, -3, 0}, 3.0f, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 2, 0}, 2.0f, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 0}, 0.0f, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        xMat3x3 m;
        EXPECT_NEAR(xMat3x3LookVec(&m, &c.dir), c.length, 1e-5f);
        expect_vec(m.right, c.right.x, c.right.y, c.right.z);
        expect_vec(m.up, c.up.x, c.up.y, c.up.z);
        expect_vec(m.at, c.at.x, c.at.y, c.at.z);
    }

    xMat3x3 m;
    xVec3 p = {0, 0, 0}, q = {3, 1, 2};
    xMat3x3LookAt(&m, &p, &q);
    EXPECT_NEAR(m.right.y, 0.0f, 1e-6f); // never rolls
    xVec3 away = (p - q).normal();
    expect_vec(m.at, away.x, away.y, away.z);
    expect_vec(m.up.cross(m.at), m.right.x, m.right.y, m.right.z);
}

// Unlike xMat3x3LookVec with a slanted direction, at runs along dir here and right is at cross up,
// so the two results can't be swapped for one another.
TEST_F(Math3, LookVec3IsLeftHanded)
{
    xMat3x3 m;
    xVec3 dir = {1, 2, 3};
    EXPECT_NEAR(xMat3x3LookVec3(&m, &dir), std::sqrt(14.0f), 1e-5f);
    xVec3 at = dir.normal();
    expect_vec(m.at, at.x, at.y, at.z);
    expect_vec(m.at.cross(m.up), m.right.x, m.right.y, m.right.z);
    xVec3 zero = {0, 0, 0};
    EXPECT_EQ(xMat3x3LookVec3(&m, &zero), 0.0f);
    expect_same_rows(m, g_I3, 0.0f);
}

TEST_F(Math3, QuaternionFromMatrixCases)
{
    xQuat q;
    xQuatFromMat(&q, &g_I3);
    expect_vec(q.v, 0, 0, 0);
    EXPECT_FLOAT_EQ(q.s, 1.0f);

    // A half turn about y. The trace is -1 + 1 - 1 = -1, which makes s 0, so the vector part can't
    // be found by dividing by s. The bare zeros fill the field after each row.
    xMat3x3 half = {{-1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, -1}, 0};
    xQuatFromMat(&q, &half);
    expect_vec(q.v, 0, 1, 0);
    EXPECT_NEAR(q.s, 0.0f, 1e-6f);
}

// For the same axis and angle the quaternion's matrix is the transpose, and so the inverse, of the
// one from xMat3x3RotC. Mixing the two without a transpose turns the wrong way. The last axis is
// also of unit length: 0.2304 + 0.36 + 0.4096 = 1.
TEST_F(Math3, QuaternionTurnsOppositeToRotC)
{
    const xVec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.48f, 0.6f, 0.64f}};
    for (const xVec3& axis : axes)
    {
        for (float a : {0.3f, 1.7f, 3.0f, -2.2f})
        {
            xQuat q;
            xQuatFromAxisAngle(&q, &axis, a);
            xMat3x3 fromQuat, rot, rotT;
            xQuatToMat(&q, &fromQuat);
            xMat3x3RotC(&rot, axis.x, axis.y, axis.z, a);
            xMat3x3Transpose(&rotT, &rot);
            expect_same_rows(fromQuat, rotT);
        }
    }
}

TEST_F(Math3, QuaternionMatrixEulerRoundTrips)
{
    for (const Euler& e : kEulers)
    {
        xMat3x3 m, back;
        xMat3x3Euler(&m, e.yaw, e.pitch, e.roll);
        xQuat q, q2;
        xQuatFromMat(&q, &m);
        EXPECT_NEAR(xQuatLength2(&q), 1.0f, 1e-4f);
        // q and -q stand for one rotation. Settling on s >= 0 is what lets q2 be compared with q
        // component by component below.
        EXPECT_GE(q.s, 0.0f);
        xQuatToMat(&q, &back);
        expect_same_rows(back, m, 1e-4f);
        xQuatFromMat(&q2, &back);
        expect_vec(q2.v, q.v.x, q.v.y, q.v.z, 1e-4f);
        xVec3 out;
        xMat3x3GetEuler(&back, &out);
        EXPECT_NEAR(std::fabs(xDangleClamp(out.x - e.yaw)), 0.0f, 1e-3f);
        EXPECT_NEAR(out.y, e.pitch, 1e-3f);
        EXPECT_NEAR(std::fabs(xDangleClamp(out.z - e.roll)), 0.0f, 1e-3f);
    }
}

TEST_F(Math3, QuaternionNormalizeFallback)
{
    xQuat zero = {{0, 0, 0}, 0}, o;
    EXPECT_EQ(xQuatNormalize(&o, &zero), 0.0f);
    expect_vec(o.v, 0, 0, 0);
    EXPECT_EQ(o.s, 1.0f);
    EXPECT_EQ(xQuatNormalize(&zero, &zero), 0.0f);
    EXPECT_EQ(zero.s, 1.0f);
    xQuat q = {{0, 3, 0}, 4};
    EXPECT_NEAR(xQuatNormalize(&q, &q), 5.0f, 1e-5f);
    EXPECT_NEAR(q.s, 0.8f, 1e-6f);
}

TEST_F(Math3, SlerpAndDiff)
{
    xQuat a, b, o;
    xVec3 y = {0, 1, 0};
    xQuatFromAxisAngle(&a, &y, 0.4f);
    // The same rotation with its signs flipped. The blend must notice this and stay at a for each
    // t, t = 1 included, rather than swing the long way round.
    xQuat neg = {-a.v, -a.s};
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        xQuatSlerp(&o, &a, &neg, t);
        expect_vec(o.v, a.v.x, a.v.y, a.v.z);
        EXPECT_NEAR(o.s, a.s, 1e-5f);
    }

    xQuatFromAxisAngle(&a, &y, 0.0f);
    xQuatFromAxisAngle(&b, &y, xHalfPi);
    xQuatSlerp(&o, &a, &b, 0.5f);
    EXPECT_NEAR(xQuatGetAngle(&o), xHalfPi / 2, 1e-4f);

    xQuatDiff(&o, &a, &b);
    EXPECT_NEAR(xQuatGetAngle(&o), xHalfPi, 1e-4f);
    xQuatMul(&o, &b, &b);
    EXPECT_NEAR(xQuatGetAngle(&o), xPi, 1e-4f);

    xVec3 axis;
    float angle;
    xQuatToAxisAngle(&b, &axis, &angle);
    expect_vec(axis, 0, 1, 0);
    EXPECT_NEAR(angle, xHalfPi, 1e-5f);
}

TEST_F(Math3, BoxHelpers)
{
    xBox box = {{1, 1, 1}, {-1, -1, -1}};
    for (xVec3 p : {xVec3{1, 0, 0}, xVec3{-1, -1, -1}, xVec3{0, 0, 0}})
        EXPECT_TRUE(xPointInBox(&box, &p));
    xVec3 out = {1.0001f, 0, 0};
    EXPECT_FALSE(xPointInBox(&box, &out));

    xMat4x3 m;
    xMat3x3RotZ(&m, xPi / 4);
    m.pos = {10, 0, 0};
    // A flat square turned by 45 degrees: corner (1, 1) lands on (0, sqrt 2), so the half extent
    // grows from 1 to about 1.414 around the centre at x = 10.
    xBox unit = {{1, 1, 0}, {-1, -1, 0}}, o;
    xBoxInitBoundOBB(&o, &unit, &m);
    float r2 = std::sqrt(2.0f);
    expect_vec(o.upper, 10 + r2, r2, 0, 1e-5f);
    expect_vec(o.lower, 10 - r2, -r2, 0, 1e-5f);

    xVec3 c = {0, 0, 0}, n = {0, 1, 0};
    xBoxFromCircle(&o, &c, &n, 2.0f);
    expect_vec(o.upper, 2, 0, 2);
    // The box must hold both end discs, so sideways the larger radius, 2, wins over 1, while y
    // runs from the base at 0 to the height of 3.
    xBoxFromCone(&o, &c, &n, 3.0f, 1.0f, 2.0f);
    expect_vec(o.upper, 2, 3, 2);
    expect_vec(o.lower, -2, 0, -2);

    xCapsule cap = {{0, 0, 0}, {2, -1, 0}, 0.5f};
    xBoxInitBoundCapsule(&o, &cap);
    expect_vec(o.upper, 2.5f, 0.5f, 0.5f);
    expect_vec(o.lower, -0.5f, -1.5f, -0.5f);
}

// dist holds the squared distance. Past an end, norm is the offset from that end; for the point
// beside the segment it is p - a, so its squared length of 5 differs from dist, which is 4.
TEST_F(Math3, SegmentDistance)
{
    xVec3 a = {0, 0, 0}, b = {2, 0, 0};
    struct Case
    {
        xVec3 p;
        float dist2;
        xVec3 norm;
    } cases[] = {
        {{1, 2, 0}, 4.0f, {1, 2, 0}},
        {{-1, 1, 0}, 2.0f, {-1, 1, 0}},
        {{4, 0, 1}, 5.0f, {2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        xIsect is = {};
        xLine3VecDist2(&a, &b, &c.p, &is);
        EXPECT_NEAR(is.dist, c.dist2, 1e-5f);
        expect_vec(is.norm, c.norm.x, c.norm.y, c.norm.z);
    }
}

// The acceleration of 4 pulls y down: at t = 2, y = 10 + 2*2 - 4*2*2/2 = 6 and the y velocity is 2
// - 4*2 = -6, while x moves on at a steady 1.
TEST_F(Math3, Parabola)
{
    xParabola p = {{0, 10, 0}, {1, 2, 0}, 4.0f, 0.0f, 5.0f};
    xVec3 o;
    xParabolaEvalPos(&p, &o, 2.0f);
    expect_vec(o, 2, 6, 0);
    xParabolaEvalVel(&p, &o, 2.0f);
    expect_vec(o, 1, -6, 0);
}

} // namespace
