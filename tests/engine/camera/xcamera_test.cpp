/*
 * Drives the follow camera through its public calls and compares the resulting state with
 * hand-worked values. Most tests attach a target with follow, place the camera with xCameraReset
 * or an untimed xCameraMove, set new goals, and then run xCameraUpdate for a number of frames.
 * Moves are given as distance, height and angle around the target, while looks go either through
 * yaw and pitch or through a focus point. The collision switch is global rather than part of the
 * camera, so the test that uses it releases every owner it took.
 */
#include "engine/camera/xCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/math/xMath.h"
#include "platform/camera/iCamera.h"
#include "sdk/rw/rw_camera.h"

namespace {

constexpr float kPi = 3.1415927f;

// Both vectors must be non-zero, because the dot product is divided by their lengths. Rounding can
// push the quotient of parallel vectors just past 1, where acos would give NaN, so it is clamped
// first.
float angleBetween(const xVec3& a, const xVec3& b) {
    return std::acos(std::clamp(xVec3Dot(&a, &b) / (xVec3Length(&a) * xVec3Length(&b)), -1.0f, 1.0f));
}

class XCamera : public ::testing::Test {
protected:
    xCamera cam{};
    xMat4x3 target{}, targetOld{};
    void SetUp() override {
        xMath3Init();
        xCameraInit(&cam, 64, 48);
        xMat4x3Identity(&target);
        targetOld = target;
    }
    void TearDown() override { xCameraExit(&cam); }
    // targetOld still holds the identity from SetUp, so a test that sets target.pos first gives
    // the camera a current and an old target that differ. The camera keeps the pointers, and later
    // changes to these fields reach it.
    void follow() {
        xCameraSetTargetMatrix(&cam, &target);
        xCameraSetTargetOMatrix(&cam, &targetOld);
    }
};

TEST_F(XCamera, InitialState) {
    EXPECT_NE(cam.lo_cam, nullptr);
    EXPECT_EQ(sMainGameCamera, cam.lo_cam);
    EXPECT_EQ(cam.fov, 75.0f);
    EXPECT_EQ(cam.bound.type, k_XBOUNDTYPE_SPHERE);
    EXPECT_EQ(cam.bound.sph.r, 0.5f);
    EXPECT_EQ(cam.tgt_mat, nullptr);
    xCameraExit(&cam);
    EXPECT_EQ(cam.lo_cam, nullptr);
    // A second exit must be harmless. The camera is then set up again so that TearDown finds one
    // to close.
    xCameraExit(&cam);
    xCameraInit(&cam, 64, 48);
}

TEST_F(XCamera, SubStepsByTimeStep) {
    struct Case {
        float dt;
        int32_t steps;
    };
    // The counts fit dt times 150 rounded to the nearest whole: 0.1 gives 15, 1/30 gives 5, 1/60
    // gives 2.5 and so 3, 1/144 gives 1.04 and so 1. Zero or negative time runs no step.
    const Case cases[] = {{1.0f / 60, 3}, {1.0f / 144, 1}, {0.1f, 15}, {1.0f / 30, 5}, {0.0f, 0}, {-0.5f, 0}};
    for (const Case& c : cases) EXPECT_EQ(xCameraSubSteps(c.dt), c.steps) << c.dt;
}

// A frame's update runs its sub-steps: one update of 1/60 s (three steps)
// moves the camera as three of 1/180 s (one step each) do.
TEST_F(XCamera, AnUpdateTakesItsSubSteps) {
    target.pos = {2.0f, 0.0f, 1.0f};
    follow();
    xCameraMove(&cam, XCAM_WORLD_YAW | XCAM_HOLD_DIST, 4.0f, 2.0f, 0.25f * kPi, 0.0f, 0.0f, 0.0f);
    xCameraMove(&cam, XCAM_WORLD_YAW | XCAM_HOLD_DIST, 6.0f, 3.0f, 0.75f * kPi, 0.5f, 0.1f, 0.1f);
    xCameraLookYPR(&cam, 0, 1.5f, 0.4f, 0.0f, 0.5f, 0.1f, 0.1f);
    // A plain copy of the struct is enough to rewind, since both runs share the same target and
    // lo_cam pointers.
    const xCamera start = cam;
    for (int i = 0; i < 4; ++i) xCameraUpdate(&cam, 1.0f / 60);
    const xCamera whole = cam;
    cam = start;
    for (int i = 0; i < 12; ++i) xCameraUpdate(&cam, 1.0f / 180);
    // Without these two checks a camera that stood still would pass the comparison below.
    EXPECT_GT(std::fabs(whole.yaw_cur - start.yaw_cur), 0.01f);  // it did turn
    EXPECT_GT(std::fabs(whole.dcur - start.dcur), 0.01f);         // and move
    EXPECT_NEAR(cam.yaw_cur, whole.yaw_cur, 1e-5f);
    EXPECT_NEAR(cam.pitch_cur, whole.pitch_cur, 1e-5f);
    EXPECT_NEAR(cam.dcur, whole.dcur, 1e-5f);
    EXPECT_NEAR(cam.mat.pos.x, whole.mat.pos.x, 1e-4f);
    EXPECT_NEAR(cam.mat.pos.z, whole.mat.pos.z, 1e-4f);
}

TEST_F(XCamera, WithoutATargetNothingMovesAndGoalsAreOnlyStored) {
    xCameraReset(&cam, 3.0f, 1.0f, 0.2f);
    const xMat4x3 before = cam.mat;
    xCameraMove(&cam, 0x2E, 6.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    xCameraLookYPR(&cam, 0, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f);
    xCameraUpdate(&cam, 1.0f / 60);
    EXPECT_EQ(std::memcmp(&before, &cam.mat, sizeof before), 0);
    EXPECT_EQ(cam.dgoal, 6.0f);
    EXPECT_EQ(cam.yaw_goal, 1.0f);
}

TEST_F(XCamera, AMoveWithoutTimeJumps) {
    target.pos = {10.0f, 1.0f, -4.0f};
    follow();
    xCameraMove(&cam, XCAM_WORLD_YAW | XCAM_HOLD_DIST, 4.0f, 2.0f, 0.5f * kPi, 0.0f, 0.0f, 0.0f);
    // The angle is measured from +z, so a quarter turn puts the camera at 10 + 4 * sin = 14 in x
    // and leaves z at -4. The height 2 is added to the target's y of 1.
    EXPECT_NEAR(cam.mat.pos.x, 14.0f, 1e-5f);
    EXPECT_NEAR(cam.mat.pos.y, 3.0f, 1e-5f);
    EXPECT_NEAR(cam.mat.pos.z, -4.0f, 1e-5f);
    EXPECT_EQ(cam.omat.pos.x, cam.mat.pos.x);
    EXPECT_EQ(cam.dcur, 4.0f);
    // The camera looks back at the target, so its yaw is the placement angle plus half a turn: 0.5
    // pi + pi.
    EXPECT_NEAR(cam.yaw_cur, 1.5f * kPi, 1e-6f);
    float d, h, p;
    // Converting the position back to distance, height and angle must return the values given to
    // the move.
    xCam_worldtocyl(d, h, p, &target, &cam.mat.pos, cam.flags);
    EXPECT_NEAR(d, 4.0f, 1e-5f);
    EXPECT_NEAR(h, 2.0f, 1e-5f);
    EXPECT_NEAR(p, 0.5f * kPi, 1e-5f);
}

TEST_F(XCamera, TimedMovePeakSpeedAndArrival) {
    follow();
    xCameraReset(&cam, 2.0f, 1.0f, 0.0f);
    ASSERT_NEAR(cam.dcur, 2.0f, 1e-5f);
    xCameraMove(&cam, 0x2E, 6.0f, 1.0f, cam.pcur, 1.0f, 0.3f, 0.3f);
    // From distance 2 to 6 is 4 units in 1 second; equal ramps of 0.3 cancel in the formula, which
    // leaves 4 / 1.
    EXPECT_FLOAT_EQ(cam.depv, 4.0f / 1.0f);
    EXPECT_EQ(cam.tmr, 1.0f);
    EXPECT_FLOAT_EQ(cam.tm_acc, 0.7f);
    EXPECT_EQ(cam.flags & XCAM_MOVE_TIMED, XCAM_MOVE_TIMED);
    // Other timings: the peak speed is the distance over time - (accel - decel) / 2.
    xCameraMove(&cam, 0x2E, 6.0f, 1.0f, cam.pcur, 2.0f, 1.0f, 0.0f);
    // No update has run since the reset, so the distance is still 4 units: 2 - (1 - 0) / 2 = 1.5
    // seconds.
    EXPECT_FLOAT_EQ(cam.depv, 4.0f / 1.5f);
    xCameraMove(&cam, 0x2E, 6.0f, 1.0f, cam.pcur, 1.0f, 0.3f, 0.3f);
    // 70 frames make about 1.17 seconds, enough to run past the 1 second timer and see its flag
    // cleared.
    for (int i = 0; i < 70; ++i) xCameraUpdate(&cam, 1.0f / 60);
    EXPECT_EQ(cam.flags & XCAM_MOVE_TIMED, 0u);
    EXPECT_NEAR(cam.dcur, 6.0f, 0.05f);
    EXPECT_NEAR(cam.hcur, 1.0f, 0.05f);
}

TEST_F(XCamera, HeldGoalsAreReachedWithoutATimer) {
    follow();
    xCameraReset(&cam, 2.0f, 1.0f, 0.0f);
    xCameraMove(&cam, 0x2E, 4.0f, 1.5f, cam.pcur, 0.0f, 0.0f, 0.0f);
    // Writing the goal fields directly starts no timer, so only the holding behaviour can close
    // the gap, over 10 simulated seconds.
    cam.dgoal = 5.0f;
    cam.hgoal = 2.0f;
    for (int i = 0; i < 600; ++i) xCameraUpdate(&cam, 1.0f / 60);
    EXPECT_NEAR(cam.dcur, 5.0f, 0.02f);
    EXPECT_NEAR(cam.hcur, 2.0f, 0.02f);
}

TEST_F(XCamera, ATargetFacingTheCameraHasItsFocusMirroredBehindIt) {
    follow();  // target at the origin facing +z
    xCameraMove(&cam, XCAM_WORLD_YAW | XCAM_HOLD_DIST, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);  // at (0, 0, 5)
    ASSERT_NEAR(cam.mat.pos.z, 5.0f, 1e-5f);
    // With the Euler flag cleared, the update takes its look goal from the target and focus and
    // leaves it in orn_goal, which is what gets checked.
    cam.flags &= ~XCAM_EULER;
    xCameraUpdate(&cam, 1.0f / 144);
    xMat3x3 goal;
    xQuatToMat(&cam.orn_goal, &goal);
    EXPECT_NEAR(goal.at.z, -1.0f, 1e-4f);  // toward the target, not round to the focus
}

TEST_F(XCamera, TheLookStaysWithinThirtyDegreesOfTheTarget) {
    follow();
    xCameraMove(&cam, XCAM_WORLD_YAW | XCAM_HOLD_DIST, 5.0f, 0.0f, kPi, 0.0f, 0.0f, 0.0f);  // at (0, 0, -5)
    ASSERT_NEAR(cam.mat.pos.z, -5.0f, 1e-4f);
    struct Case {
        float degreesOff, expect;
    };
    // 80 degrees is cut to the limit of 30 and 20 passes unchanged. A focus almost straight behind
    // the camera is expected to leave the look on the target, not at the 30 degree limit.
    const Case cases[] = {{80.0f, 30.0f}, {20.0f, 20.0f}, {179.0f, 0.0f}};
    for (const Case& c : cases) {
        // A focus point c.degreesOff away from the line to the target.
        const float a = c.degreesOff * kPi / 180.0f;
        // The point lies 5 units from the camera at z = -5, turned by a; at 0 degrees it would
        // fall on the target at the origin.
        cam.focus = {5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a) - 5.0f};
        cam.flags &= ~XCAM_EULER;
        // The previous case's update may have moved the camera, so both the current and the old
        // position are put back.
        cam.mat.pos = cam.omat.pos = {0.0f, 0.0f, -5.0f};
        xCameraUpdate(&cam, 1.0f / 144);
        xMat3x3 goal;
        xQuatToMat(&cam.orn_goal, &goal);
        EXPECT_NEAR(angleBetween(goal.at, xVec3{0.0f, 0.0f, 1.0f}) * 180.0f / kPi, c.expect, 0.2f) << c.degreesOff;
    }
}

TEST_F(XCamera, CollisionOwnersMustAllRelease) {
    xCameraReset(&cam, 2.0f, 1.0f, 0.0f);
    EXPECT_EQ(xcam_do_collis, 1);
    xCameraDoCollisions(0, 3);
    EXPECT_EQ(xcam_do_collis, 0);
    // Each owner has its own bit, here 1 << 3. Collisions run only while the whole mask is zero.
    EXPECT_EQ(xcam_collis_owner_disable, 0x8u);
    xCameraDoCollisions(1, 3);
    EXPECT_EQ(xcam_do_collis, 1);
    xCameraDoCollisions(0, 1);
    xCameraDoCollisions(0, 4);
    xCameraDoCollisions(1, 1);
    // Owner 1 has released, but owner 4 still holds its bit, so collisions stay off.
    EXPECT_EQ(xcam_do_collis, 0);
    xCameraDoCollisions(1, 4);
    EXPECT_EQ(xcam_do_collis, 1);
}

TEST_F(XCamera, FieldOfViewSteps) {
    xCameraSetFOV(&cam, 60.0f);
    // The view window stores the tangent of half the angle, so 60 degrees gives tan(30).
    EXPECT_NEAR(RwCameraGetViewWindow(cam.lo_cam)->x, std::tan(30.0f * kPi / 180.0f), 1e-6f);
    xCameraFOV(&cam, 100.0f, 10.0f, 0.5f);
    // The step is speed times time, 10 * 0.5 = 5 degrees, taken towards the goal from either side.
    // A speed of zero jumps straight to the goal, as the last call shows.
    EXPECT_FLOAT_EQ(xCameraGetFOV(&cam), 65.0f);
    xCameraFOV(&cam, 50.0f, 10.0f, 0.5f);
    EXPECT_FLOAT_EQ(xCameraGetFOV(&cam), 60.0f);
    xCameraFOV(&cam, 100.0f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(xCameraGetFOV(&cam), 100.0f);
}

TEST_F(XCamera, ResetFacesTheTargetFromBehind) {
    target.pos = {1.0f, 0.0f, 1.0f};
    follow();
    xCameraReset(&cam, 3.0f, 1.0f, 0.25f);
    // Behind the target (which faces +z), looking toward it.
    EXPECT_NEAR(cam.mat.pos.x, 1.0f, 1e-4f);
    EXPECT_NEAR(cam.mat.pos.z, -2.0f, 1e-4f);
    EXPECT_NEAR(cam.mat.pos.y, 1.0f, 1e-5f);
    // A positive pitch looks down, so the forward vector is (0, -sin, cos) of 0.25.
    EXPECT_NEAR(cam.mat.at.z, std::cos(0.25f), 1e-4f);
    EXPECT_NEAR(cam.mat.at.y, -std::sin(0.25f), 1e-4f);
    EXPECT_EQ(cam.flags, XCAM_EULER | 0x2Eu);
    EXPECT_EQ(cam.yaw_ccv, 0.65f);
    EXPECT_EQ(cam.focus.z, 10.0f);
}

TEST_F(XCamera, EulerGoalsAreTurnedTo) {
    follow();
    xCameraReset(&cam, 3.0f, 1.0f, 0.0f);
    xCameraLookYPR(&cam, 0, cam.yaw_cur + 0.5f, 0.3f, 0.0f, 0.5f, 0.1f, 0.1f);
    EXPECT_EQ(cam.flags & (XCAM_EULER | XCAM_LOOK_TIMED), XCAM_EULER | XCAM_LOOK_TIMED);
    for (int i = 0; i < 60; ++i) xCameraUpdate(&cam, 1.0f / 60);
    // The difference is wrapped before the comparison, because yaw_cur + 0.5 may pass a full turn.
    EXPECT_NEAR(xDangleClamp(cam.yaw_cur - cam.yaw_goal), 0.0f, 0.02f);
    EXPECT_NEAR(cam.pitch_cur, 0.3f, 0.02f);
    EXPECT_EQ(cam.flags & XCAM_LOOK_TIMED, 0u);
}

}  // namespace
