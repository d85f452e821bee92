// Damage, knock-back, health and rewards.
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// The first hit sets the hurt timer and the frame's hit flag, and the second returns 0 without
// touching the health.
TEST_F(PlayerTest, TheSecondHitOfAFrameIsRefused)
{
    ASSERT_EQ(globals.health, 3u);
    EXPECT_EQ(zEntPlayer_Damage(nullptr, 1), 1u);
    EXPECT_EQ(zEntPlayer_Damage(nullptr, 1), 0u);
    EXPECT_EQ(globals.health, 2u);
    EXPECT_FLOAT_EQ(globals.hurtTimer, globals.DamageTimeHit);
    EXPECT_EQ(player_hit, 1);
}

TEST_F(PlayerTest, NoHitWhileControlIsHeldBack)
{
    // A running control timer is enough to refuse the hit, even with the hurt timer at zero.
    globals.controlTimer = 0.5f;
    EXPECT_EQ(zEntPlayer_Damage(nullptr, 1), 0u);
    EXPECT_EQ(globals.health, 3u);
}

// One hit with the state before it and the result. The amount asked for may exceed the health that
// is left.
struct LowHealthCase {
    const char* name;
    uint32_t health;
    uint32_t amount;
    float hurtTimer;  // before the hit
    int32_t takeDamage;
    // Tells whether the hit was accepted, not how many points it cost: an amount of 3 still
    // returns 1.
    uint32_t taken;
    uint32_t healthAfter;
};

class LowHealth : public PlayerTest, public ::testing::WithParamInterface<LowHealthCase> {};

TEST_P(LowHealth, TakesWhatIsLeft)
{
    const LowHealthCase& c = GetParam();
    globals.health = c.health;
    globals.hurtTimer = c.hurtTimer;
    globals.TakeDamage = c.takeDamage;
    EXPECT_EQ(zEntPlayer_Damage(nullptr, c.amount), c.taken) << c.name;
    EXPECT_EQ(globals.health, c.healthAfter) << c.name;
    // An accepted hit that leaves no health is a death: a longer hurt timer, control taken by the
    // global owner, and the flag that the next checkpoint load reads. A hit that leaves some
    // health sets the normal timer, also when damage is switched off.
    if (c.taken && c.healthAfter == 0) {
        EXPECT_FLOAT_EQ(globals.hurtTimer, 10.0f) << c.name;
        EXPECT_TRUE(globals.controlOffMask & CONTROL_OWNER_GLOBAL) << c.name;
        EXPECT_EQ(sPlayerDiedLastTime, 1) << c.name;
    } else if (c.taken) {
        EXPECT_FLOAT_EQ(globals.hurtTimer, globals.DamageTimeHit) << c.name;
    }
}

// An amount of 666 costs one point, 3 to 2, and gets through a running hurt timer, except at the
// last point, where the timer protects the player as usual. A hit at zero health is accepted, and
// the unsigned health must stay at 0 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Table, LowHealth,
    ::testing::Values(LowHealthCase{"three of two kills", 2, 3, 0, 1, 1, 0},
                      LowHealthCase{"no damage taken: feedback only", 2, 3, 0, 0, 1, 2},
                      LowHealthCase{"666 ignores the hurt timer", 3, 666, 0.4f, 1, 1, 2},
                      LowHealthCase{"666 at one point is a normal hit", 1, 666, 0.4f, 1, 0, 1},
                      LowHealthCase{"666 at one point unhurt kills", 1, 666, 0, 1, 1, 0},
                      LowHealthCase{"nothing left to take", 0, 1, 0, 1, 1, 0}));

struct GiveCase {
    uint32_t health;
    int32_t n;
    uint32_t after;
};
class GiveHealth : public PlayerTest, public ::testing::WithParamInterface<GiveCase> {};

TEST_P(GiveHealth, StaysBetweenNoneAndTheMaximum)
{
    globals.maxHealth = 3;
    globals.health = GetParam().health;
    zEntPlayer_GiveHealth(GetParam().n);
    EXPECT_EQ(globals.health, GetParam().after);
}

