/*
 * Builds spheres, boxes and oriented boxes and checks their enclosing shapes and their hits
 * against each other, rays and points. The two helpers fill a zeroed bound and finish with
 * xBoundUpdate, so its derived data matches its shape. Queries report through the k_HIT_IT flag of
 * an xCollis, and that flag must also be cleared on a miss.
 */
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {
// The type and shape are set before xBoundUpdate, which works from them; a bound changed
// afterwards needs another update.
xBound sphereBound(xVec3 c, float r)
{
    xBound b;
    std::memset(&b, 0, sizeof b);
    b.type = k_XBOUNDTYPE_SPHERE;
    b.sph = {c, r};
    xBoundUpdate(&b);
    return b;
}

// The matrix is kept by pointer, so it must outlive the bound. Box corners are given upper first.
xBound boxBound(xBox box, uint8_t type = k_XBOUNDTYPE_BOX, xMat4x3* m = nullptr)
{
    xBound b;
    std::memset(&b, 0, sizeof b);
    b.type = type;
    b.box.box = box;
    b.mat = m;
    xBoundUpdate(&b);
    return b;
}

class Bounds : public ::testing::Test {
protected:
    void SetUp() override { xQuickCullInit(&xqc_def_ctrl, -100, -100, -100, 100, 100, 100); }
};

TEST_F(Bounds, EnclosingBoxOfSphere)
{
    xBound b = sphereBound({1, 1, 1}, 2);
    xBox box;
    xBoundGetBox(box, b);
    EXPECT_EQ(box.upper.x, 3);
    EXPECT_EQ(box.lower.z, -1);
}

TEST_F(Bounds, ScaledOrientedBoxSphereAndRay)
{
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.right *= 2.0f;
    m.up *= 2.0f;
    m.at *= 2.0f;
    m.pos = {5, 0, 0};
    xBound b = boxBound({{1, 1, 1}, {-1, -1, -1}}, k_XBOUNDTYPE_OBB, &m);
    EXPECT_FLOAT_EQ(xBoundCenter(&b)->x, 5);
    xSphere s;
    xBoundGetSphere(s, b);
    // The matrix doubles the half size of 1, so the corner is 2 * sqrt(3) from the centre.
    EXPECT_NEAR(s.r, 2 * std::sqrt(3.0f), 1e-5f);
    xRay3 r = {{0, 1.5f, 0}, {10, 0, 0}, 0, 0, 0};
    xCollis c = {};
    xRayHitsBound(&r, &b, &c);
    EXPECT_TRUE(c.flags & k_HIT_IT);
    // The distance is in multiples of the unnormalised direction: the near face is at 5 - 2 = 3,
    // and 3 / 10 = 0.3. The height 1.5 hits only because the scale is applied.
    EXPECT_NEAR(c.dist, 0.3f, 1e-5f);
    xRay3 above = {{0, 2.5f, 0}, {10, 0, 0}, 0, 0, 0};
    xRayHitsBound(&above, &b, &c);
    EXPECT_FALSE(c.flags & k_HIT_IT);
}

TEST_F(Bounds, PairTable)
{
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.pos = {1, 0, 0};
    xBound sph = sphereBound({0, 0, 0}, 1);
    xBound box = boxBound({{1.5f, 1, 1}, {0.5f, -1, -1}});
    xBound obb = boxBound({{1, 1, 1}, {-1, -1, -1}}, k_XBOUNDTYPE_OBB, &m);
    // The pairs marked as having no test do overlap, so their miss comes from the order or
    // combination of types, not from the geometry.
    struct {
        const char* name;
        const xBound* a;
        const xBound* b;
        bool hit;
    } cases[] = {
        {"sphere-sphere", &sph, &sph, true}, {"sphere-box", &sph, &box, true}, {"box-sphere", &box, &sph, true},
        {"sphere-obb", &sph, &obb, true},    {"box-obb", &box, &obb, true},    {"box-box: no test", &box, &box, false},
        {"obb first: no test", &obb, &sph, false},
    };
    for (auto& k : cases) {
        xCollis c = {};
        xBoundHitsBound(k.a, k.b, &c);
        EXPECT_EQ(bool(c.flags & k_HIT_IT), k.hit) << k.name;
    }
}

TEST_F(Bounds, QuickCullRejectsBeforeGeometry)
{
    xBound a = sphereBound({-50, 0, 0}, 1);
    xBound b = sphereBound({50, 0, 0}, 1);
    xCollis c = {};
    // The flag starts set, to show that an early rejection clears it too.
    c.flags = k_HIT_IT;
    xBoundHitsBound(&a, &b, &c);
    EXPECT_FALSE(c.flags & k_HIT_IT);
}

TEST_F(Bounds, TypeZeroKeepsItsRange)
{
    xBound b;
    std::memset(&b, 0, sizeof b);
    b.qcd.xmin = 17;
    xBoundUpdate(&b);
    EXPECT_EQ(b.qcd.xmin, 17);
}

TEST_F(Bounds, PointInBound)
{
    xMat4x3 m;
    xMat4x3Identity(&m);
    xMat3x3RotY(&m, xPi / 4);
    xBound obb = boxBound({{1, 1, 1}, {-1, -1, -1}}, k_XBOUNDTYPE_OBB, &m);
    // Turned by 45 degrees, the box reaches sqrt(2), about 1.41, along x. The point (1.3, 1.3)
    // lies about 1.84 out along a face normal, past the face at 1.
    xVec3 corner = {1.3f, 0, 0};  // inside the turned box, outside the unturned one
    xCollis c = {};
    xVecHitsBound(&corner, &obb, &c);
    EXPECT_TRUE(c.flags & k_HIT_IT);
    xVec3 out = {1.3f, 0, 1.3f};
    xVecHitsBound(&out, &obb, &c);
    EXPECT_FALSE(c.flags & k_HIT_IT);
}
}  // namespace
