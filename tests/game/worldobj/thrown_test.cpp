// Thrown objects: the throws' speeds, the fixed throw at a target above its
// top, the list's room, fruit stacking on fruit and the fruit's blink.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zThrown.h"

namespace {

// Entities standing where their model's frame stands, of a named model.
struct Things {
    struct Thing {
        xEntAsset asset{};
        xMat4x3 mat{};
        xModelInstance model{};
        xEnt ent{};
    };
    // A deque, because emplace_back leaves the elements already in it where they are. Each Thing
    // points into itself, and tests hold the returned xEnt pointers while adding more; a vector
    // would move them.
    std::deque<Thing> all;
    xEnt* add(const char* model, xVec3 pos) {
        Thing& t = all.emplace_back();
        t.asset.modelInfoID = xStrHash(model);
        t.mat.right = {1, 0, 0}, t.mat.up = {0, 1, 0}, t.mat.at = {0, 0, 1};
        t.mat.pos = pos;
        t.model.mat = &t.mat;
        t.ent.base.id = uint32_t(all.size());
        t.ent.base.flags = XBASE_ENABLED | XBASE_ENTITY;
        t.ent.asset = &t.asset;
        t.ent.model = &t.model;
        t.ent.flags = XENT_VISIBLE;
        return &t.ent;
    }
};

class Thrown : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives a test, so it is emptied both before and after one. The expected
        // speeds in the tests are worked out from the numbers set here.
        zThrown_Reset();
        globals.carry = {};
        globals.carry.throwGravity = 10;
        globals.carry.throwHeight = 2;
        globals.carry.throwDistance = 6;
        globals.carry.fruitLifetime = 8;
        zThrown_Setup(nullptr);
    }
    void TearDown() override { zThrown_Reset(); }
    Things things;
};

TEST_F(Thrown, LaunchSpeedsReachTheThrowsHeightAndDistance) {
    // Climbing a height h under gravity g takes sqrt(2h / g), here sqrt(2 * 2 / 10) = 0.632
    // seconds. The upward speed is then 10 * 0.632 = 6.32, and covering 6 units in climb and fall
    // together, 1.265 seconds, needs 4.74 across.
    const float t = std::sqrt(0.4f);
    EXPECT_FLOAT_EQ(zThrown_VerticalSpeed(), 10 * t);
    EXPECT_FLOAT_EQ(zThrown_HorizontalSpeed(), 6 / (2 * t));
}

TEST_F(Thrown, ATargetAboveTheTopGetsTheFixedThrow) {
    const xVec3 dir = {0, 0, -1};
    // A target at 1.6 is over the limit of 1.5, so its throw keeps the ordinary 4.74. One at 1.0
    // is met after 0.632 seconds of climb and a fall of 1 unit, sqrt(2 * 1 / 10) = 0.447 seconds:
    // 5 / 1.080 = 4.63.
    struct Case {
        float targetY;
        bool lands;
        float hspeed;
    } cases[] = {
        // The throw tops out 2 above its start: a target must lie 0.5 below that.
        {1.6f, false, 6 / (2 * std::sqrt(0.4f))},
        {1.0f, true, 5 / (std::sqrt(0.2f) + std::sqrt(0.4f))},
    };
    for (const Case& c : cases) {
        xEnt* rock = things.add("reallybigrock", {0, 0, 0});
        const xVec3 target = {0, c.targetY, -5};
        EXPECT_EQ(zThrown_LaunchPos(rock, &target, &dir), c.lands) << c.targetY;
        // A false return does not mean the object stayed put: in both cases it is in the list with
        // a velocity and its update taken over.
        const zThrownStruct* t = zThrown_Find(rock);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->vel.z, -c.hspeed, 1e-4f) << c.targetY;
        EXPECT_FLOAT_EQ(t->vel.y, zThrown_VerticalSpeed());
        EXPECT_EQ(rock->update, zThrown_Update);
    }
}

// The throw's flight: from the start at the launch velocity under the throw
// gravity, it comes down through the target's height over the target.
TEST_F(Thrown, AThrowAtATargetComesDownOnIt) {
    struct Case {
        xVec3 from, target;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -5}},          // level, straight ahead
        {{1, 0.5f, 2}, {4, -1.5f, 6}},    // down off a ledge, diagonally
        {{0, 0, 0}, {0, 1.5f, 3}},        // up to just below the top's margin
        {{-2, 3, 0}, {-2, 3, 0.2f}},      // almost on the spot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
        xEnt* rock = things.add("reallybigrock", c.from);
        xVec3 dir = {c.target.x - c.from.x, 0, c.target.z - c.from.z};
        const float l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
        // Flat and of unit length. No case puts its target straight above or below the start,
        // where l would be zero.
        dir = {dir.x / l, 0, dir.z / l};
        ASSERT_TRUE(zThrown_LaunchPos(rock, &c.target, &dir));
        const zThrownStruct* t = zThrown_Find(rock);
        ASSERT_NE(t, nullptr);
        // y(s) = from.y + vy s - g s^2 / 2 meets the target's height on the way down.
        const float g = globals.carry.throwGravity, vy = t->vel.y;
        // The plus sign picks the later crossing, the one on the way down. Off the ledge, a drop
        // of 2, that is (6.32 + sqrt(40 + 40)) / 10 = 1.527 seconds. The third target lies exactly
        // 0.5 below the top and must still be reached.
        const float s = (vy + std::sqrt(vy * vy + 2 * g * (c.from.y - c.target.y))) / g;
        EXPECT_NEAR(c.from.x + t->vel.x * s, c.target.x, 1e-3f);
        EXPECT_NEAR(c.from.z + t->vel.z * s, c.target.z, 1e-3f);
        zThrown_Remove(rock);
    }
}

