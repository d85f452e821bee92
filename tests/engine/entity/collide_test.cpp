#include <cmath>

#include <gtest/gtest.h>

#include "game/worldobj/zEntDestructObj.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// Keeps a sphere bound centred on the position it is given.
void centreOnPos(xEnt* e, xVec3* pos)
{
    e->bound.sph.center = *pos;
    xBoundUpdate(&e->bound);
    zGridUpdateEnt(e);
}

TestEnt& mover(EntityWorld& w, uint32_t id, xVec3 pos, float r, uint8_t collType = XENT_COLLTYPE_PLYR)
{
    TestEnt& t = w.make(id, 3, collType, pos, r);
    t.ent.bupdate = centreOnPos;
    w.giveCollis(t);
    return t;
}

TEST(Collide, LandsOnTheWorldFloor)
{
    worldtool::Mesh m = floorMesh();
    for (bool tree : {false, true}) {
        EntityWorld w(&m, tree);
        TestEnt& t = mover(w, 1, {0, 0.4f, 0}, 0.5f);
        w.buildGrids();
        t.frame.vel = {0, -1, 0};
        xEntCollide(&t.ent, &w.scene, kDt);
        EXPECT_NEAR(t.frame.mat.pos.y, 0.5f, 1e-4f) << tree;
        EXPECT_EQ(t.frame.vel.y, 0.0f);
        EXPECT_TRUE(t.collis.colls[0].flags & k_HIT_IT);
        EXPECT_NEAR(t.collis.colls[0].normal.y, 1.0f, 1e-4f);
        // The contact it came from is marked as used for the floor.
        bool marked = false;
        for (uint8_t i = t.collis.envStart; i < t.collis.envEnd; ++i)
            marked |= (t.collis.colls[i].flags & (k_XENTCOLL_USED | k_XENTCOLL_FLOOR)) ==
                      (k_XENTCOLL_USED | k_XENTCOLL_FLOOR);
        EXPECT_TRUE(marked);
    }
}

// A 31-degree slope is too steep to step onto: an entity that rose this
// frame does not stand on it, a falling one still lands on it.
TEST(Collide, SteepSlopeIsAFloorOnlyWhenFalling)
{
    const float angle = 31.0f * 3.14159265f / 180.0f;
    worldtool::Mesh m;
    worldtool::addRamp(m, -10, 10, -10 * std::tan(angle), 10 * std::tan(angle), -10, 10, 2);
    struct Case {
        const char* name;
        float oldY;  // the last frame's height above this one
        bool landed;
    };
    const Case cases[] = {{"stepping up", -0.05f, false}, {"level", 0.0f, true}, {"falling", 0.05f, true}};
    for (const Case& c : cases) {
        EntityWorld w(&m, false);
        // The sphere's centre 0.45 from the slope along its normal.
        xVec3 n = {-std::sin(angle), std::cos(angle), 0};
        xVec3 p = n * 0.45f;
        TestEnt& t = mover(w, 1, p, 0.5f);
        t.frame.oldmat.pos = p + xVec3{-0.1f, c.oldY, 0};
        t.frame.vel = {6, -1, 0};
        xEntCollide(&t.ent, &w.scene, kDt);
        EXPECT_EQ((t.collis.colls[0].flags & k_HIT_IT) != 0, c.landed) << c.name;
        EXPECT_EQ(t.frame.vel.y == 0.0f, c.landed) << c.name;
    }
}

// Entity contacts stop once 15 slots are used; world contacts may fill the rest.
TEST(Collide, EntityContactsStopAtFifteenSlots)
{
    worldtool::Mesh m = floorMesh();
    EntityWorld w(&m, false);
    TestEnt& t = mover(w, 1, {0, 0.45f, 0}, 0.5f);
    for (int i = 0; i < 12; ++i) {
        float a = float(i) * 0.5f;
        TestEnt& s = w.make(uint32_t(100 + i), 11, XENT_COLLTYPE_STAT, {0.7f * std::cos(a), 0.45f, 0.7f * std::sin(a)}, 0.3f);
        s.ent.chkby = XENT_COLLTYPE_PLYR;
    }
    w.buildGrids();
    xEntBeginCollide(&t.ent, &w.scene, kDt);
    xEntCollCheckByGrid(&t.ent, &w.scene, xEntCollCheckOneEntNoDepen);
    EXPECT_EQ(t.collis.count, 15);
    EXPECT_EQ(t.collis.statStart, 6);
    EXPECT_EQ(t.collis.statEnd, 15);
    xEntCollCheckEnv(&t.ent, &w.scene);
    EXPECT_GT(t.collis.count, 15);
    EXPECT_LE(t.collis.count, 18);
}

