// The player frame: sub-steps by time step, standing, walking and running
// over the floor, the level box, the anti-tunnelling capsule.
#include <cmath>
#include <vector>

#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

struct StepCase {
    float dt;
    int32_t steps;
};

class SubSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SubSteps, GrowWithTheTimeStep)
{
    EXPECT_EQ(zEntPlayer_PhysicsSteps(GetParam().dt), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Table, SubSteps,
                         ::testing::Values(StepCase{0.2f, 6}, StepCase{0.1001f, 6}, StepCase{0.1f, 5},
                                           StepCase{0.09f, 5}, StepCase{0.08f, 4}, StepCase{0.06f, 3},
                                           StepCase{0.05f, 2}, StepCase{1.0f / 60.0f, 2}, StepCase{0.001f, 2}));

std::vector<float> gSteps;
void countStep(xEnt* ent, xScene* sc, float dt, xEntFrame* f)
{
    gSteps.push_back(dt);
    zEntPlayer_Move(ent, sc, dt, f);
}

TEST_F(PlayerTest, AFrameOfAFifthOfASecondRunsSixSubStepsOfAThirtiethEach)
{
    place({0, 0, 0});
    player()->move = countStep;
    gSteps.clear();
    frameStep(0.2f);
    ASSERT_EQ(gSteps.size(), 6u);
    for (float h : gSteps) EXPECT_FLOAT_EQ(h, 0.2f / 6.0f);
    gSteps.clear();
    frameStep(1.0f / 60.0f);
    ASSERT_EQ(gSteps.size(), 2u);
    EXPECT_FLOAT_EQ(gSteps[0], 1.0f / 120.0f);
}

TEST_F(PlayerTest, ATinyTimeStepDoesNothing)
{
    place({0, 0, 0});
    player()->move = countStep;
    gSteps.clear();
    frameStep(0.000005f);
    EXPECT_TRUE(gSteps.empty());
}

TEST_F(PlayerTest, StandsOnTheFloor)
{
    place({0, 0.02f, 0});
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_NEAR(mats[0].pos.y, 0.0f, 0.05f);
    EXPECT_EQ(globals.jumpState, 0);
    EXPECT_TRUE(zEntPlayer_OnFloor());
}

TEST_F(PlayerTest, FallsWithoutAFloorAndLands)
{
    place({0, 3, 0});
    setState("JumpLift01");
    int airborne = 0;
    for (int i = 0; i < 120; ++i) {
        frameStep();
        if (globals.jumpState == 2) ++airborne;
    }
    EXPECT_GT(airborne, 0);
    EXPECT_EQ(globals.jumpState, 0);
    EXPECT_NEAR(mats[0].pos.y, 0.0f, 0.05f);
}

// The stick fully forward (raw y negative is forward) with the camera looking
// along +z: the player runs along +z at the run speed.
TEST_F(PlayerTest, RunsAtTheRunSpeedWithTheStickFullyForward)
{
    place({0, 0, 0});
    setState("Run01");
    stick(0, -127);
    for (int i = 0; i < 30; ++i) frameStep();
    const float z0 = mats[0].pos.z;
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_EQ(globals.moveMode, 2);
    EXPECT_NEAR(mats[0].pos.z - z0, 7.0f, 0.1f);
    EXPECT_NEAR(mats[0].pos.x, 0.0f, 0.01f);
}

// A level whose box rises above the floor the player stands on: a player
// resting exactly on the level's top would touch the box only to within
// rounding.
class LevelBoxTest : public PlayerTest {
    void addWorld(worldtool::Mesh& m) override
    {
        PlayerTest::addWorld(m);
        worldtool::addBox(m, {40, 0, 40}, {50, 10, 50});
    }
};

TEST_F(LevelBoxTest, ThePlayerOutsideTheLevelBoxIsToldSo)
{
    static uint32_t seen = 0;
    seen = 0;
    player()->base.eventHandler = [](xBase*, xBase*, uint32_t event, const float*, xBase*) -> int32_t {
        if (event == 17) ++seen;
        return 1;
    };
    place({0, 0, 0});
    frameStep();
    EXPECT_EQ(seen, 0u);
    place({200, 0, 0});
    frameStep();
    EXPECT_EQ(seen, 1u);
}

// 200 units a second at 60 frames a second: each sub-step moves 1.67, more
// than the player is wide, past a wall 0.2 thick; the capsule stops it.
TEST_F(PlayerTest, TheCatchCapsuleStopsAFastPlayerAtAThinWall)
{
    box({2.9f, 0.0f, -5.0f}, {3.1f, 3.0f, 5.0f});
    place({0, 0, 0});
    setState("JumpLift01");
    frame()->vel = {200.0f, 0.0f, 0.0f};
    frame()->oldvel = frame()->vel;
    globals.jumpState = 2;
    frameStep();
    EXPECT_LT(mats[0].pos.x, 3.0f);
}
}  // namespace

namespace {
// Releasing the bowl's button early gives a smaller launch.
TEST_F(PlayerTest, AnEarlyReleaseOfTheBowlGivesAWeakerLaunch)
{
    globals.BubbleBowlTimeDelay = 1.0f;
    globals.BubbleBowlPercentIncrease = 0.85f;
    state("BbowlWindup01", 0x0);
    place({0, 0, 0});
    setState("BbowlWindup01");
    globals.activePad->on = 0x20000;
    for (int i = 0; i < 30; ++i) frameStep();
    EXPECT_EQ(sShouldBubbleBowl, 0);
    globals.activePad->on = 0;
    frameStep();
    EXPECT_EQ(sShouldBubbleBowl, 1);
    EXPECT_LT(sBubbleBowlMultiplier, 1.0f + globals.BubbleBowlPercentIncrease);
    EXPECT_NEAR(sBubbleBowlMultiplier, 1.0f + 0.85f * 31.0f / 60.0f, 1e-3f);
}

// Held past the delay, the charge stops at its full strength.
TEST_F(PlayerTest, AFullBowlChargeStopsAtTheDelay)
{
    globals.BubbleBowlTimeDelay = 0.5f;
    globals.BubbleBowlPercentIncrease = 0.85f;
    state("BbowlWindup01", 0x0);
    place({0, 0, 0});
    setState("BbowlWindup01");
    globals.activePad->on = 0x20000;
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_EQ(sShouldBubbleBowl, 1);
    EXPECT_FLOAT_EQ(sBubbleBowlMultiplier, 1.0f + 0.85f);
}
}  // namespace
