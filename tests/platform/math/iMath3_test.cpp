/*
 * Checks the intersection, distance and bounding routines for spheres, cylinders and boxes, plus a
 * few 2D vector helpers. Results come back in an xIsect: for the ray and containment tests penned
 * is -1 for a hit and 1 for a miss, while for sphere pairs and distances it is the gap between
 * surfaces. Most tests run a table of cases, each with a fresh result, so nothing carries over
 * between rows.
 */
#include "platform/math/iMath3.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {
// With flags at 0 the limits are not read, and the ray covers its direction vector once, from 0 to
// 1.
xRay3 ray(xVec3 o, xVec3 d, uint32_t flags = 0, float min_t = 0, float max_t = 0)
{
    return xRay3{o, d, min_t, max_t, flags};
}

const xBox kUnitBox = {{1, 1, 1}, {-1, -1, -1}};

TEST(SphereTests, PointAndSphere)
{
    xSphere s = {{0, 0, 0}, 2};
    xIsect isx = {};
    xVec3 p = {3, 4, 0};
    iSphereIsectVec(&s, &p, &isx);
    EXPECT_FLOAT_EQ(isx.dist, 5);
    // The point lies 5 from the centre, less the radius 2.
    EXPECT_FLOAT_EQ(isx.penned, 3);
    xSphere t = {{0, 3, 0}, 1};
    iSphereIsectSphere(&s, &t, &isx);
    // The centres are 3 apart and the radii add up to 3, so the spheres just touch.
    EXPECT_NEAR(isx.penned, 0, 1e-6f);
    EXPECT_NEAR(isx.contained, 1, 1e-6f);
    // The vector between the centres is not normalised.
    EXPECT_FLOAT_EQ(isx.norm.y, 3);
}

// A contained of -1 means the ray starts inside. The distance counts lengths of the direction
// vector, and 0 on a miss means it is not checked.
struct SphereRayCase {
    const char* name;
    xRay3 r;
    float penned;
    float contained;
    float dist;
};

TEST(SphereTests, RayCases)
{
    // In the first row the surface is 4 units away and the direction is 10 long, giving 0.4. For
    // the sphere behind the origin the crossings lie at -6 and -4, and the one nearer the origin
    // is reported.
    const SphereRayCase cases[] = {
        {"enters from outside", ray({-5, 0, 0}, {10, 0, 0}), -1, 1, 0.4f},
        {"starts inside: exit distance", ray({0, 0, 0}, {10, 0, 0}), -1, -1, 0.1f},
        {"ends short of the sphere", ray({-5, 0, 0}, {1, 0, 0}), 1, 1, 4.0f},
        {"sphere behind the origin", ray({5, 0, 0}, {1, 0, 0}), 1, 1, -4.0f},
        {"grazes the rim", ray({-5, 1, 0}, {10, 0, 0}), -1, 1, 0.5f},
        {"passes beside", ray({-5, 1.5f, 0}, {10, 0, 0}), 1, 1, 0},
        {"zero direction", ray({-5, 0, 0}, {0, 0, 0}), 1, 1, 0},
        {"given limits", ray({-5, 0, 0}, {1, 0, 0}, XRAY3_USE_MIN | XRAY3_USE_MAX, 1, 10), -1, 1, 4.0f},
    };
    xSphere s = {{0, 0, 0}, 1};
    for (const SphereRayCase& c : cases) {
        // The call writes default limits into the ray, so it gets a copy of the constant case.
        xRay3 r = c.r;
        xIsect isx = {};
        iSphereIsectRay(&s, &r, &isx);
        EXPECT_EQ(isx.penned, c.penned) << c.name;
        EXPECT_EQ(isx.contained, c.contained) << c.name;
        if (c.penned < 0 || c.dist != 0) {
            EXPECT_NEAR(isx.dist, c.dist, 1e-5f) << c.name;
        }
        // A zero direction could lead to 0 / 0, and a NaN would slip through later comparisons.
        EXPECT_FALSE(std::isnan(isx.dist)) << c.name;
    }
}

TEST(SphereTests, RayDefaultsStoredIntoTheRay)
{
    xSphere s = {{0, 0, 0}, 1};
    xRay3 r = ray({-5, 0, 0}, {10, 0, 0});
    // These values must be overwritten, because no flag says that they are given.
    r.min_t = 7;
    r.max_t = 9;
    xIsect isx = {};
    iSphereIsectRay(&s, &r, &isx);
    EXPECT_EQ(r.min_t, 0);
    EXPECT_EQ(r.max_t, 1);
}