TEST_F(Thrown, TheThirtyThirdThrowIsRefused) {
    const xVec3 dir = {1, 0, 0};
    // ASSERT, as the refusal below means something only once all of these throws have been taken.
    for (uint32_t i = 0; i < kThrownMax; ++i) ASSERT_EQ(zThrown_LaunchDir(things.add("tiki_wooden", {0, 0, 0}), &dir), 1);
    xEnt* extra = things.add("tiki_wooden", {0, 0, 0});
    EXPECT_EQ(zThrown_LaunchDir(extra, &dir), 0);
    EXPECT_EQ(zThrown_Count(), kThrownMax);
    EXPECT_EQ(zThrown_Find(extra), nullptr);
    EXPECT_EQ(extra->update, nullptr);
}

TEST_F(Thrown, FruitStacksOnFruitWithLifeLeft) {
    struct Case {
        float lowerLife;
        bool stacks;
    } cases[] = {{5.0f, true}, {0.1f, false}, {0.05f, false}};
    for (const Case& c : cases) {
        zThrown_Reset();
        xEnt* lower = things.add("fruit_throw", {2, 0, 0});
        xEnt* upper = things.add("fruit_throw", {2.1f, 0.5f, 0});
        zThrown_AddFruit(lower);
        zThrown_AddFruit(upper);
        zThrown_Find(lower)->lifetime = c.lowerLife;
        // The handler is called directly, so the floor contact is filled in by hand: the lower
        // fruit, with an upward normal, while the upper one falls.
        xEntCollis hit = {};
        hit.colls[k_XCOLLIS_FLOOR].flags = k_HIT_IT;
        hit.colls[k_XCOLLIS_FLOOR].object = &lower->base;
        hit.colls[k_XCOLLIS_FLOOR].normal = {0, 1, 0};
        zThrownStruct* t = zThrown_Find(upper);
        t->vel = {0, -1, 0};
        // Starting at -1 shows that the bounce of 0 expected below was written by the handler.
        float bounce = -1, friction = -1;
        zThrownCollide_ThrowFruit(t, &hit, &bounce, &friction);
        EXPECT_EQ(t->restsOn == lower, c.stacks) << c.lowerLife;
        EXPECT_EQ(zThrown_IsStacked(lower) != 0, c.stacks) << c.lowerLife;
        if (c.stacks) {
            EXPECT_FLOAT_EQ(bounce, 0.0f);
            // Stacking moves the upper fruit from (2.1, 0.5) to straight above the lower one: y
            // becomes 0 + 0.92 and x becomes 2.
            EXPECT_FLOAT_EQ(xModelGetFrame(upper->model)->pos.y, 0.92f);
            EXPECT_FLOAT_EQ(xModelGetFrame(upper->model)->pos.x, 2.0f);
        }
    }
}

TEST_F(Thrown, OnlyFruitIsFruit) {
    float height = 0;
    EXPECT_EQ(zThrown_IsFruit(things.add("fruit_glow_red", {}), &height), 1);
    EXPECT_FLOAT_EQ(height, 0.92f);
    EXPECT_EQ(zThrown_IsFruit(things.add("fruit_freezy", {}), &height), 1);
    EXPECT_FLOAT_EQ(height, 0.77f);
    EXPECT_EQ(zThrown_IsFruit(things.add("tiki_stone_bind", {}), nullptr), 0);
    EXPECT_EQ(zThrown_IsFruit(things.add("unknown_model", {}), nullptr), 0);
    xEnt* rock = things.add("reallybigrock", {});
    const xVec3 dir = {1, 0, 0};
    zThrown_LaunchDir(rock, &dir);
    // The rock is in the list by now, so this covers a thrown object that is not fruit, not merely
    // an unknown entity.
    EXPECT_EQ(zThrown_KillFruit(rock), 0);
}

TEST_F(Thrown, RemovalGivesTheEntityBackAndFillsTheGap) {
    const xVec3 dir = {1, 0, 0};
    xEnt* a = things.add("tiki_wooden", {});
    xEnt* b = things.add("tiki_wooden", {});
    zThrown_LaunchDir(a, &dir);
    zThrown_LaunchDir(b, &dir);
    zThrown_Remove(a);
    EXPECT_EQ(zThrown_Count(), 1u);
    EXPECT_EQ(a->update, nullptr);
    EXPECT_EQ(a->frame, nullptr);
    EXPECT_EQ(zThrown_Find(b)->ent, b);
}

TEST(ThrownBlink, TheBlinkPattern) {
    struct Case {
        float life, factor;
    } cases[] = {{7, 1}, {6, 1}, {4.6f, 0.65f}, {3.1f, 0.65f}, {3, 1}, {0.5f, 0.575f}, {0, 1}, {-0.5f, 0.075f}};
    // The factor is not steady in life: 4.6 and 3.1 both give 0.65, while 3 is back at 1. A life
    // below zero must give a value too.
    for (const Case& c : cases) EXPECT_NEAR(zThrown_BlinkFactor(c.life), c.factor, 1e-5f) << c.life;
}

}  // namespace
