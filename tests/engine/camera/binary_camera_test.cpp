#include "engine/camera/xBinaryCamera.h"
#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "engine/pad/xPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// A camera at the origin's south looking north at the player, the boss
// further north; position follows at once so the heading can be read back.
struct BinaryRig {
    xCamera cam = {};
    xVec3 player = {0, 0, 0};
    xVec3 boss = {0, 0, 20};
    xBinaryCamera bc = {};
    _tagxPad pad = {};
    BinaryRig() {
        cam.fov = 75.0f;
        xMat3x3Identity(&cam.mat);
        cam.mat.pos = {0, 0, -10};
        bc.zone_rest = {10, 0, 0};
        bc.zone_down = {5, -2, 0};
        bc.zone_up = {15, 4, 1};
        bc.move_speed = 1e6f;
        bc.turn_speed = 1e6f;
        bc.stick_speed = 3;
        bc.max_yaw_vel = 100;
        bc.margin_angle = 0;
        bc.s2_radius = 2;
        bc.init();
        bc.s1 = &player;
        bc.s2 = &boss;
        bc.start(cam);
        gPlayerPad = &pad;
    }
    ~BinaryRig() { gPlayerPad = nullptr; }
    // The heading from the camera to the player.
    float heading() const { return xatan2(player.x - cam.mat.pos.x, player.z - cam.mat.pos.z); }
};

TEST(BinaryCamera, ABossThatFitsLeavesTheHeading) {
    // In line behind the player, and off to the side but inside the view's
    // half-width of 37.5 degrees: the heading stays.
    for (const xVec3 boss : {xVec3{0, 0, 20}, xVec3{5, 0, 20}, xVec3{-8, 0, 15}}) {
        BinaryRig r;
        r.boss = boss;
        const float before = r.heading();
        r.bc.update(1.0f / 60);
        EXPECT_NEAR(xDangleClamp(r.heading() - before), 0.0f, 1e-4f) << boss.x << " " << boss.z;
    }
}

TEST(BinaryCamera, ABossPastTheViewsEdgeTurnsItJustEnough) {
    // Seen from the camera, the boss's circle reaches 36.87 + asin(2 / 25)
    // = 41.46 degrees: the heading turns the 3.96 degrees beyond 37.5.
    BinaryRig r;
    r.boss = {15, 0, 10};
    r.bc.update(1.0f / 60);
    const float expected = (std::atan2(15.0f, 20.0f) + std::asin(2.0f / 25.0f)) - 37.5f * kPi / 180.0f;
    EXPECT_NEAR(xDangleClamp(r.heading()), expected, 1e-3f);
    EXPECT_NEAR(expected, 0.0691f, 1e-3f);
}

TEST(BinaryCamera, InsideTheBossCircleItLooksFromThePlayerAtTheBoss) {
    BinaryRig r;
    r.boss = {1, 0, -10};  // the camera stands inside its radius
    r.bc.s2_radius = 3;
    r.bc.max_yaw_vel = 1000;
    r.bc.update(1.0f / 60);
    EXPECT_NEAR(xDangleClamp(r.heading() - xatan2(1, -10)), 0.0f, 1e-3f);
}

TEST(BinaryCamera, YawRateIsLimited) {
    struct Case {
        float maxYawVel, dt;
    } cases[] = {{1, 1.0f / 60}, {1, 1.0f / 30}, {0.5f, 1.0f / 60}, {2, 1.0f / 60}};
    for (const Case& c : cases) {
        BinaryRig r;
        r.bc.max_yaw_vel = c.maxYawVel;
        r.boss = {30, 0, 0};  // off to the side: the camera must swing round
        const float limit = c.maxYawVel * c.dt;
        float largest = 0;
        for (int frame = 0; frame < 10; ++frame) {
            const float before = r.heading();
            r.bc.update(c.dt);
            const float turned = std::fabs(xDangleClamp(r.heading() - before));
            EXPECT_LE(turned, limit + 1e-4f) << c.maxYawVel << " " << c.dt << " frame " << frame;
            largest = std::max(largest, turned);
        }
        // It does turn, as fast as allowed.
        EXPECT_NEAR(largest, limit, 1e-3f) << c.maxYawVel << " " << c.dt;
    }
}

TEST(BinaryCamera, FullStickUpApproachesTheUpperZone) {
    BinaryRig r;
    r.pad.analog[1].offset = {0, 1};
    const float dt = 1.0f / 60;
    for (int frame = 0; frame < 60; ++frame) r.bc.update(dt);
    // After one second at rate 3 the blend is 1 - e^-3 of the way.
    EXPECT_NEAR(r.bc.stick_offset.y, 1.0f - std::exp(-3.0f), 1e-3f);
    const float y = r.bc.stick_offset.y;
    EXPECT_NEAR(r.cam.mat.pos.y, 4 * y, 1e-3f);
}

TEST(BinaryCamera, TangentPointsOfTheBossCircle) {
    xVec3 a, b;
    bound_sphere_xz(a, b, {0, 1, 0}, 3, {0, 1}, 5);  // viewer at (0, 5)
    // Tangent from (0, 5) to a circle of 3: the points at y = 3*3/5 from the centre.
    EXPECT_NEAR(a.z, 1.8f, 1e-5f);
    EXPECT_NEAR(a.x, 2.4f, 1e-5f);
    EXPECT_NEAR(b.x, -2.4f, 1e-5f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
}

}  // namespace