TEST(SphereTests, GrowingBounds)
{
    xSphere s;
    xVec3 p = {1, 2, 3};
    iSphereInitBoundVec(&s, &p);
    // A single point gets a tiny radius instead of zero.
    EXPECT_FLOAT_EQ(s.r, 0.00001f);
    xSphere in = {{0, 0, 0}, 1};
    xVec3 inside = {0.5f, 0, 0};
    xSphere out;
    iSphereBoundVec(&out, &in, &inside);
    EXPECT_EQ(out.center.x, 0);
    EXPECT_EQ(out.r, 1);
    xVec3 far = {3, 0, 0};
    iSphereBoundVec(&in, &in, &far);  // output may be the input
    // The sphere must span x from -1 to 3, hence centre 1 and radius 2.
    EXPECT_FLOAT_EQ(in.center.x, 1);
    EXPECT_FLOAT_EQ(in.r, 2);
}

TEST(CylinderTests, RimIsInside)
{
    xCylinder c = {{0, 0, 0}, 1, 2};
    struct {
        xVec3 p;
        // The cylinder reaches 2 both up and down from its centre. The point at (0.8, 0.8) is
        // outside because its distance from the axis is about 1.13.
        float penned;
    } cases[] = {{{1, 2, 0}, -1}, {{0, -2, 1}, -1}, {{0, 2.001f, 0}, 1}, {{0.8f, 0, 0.8f}, 1}, {{0, 0, 0}, -1}};
    for (auto& k : cases) {
        xIsect isx = {};
        iCylinderIsectVec(&c, &k.p, &isx);
        EXPECT_EQ(isx.penned, k.penned) << k.p.x << "," << k.p.y << "," << k.p.z;
    }
}

TEST(BoxTests, PointInBoxInclusive)
{
    xVec3 on = {1, -1, 0};
    xVec3 off = {1.0001f, 0, 0};
    xIsect isx = {};
    iBoxIsectVec(&kUnitBox, &on, &isx);
    EXPECT_EQ(isx.penned, -1);
    iBoxIsectVec(&kUnitBox, &off, &isx);
    EXPECT_EQ(isx.penned, 1);
}

// The region is 9x + 3y + z, where each digit is 0 below the box, 1 within its range and 2 above
// it; (3, 0, 3) gives 18 + 3 + 2 = 23. The vector leads from the point to the nearest point of the
// box.
struct BoxDistCase {
    xVec3 p;
    uint32_t region;
    uint32_t kind;
    xVec3 norm;
};

TEST(BoxTests, NearestPointRegions)
{
    const BoxDistCase cases[] = {
        {{3, 3, 3}, 26, kBoxRegionCorner, {-2, -2, -2}},
        {{-3, -3, -3}, 0, kBoxRegionCorner, {2, 2, 2}},
        {{3, 0, 3}, 9 * 2 + 3 + 2, kBoxRegionEdge, {-2, 0, -2}},
        {{0, -4, 0}, 9 + 0 + 1, kBoxRegionFace, {0, 3, 0}},
    };
    for (const BoxDistCase& c : cases) {
        xIsect isx = {};
        // The region bits start out all set to show that they are replaced, while the low 12 bits
        // must survive. The kind goes into the top three bits.
        isx.flags = 0x1F000123;
        iBoxVecDist(&kUnitBox, &c.p, &isx);
        EXPECT_EQ((isx.flags >> 24) & 0x1F, c.region);
        EXPECT_EQ(isx.flags & 0xE0000000, c.kind);
        EXPECT_EQ(isx.flags & 0xFFF, 0x123u);
        EXPECT_EQ(isx.norm.x, c.norm.x);
        EXPECT_EQ(isx.norm.y, c.norm.y);
        EXPECT_EQ(isx.norm.z, c.norm.z);
        EXPECT_FLOAT_EQ(isx.dist, isx.norm.length());
    }
    // For a point inside the box the call leaves flags and vector as they were.
    xIsect inside = {};
    inside.flags = 7;
    inside.norm = {9, 9, 9};
    xVec3 centre = {0, 0, 0};
    iBoxVecDist(&kUnitBox, &centre, &inside);
    EXPECT_EQ(inside.flags, 7u);
    EXPECT_EQ(inside.norm.x, 9);
}

// Follows the same conventions as the sphere ray cases, with an expected distance of 0 meaning not
// checked.
struct BoxRayCase {
    const char* name;
    xRay3 r;
    float penned;
    float contained;
    float dist;
};

