// Floors and surfaces: slipperiness and its push, surface damage and the hurt
// timer, slide-track ids, the rotation-free bound.
#include <cstring>

#include "engine/surface/xSurface.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

// A surface with its asset in host order: damage kind and friction.
struct TestSurface {
    // The last float the tests write starts at 0x128 and ends at 0x12C, the array's size. Bytes
    // that no test sets stay 0, and the 4-byte alignment suits the floats copied in.
    alignas(4) uint8_t asset[0x12C] = {};
    zSurfaceProps props = {};
    xSurface surf = {};
    // props points at this object's own asset and surf at its own props, so a copied or moved
    // TestSurface would still point into the old one. Keep it as a named local for as long as
    // frames run on it. Friction goes into both the asset and surf, so the two agree.
    TestSurface(uint8_t damage, float friction)
    {
        asset[0x08] = damage;
        asset[0x0D] = 20;
        asset[0x0E] = 10;
        std::memcpy(asset + 0x10, &friction, sizeof friction);
        props.asset = asset;
        surf.base.baseType = 26;
        surf.friction = friction;
        surf.props = &props;
    }
};

class Surfaces : public PlayerTest {
protected:
    // A slab 0.5 high under the player from x = -5 to 0, its top at y = 0.5.
    Prop& slab(TestSurface& s)
    {
        Prop& p = box({-5, 0, -5}, {0, 0.5f, 5});
        // The model keeps only the address of s.surf, so the surface has to outlive each frame
        // stepped on the slab.
        p.model.surf = &s.surf;
        return p;
    }
};

TEST_F(Surfaces, ADamagingSurfaceWaitsForTheHurtTimer)
{
    TestSurface lava(2, 1.0f);
    slab(lava);
    place({-2, 0.5f, 0});
    frameStep();
    ASSERT_EQ(globals.health, 0u) << "a kind-2 surface takes all the health";

    // Undoes what the first frame left behind: health is back at 3 and the control locks are
    // cleared, so the running hurt timer is what spares the player in the second frame.
    globals.health = 3;
    globals.hurtTimer = 0.5f;
    globals.controlOffMask = 0;
    globals.controlTimer = 0.0f;
    frameStep();
    EXPECT_EQ(globals.health, 3u) << "no surface hurts while the hurt timer runs";
}

TEST_F(Surfaces, AHurtfulSurfaceTakesOnePointAndKnocksUp)
{
    TestSurface thorns(4, 1.0f);
    slab(thorns);
    place({-2, 0.5f, 0});
    frameStep();
    EXPECT_EQ(globals.health, 2u);
    EXPECT_FLOAT_EQ(globals.hurtTimer, globals.DamageTimeSurface);
    EXPECT_EQ(globals.jumpState, 2);
    EXPECT_GT(frame()->vel.y, 0.0f);
}

// A hurtful surface's own hurt time and knock height follow the two
// wall-jump scales; 0 takes the game's values (1 s and 1 unit here).
struct OwnHurtCase {
    float time, knock;     // the surface's hurt time and knock height
    float hurt, height;    // the hurt timer set and the knock's apex height
};
class OwnHurt : public Surfaces, public ::testing::WithParamInterface<OwnHurtCase> {};

TEST_P(OwnHurt, TheSurfacesHurtTimeAndKnockHeightFollowTheWallJumpScales)
{
    const OwnHurtCase& c = GetParam();
    TestSurface coals(4, 1.0f);
    // These two values differ from each hurt time and height in the table, so a read of the wrong
    // scale would fail the checks.
    const float wallHeight = 1.5f, wallPush = 2.0f;
    std::memcpy(coals.asset + 0x11C, &wallHeight, 4);
    std::memcpy(coals.asset + 0x120, &wallPush, 4);
    std::memcpy(coals.asset + 0x124, &c.time, 4);
    std::memcpy(coals.asset + 0x128, &c.knock, 4);
    slab(coals);
    place({-2, 0.5f, 0});
    frameStep();
    EXPECT_EQ(globals.health, 2u);
    EXPECT_FLOAT_EQ(globals.hurtTimer, c.hurt);
    // The expected speed comes from the jump solver: CalcJumpImpulse turns the case's height into
    // a take-off speed in knock.impulse. The tolerance of 0.5 leaves room for the speed to change
    // within the frame.
    zJumpParam knock = {c.height, 0.3f, 0.0f, 0.0f};
    CalcJumpImpulse(&knock, nullptr);
    EXPECT_NEAR(frame()->vel.y, knock.impulse, 0.5f);
    EXPECT_GT(frame()->vel.y, 0.0f);
}

