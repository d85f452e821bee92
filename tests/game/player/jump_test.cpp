// Jumps: the take-off speed that reaches the apex height exactly under the
// gravity model, landing sounds and rumble by speed, the velocity pass.
#include <cmath>
#include <vector>

#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// The apex of a flight from height 0 at upward speed v0: jump gravity J for
// T seconds, blending linearly to g over S seconds, then g; integrated finely
// and independently of the solver.
double apexHeight(double v0, double g, double J, double T, double S)
{
    const double dt = 1e-6;
    double y = 0, v = v0, t = 0;
    while (v > 0) {
        double a = t < T ? J : (t < T + S ? J + (g - J) * (t - T) / S : g);
        // Midpoint in the acceleration over the step.
        double t2 = t + dt * 0.5;
        double a2 = t2 < T ? J : (t2 < T + S ? J + (g - J) * (t2 - T) / S : g);
        (void)a;
        y += v * dt - 0.5 * a2 * dt * dt;
        v -= a2 * dt;
        t += dt;
    }
    return y;
}

struct ApexCase {
    const char* phase;
    float g, J, H, T, S;
};

class JumpApex : public ::testing::TestWithParam<ApexCase> {};

TEST_P(JumpApex, TheImpulseReachesTheHeightExactly)
{
    const ApexCase& c = GetParam();
    const float v0 = CalcJumpImpulse_Smooth(c.g, c.J, c.H, c.T, c.S);
    EXPECT_NEAR(apexHeight(v0, c.g, c.J, c.T, c.S), c.H, 2e-4) << c.phase;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JumpApex,
    ::testing::Values(ApexCase{"within the jump gravity", 30, 7, 1.0f, 0.7f, 0.25f},
                      ApexCase{"within the blend", 30, 7, 4.5f, 0.7f, 0.25f},
                      ApexCase{"after the blend", 30, 7, 8.0f, 0.7f, 0.25f},
                      ApexCase{"no blend", 30, 7, 6.0f, 0.3f, 0.0f},
                      ApexCase{"equal gravities", 30, 30, 3.0f, 0.05f, 0.5f},
                      ApexCase{"a springboard's short jump gravity", 30, 7, 3.0f, 0.3f, 0.25f}));

TEST(JumpApexEdge, AnApexExactlyAtTheGravityTimeIsTheConstantPhase)
{
    // H = J T^2 / 2 puts the apex at T: v0 = J T.
    const float J = 8.0f, T = 0.5f;
    EXPECT_FLOAT_EQ(CalcJumpImpulse_Smooth(30.0f, J, J * T * T / 2.0f, T, 0.25f), J * T);
}

TEST(JumpApexEdge, NoApexGivesOne)
{
    // No gravity at all: the flight never turns.
    EXPECT_FLOAT_EQ(CalcJumpImpulse_Smooth(0.0f, 0.0f, 2.0f, 0.5f, 0.0f), 1.0f);
}

struct LandCase {
    float vy;
    float volume;
    float rumble;  // seconds, 0 for none
};

class Landing : public PlayerTest, public ::testing::WithParamInterface<LandCase> {};