TEST(BoxTests, RayCases)
{
    // Entering from x = -3 the face is 2 units away and the direction is 4 long, giving 0.5. A ray
    // that starts inside reports its exit, and with no direction it never leaves, hence the huge
    // distance.
    const BoxRayCase cases[] = {
        {"enters the -x face", ray({-3, 0, 0}, {4, 0, 0}), -1, 1, 0.5f},
        {"starts inside", ray({0, 0, 0}, {2, 0, 0}), -1, -1, 0.5f},
        {"short of the box", ray({-3, 0, 0}, {1, 0, 0}), 1, 1, 2.0f},
        {"misses above", ray({-3, 2, 0}, {4, 0, 0}), 1, 1, 0},
        {"grazes the top face", ray({-3, 1, 0}, {4, 0, 0}), -1, 1, 0.5f},
        {"through an edge", ray({-3, 1, 1}, {4, 0, 0}), -1, 1, 0.5f},
        {"zero direction outside", ray({-3, 0, 0}, {0, 0, 0}), 1, 1, 0},
        {"zero direction inside", ray({0, 0, 0}, {0, 0, 0}), -1, -1, 1e38f},
    };
    for (const BoxRayCase& c : cases) {
        xRay3 r = c.r;
        xIsect isx = {};
        iBoxIsectRay(&kUnitBox, &r, &isx);
        EXPECT_EQ(isx.penned, c.penned) << c.name;
        EXPECT_EQ(isx.contained, c.contained) << c.name;
        if (c.dist != 0) {
            EXPECT_FLOAT_EQ(isx.dist, c.dist) << c.name;
        }
    }
}

// The expected gap is the distance from the sphere's centre to the nearest box point, less the
// radius; negative means overlap.
struct BoxSphereCase {
    const char* name;
    xSphere s;
    float penned;
    float contained;
    uint32_t kind;
};

TEST(BoxTests, SphereCases)
{
    // In the last row the sphere overlaps the box on each axis by itself, as 0.8 is less than 1,
    // yet the corner is about 1.39 away, so only the true distance shows the miss.
    const BoxSphereCase cases[] = {
        {"touches a face exactly", {{3, 0, 0}, 2}, 0, 1, kBoxRegionFace},
        {"overlaps a corner region", {{1.5f, 1.5f, 1.5f}, 1}, std::sqrt(0.75f) - 1, 1, kBoxRegionCorner},
        {"overlaps an edge region", {{1.5f, 1.5f, 0}, 1}, std::sqrt(0.5f) - 1, 1, kBoxRegionEdge},
        {"wholly above", {{0, 4, 0}, 2}, 1, 0, 0},
        {"corner region but too far", {{1.8f, 1.8f, 1.8f}, 1}, std::sqrt(3 * 0.64f) - 1, 1, kBoxRegionCorner},
    };
    for (const BoxSphereCase& c : cases) {
        xIsect isx = {};
        iBoxIsectSphere(&kUnitBox, &c.s, &isx);
        EXPECT_NEAR(isx.penned, c.penned, 1e-6f) << c.name;
        // The row wholly above the box has neither overlap nor kind, so only its penned value is
        // checked.
        if (c.penned <= 0 || c.kind) {
            EXPECT_EQ(isx.contained, c.contained) << c.name;
            EXPECT_EQ(isx.flags & 0xE0000000, c.kind) << c.name;
        }
    }
    // With its centre inside the box there is no outside gap to measure, so penned and contained
    // are both the fixed value -1.
    xSphere centred = {{0.5f, 0, 0}, 0.1f};
    xIsect isx = {};
    iBoxIsectSphere(&kUnitBox, &centred, &isx);
    EXPECT_EQ(isx.penned, -1);
    EXPECT_EQ(isx.contained, -1);
    EXPECT_FLOAT_EQ(isx.norm.x, 0.5f);
    EXPECT_FLOAT_EQ(isx.dist, 0.5f);
}

TEST(BoxTests, GrowingBounds)
{
    xBox b;
    xVec3 p = {1, 2, 3};
    iBoxInitBoundVec(&b, &p);
    xVec3 q = {-1, 5, 3};
    // The box is both input and output. The new point lowers x and raises y, and the other limits
    // stay.
    iBoxBoundVec(&b, &b, &q);
    EXPECT_EQ(b.lower.x, -1);
    EXPECT_EQ(b.upper.x, 1);
    EXPECT_EQ(b.upper.y, 5);
    EXPECT_EQ(b.lower.y, 2);
}

TEST(Vec2Tests, DistanceAndDot)
{
    EXPECT_FLOAT_EQ(xVec2Dist(0, 0, 3, 4), 5);
    xVec2 a;
    xVec2 b;
    xVec2Init(&a, 1, 2);
    xVec2Init(&b, 3, 4);
    // 1 * 3 + 2 * 4 = 11.
    EXPECT_FLOAT_EQ(xVec2Dot(&a, &b), 11);
}
}  // namespace
