/*
 * Runs xSceneNearestFloorPoly over the fixture's floor slab and a box model, once with the level
 * as a world and once as a tree. A case fills an xNearFloorPoly with a search box and its limits;
 * the search writes distance, triangle and owner back into that same struct, which the test then
 * compares. Smaller tests cover entities that must not offer a floor, triangles flagged out and an
 * empty scene.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/scene/xSceneFloor.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {
constexpr uint8_t kPlayer = XENT_COLLTYPE_PLYR;
constexpr uint8_t kWorld = 0x20;
constexpr uint8_t kStatics = XENT_COLLTYPE_STAT;
constexpr uint32_t kModelId = 0x11;

// The box is a cube reaching half to each side of centre, given upper corner first. Both indices
// start at -1, so the later check for an edge or vertex index can pass only if the search wrote
// one.
xNearFloorPoly around(xVec3 centre, float half)
{
    xNearFloorPoly p{};
    p.box = {centre + xVec3{half, half, half}, centre - xVec3{half, half, half}};
    p.minNormalY = 0.5f;
    p.vertIndex = p.edgeIndex = -1;
    return p;
}

class NearestFloor : public ::testing::TestWithParam<bool> {
protected:
    // Built anew for each test from the parameter. The collision grids it fills are globals,
    // emptied again by its destructor, so two fixtures must not be alive at once.
    SceneFixture s{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Forms, NearestFloor, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tree" : "World"; });

struct FloorCase {
    const char* name;
    xNearFloorPoly poly;
    uint8_t chkby;
    uint8_t select;
    bool found;
    float dist;
    float floorY;   // height of the triangle found
    bool onModel;   // the model's triangle rather than the world's
    xVec3 point;    // when off the triangle (dist above 0)
};

// Adds a direction along x that the found edge must agree with. From a centre at x = 10.5 the
// slab's edge at x = 10 lies towards -x, so a facing of 1 refuses it and -1 accepts it.
xNearFloorPoly facing(xNearFloorPoly p, float x, float minFacing)
{
    p.facing = {x, 0, 0};
    p.minFacing = minFacing;
    return p;
}

// A unit normal's y is at most 1, so a limit of 1.01 refuses even a level floor.
xNearFloorPoly steep(xNearFloorPoly p)
{
    p.minNormalY = 1.01f;
    return p;
}

TEST_P(NearestFloor, FindsTheFloorUnderOrBesideTheBox)
{
    xEnt* model = s.modelBox(kModelId, kPlayer, {6, 1, 6}, 2, XENT_MORE_FLOOR_SEARCH);  // top face at y = 2
    // A centre above a triangle gives distance 0, whatever its height. Otherwise it is the
    // distance to the nearest edge point: from (10.5, 0.5, 0) to (10, 0, 0) is sqrt(0.25 + 0.25),
    // and from (7.5, 2.2, 6) to (7, 2, 6) is sqrt(0.25 + 0.04).
    const FloorCase cases[] = {
        {"world floor under the centre", around({0, 1, 0}, 1.5f), kPlayer, kWorld, true, 0, 0, false, {}},
        {"world floor's edge beside the centre", around({10.5f, 0.5f, 0}, 1), kPlayer, kWorld, true,
         std::sqrt(0.5f), 0, false, {10, 0, 0}},
        {"edge lies against the facing", facing(around({10.5f, 0.5f, 0}, 1), 1, 0.5f), kPlayer, kWorld, false, 0,
         0, false, {}},
        {"edge lies along the facing", facing(around({10.5f, 0.5f, 0}, 1), -1, 0.5f), kPlayer, kWorld, true,
         std::sqrt(0.5f), 0, false, {10, 0, 0}},
        {"nothing in the box", around({0, 5, 0}, 1), kPlayer, kWorld, false, 0, 0, false, {}},
        {"too flat a limit for any floor", steep(around({0, 1, 0}, 1.5f)), kPlayer, kWorld, false, 0, 0, false, {}},
        {"model's top under the centre", around({6, 2.5f, 6}, 1), kPlayer, kStatics, true, 0, 2, true, {}},
        {"model's top edge beside the centre", around({7.5f, 2.2f, 6}, 0.6f), kPlayer, kStatics, true,
         std::sqrt(0.29f), 2, true, {7, 2, 6}},
        {"checked-by mask not shared", around({6, 2.5f, 6}, 1), XENT_COLLTYPE_NPC, kStatics, false, 0, 0, false,
         {}},
        {"dynamics selected, the model is static", around({6, 2.5f, 6}, 1), kPlayer, XENT_COLLTYPE_DYN, false, 0, 0,
         false, {}},
        {"model first, then the search stops", around({6, 1.5f, 6}, 2), kPlayer, kStatics | kWorld, true, 0, 2,
         true, {}},
        {"world alone under the model", around({6, 1.5f, 6}, 2), kPlayer, kWorld, true, 0, 0, false, {}},
    };
    for (const FloorCase& c : cases) {
        xNearFloorPoly p = c.poly;
        int32_t found = xSceneNearestFloorPoly(&s.scene, &p, c.chkby, c.select);
        ASSERT_EQ(found, c.found ? 1 : 0) << c.name;
        // The centre is expected to be filled in on a miss too, so it is checked before the case
        // can be left.
        xVec3 centre = (c.poly.box.upper + c.poly.box.lower) * 0.5f;
        EXPECT_FLOAT_EQ(p.center.x, centre.x) << c.name;
        EXPECT_FLOAT_EQ(p.center.y, centre.y) << c.name;
        if (!c.found) {
            EXPECT_EQ(p.dist, k_XCOLLIS_NO_DIST) << c.name;
            EXPECT_EQ(p.object, nullptr) << c.name;
            continue;
        }
        EXPECT_NEAR(p.dist, c.dist, 1e-4f) << c.name;
        for (const xVec3& v : p.vert) EXPECT_NEAR(v.y, c.floorY, 1e-4f) << c.name;
        if (c.onModel) {
            EXPECT_EQ(p.object, model) << c.name;
            EXPECT_EQ(p.model, model->model) << c.name;
        } else {
            EXPECT_EQ(p.object, nullptr) << c.name;
            EXPECT_EQ(p.model, nullptr) << c.name;
            EXPECT_EQ(p.surface, 1u) << c.name;
        }
        if (c.dist > 0) {
            EXPECT_NEAR(p.point.x, c.point.x, 1e-4f) << c.name;
            EXPECT_NEAR(p.point.y, c.point.y, 1e-4f) << c.name;
            EXPECT_NEAR(p.point.z, c.point.z, 1e-4f) << c.name;
            EXPECT_TRUE(p.edgeIndex >= 0 || p.vertIndex >= 0) << c.name;
        }
    }
}

TEST_P(NearestFloor, OnlyEntitiesOfferingFloorsWithTriangleCollision)
{
    xEnt* unoffered = s.modelBox(kModelId, kPlayer, {6, 1, 6}, 2, 0);
    xEnt* boundOnly = s.modelBox(kModelId + 1, kPlayer, {-6, 1, -6}, 2, XENT_MORE_FLOOR_SEARCH);
    boundOnly->collLev = 0;
    for (xEnt* e : {unoffered, boundOnly}) {
        // Centred at y = 2.5, the box spans 1.5 to 3.5 and holds the model's top at 2. Only the
        // missing flag or the zero collLev can therefore cause the miss.
        xNearFloorPoly p = around(*xBoundCenter(&e->bound) + xVec3{0, 1.5f, 0}, 1);
        EXPECT_EQ(xSceneNearestFloorPoly(&s.scene, &p, kPlayer, kStatics), 0) << e->base.id;
    }
}

TEST(NearestFloorTree, TrianglesMarkedNotFloorAreLeftOut)
{
    // The same search box finds the floor when the triangles carry 0x4 alone, so the added 0x10 is
    // what leaves them out.
    SceneFixture s(true, 0x4 | 0x10);
    xNearFloorPoly p = around({0, 1, 0}, 1.5f);
    EXPECT_EQ(xSceneNearestFloorPoly(&s.scene, &p, kPlayer, kWorld), 0);
}

TEST(NearestFloorEmpty, EmptySceneFindsNothing)
{
    xScene empty = {};
    xNearFloorPoly p = around({0, 1, 0}, 1.5f);
    EXPECT_EQ(xSceneNearestFloorPoly(&empty, &p, 0xFF, 0xFF), 0);
    EXPECT_EQ(p.dist, k_XCOLLIS_NO_DIST);
}
}  // namespace