TEST_P(Landing, VolumeAndRumbleFollowTheImpact)
{
    const LandCase& c = GetParam();
    EXPECT_FLOAT_EQ(zEntPlayer_LandingVolume(-c.vy - 5.0f), c.volume);
    xPadDestroyRumbleChain(0);
    frame()->vel = {0, c.vy, 0};
    globals.jumpState = 2;
    zEntPlayerJumpLand(player());
    EXPECT_EQ(globals.jumpState, 0);
    const _tagxRumble* r = globals.activePad->rumble_head;
    if (c.rumble == 0.0f) {
        EXPECT_EQ(r, nullptr);
    } else {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(int32_t(r->type), 3);
        EXPECT_FLOAT_EQ(r->seconds, c.rumble);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Landing,
                         ::testing::Values(LandCase{-4, 0, 0}, LandCase{-5, 0, 0}, LandCase{-14, 0.9f, 0},
                                           LandCase{-15, 1.0f, 0}, LandCase{-17, 1.0f, 0},
                                           LandCase{-20, 1.0f, 0.12f}));

TEST_F(PlayerTest, LandingGivesTheHurtAndJumpOwnerBack)
{
    zEntPlayerControlOff(CONTROL_OWNER_HURT | CONTROL_OWNER_TALK_BOX);
    frame()->vel = {0, -3, 0};
    zEntPlayerJumpLand(player());
    EXPECT_EQ(globals.controlOffMask, uint32_t(CONTROL_OWNER_TALK_BOX));
}

// The player's own jump, frame by frame at 240 frames a second, tops out at
// the jump's height (within what the frame's steps leave).
TEST_F(PlayerTest, AJumpRisesToItsHeight)
{
    place({0, 0, 0});
    frameStep(1.0f / 240.0f);
    setState("JumpLift01");
    zEntPlayerJumpStart(player(), &globals.playerSettings->Jump);
    globals.activePad->on = 0x10000;  // the button held throughout
    float top = 0;
    for (int i = 0; i < 480; ++i) {
        frameStep(1.0f / 240.0f);
        top = std::fmax(top, mats[0].pos.y);
    }
    EXPECT_NEAR(top, globals.playerSettings->Jump.height, 0.05f);
    EXPECT_EQ(globals.jumpState, 0);
}

// Stepping off an edge (left the ground without a jump) falls under the
// game's gravity from the first frame: the frame-to-frame change of the
// drop is Gravity x dt x dt in the first 0.25 s as after them (the glue's
// steady pull ends between the two).
TEST_F(PlayerTest, SteppingOffAnEdgeFallsUnderTheGamesGravityAtOnce)
{
    place({0, 8, 0});
    globals.jumpState = 0;
    const float dt = 1.0f / 60.0f;
    std::vector<float> y;
    std::vector<int32_t> state;
    for (int i = 0; i < 24; ++i) {
        frameStep(dt);
        y.push_back(mats[0].pos.y);
        state.push_back(globals.jumpState);
    }
    EXPECT_EQ(state[10], 1) << "still in its first quarter second";
    EXPECT_EQ(state.back(), 2);
    int checked = 0;
    for (size_t i = 2; i + 1 < y.size(); ++i) {
        if (state[i - 1] != state[i + 1]) continue;
        EXPECT_NEAR((y[i - 1] - 2.0f * y[i] + y[i + 1]) / (dt * dt), -globals.Gravity, 0.5f) << "frame " << i;
        ++checked;
    }
    EXPECT_GE(checked, 18);
    EXPECT_LT(frame()->vel.y, -globals.Gravity * 20.0f * dt);
}

TEST_F(PlayerTest, ReleasingTheButtonInTheHoldTimeCutsTheJump)
{
    place({0, 0, 0});
    frameStep();
    setState("JumpLift01");
    zEntPlayerJumpStart(player(), &globals.playerSettings->Jump);
    globals.activePad->on = 0;
    frameStep();
    EXPECT_FLOAT_EQ(globals.jumpHoldTimer, 0.0f);
    EXPECT_FLOAT_EQ(globals.jumpGravityTimer, 0.0f);
    EXPECT_FLOAT_EQ(globals.currentGravity, globals.Gravity);
}

TEST_F(PlayerTest, ReleasingAfterTheHoldTimeKeepsTheJump)
{
    place({0, 0, 0});
    frameStep();
    setState("JumpLift01");
    zEntPlayerJumpStart(player(), &globals.playerSettings->Jump);
    globals.activePad->on = 0x10000;
    const float hold = globals.playerSettings->Jump.holdTime;
    int frames = int(hold * 60.0f) + 2;
    for (int i = 0; i < frames; ++i) frameStep();
    const float gravityTimer = globals.jumpGravityTimer;
    globals.activePad->on = 0;
    frameStep();
    EXPECT_NEAR(globals.jumpGravityTimer, gravityTimer - 1.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(globals.currentGravity, globals.playerSettings->JumpGravity);
}

// Walking head-on into a wall stops the player; at a slant it slides along.
TEST_F(PlayerTest, HeadOnIntoAWallStopsASlantSlides)
{
    auto run = [&](xVec3 v) {
        xEntCollis& rec = *player()->collis;
        for (xCollis& c : rec.colls) c = freshCollis(0);
        xCollis& wall = rec.colls[k_XCOLLIS_FRONT];
        wall.flags = k_HIT_IT;
        wall.dist = 0.45f;
        wall.normal = {0, 0, -1};
        wall.heading = {0, 0, 1};
        globals.jumpState = 2;
        frame()->vel = v;
        globals.slideSpeed = 0.0f;
        surfSlickness = 2;  // the contacts are examined on slippery ground
        zEntPlayerVelUpdate(player(), &scene, 1.0f / 60.0f);
        surfSlickness = 1;
        return frame()->vel;
    };
    const xVec3 headOn = run({0.1f, 0, 5});
    EXPECT_FLOAT_EQ(headOn.length(), 0.0f);
    const xVec3 slant = run({4, 0, 3});
    EXPECT_FLOAT_EQ(slant.x, 4.0f);
    EXPECT_FLOAT_EQ(slant.z, 1.5f);
}
}  // namespace