TEST(Collide, EntitiesSharingAnIdMeetOnlyWhenBoulders)
{
    struct Case {
        uint8_t baseType;
        bool contact;
    };
    for (Case c : {Case{11, false}, Case{47, true}}) {
        EntityWorld w;
        TestEnt& t = mover(w, 7, {0, 0, 0}, 0.5f);
        t.ent.base.baseType = c.baseType;
        TestEnt& o = w.make(7, c.baseType, XENT_COLLTYPE_DYN, {0.6f, 0, 0}, 0.5f);
        o.ent.chkby = XENT_COLLTYPE_PLYR;
        xEntBeginCollide(&t.ent, &w.scene, kDt);
        xEntCollCheckOneEntNoDepen(&o.ent, &w.scene, &t.ent);
        xEntCollCheckOneEntNoDepen(&t.ent, &w.scene, &t.ent);  // never itself
        EXPECT_EQ(t.collis.count, c.contact ? 7 : 6) << int(c.baseType);
    }
}

// The grid search files statics and dynamics into one range; an entity
// pushed by both is pushed out of each such contact once.
TEST(Collide, SharedStaticAndDynamicRangeIsWalkedOnce)
{
    EntityWorld w;
    TestEnt& t = mover(w, 1, {0, 0, 0}, 0.5f, XENT_COLLTYPE_NPC);
    t.collis.checkMask = 0x06;
    t.collis.penMask = 0x06;
    TestEnt& wall = w.make(2, 11, XENT_COLLTYPE_STAT, {1.3f, 0, 0}, 1.0f);
    wall.ent.chkby = XENT_COLLTYPE_NPC;
    wall.ent.penby = XENT_COLLTYPE_NPC;
    w.buildGrids();
    t.frame.vel = {0, 1, 0};  // not falling: no floor pass
    xEntCollide(&t.ent, &w.scene, kDt);
    EXPECT_EQ(t.collis.statStart, t.collis.dynStart);
    EXPECT_NEAR(t.frame.mat.pos.x, -0.2f, 1e-4f);
}

// A list walk goes on past an entity that is not checked by the walker.
TEST(Collide, ListWalkPassesOverUncheckedEntities)
{
    EntityWorld w;
    TestEnt& t = mover(w, 1, {0, 0, 0}, 0.5f);
    TestEnt& ghost = w.make(2, 11, XENT_COLLTYPE_STAT, {0.5f, 0, 0}, 0.5f);
    ghost.ent.chkby = XENT_COLLTYPE_NPC;  // only NPCs find it
    TestEnt& solid = w.make(3, 11, XENT_COLLTYPE_STAT, {-0.5f, 0, 0}, 0.5f);
    solid.ent.chkby = XENT_COLLTYPE_PLYR;
    w.fillLists();
    xEntBeginCollide(&t.ent, &w.scene, kDt);
    xEntCollCheckStats(&t.ent, &w.scene, xEntCollCheckOneEntNoDepen);
    ASSERT_EQ(t.collis.statEnd - t.collis.statStart, 1);
    EXPECT_EQ(t.collis.colls[6].object, &solid.ent.base);
}

