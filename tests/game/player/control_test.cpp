// Steering: the dead zone, walk and run speeds relative to the camera,
// turning, coasting, the special facings, prediction.
#include <cmath>

#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// The cases show that the dead zone works on each axis, not on the stick's distance from rest: 31,
// 31 lies about 44 from the centre and still gives 0. The larger axis sets the magnitude, (71 -
// 32) / (110 - 32) = 0.5, and the 10 beside it adds nothing. The sign plays no part, and values
// past 110 stop at 1.
struct DeadZoneCase {
    float x, y;
    float mag;
};
class DeadZone : public PlayerTest, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(DeadZone, MagnitudeBetweenTheLimits)
{
    float angle = 0, mag = 0;
    DampenControls(&angle, &mag, GetParam().x, GetParam().y);
    EXPECT_NEAR(mag, GetParam().mag, 1e-5f);
}

// AnalogMin 32, AnalogMax 110.
INSTANTIATE_TEST_SUITE_P(Table, DeadZone,
                         ::testing::Values(DeadZoneCase{0, 0, 0}, DeadZoneCase{31, 31, 0}, DeadZoneCase{32, 0, 0},
                                           DeadZoneCase{71, 0, 0.5f}, DeadZoneCase{10, 71, 0.5f},
                                           DeadZoneCase{0, -110, 1}, DeadZoneCase{127, 127, 1}));

TEST_F(PlayerTest, OneAxisInsideTheDeadZoneStillSteersByTheOther)
{
    float angle = 0, mag = 0;
    // The x of 20 is under the limit and adds nothing to the magnitude, but its raw value still
    // enters the angle, about 0.18 radians off straight ahead.
    DampenControls(&angle, &mag, 20, 110);
    EXPECT_FLOAT_EQ(mag, 1.0f);
    EXPECT_NEAR(angle, std::atan2(20.0f, 110.0f), 1e-5f);
}

struct SpeedCase {
    const char* state;
    float stickY;  // forward, raw units after the negation
    // The stick alone decides this: a full push in Idle01 still gives 2, though the state allows
    // no speed.
    int32_t moveMode;
    // Up to magnitude 0.5 the speed grows in proportion to 3, so 0.3 gives 1.8. From there it
    // climbs to 7 at full stick: 90.5 is magnitude 0.75, halfway, and gives 5.
    float speed;  // units per second
};
class Speeds : public PlayerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Speeds, ByStickAndMoveKind)
{
    const SpeedCase& c = GetParam();
    place({0, 0, 0});
    setState(c.state);
    const float dt = 1.0f / 60.0f;
    PlayerAbsControl(player(), 0, c.stickY, dt);
    EXPECT_EQ(globals.moveMode, c.moveMode);
    // dpos is the displacement of one frame, so dividing by dt gives units per second.
    EXPECT_NEAR(frame()->dpos.z / dt, c.speed, 1e-3f);
    EXPECT_NEAR(frame()->dpos.x, 0.0f, 1e-6f);
}

// Magnitudes: y 71 gives 0.5 (the walk/run line), 55.4 gives 0.3, 110 gives 1.
INSTANTIATE_TEST_SUITE_P(Table, Speeds,
                         ::testing::Values(SpeedCase{"Walk01", 55.4f, 1, 0.3f * 3.0f / 0.5f},
                                           SpeedCase{"Run01", 71.0f, 2, 3.0f},
                                           SpeedCase{"Run01", 90.5f, 2, 5.0f},
                                           SpeedCase{"Run01", 110.0f, 2, 7.0f},
                                           SpeedCase{"Idle01", 110.0f, 2, 0.0f}));

TEST_F(PlayerTest, SteeringIsRelativeToTheCamera)
{
    place({0, 0, 0});
    setState("Run01");
    // A camera turned to look along +x: its right axis is -z.
    xMat3x3RotY(&globals.camera.mat, xHalfPi);
    const float dt = 1.0f / 60.0f;
    // Two seconds of frames let the limited turn finish. xEntMotionToMatrix applies each frame's
    // turn to the frame, so the next control call starts from the new facing.
    for (int i = 0; i < 120; ++i) {
        PlayerAbsControl(player(), 0, 110, dt);
        xEntMotionToMatrix(player(), frame());
    }
    // Forward on the stick is the camera's forward.
    EXPECT_NEAR(xAngleClamp(frame()->rot.angle), xHalfPi, 0.01f);
    EXPECT_GT(frame()->dpos.x, 0.0f);
}

TEST_F(PlayerTest, WalkingAgainstTheFacingOnlyTurns)
{
    place({0, 0, 0});
    setState("Walk01");
    // The player faces +z, and -55.4 is a walk of magnitude 0.3 straight back. The frame must
    // carry a rotation and no displacement until the facing has come round.
    PlayerAbsControl(player(), 0, -55.4f, 1.0f / 60.0f);
    EXPECT_FALSE(frame()->mode & XENT_FRAME_DPOS);
    EXPECT_TRUE(frame()->mode & XENT_FRAME_DROT);
}