// The first row sets both values and the second falls back on both. The third shows that they fall
// back separately: a time of 0.25 is kept while a knock of 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(Table, OwnHurt,
                         ::testing::Values(OwnHurtCase{2.5f, 3.0f, 2.5f, 3.0f}, OwnHurtCase{0.0f, 0.0f, 1.0f, 1.0f},
                                           OwnHurtCase{0.25f, 0.0f, 0.25f, 1.0f}));

TEST_F(Surfaces, AHurtPlayerSinksIntoAPassThroughSurface)
{
    TestSurface goo(3, 1.0f);
    goo.asset[0x0A] = 1;
    // The contact is filled in by hand because the query is called directly, with no frame to find
    // the hit. The query returns 0 only in the middle check, where byte 0x0A is set and the hurt
    // timer runs; taking either away brings back 1.
    xCollis c = freshCollis(k_HIT_IT);
    Prop& p = slab(goo);
    c.object = &p.ent.base;
    c.model = &p.model;
    EXPECT_EQ(PlayerDepenQuery(player(), &p.ent, &scene, 0.0f, &c), 1);
    globals.hurtTimer = 1.0f;
    EXPECT_EQ(PlayerDepenQuery(player(), &p.ent, &scene, 0.0f, &c), 0);
    goo.asset[0x0A] = 0;
    EXPECT_EQ(PlayerDepenQuery(player(), &p.ent, &scene, 0.0f, &c), 1);
}

TEST_F(Surfaces, IceIsSlipperyInProportionToItsFriction)
{
    TestSurface ice(0, 0.5f);
    slab(ice);
    place({-2, 0.5f, 0});
    frameStep();
    EXPECT_EQ(surfSlickness, 2);
    EXPECT_FLOAT_EQ(surfSlickRatio, 75.0f);
    EXPECT_FLOAT_EQ(surfFriction, 0.5f);
}

TEST_F(Surfaces, SteppingOffIcePushesOnForFourFifthsOfASecond)
{
    TestSurface ice(0, 0.5f);
    slab(ice);
    place({-2, 0.5f, 0});
    frameStep();
    ASSERT_EQ(surfSlickness, 2);
    // Onto the plain world floor.
    place({10, 0, 0});
    const float dt = 1.0f / 60.0f;
    frameStep(dt);
    EXPECT_EQ(surfSlickness, 1);
    // The push starts at 0.8 s and the first frame off the ice already counts: 0.8 - 1/60 is about
    // 0.783.
    EXPECT_NEAR(globals.pushStrength, 0.8f - dt, 1e-5f);
    // With the frame above this makes 48 frames, and 48/60 is 0.8 s, so only a rounding remainder
    // can be left. The next frame has to end at exactly 0, not below it.
    for (int i = 0; i < 47; ++i) frameStep(dt);
    EXPECT_GT(globals.pushStrength, 0.0f);
    frameStep(dt);
    EXPECT_FLOAT_EQ(globals.pushStrength, 0.0f);
}

TEST(SlideTracks, TheTrackIdsAreTheTablesRanges)
{
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0xCD8DD617u));
    // The ranges include both ends: 0x2F948DF5 to 0x2F948DFE is ten ids, and the id one past the
    // end is refused.
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0x2F948DF5u));
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0x2F948DFEu));
    EXPECT_FALSE(zEntPlayer_ObjIDIsTrack(0x2F948DFFu));
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0x5904A48Fu));
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0x5904A498u));
    EXPECT_FALSE(zEntPlayer_ObjIDIsTrack(0x5904A499u));
    EXPECT_TRUE(zEntPlayer_ObjIDIsTrack(0x5904A933u));
    EXPECT_FALSE(zEntPlayer_ObjIDIsTrack(0x5904A934u));
    EXPECT_FALSE(zEntPlayer_ObjIDIsTrack(0));
}

// The arguments are the second and third rows, expanded along the row of ones: (39 - 55) - (26 -
// 35) + (22 - 21) = -16 + 9 + 1 = -6.
TEST(SlideTracks, TheDeterminantHasATopRowOfOnes)
{
    // | 1 1 1 | 2 3 5 | 7 11 13 |
    EXPECT_FLOAT_EQ(det3x3top1(2, 3, 5, 7, 11, 13), (3 * 13 - 5 * 11) - (2 * 13 - 5 * 7) + (2 * 11 - 3 * 7));
}

TEST_F(PlayerTest, TheBoundIsHalfAUnitAboveTheFeet)
{
    // No frame is stepped, so the bound has to be right as soon as the player is placed. With
    // radius 0.5 and feet at y = 2 the centre is at 2.5, and the sphere's lowest point meets the
    // feet.
    place({1, 2, 3});
    EXPECT_FLOAT_EQ(player()->bound.sph.r, 0.5f);
    EXPECT_FLOAT_EQ(player()->bound.sph.center.y, 2.5f);
    EXPECT_FLOAT_EQ(player()->bound.sph.center.x, 1.0f);
}
}  // namespace
