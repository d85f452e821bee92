/*
 * Checks pair tests between spheres, boxes, capsules, cylinders and rays on shapes small enough to
 * work out by hand, then the choice of a contact slot and the recentring of a parabola. Tests that
 * read a full record start from request(), whose flags choose what gets computed, and compare
 * vectors within 1e-5 through expectVec. The yes-or-no tests read no record. One test sets the
 * global xCollideStandOnQuery and has to put it back for the tests after it.
 */
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kAllRequests = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT | k_HIT_CALC_DEPEN | k_HIT_CALC_HDNG;

xCollis request(uint32_t flags)
{
    xCollis c;
    // Clearing the whole record gives fields that a call leaves alone the same value in two
    // records, which the byte comparison in BothArgumentOrdersGiveOneRecord relies on.
    std::memset(&c, 0, sizeof c);
    c.flags = flags;
    c.dist = k_XCOLLIS_NO_DIST;
    return c;
}

void expectVec(const xVec3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST(SphereSphere, TouchingHitsWithZeroDepen)
{
    xSphere a = {{0, 0, 0}, 1};
    xSphere b = {{2, 0, 0}, 1};
    xCollis c = request(kAllRequests);
    // The centres are 2 apart and the radii add up to 2, so exact contact counts as a hit. The
    // distance is measured to b's surface: 2 - 1 = 1.
    ASSERT_EQ(xSphereHitsSphere(&a, &b, &c), 1u);
    EXPECT_TRUE(c.flags & k_HIT_IT);
    EXPECT_NEAR(c.dist, 1, 1e-5f);
    expectVec(c.depen, 0, 0, 0, "depen");
    expectVec(c.toHit, 1, 0, 0, "toHit");
    expectVec(c.heading, 1, 0, 0, "heading");
    expectVec(c.normal, -1, 0, 0, "normal");
}

TEST(SphereSphere, ConcentricGivesZeroVectorsAndFallbackHeading)
{
    xSphere a = {{1, 1, 1}, 1};
    xSphere b = {{1, 1, 1}, 2};
    xCollis c = request(kAllRequests);
    // With equal centres there is no direction to normalise, so a plain division by the length
    // would give non-numbers; the heading falls back to +y instead.
    ASSERT_EQ(xSphereHitsSphere(&a, &b, &c), 1u);
    EXPECT_TRUE(c.flags & k_HIT_INSIDE);
    expectVec(c.toHit, 0, 0, 0, "toHit");
    expectVec(c.depen, 0, 0, 0, "depen");
    expectVec(c.heading, 0, 1, 0, "heading");
}

TEST(SphereSphere, MissClearsHitAndWritesOnlyRequested)
{
    xSphere a = {{0, 0, 0}, 1};
    xSphere far = {{5, 0, 0}, 1};
    // The hit flag is set beforehand, so the miss has to clear it rather than just leave it alone.
    xCollis c = request(k_HIT_IT);
    EXPECT_EQ(xSphereHitsSphere(&a, &far, &c), 0u);
    EXPECT_FALSE(c.flags & k_HIT_IT);
    xSphere near = {{1.5f, 0, 0}, 1};
    xCollis only = request(k_HIT_CALC_DEPEN);
    // The sevens are markers: toHit was not requested, so they must survive the call.
    only.toHit = {7, 7, 7};
    ASSERT_EQ(xSphereHitsSphere(&a, &near, &only), 1u);
    expectVec(only.toHit, 7, 7, 7, "untouched toHit");
    // Centres 1.5 apart with radii summing to 2 overlap by 0.5, and a is pushed away from b, along
    // -x.
    expectVec(only.depen, -0.5f, 0, 0, "depen from b toward a");
}

TEST(SphereBox, InsideCentreGetsUnitDepenTowardBoxCentre)
{
    xBox box = {{2, 2, 2}, {-2, -2, -2}};
    xSphere s = {{1, 0, 0}, 0.5f};
    xCollis c = request(kAllRequests);
    ASSERT_EQ(xSphereHitsBox(&s, &box, &c), 1u);
    EXPECT_TRUE(c.flags & k_HIT_INSIDE);
    expectVec(c.toHit, 1, 0, 0, "box centre to sphere centre");
    // This is a direction, not the shortest way out, which would be +x toward the face at 2.
    expectVec(c.depen, -1, 0, 0, "unit toward box centre");
}

TEST(SphereBox, BothArgumentOrdersGiveOneRecord)
{
    xBox box = {{1, 1, 1}, {-1, -1, -1}};
    // In order: overlapping a face, overlapping a corner (0.87 from it, radius 1), centre inside,
    // and a clear miss. The miss must also leave both records alike.
    const xSphere spheres[] = {{{1.5f, 0, 0}, 1}, {{1.5f, 1.5f, 1.5f}, 1}, {{0, 0.5f, 0}, 0.1f}, {{4, 0, 0}, 1}};
    for (const xSphere& s : spheres) {
        xCollis a = request(kAllRequests);
        xCollis b = request(kAllRequests);
        EXPECT_EQ(xSphereHitsBox(&s, &box, &a), xBoxHitsSphere(&box, &s, &b));
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
    xSphere face = {{1.5f, 0, 0}, 1};
    xCollis c = request(kAllRequests);
    ASSERT_EQ(xSphereHitsBox(&face, &box, &c), 1u);
    // The nearest box point is (1, 0, 0), 0.5 from the centre. That leaves 1 - 0.5 = 0.5 of the
    // radius inside the box, which is the length of depen.
    expectVec(c.toHit, -0.5f, 0, 0, "toward the face");
    expectVec(c.depen, 0.5f, 0, 0, "out of the face");
    expectVec(c.normal, 1, 0, 0, "face normal");
}

TEST(SphereOBB, ScaledRotatedBox)
{
    xMat4x3 m;
    xMat4x3Identity(&m);
    xMat3x3RotY(&m, xHalfPi);
    m.right *= 2.0f;  // the box reaches 2 units along its own x
    m.pos = {10, 0, 0};
    xBox local = {{1, 1, 1}, {-1, -1, -1}};
    xVec3 worldX = m.right;  // along world -z after the quarter turn
    xVec3 dir;
    // The scaled axis is 2 long; without normalising, the sphere below would sit 5 units out
    // instead of 2.5.
    xVec3Normalize(&dir, &worldX);
    xSphere s = {m.pos + dir * 2.5f, 1};
    xCollis c = request(kAllRequests);
    ASSERT_EQ(xSphereHitsOBB_nu(&s, &local, &m, &c), 1u);
    // The stretched face is 2 from the box centre and the sphere centre 2.5, so 0.5 remains in
    // world units. At 3.5 the gap is 1.5, more than the radius, and the second sphere misses.
    EXPECT_NEAR(c.dist, 0.5f, 1e-4f);
    EXPECT_NEAR(c.normal.dot(dir), 1, 1e-4f);
    xSphere off = {m.pos + dir * 3.5f, 1};
    xCollis miss = request(kAllRequests);
    EXPECT_EQ(xSphereHitsOBB_nu(&off, &local, &m, &miss), 0u);
}

TEST(Booleans, SphereTests)
{
    xBox box = {{1, 1, 1}, {-1, -1, -1}};
    EXPECT_TRUE(xSphereHitsSphere(xVec3{0, 0, 0}, 1, xVec3{2, 0, 0}, 1));
    EXPECT_FALSE(xSphereHitsSphere(xVec3{0, 0, 0}, 1, xVec3{2.01f, 0, 0}, 1));
    // The true distance to the corner is about 1.56, more than the radius, yet each coordinate is
    // below 1 + 1, which is all this overload asks.
    EXPECT_TRUE(xSphereHitsBox(xVec3{1.9f, 1.9f, 1.9f}, 1, box));  // grown box: corners count
    EXPECT_FALSE(xSphereHitsBox(xVec3{2.1f, 0, 0}, 1, box));
    xBound none = {};
    xBound three = {};
    three.type = 3;
    // Such a large radius leaves the bound's type as the only reason for the two false results.
    xSphere s = {{0, 0, 0}, 100};
    EXPECT_FALSE(xSphereHitsBound(s, none));
    EXPECT_FALSE(xSphereHitsBound(s, three));
}

TEST(Booleans, Capsule)
{
    xVec3 c = {0, 0, 0};
    EXPECT_TRUE(xSphereHitsCapsule(c, 1, xVec3{-5, 1.5f, 0}, xVec3{5, 1.5f, 0}, 1));
    EXPECT_FALSE(xSphereHitsCapsule(c, 1, xVec3{-5, 2.5f, 0}, xVec3{5, 2.5f, 0}, 0.4f));
    EXPECT_FALSE(xSphereHitsCapsule(c, 1, xVec3{-0.5f, 0, 0}, xVec3{0.5f, 0, 0}, 1));  // axis wholly inside
    EXPECT_FALSE(xSphereHitsCapsule(c, 1, xVec3{0.5f, 0, 0}, xVec3{0.5f, 0, 0}, 1));   // zero length
}

TEST(Booleans, VerticalCylinderAndCircle)
{
    xVec3 top = {0, 0, 0};  // cylinder spans y -2 .. 0
    EXPECT_TRUE(xSphereHitsVCylinder(xVec3{1.9f, 0, 0}, 1, top, 1, 2));   // level with the top: full radius
    EXPECT_FALSE(xSphereHitsVCylinder(xVec3{0, 1.1f, 0}, 1, top, 1, 2));  // above by more than r
    EXPECT_TRUE(xSphereHitsVCylinder(xVec3{0, -2.9f, 0}, 1, top, 1, 2));
    // At 0.9 above the top, the sphere's slice in that plane has radius sqrt(1 - 0.81), about
    // 0.44. Together with the cylinder's 1 that reaches 1.44, short of 1.9.
    EXPECT_FALSE(xSphereHitsVCylinder(xVec3{1.9f, 0.9f, 0}, 1, top, 1, 2));  // shrunken radius
    // The slice 0.5 below the centre has radius 0.87, so the reach is 1.87 and 1.5 is inside it.
    EXPECT_TRUE(xSphereHitsVCircle(xVec3{1.5f, 0.5f, 0}, 1, top, 1));
    EXPECT_FALSE(xSphereHitsVCircle(xVec3{0, 1.5f, 0}, 1, top, 1));
}

TEST(Booleans, OrientedBoxes)
{
    xMat4x3 a;
    xMat4x3 b;
    xMat4x3Identity(&a);
    xMat4x3Identity(&b);
    xBox half = {{1, 1, 1}, {-1, -1, -1}};
    b.pos = {1.9f, 0, 0};
    // Both boxes reach 1 along x, so they meet up to a centre distance of 2.
    EXPECT_TRUE(xOBBHitsOBB(half, a, half, b));
    b.pos = {2.1f, 0, 0};
    EXPECT_FALSE(xOBBHitsOBB(half, a, half, b));
    // Separated only along an edge cross product.
    xMat3x3RotC(&a, 0, 0, 1, xPi / 4);
    xMat3x3RotC(&b, 0, 1, 0, xPi / 4);
    a.pos = {0, 0, 0};
    b.pos = {2.3f, 2.3f, 0};
    xBox corners = {{1, 1, 1}, {-1, -1, -1}};
    uint32_t sat = Mgc_BoxBoxTest(&corners, &a, &corners, &b);
    EXPECT_EQ(sat, 0u);
    b.pos = {1.5f, 1.5f, 0};
    EXPECT_EQ(Mgc_BoxBoxTest(&corners, &a, &corners, &b), 1u);
}

TEST(Booleans, FastRays)
{
    xSphere s = {{0, 0, 0}, 1};
    // A start exactly on the surface counts as a hit even though the ray points outward.
    xRay3 onSurface = {{1, 0, 0}, {1, 0, 0}, 0, 0, 0};
    EXPECT_TRUE(xRayHitsSphereFast(&onSurface, &s));
    xRay3 behind = {{3, 0, 0}, {1, 0, 0}, 0, 0, 0};
    EXPECT_FALSE(xRayHitsSphereFast(&behind, &s));
    xRay3 toward = {{-3, 0.5f, 0}, {1, 0, 0}, 0, 0, 0};
    EXPECT_TRUE(xRayHitsSphereFast(&toward, &s));
    // The maximum counts only because its flag is set: the ray ends at x = -2, before the sphere
    // begins at -1. The rays above also hold a maximum of 0, which is ignored without the flag.
    xRay3 tooShort = {{-3, 0, 0}, {1, 0, 0}, 0, 1, XRAY3_USE_MAX};
    EXPECT_FALSE(xRayHitsSphereFast(&tooShort, &s));
    xBox box = {{1, 1, 1}, {-1, -1, -1}};
    xRay3 inside = {{0, 0, 0}, {0, 0, 0}, 0, 0, 0};
    EXPECT_TRUE(xRayHitsBoxFast(&inside, &box));
}

struct SlotCase {
    const char* name;
    xVec3 dir;
    uint32_t flags;
    int32_t slot;
};

TEST(DirectionSlots, FloorCeilingWalls)
{
    xMat3x3 frame;
    xMat3x3Identity(&frame);  // right +x, at +z
    // A floor needs more drop than sideways reach: 0.9 down beats 0.71 across, while 1 against 1
    // is already a wall. Among walls the larger of the at and right parts wins, and a tie goes to
    // at, so (1, 0, 1) is front. A refused floor goes on to the wall choice, ending at back when
    // nothing horizontal is left.
    const SlotCase cases[] = {
        {"straight below", {0, -1, 0}, 0, k_XCOLLIS_FLOOR},
        {"straight above", {0, 1, 0}, 0, k_XCOLLIS_CEILING},
        {"below, steeper than 45", {0.5f, -0.9f, 0.5f}, 0, k_XCOLLIS_FLOOR},
        {"exactly 45 down is a wall", {0, -1, 1}, 0, k_XCOLLIS_FRONT},
        {"ahead", {0, 0, 1}, 0, k_XCOLLIS_FRONT},
        {"right", {1, 0, 0}, 0, k_XCOLLIS_RIGHT},
        {"behind", {0, 0, -1}, 0, k_XCOLLIS_BACK},
        {"left", {-1, 0, 0}, 0, k_XCOLLIS_LEFT},
        {"ahead-right tie goes ahead", {1, 0, 1}, 0, k_XCOLLIS_FRONT},
        {"behind-left tie goes behind", {-1, 0, -1}, 0, k_XCOLLIS_BACK},
        {"ahead-left tie goes ahead", {-1, 0, 1}, 0, k_XCOLLIS_FRONT},
        {"behind-right tie goes behind", {1, 0, -1}, 0, k_XCOLLIS_BACK},
        {"refused floor with no horizontal part", {0, -1, 0}, k_HIT_NOT_STANDABLE, k_XCOLLIS_BACK},
        {"refused floor by its horizontal part", {-0.1f, -1, 0}, k_HIT_NOT_STANDABLE, k_XCOLLIS_LEFT},
    };
    for (const SlotCase& c : cases) {
        xCollis coll = request(c.flags);
        EXPECT_EQ(xCollideGetCollsIdx(&coll, &c.dir, &frame), c.slot) << c.name;
    }
}

bool refuseAll(const xCollis*)
{
    return false;
}

TEST(DirectionSlots, SurfaceQueryRefusesFloor)
{
    xMat3x3 frame;
    xMat3x3Identity(&frame);
    xVec3 down = {0, 0, 0};
    down.y = -1;
    // The slight backward lean gives the refused floor a definite wall to fall to.
    down.z = -0.1f;
    xCollis coll = request(0);
    xCollideStandOnQuery = refuseAll;
    EXPECT_EQ(xCollideGetCollsIdx(&coll, &down, &frame), k_XCOLLIS_BACK);
    // The hook is global, so leaving it set would refuse floors in later tests. The check above is
    // an EXPECT, which lets a failure still reach this reset.
    xCollideStandOnQuery = nullptr;
    EXPECT_EQ(xCollideGetCollsIdx(&coll, &down, &frame), k_XCOLLIS_FLOOR);
}

TEST(Parabola, RecenterMovesOriginAndTimes)
{
    xParabola p = {{0, 0, 0}, {1, 10, 0}, 10, 0, 3};
    xParabolaRecenter(&p, 1);
    // Height is 10 * 1 - 10 * 1 / 2 = 5 and upward speed 10 - 10 * 1 = 0. The time limits 0 and 3
    // shift back by the same 1, so they still name the same points of the path.
    expectVec(p.initPos, 1, 5, 0, "position at 1");
    expectVec(p.initVel, 1, 0, 0, "velocity at 1");
    EXPECT_EQ(p.minTime, -1);
    EXPECT_EQ(p.maxTime, 2);
}
}  // namespace