TEST_F(PlayerTest, HurtOrJumpingOnlyTurnsTowardTheVelocity)
{
    place({0, 0, 0});
    setState("Run01");
    zEntPlayerControlOff(CONTROL_OWNER_HURT);
    frame()->vel = {3, 0, 0};
    // The stick points the way the player already faces, so a turn can come only from the velocity
    // along +x. The expected step of 4 * xHalfPi * 0.1 is about 0.63 radians, well short of the
    // full quarter turn.
    PlayerAbsControl(player(), 0, 110, 0.1f);
    EXPECT_FALSE(frame()->mode & XENT_FRAME_DPOS);
    EXPECT_NEAR(frame()->drot.angle, 4.0f * xHalfPi * 0.1f, 1e-4f);
}

TEST_F(PlayerTest, ACoastingRunSlowsToAStopWithinThreeQuartersOfASecond)
{
    place({0, 0, 0});
    xAnimState* coast = state("RunCoast01", 0x46 | 0x20);
    setState("Run01");
    const float dt = 1.0f / 60.0f;
    // One frame at full stick gives the run a speed to coast from before the state is changed
    // underneath it.
    PlayerAbsControl(player(), 0, 110, dt);
    xAnimPlaySetState(model.anim->single, coast, 0.0f);
    float moved = 0;
    int frames = 0;
    // The limit of 60 frames ends the loop when the player doesn't stop, and then the check below
    // fails. Three quarters of a second is 45 frames, and one more is allowed.
    for (; frames < 60; ++frames) {
        PlayerAbsControl(player(), 0, 0, dt);
        if (!(frame()->mode & XENT_FRAME_DPOS) || frame()->dpos.length() == 0.0f) break;
        moved += frame()->dpos.length();
    }
    // This rules out a coast that stops at once, which would also pass the limit on frames.
    EXPECT_GT(moved, 0.0f);
    EXPECT_LE(frames, 46);
}

TEST_F(PlayerTest, PredictionFollowsAStraightRun)
{
    place({0, 0, 0});
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 200; ++i) {
        // The old matrix must be copied before the position changes, since the difference between
        // the two is the frame's movement.
        frame()->oldmat = frame()->mat;
        frame()->mat.pos.z += 5.0f * dt;
        mats[0].pos = frame()->mat.pos;
        last_update_dt = dt;
        zEntPlayer_PredictionUpdate(player(), dt);
    }
    xVec3 p;
    zEntPlayer_PredictPos(&p, 2.0f, 1.0f, 1);
    // At a steady 5 units a second, 2 seconds ahead is 10 units further along z from the model's
    // position.
    EXPECT_NEAR(p.x, mats[0].pos.x, 1e-3f);
    EXPECT_NEAR(p.z, mats[0].pos.z + 10.0f, 1e-2f);
}

TEST_F(PlayerTest, PredictionAlongATurn)
{
    place({0, 0, 0});
    const float dt = 1.0f / 60.0f;
    // A circle of radius 4 at 2 radians a second, turning left (yaw growing).
    const float r = 4.0f, w = 2.0f;
    // The first pass leaves the player at the origin, and the 600 after it move along the arc at r
    // * w = 8 units a second, long enough for the turn rate to settle near w.
    for (int i = 0; i <= 600; ++i) {
        const float a = w * dt * float(i);
        frame()->oldmat = frame()->mat;
        // Heading (sin a, cos a): the centre lies at (r, 0, 0).
        frame()->mat.pos = {r - r * std::cos(a), 0, r * std::sin(a)};
        mats[0].pos = frame()->mat.pos;
        last_update_dt = dt;
        zEntPlayer_PredictionUpdate(player(), dt);
    }
    EXPECT_NEAR(globals.predictTurnRate, w, 0.05f);
    xVec3 p;
    const float t = 0.5f;
    zEntPlayer_PredictPos(&p, t, 1.0f, 1);
    // The last update stood at 2 * 600 / 60 = 20 radians, and half a second more adds 1. The
    // predicted point must lie on the circle at 21 radians, not on the tangent.
    const float a = w * dt * 600.0f + w * t;
    EXPECT_NEAR(p.x, r - r * std::cos(a), 0.1f);
    EXPECT_NEAR(p.z, r * std::sin(a), 0.1f);
}

TEST_F(PlayerTest, DampingStopsAnAxisInsteadOfReversingIt)
{
    xVec3 v = {10, -10, 10};
    const xVec3 d = {0.5f, 3.0f, 1.0f};
    // With dt 1 the factors are 0.5, 3 and 1. The first halves x, the second would carry y past
    // zero to 20 and is held at 0, and the third lands exactly on 0.
    dampen_velocity(&v, &d, 1.0f);
    EXPECT_FLOAT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
}
}  // namespace
