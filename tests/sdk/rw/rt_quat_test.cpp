/*
 * Checks spherical interpolation between two rotations, where a setup step fills a cache from both
 * ends and RtQuatSlerp then reads that cache for each fraction. Rotations about one axis make the
 * expected result easy to state, since the angle just moves evenly from one end to the other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/rw/rt_quat.h"

namespace {

RtQuat aboutZ(float degrees)
{
    // A unit quaternion holds half the rotation angle, hence 360 and not 180: 90 degrees gives pi
    // / 4, which is also the omega expected between 0 and 90 degrees.
    const float h = degrees * 3.14159265f / 360.0f;
    return {{0, 0, std::sin(h)}, std::cos(h)};
}

TEST(RtQuat, SlerpCacheHalfWayAndEnds)
{
    const RtQuat a = aboutZ(0), b = aboutZ(90);
    RtQuatSlerpCache c;
    RtQuatSetupSlerpCache(&a, &b, &c);
    EXPECT_FALSE(c.nearlyZeroOm);
    EXPECT_NEAR(c.omega, 3.14159265f / 4, 1e-6f);
    // The ends come pre-divided by sin(omega).
    EXPECT_NEAR(c.raTo.imag.z, b.imag.z / std::sin(c.omega), 1e-5f);
    RtQuat q;
    RtQuatSlerp(&q, &c, 0.5f);
    EXPECT_NEAR(q.imag.z, aboutZ(45).imag.z, 1e-5f);
    EXPECT_NEAR(q.real, aboutZ(45).real, 1e-5f);
    RtQuatSlerp(&q, &c, 1.0f);
    EXPECT_NEAR(q.real, b.real, 1e-5f);
}

// -q is the same rotation as q: the short way round is taken.
TEST(RtQuat, SlerpCacheTakesTheShortArc)
{
    const RtQuat a = aboutZ(10);
    RtQuat b = aboutZ(30);
    // Without a change of sign, half way from a to this b would come out at 200 degrees instead of
    // 20.
    b = {{-b.imag.x, -b.imag.y, -b.imag.z}, -b.real};
    RtQuatSlerpCache c;
    RtQuatSetupSlerpCache(&a, &b, &c);
    RtQuat q;
    RtQuatSlerp(&q, &c, 0.5f);
    EXPECT_NEAR(q.imag.z, aboutZ(20).imag.z, 1e-5f);
    EXPECT_NEAR(q.real, aboutZ(20).real, 1e-5f);
}

// Nearly equal ends use plain linear weights.
TEST(RtQuat, SlerpCacheNearlyEqualEndsAreLinear)
{
    const RtQuat a = aboutZ(0), b = aboutZ(0.01f);
    RtQuatSlerpCache c;
    RtQuatSetupSlerpCache(&a, &b, &c);
    EXPECT_TRUE(c.nearlyZeroOm);
    RtQuat q;
    RtQuatSlerp(&q, &c, 0.25f);
    EXPECT_FLOAT_EQ(q.imag.z, 0.25f * b.imag.z);
    EXPECT_FLOAT_EQ(q.real, 0.75f * a.real + 0.25f * b.real);
}

} // namespace
