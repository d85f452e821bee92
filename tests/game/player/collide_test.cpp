// The player's collision: the two-wall rule, contacts found by the wider
// world query, sloped box roofs, the full record, and triggers by shape.
#include <cmath>
#include <cstring>
#include <vector>

#include "game/player/zEntPlayerCollideInternal.h"
#include "game/worldobj/zEntTrigger.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

struct FudgeCase {
    float a, b, fudge;
};

TEST(PlayerFudge, GrowsFromLowContactsToContactsNearTheCentre)
{
    const FudgeCase cases[] = {
        {-0.5f, 0.0f, 0.0f},     // the lower contact rules
        {-0.175f, -0.1f, 0.0f},  // at the bottom of the ramp
        {-0.1375f, 0.2f, 0.5f},  // half way
        {-0.1f, -0.1f, 1.0f},    // at or above 0.1 below the centre
        {0.3f, 0.0f, 1.0f},      // clamped
    };
    for (const FudgeCase& c : cases) EXPECT_NEAR(ComputeFudge(c.a, c.b), c.fudge, 1e-5f) << c.a << " " << c.b;
}

// Two walls whose pushes are a and b: at fudge 0 the average, at fudge 1 the
// point that clears both walls (its projection on each push direction is
// that push's length).
TEST(PlayerTwoWalls, AverageAtFudgeZeroCornerAtFudgeOne)
{
    const float ax = -0.3f * 0.1f, az = -0.954f * 0.1f;  // wall ahead, a little to the right
    const float bx = -0.3f * 0.1f, bz = 0.954f * 0.1f;   // wall behind, the same
    float x, z;
    CalcCombinedDepen(x, z, ax, az, bx, bz, 0.0f);
    EXPECT_FLOAT_EQ(x, 0.5f * (ax + bx));
    EXPECT_FLOAT_EQ(z, 0.0f);

    CalcCombinedDepen(x, z, ax, az, bx, bz, 1.0f);
    const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
    EXPECT_NEAR((x * ax + z * az) / la, la, 1e-5f);
    EXPECT_NEAR((x * bx + z * bz) / lb, lb, 1e-5f);
    EXPECT_LT(x, 0.5f * (ax + bx) * 3.0f) << "the corner lies further out than the average";

    // Exactly opposite walls have no corner: the average (here none).
    CalcCombinedDepen(x, z, 0.0f, -0.1f, 0.0f, 0.1f, 1.0f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
    // A vanishing push: the average.
    CalcCombinedDepen(x, z, 0.000001f, 0.0f, 0.2f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(x, 0.5f * (0.000001f + 0.2f));
}

TEST(PlayerTwoWalls, AShallowAngleDividesByAQuarterAtMost)
{
    // Unit pushes whose directions differ by asin(0.1): the corner would lie
    // ten pushes away; the rule keeps it at four.
    const float t = std::asin(0.1f);
    const float ax = 0.0f, az = 1.0f;
    const float bx = std::sin(t), bz = std::cos(t);
    float x, z;
    CalcCombinedDepen(x, z, ax, az, bx, bz, 1.0f);
    // ua: perpendicular of a towards b = (1, 0); ub: perpendicular of b towards a.
    const float ubx = -std::cos(t), ubz = std::sin(t);
    EXPECT_NEAR(x, (1.0f * 1.0f + 1.0f * ubx) / 0.25f, 1e-4f);
    EXPECT_NEAR(z, (0.0f + 1.0f * ubz) / 0.25f, 1e-4f);
}

class PlayerCollide : public PlayerTest {
protected:
    xEntCollis& rec() { return *player()->collis; }

    // A raw contact at the next free slot, as a contact callback leaves it.
    void contact(xVec3 toHit, float r = 0.5f)
    {
        xCollis& c = rec().colls[rec().count++];
        c.flags = k_HIT_CALC_MASK | k_HIT_IT;
        c.dist = toHit.length();
        c.toHit = toHit;
        c.heading = toHit * (1.0f / c.dist);
        c.depen = c.heading * (c.dist - r);
        c.normal = -c.heading;
    }

    void clearRecord()
    {
        PlayerBeginCollideNoBupdate(player(), &scene, 0.0f);
        frame()->oldmat = frame()->mat;
    }
};

struct WallPairCase {
    const char* name;
    float y;         // the contacts' direction, before scaling to 0.45
    float fudge;     // what the rule should give
};

// Two walls in the ahead and behind slots: the push is the average of their
// pushes, blended into their corner by how high the contacts are.
TEST_F(PlayerCollide, AheadAndBehindWallsAreAveragedOrCorneredByHeight)
{
    const WallPairCase cases[] = {
        {"contacts at the centre's height", 0.0f, 1.0f},
        {"contacts low on the sphere", -0.5f, 0.0f},
    };
    for (const WallPairCase& w : cases) {
        place({0, 5, 0});
        clearRecord();
        const xVec3 ahead = xVec3{0.3f, w.y, 0.9f} * (0.45f / xVec3{0.3f, w.y, 0.9f}.length());
        const xVec3 behind = xVec3{0.3f, w.y, -0.9f} * (0.45f / xVec3{0.3f, w.y, -0.9f}.length());
        contact(ahead);
        contact(behind);
        PlayerCollsSelectDepen(player(), &scene, 1.0f / 60.0f);
        ASSERT_TRUE(rec().colls[k_XCOLLIS_FRONT].flags & k_HIT_IT) << w.name;
        ASSERT_TRUE(rec().colls[k_XCOLLIS_BACK].flags & k_HIT_IT) << w.name;
        const xCollis& b = rec().colls[k_XCOLLIS_BACK];
        const xCollis& a = rec().colls[k_XCOLLIS_FRONT];
        float x, z;
        CalcCombinedDepen(x, z, b.depen.x, b.depen.z, a.depen.x, a.depen.z, w.fudge);
        EXPECT_NEAR(frame()->mat.pos.x, x, 1e-6f) << w.name;
        EXPECT_NEAR(frame()->mat.pos.z, z, 1e-6f) << w.name;
        EXPECT_NEAR(frame()->mat.pos.y, 5.0f, 1e-6f) << w.name;
        const float avg = 0.5f * (a.depen.x + b.depen.x);
        if (w.fudge == 0.0f)
            EXPECT_NEAR(frame()->mat.pos.x, avg, 1e-6f) << w.name;
        else
            EXPECT_LT(frame()->mat.pos.x, avg - 0.01f) << w.name << ": the corner clears both walls";
    }
}

// The world query reaches 0.65: a wall 0.6 from the centre is found, stays in
// its slot, but does not touch and pushes nothing.
class WallWorld : public PlayerCollide {
    void addWorld(worldtool::Mesh& m) override
    {
        PlayerCollide::addWorld(m);
        worldtool::addBox(m, {0.6f, 0.0f, -5.0f}, {2.0f, 3.0f, 5.0f});
    }
};

TEST_F(WallWorld, AWorldWallAtPointSixIsFoundButPushesNothing)
{
    place({0, 0, 0});
    zEntPlayerCollide(player(), &scene, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(frame()->mat.pos.x, 0.0f);
    int found = 0;
    for (int i = 2; i < 6; ++i) {
        const xCollis& c = rec().colls[i];
        if (!(c.dist < 1e38f)) continue;
        ++found;
        EXPECT_NEAR(c.dist, 0.6f, 1e-4f);
        EXPECT_FALSE(c.flags & k_HIT_IT) << "slot " << i;
        EXPECT_FLOAT_EQ(c.depen.x, 0.0f);
    }
    EXPECT_EQ(found, 1);
    // Closer in, the same wall pushes the player back to 0.5 from it.
    place({0.2f, 0, 0});
    zEntPlayerCollide(player(), &scene, 1.0f / 60.0f);
    EXPECT_NEAR(frame()->mat.pos.x, 0.1f, 1e-4f);
}

// Running at a wall of the world for a second: the player stops half a unit
// short of it and stays on the floor.
TEST_F(WallWorld, RunningIntoAWallStopsThePlayer)
{
    place({-3, 0, 0});
    setState("Run01");
    // The camera looks along +z; the stick turned left runs along +x.
    stick(-127, 0);
    for (int i = 0; i < 90; ++i) frameStep();
    EXPECT_NEAR(mats[0].pos.x, 0.1f, 0.02f);
    EXPECT_NEAR(mats[0].pos.y, 0.0f, 0.01f);
    EXPECT_TRUE(zEntPlayer_OnFloor());
}

// A box standing on the floor is a floor itself: the player placed on it
// stays on its top frame after frame.
TEST_F(PlayerCollide, ThePlayerStandsOnABox)
{
    Prop& p = box({-2, 0, -2}, {2, 1, 2});
    p.ent.chkby = XENT_COLLTYPE_PLYR;
    p.ent.penby = XENT_COLLTYPE_PLYR;
    place({0.5f, 1.0f, 0.5f});
    for (int i = 0; i < 60; ++i) frameStep();
    EXPECT_NEAR(mats[0].pos.y, 1.0f, 0.01f);
    EXPECT_EQ(rec().colls[k_XCOLLIS_FLOOR].object, &p.ent.base);
}

// A box whose roof is a pyramid: the player standing on it is pushed off
// sideways and never lands on it.
TEST_F(PlayerCollide, APyramidTopBoxSlidesThePlayerOff)
{
    Prop& p = box({-1, 0, -1}, {1, 1, 1});
    p.ent.miscFlags |= 0x08;
    p.ent.chkby = XENT_COLLTYPE_PLYR;
    p.ent.penby = XENT_COLLTYPE_PLYR;
    place({0.3f, 0.9f, 0.0f});
    int pushes = 0;
    for (int i = 0; i < 10; ++i) {
        const float x = frame()->mat.pos.x;
        frame()->oldmat = frame()->mat;
        zEntPlayerCollide(player(), &scene, 1.0f / 60.0f);
        const xCollis& floor = rec().colls[k_XCOLLIS_FLOOR];
        EXPECT_FALSE((floor.flags & k_HIT_IT) && floor.object == &p.ent.base) << "landed on the roof";
        EXPECT_GE(frame()->mat.pos.x, x) << "never pushed back in, step " << i;
        EXPECT_NEAR(frame()->mat.pos.y, 0.9f, 1e-5f) << "the push is horizontal";
        if (frame()->mat.pos.x > x) ++pushes;
    }
    EXPECT_GE(pushes, 1);
    EXPECT_GT(frame()->mat.pos.x, 1.0f) << "off the box's top";
}

TEST_F(PlayerCollide, TheRoofContactIsHorizontalAndNotAFloor)
{
    const xBox b = {{1, 1, 1}, {-1, 0, -1}};
    const xSphere s = {{0.3f, 1.5f, 0.0f}, 0.5f};
    xCollis c = {};
    ASSERT_EQ(CollidePyramidBoxTop(&c, &b, 1.0f, &s), 1);
    EXPECT_EQ(c.flags & 0x20001u, 0x20001u);
    EXPECT_GT(c.depen.x, 0.0f);
    EXPECT_FLOAT_EQ(c.depen.y, 0.0f);
    EXPECT_FLOAT_EQ(c.depen.z, 0.0f);
    EXPECT_FLOAT_EQ(c.heading.x, -1.0f);
    EXPECT_NEAR(c.dist, 0.5f - c.depen.x, 1e-6f);
    // Beside the box beyond the radius: no contact.
    const xSphere away = {{2.0f, 1.5f, 0.0f}, 0.5f};
    EXPECT_EQ(CollidePyramidBoxTop(&c, &b, 1.0f, &away), 0);
}

TEST_F(PlayerCollide, WithFifteenSlotsInUseNoEntityContactIsAdded)
{
    Prop& p = box({-1, 0, -1}, {1, 1, 1});
    p.ent.chkby = XENT_COLLTYPE_PLYR;
    place({0, 0.8f, 0});
    clearRecord();
    rec().count = 14;
    EXPECT_EQ(PlayerCollCheckOneEnt(&p.ent, &scene, player()), &p.ent);
    EXPECT_EQ(rec().count, 15) << "the fifteenth slot is still filled";
    EXPECT_EQ(rec().colls[14].object, &p.ent.base);
    EXPECT_EQ(PlayerCollCheckOneEnt(&p.ent, &scene, player()), nullptr);
    EXPECT_EQ(rec().count, 15);
    EXPECT_EQ(PlayerCollCheckOneVillain(&p.ent, &scene, player()), nullptr);
}

TEST_F(PlayerCollide, AnInsideContactIsAFlatQuarterPushAwayFromTheCentre)
{
    Prop& p = box({-1, 0, -1}, {1, 2, 1});
    p.ent.chkby = XENT_COLLTYPE_PLYR;
    place({0.4f, 0.5f, 0.3f});
    clearRecord();
    ASSERT_EQ(PlayerCollCheckOneEnt(&p.ent, &scene, player()), &p.ent);
    const xCollis& c = rec().colls[6];
    ASSERT_TRUE(c.flags & k_HIT_INSIDE);
    EXPECT_NEAR(c.depen.length(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(c.depen.y, 0.0f);
    EXPECT_GT(c.depen.x, 0.0f);
    EXPECT_NEAR(c.depen.x / c.depen.z, 0.4f / 0.3f, 1e-4f);
    EXPECT_NEAR(c.dist, 0.25f, 1e-5f);
}

// Triggers by shape, with the events they receive.
class PlayerTriggers : public PlayerTest {
protected:
    struct Trig {
        alignas(4) uint8_t asset[kTriggerLinksAt] = {};
        zEntTrigger t = {};
    };
    std::deque<Trig> trigs;
    std::vector<xEnt*> list;
    static std::vector<uint32_t>& seen()
    {
        static std::vector<uint32_t> s;
        return s;
    }

    zEntTrigger& trigger(uint8_t shape, xVec3 p0, xVec3 p1, uint32_t flags = 0, xVec3 dir = {0, 0, 0})
    {
        trigs.emplace_back();
        Trig& t = trigs.back();
        xEntAsset* a = reinterpret_cast<xEntAsset*>(t.asset);
        a->base = {uint32_t(0x7000 + trigs.size()), 1, 0, 0x1};
        a->subtype = shape;
        a->scale = {1, 1, 1};
        zEntTriggerAssetData* d = reinterpret_cast<zEntTriggerAssetData*>(a + 1);
        d->p[0] = p0;
        d->p[1] = p1;
        d->direction = dir;
        d->flags = flags;
        zEntTriggerInit(&t.t, a);
        t.t.base.eventHandler = [](xBase*, xBase*, uint32_t event, const float*, xBase*) -> int32_t {
            seen().push_back(event);
            return 1;
        };
        list.push_back(&t.t);
        scene.triggers = list.data();
        scene.triggerCount = uint16_t(list.size());
        return t.t;
    }

    void SetUp() override
    {
        PlayerTest::SetUp();
        seen().clear();
    }
};

TEST_F(PlayerTriggers, EachShapeIsEnteredAndLeft)
{
    struct ShapeCase {
        const char* name;
        uint8_t shape;
        xVec3 p0, p1;
    };
    const ShapeCase cases[] = {
        {"box", kTriggerBox, {2, 2, 2}, {-2, -2, -2}},
        {"sphere", kTriggerSphere, {0, 0, 0}, {2, 0, 0}},
        {"cylinder", kTriggerCylinder, {0, 0, 0}, {2, 3, 0}},
        {"disc", kTriggerDisc, {0, 0, 0}, {2, 0, 0}},
    };
    for (const ShapeCase& c : cases) {
        trigs.clear();
        list.clear();
        seen().clear();
        trigger(c.shape, c.p0, c.p1);
        place({0, 0, 0});
        zEntPlayerCollTrigger(player(), &scene);
        EXPECT_EQ(seen(), (std::vector<uint32_t>{5, 423})) << c.name;
        zEntPlayerCollTrigger(player(), &scene);
        EXPECT_EQ(seen().size(), 2u) << c.name << ": once per entry";
        place({10, 0, 0});
        zEntPlayerCollTrigger(player(), &scene);
        EXPECT_EQ(seen(), (std::vector<uint32_t>{5, 423, 6, 426})) << c.name;
    }
}

TEST_F(PlayerTriggers, ShapesFourAndFiveAreNeverEntered)
{
    trigger(4, {0, 0, 0}, {100, 100, 100});
    trigger(5, {100, 100, 100}, {-100, -100, -100});
    place({0, 0, 0});
    for (int i = 0; i < 3; ++i) zEntPlayerCollTrigger(player(), &scene);
    globals.activePad->pressed = kPadO;
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(trigs[0].t.entered, 0u);
    EXPECT_EQ(trigs[1].t.entered, 0u);
}

TEST_F(PlayerTriggers, TheCharacterEventFollowsTheCurrentPlayerAndActionNeedsControl)
{
    trigger(kTriggerSphere, {0, 0, 0}, {2, 0, 0});
    gCurrentPlayer = 2;
    place({0, 0, 0});
    globals.activePad->pressed = kPadO;
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_EQ(seen(), (std::vector<uint32_t>{5, 425, 59}));
    globals.controlOffMask = CONTROL_OWNER_EVENT;
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_EQ(seen().size(), 3u) << "no action press without control";
    gCurrentPlayer = 0;
}

TEST_F(PlayerTriggers, AOneWayTriggerReportsOnlyFacingAgainstItsDirection)
{
    // The player's model faces +z.
    trigger(kTriggerSphere, {0, 0, 0}, {2, 0, 0}, 0x1, {0, 0, 1});
    place({0, 0, 0});
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(trigs[0].t.entered, kTriggerPlayerInside) << "the inside bit follows the test all the same";
    place({10, 0, 0});
    trigs.clear();
    list.clear();
    trigger(kTriggerSphere, {0, 0, 0}, {2, 0, 0}, 0x1, {0, 0, -1});
    place({0, 0, 0});
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_EQ(seen(), (std::vector<uint32_t>{5, 423}));
}

TEST_F(PlayerTriggers, ADisabledTriggerIsSkipped)
{
    zEntTrigger& t = trigger(kTriggerSphere, {0, 0, 0}, {2, 0, 0});
    t.base.flags &= uint16_t(~XBASE_ENABLED);
    place({0, 0, 0});
    zEntPlayerCollTrigger(player(), &scene);
    EXPECT_TRUE(seen().empty());
}

TEST_F(PlayerTriggers, ARotatedBoxIsTestedInItsOwnFrame)
{
    // A long thin box along x, turned a quarter about y: it lies along z.
    trigs.emplace_back();
    Trig& t = trigs.back();
    xEntAsset* a = reinterpret_cast<xEntAsset*>(t.asset);
    a->base = {0x7100, 1, 0, 0x1};
    a->subtype = kTriggerBox;
    a->ang = {1.5707964f, 0, 0};
    zEntTriggerAssetData* d = reinterpret_cast<zEntTriggerAssetData*>(a + 1);
    d->p[0] = {5, 1, 0.5f};
    d->p[1] = {-5, -1, -0.5f};
    zEntTriggerInit(&t.t, a);
    EXPECT_TRUE(zEntTriggerPointInside(t.t, {0, 0, 4}));
    EXPECT_FALSE(zEntTriggerPointInside(t.t, {4, 0, 0}));
}
}  // namespace