TEST(Collide, LandsOnALandableSphereFromAbove)
{
    EntityWorld w;
    // The landing depth is measured against the default bound's 0.7.
    TestEnt& t = mover(w, 1, {0.1f, 1.6f, 0}, 0.7f);
    TestEnt& ball = w.make(2, 47, XENT_COLLTYPE_DYN, {0, 0, 0}, 1.0f);
    ball.ent.pflags |= XENT_PHYS_LANDABLE_SPHERE;
    ball.ent.chkby = XENT_COLLTYPE_PLYR;
    ball.ent.penby = XENT_COLLTYPE_PLYR;
    w.buildGrids();
    t.frame.vel = {0, -1, 0};
    xEntCollide(&t.ent, &w.scene, kDt);
    // Pushed straight up until the spheres touch: sqrt(1.7^2 - 0.1^2) above.
    EXPECT_NEAR(t.frame.mat.pos.y, std::sqrt(1.7f * 1.7f - 0.01f), 1e-4f);
    EXPECT_NEAR(t.frame.mat.pos.x, 0.1f, 1e-6f);
}

TEST(Collide, CeilingStopsARise)
{
    EntityWorld w;
    TestEnt& t = mover(w, 1, {0, 0, 0}, 0.5f);
    TestEnt& lid = w.make(2, 11, XENT_COLLTYPE_STAT, {0, 1.3f, 0}, 1.0f);
    lid.ent.chkby = XENT_COLLTYPE_PLYR;
    lid.ent.penby = XENT_COLLTYPE_PLYR;
    w.buildGrids();
    t.frame.vel = {0, 5, 0};
    xEntCollide(&t.ent, &w.scene, kDt);
    EXPECT_TRUE(t.collis.colls[1].flags & k_HIT_IT);
    EXPECT_EQ(t.frame.vel.y, 0.0f);
    EXPECT_LT(t.frame.mat.pos.y, 0.0f);
}

// A stackable prop falls until it lands on a dynamic entity, then rides it;
// it falls again when the destructible object it stands on is destroyed.
TEST(Collide, StackedPropRidesAndFallsWhenItsCrateGoes)
{
    for (uint8_t baseType : {uint8_t(6), uint8_t(27)}) {
        EntityWorld w;
        w.scene.physicsFlags = 1;
        // The support's record is a destructible object's when it is one.
        zEntDestructObj crate = {};
        w.make(2, baseType, XENT_COLLTYPE_DYN, {0, 0.5f, 0}, 0.0f, 1.0f, baseType == 27 ? static_cast<xEnt*>(&crate) : nullptr);
        xEnt& support = w.ents.back()->ent;
        TestEnt& prop = w.make(1, 11, XENT_COLLTYPE_NONE, {0, 1.6f, 0}, 0.5f);
        prop.ent.bupdate = centreOnPos;
        prop.ent.flags |= XENT_STACKABLE;
        setup_stacked_entity(prop.ent);
        w.buildGrids();
        prop.frame.vel = prop.frame.oldvel = {0, -18, 0};
        for (int i = 0; i < 4 && prop.ent.pflags; ++i) xEntUpdate(&prop.ent, &w.scene, kDt);
        ASSERT_EQ(prop.ent.pflags, 0) << "landed";
        EXPECT_NEAR(prop.mat[0].pos.y, 1.5f, 1e-4f);
        EXPECT_EQ(prop.ent.driver, &support);
        EXPECT_EQ(support.drivingCount, 1);

        // The support rises by 2: the prop's move carries it.
        xEntFrame sf = {};
        sf.oldmat = support.model->mat[0];
        sf.mat = sf.oldmat;
        sf.mat.pos.y += 2;
        support.frame = &sf;
        xEntBeginUpdate(&prop.ent, &w.scene, kDt);
        xEntMove(&prop.ent, &w.scene, kDt);
        EXPECT_NEAR(prop.frame.mat.pos.y, 3.5f, 1e-4f);

        if (baseType == 27) {
            ASSERT_EQ(crate.destroy_notify, stacked_owner_destroyed);
            crate.destroy_notify(crate, crate.notify_context);
            EXPECT_EQ(prop.ent.pflags, XENT_PHYS_GRAVITY);
            EXPECT_EQ(prop.ent.driver, nullptr);
            EXPECT_EQ(crate.destroy_notify, nullptr);
        }
    }
}

}  // namespace