// The health is unsigned, so 3 - 5 has to be caught before it wraps. INT32_MIN has no positive
// counterpart in 32 bits, so the amount can't simply be negated. At the top, 1 + 5 stops at 3.
INSTANTIATE_TEST_SUITE_P(Table, GiveHealth,
                         ::testing::Values(GiveCase{3, -5, 0}, GiveCase{3, -3, 0}, GiveCase{3, -1, 2},
                                           GiveCase{1, 5, 3}, GiveCase{2, 1, 3}, GiveCase{0, 0, 0},
                                           GiveCase{3, INT32_MIN, 0}));

TEST_F(PlayerTest, KnockBackIsAwayFromTheSourceAtItsSpeed)
{
    place({0, 0, 0});
    const xVec3 from = {-2, 0, 0};
    // The source lies on the -x side, so the push is along +x at 11.5 with no lift.
    EXPECT_EQ(zEntPlayer_DamageNPCKnockBack(nullptr, 1, &from), 1u);
    EXPECT_FLOAT_EQ(frame()->vel.x, 11.5f);
    EXPECT_FLOAT_EQ(frame()->vel.y, 0.0f);
    EXPECT_FLOAT_EQ(frame()->vel.z, 0.0f);
    EXPECT_FLOAT_EQ(globals.knockBackTimer, 0.5f);
    // While it runs the stick does not steer.
    setState("Run01");
    stick(0, -127);
    // Run01 with a full stick would normally move the player, so the missing displacement comes
    // from the knock-back timer still running.
    PlayerAbsControl(player(), 0, 127, 1.0f / 60.0f);
    EXPECT_FALSE(frame()->mode & XENT_FRAME_DPOS);
}

TEST_F(PlayerTest, AKnockFromTheSamePlaceGoesBackward)
{
    place({0, 0, 0});
    // Source and player coincide, so there is no direction between them to normalise, and the
    // facing has to supply one.
    const xVec3 from = {0, 0, 0};
    zEntPlayer_DamageNPCKnockBack(nullptr, 1, &from);
    // The model faces +z: back is -z.
    EXPECT_FLOAT_EQ(frame()->vel.z, -11.5f);
}

TEST_F(PlayerTest, ShiniesStopAtTheirCap)
{
    globals.shinyCount = 99990;
    // 99990 + 20 would be 100010 and is cut to 99999. Taking more than there is ends at 0.
    zEntPlayer_GiveShinyObject(20);
    EXPECT_EQ(globals.shinyCount, 99999);
    zEntPlayer_GiveShinyObject(-200000);
    EXPECT_EQ(globals.shinyCount, 0);
}

TEST_F(PlayerTest, SocksOfTheCurrentLevelNeverGoBelowNone)
{
    zEntPlayer_GiveOrlsSocksCurrentLevel(3);
    EXPECT_EQ(globals.sockCount, 3);
    EXPECT_EQ(globals.currentLevelSocks, 3);
    // The total and the level's own count are each held at zero, as 3 - 5 would make both
    // negative.
    zEntPlayer_GiveOrlsSocksCurrentLevel(-5);
    EXPECT_EQ(globals.sockCount, 0);
    EXPECT_EQ(globals.currentLevelSocks, 0);
}

struct InfoCase {
    const char* state;
    uint32_t info;
};
class MoveInfo : public PlayerTest, public ::testing::WithParamInterface<InfoCase> {};

// The low bits tell idle (1), walk (2) and run (4) apart, and 0x40 is set for idle and walk alone.
// Airborne gives nothing.
TEST_P(MoveInfo, ComesFromTheAnimationState)
{
    setState(GetParam().state);
    EXPECT_EQ(zEntPlayer_MoveInfo(), GetParam().info) << GetParam().state;
}

// Idle (flag 1, kind 0), walk (kind 2), run (kind 3), airborne (kind 5).
INSTANTIATE_TEST_SUITE_P(Table, MoveInfo,
                         ::testing::Values(InfoCase{"Idle01", 0x41}, InfoCase{"Walk01", 0x42},
                                           InfoCase{"Run01", 0x4}, InfoCase{"JumpLift01", 0x0}));

TEST_F(PlayerTest, SneakingIsTheTitleCharacterIdlingOrWalking)
{
    // Relies on the title character being the one selected by the fixture.
    setState("Walk01");
    EXPECT_EQ(zEntPlayer_IsSneaking(), 1u);
    setState("Run01");
    EXPECT_EQ(zEntPlayer_IsSneaking(), 0u);
}
}  // namespace
