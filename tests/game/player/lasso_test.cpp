// The third character's lasso targets: close, ahead and in sight.
#include "game/player/zEntPlayerLasso.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

struct LassoCase {
    const char* what;
    float x, z;     // the hitch's centre on the floor
    bool wall;      // a wall halfway between
    bool targeted;
};

class LassoTargets : public PlayerTest, public ::testing::WithParamInterface<LassoCase> {};

TEST_P(LassoTargets, AHitchCloseAheadAndInSight)
{
    const LassoCase& c = GetParam();
    Prop& hitch = box({c.x - 0.25f, 0.0f, c.z - 0.25f}, {c.x + 0.25f, 1.0f, c.z + 0.25f});
    // For a hitch at z = 5 the wall spans z = 2.4 to 2.6 and is 3 high, well above the hitch's 1.
    if (c.wall) box({-2.0f, 0.0f, c.z * 0.5f - 0.1f}, {2.0f, 3.0f, c.z * 0.5f + 0.1f});
    xEnt* list[1] = {&hitch.ent};
    zEntPlayer_SetHitches(list, 1);
    // The character and its model are set before the frame, since the target is read straight
    // after that single step.
    globals.characterModel[ePlayer_Kessra] = &model;
    gCurrentPlayer = ePlayer_Kessra;
    place({0, 0, 0});
    frameStep();
    EXPECT_EQ(gReticleTarget, c.targeted ? &hitch.ent : nullptr) << c.what;
}

// Each later row changes one thing from the first: the side, the distance or the wall. A failure
// therefore names the condition that broke.
INSTANTIATE_TEST_SUITE_P(Table, LassoTargets,
                         ::testing::Values(LassoCase{"ahead", 0.0f, 5.0f, false, true},
                                           LassoCase{"behind", 0.0f, -5.0f, false, false},
                                           LassoCase{"ahead, ten and a half away", 0.0f, 10.5f, false, false},
                                           LassoCase{"ahead behind a wall", 0.0f, 5.0f, true, false}));

TEST_F(PlayerTest, TheLassoRecordIsThePlayerBlocksAndHoldsNothingAtReset)
{
    ASSERT_EQ(sLassoInfo, &globals.lassoInfo);
    EXPECT_EQ(sLasso, &globals.lassoInfo.rope);
    // A target is planted first, so the null results below show that the reset cleared it and not
    // that it was empty all along.
    globals.lassoInfo.target = &globals.player;
    zEntPlayerReset(player());
    EXPECT_EQ(zEntPlayer_LassoTarget(), nullptr);
    EXPECT_EQ(zEntPlayer_LassoSwingTarget(), nullptr);
}
}  // namespace
