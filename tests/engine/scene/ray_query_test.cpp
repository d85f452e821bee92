/*
 * Checks the scene's ray queries, and the grid walks beneath them, against hits worked out by
 * hand. The first tests send rays through a scene of spheres, a box and a model, in both level
 * forms, and compare the nearest hit of three queries that differ in what they let count. The grid
 * tests put one tiny sphere in each fine cell and record the entities handed to a callback, which
 * reveals the cells visited and, for the position search, their order. The rest cover index
 * clamping and the boxes built from lines and rays. Several tests also require gGridIterActive to
 * be back at 0 once a walk is over.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/xSceneQuery.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {
constexpr uint8_t kPlayer = XENT_COLLTYPE_PLYR;

// The entities, and where the game's grid filing puts them.
enum : uint32_t {
    kA = 0xA,  // static sphere, fine grid
    kB = 0xB,  // dynamic box, coarse grid's cell
    kC = 0xC,  // static sphere nothing checks against
    kD = 0xD,  // NPC
    kE = 0xE,  // big static sphere, coarse grid's oversize list
    kF = 0xF,  // static sphere beyond the grid's far z edge (filed in a border cell)
    kM = 0x11, // per-triangle box model inside a larger sphere bound
};

class RayQueries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Added first, so it is s.ents[0], which the test starting inside a bound relies on.
        s.sphere(kA, XENT_COLLTYPE_STAT, kPlayer, {2, 1, 2}, 1);
        s.box(kB, XENT_COLLTYPE_DYN, kPlayer | XENT_COLLTYPE_NPC, {-4, 0, -4}, {-2, 2, -2});
        // With no bit in its checked-by mask it can share none with a query, so rays must pass
        // through it to the floor.
        s.sphere(kC, XENT_COLLTYPE_STAT, 0, {-3, 1, 3}, 1);
        s.sphere(kD, XENT_COLLTYPE_NPC, kPlayer, {3, 1, -3}, 1);
        s.sphere(kE, XENT_COLLTYPE_STAT, kPlayer, {-7, 3, 7}, 3);
        s.sphere(kF, XENT_COLLTYPE_STAT, kPlayer, {0, 1, 14}, 1);
        // The box spans 5 to 7 in x and z while the sphere reaches 4 to 8. A ray down at x = 7.5
        // thus meets the bound but no triangle, which tells the queries apart.
        s.modelBox(kM, kPlayer, {6, 1, 6}, 2, 0);
    }
    SceneFixture s{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Forms, RayQueries, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tree" : "World"; });

const xVec3 kDown{0, -1, 0};
const xVec3 kPlusX{1, 0, 0};
const xVec3 kMinusX{-1, 0, 0};

// For an expected miss only the hit flag and the unset distance are compared; id and dist are then
// ignored.
struct RayCase {
    const char* name;
    xRay3 ray;
    bool hit;
    uint32_t id;  // 0: the world
    float dist;
};

// Nearest of entity bounds and world; id 0 with no object means the world.
void expectCase(const RayCase& c, const xCollis& coll)
{
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
    // case.
    ASSERT_EQ(bool(coll.flags & k_HIT_IT), c.hit) << c.name;
    if (!c.hit) {
        EXPECT_EQ(coll.dist, k_XCOLLIS_NO_DIST) << c.name;
        return;
    }
    EXPECT_NEAR(coll.dist, c.dist, 1e-3f) << c.name;
    if (c.id) {
        ASSERT_NE(coll.object, nullptr) << c.name;
        EXPECT_EQ(coll.id, c.id) << c.name;
        EXPECT_EQ(coll.object->id, c.id) << c.name;
    } else {
        EXPECT_EQ(coll.object, nullptr) << c.name;
        EXPECT_EQ(coll.model, nullptr) << c.name;
    }
}

TEST_P(RayQueries, SceneRayFindsTheNearestEntityOrWorld)
{
    const float diag = std::sqrt(0.5f);
    // Distances run from the ray's origin, even when its minimum is above 0: from y = 10 to the
    // sphere's top at 2 is 8, though the search starts at 6. The grazing ray passes 0.99 from the
    // centre and enters sqrt(1 - 0.99^2) = 0.141 before it, at 10.859. Over the model the sphere
    // alone counts: 1.5 off centre its surface is at y = 1 + 1.323, so the distance from 5 is
    // 2.677.
    const RayCase cases[] = {
        {"straight down onto a sphere", segment({2, 5, 2}, kDown, 10), true, kA, 3},
        {"straight down onto the floor", segment({0, 5, 0}, kDown, 10), true, 0, 5},
        {"too short to reach the floor", segment({0, 5, 0}, kDown, 4), false, 0, 0},
        {"upward into nothing", segment({0, 5, 0}, {0, 1, 0}, 10), false, 0, 0},
        {"along x through several cells", segment({-9, 1, 2}, kPlusX, 20), true, kA, 10},
        {"grazing the sphere's side", segment({-9, 1, 2.99f}, kPlusX, 20), true, kA, 11 - std::sqrt(1 - 0.99f * 0.99f)},
        {"just past the sphere's side", segment({-9, 1, 3.01f}, kPlusX, 20), false, 0, 0},
        {"diagonally onto a box in the coarse grid", segment({-9, 1, -9}, {diag, 0, diag}, 20), true, kB,
         5 * std::sqrt(2.0f)},
        {"through an entity nothing checks", segment({-3, 5, 3}, kDown, 10), true, 0, 5},
        {"onto an NPC", segment({9, 1, -3}, kMinusX, 20), true, kD, 5},
        {"onto the oversize list's sphere", segment({-7, 9, 7}, kDown, 10), true, kE, 3},
        {"beyond the grid's far row", segment({-20, 1, 14}, kPlusX, 40), true, kF, 19},
        {"starting past the minimum distance", xRay3{{2, 10, 2}, kDown, 6, 12, XRAY3_USE_MIN | XRAY3_USE_MAX}, true,
         kA, 8},
        {"through the model's bound, past its box", segment({7.5f, 5, 6}, kDown, 10), true, kM,
         4 - std::sqrt(4 - 1.5f * 1.5f)},
    };
    for (const RayCase& c : cases) {
        xRay3 ray = c.ray;
        xCollis coll = freshCollis(0);
        xRayHitsScene(&s.scene, &ray, &coll);
        expectCase(c, coll);
        // The query works on the caller's ray, so both limit flags must still be set afterwards.
        EXPECT_EQ(ray.flags & (XRAY3_USE_MIN | XRAY3_USE_MAX), XRAY3_USE_MIN | XRAY3_USE_MAX) << c.name;
    }
}

TEST_P(RayQueries, StartInsideABoundReportsThatEntity)
{
    xRay3 ray = segment({2, 1, 2}, kPlusX, 20);
    xCollis coll = freshCollis(0);
    xRayHitsScene(&s.scene, &ray, &coll);
    ASSERT_TRUE(coll.flags & k_HIT_IT);
    EXPECT_EQ(coll.id, kA);
    // The expected distance comes from the bound test itself instead of a fixed number: the scene
    // query has to report the same value for a ray starting at the sphere's centre.
    xCollis bound = freshCollis(0);
    xRayHitsBound(&ray, &s.ents[0]->bound, &bound);
    EXPECT_EQ(coll.dist, bound.dist);
}

TEST_P(RayQueries, LandableRayLeavesOutNpcsBouldersAndBoundOnlyHits)
{
    // The type is set after filing, which is fine for the fixture, as it picks the grid by
    // collType and size. The sphere's top is at y = 2, so a ray from y = 5 would stop at 3 if this
    // entity counted; the case expects the floor at 5.
    s.sphere(0x47, XENT_COLLTYPE_STAT, kPlayer, {-6, 1, -8}, 1)->base.baseType = 47;
    // The first ray would meet the NPC at distance 5, but has to go on to the box's face at x =
    // -2, which is 9 + 2 = 11 away. At x = 7.5 the model's sphere is hit but its triangles are
    // not, so the floor wins.
    const RayCase cases[] = {
        {"through the NPC onto the box behind", segment({9, 1, -3}, kMinusX, 20), true, kB, 11},
        {"through a boulder onto the floor", segment({-6, 5, -8}, kDown, 10), true, 0, 5},
        {"bound but not box: the floor", segment({7.5f, 5, 6}, kDown, 10), true, 0, 5},
        {"onto the model's top face", segment({6, 5, 6}, kDown, 10), true, kM, 3},
        {"a plain sphere as before", segment({2, 5, 2}, kDown, 10), true, kA, 3},
    };
    for (const RayCase& c : cases) {
        xRay3 ray = c.ray;
        xCollis coll = freshCollis(0);
        xRayHitsTikiLandableScene(&s.scene, &ray, &coll);
        expectCase(c, coll);
    }
}

TEST_P(RayQueries, FlagsQuerySelectsEntityKindsAndWorld)
{
    struct FlagsCase {
        RayCase expect;
        uint8_t chkby;
        uint8_t select;
    };
    // An entity counts only if its kind is in select and its own checked-by mask shares a bit with
    // chkby. The cases use 0x2 for statics, 0x4 for dynamics, 0x8 for NPCs and 0x20 for the world.
    // Without the world bit a ray that misses the entities finds nothing, as in the case where the
    // model's bound is hit but its box is missed.
    const FlagsCase cases[] = {
        {{"world alone under a sphere", segment({2, 5, 2}, kDown, 10), true, 0, 5}, kPlayer, 0x20},
        {{"statics only", segment({2, 5, 2}, kDown, 10), true, kA, 3}, kPlayer, 0x2},
        {{"statics and world", segment({2, 5, 2}, kDown, 10), true, kA, 3}, kPlayer, 0x22},
        {{"wrong checked-by mask", segment({2, 5, 2}, kDown, 10), false, 0, 0}, XENT_COLLTYPE_NPC, 0x2},
        {{"dynamics do not give statics", segment({2, 5, 2}, kDown, 10), false, 0, 0}, kPlayer, 0x4},
        {{"NPCs only", segment({9, 1, -3}, kMinusX, 20), true, kD, 5}, kPlayer, 0x8},
        {{"NPC left out: the box behind", segment({9, 1, -3}, kMinusX, 20), true, kB, 11}, kPlayer, 0x4},
        {{"an NPC's checked-by mask picks the box", segment({-9, 1, -9}, {std::sqrt(0.5f), 0, std::sqrt(0.5f)}, 20),
          true, kB, 5 * std::sqrt(2.0f)},
         XENT_COLLTYPE_NPC, 0x6},
        {{"per-triangle: bound hit, box missed", segment({7.5f, 5, 6}, kDown, 10), false, 0, 0}, kPlayer, 0x2},
        {{"per-triangle: the box's top", segment({6, 5, 6}, kDown, 10), true, kM, 3}, kPlayer, 0x2},
        {{"the oversize list", segment({-7, 9, 7}, kDown, 10), true, kE, 3}, kPlayer, 0x2},
        {{"nothing selected", segment({2, 5, 2}, kDown, 10), false, 0, 0}, kPlayer, 0},
    };
    for (const FlagsCase& c : cases) {
        xRay3 ray = c.expect.ray;
        xCollis coll = freshCollis(k_HIT_CALC_NORMAL);
        xRayHitsSceneFlags(&s.scene, &ray, &coll, c.chkby, c.select);
        expectCase(c.expect, coll);
        // Expected after a miss as well as after a hit.
        EXPECT_TRUE(coll.flags & k_HIT_0x100) << c.expect.name;
    }
}

TEST_P(RayQueries, NonNumberRayEndsTheWalk)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // The second ray has no NaN in it, but its far end does: 0 * infinity is NaN in x and y, and
    // -infinity + infinity is NaN in z. No hit is checked, only that both queries return and leave
    // no walk open.
    const xRay3 rays[] = {segment({0, 5, 0}, {nan, nan, nan}, 10), segment({0, 5, -inf}, {0, 0, 1}, inf),
                          segment({nan, 5, 0}, kDown, 10)};
    for (xRay3 ray : rays) {
        xCollis coll = freshCollis(0);
        xRayHitsScene(&s.scene, &ray, &coll);
        xCollis flags = freshCollis(0);
        xRayHitsSceneFlags(&s.scene, &ray, &flags, 0xFF, 0xFF);
        EXPECT_EQ(gGridIterActive, 0);
    }
}

TEST(RayQueriesEmpty, EmptySceneFindsNothing)
{
    xScene empty = {};
    xRay3 ray = segment({0, 5, 0}, kDown, 10);
    // The hit flag is set beforehand, so the test fails if a query that finds nothing leaves an
    // old flag standing.
    xCollis coll = freshCollis(k_HIT_IT);
    xRayHitsScene(&empty, &ray, &coll);
    EXPECT_FALSE(coll.flags & k_HIT_IT);
    xCollis flags = freshCollis(k_HIT_IT);
    xRayHitsSceneFlags(&empty, &ray, &flags, 0xFF, 0xFF);
    EXPECT_FALSE(flags.flags & k_HIT_IT);
    EXPECT_EQ(flags.dist, k_XCOLLIS_NO_DIST);
}

// One tiny entity at the centre of every cell of the fine grid, one in its
// oversize list, and a range that every entity meets: what a walk visits.
class GridWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cells are 5 wide and start at -10, so the centres run from -7.5 to 7.5. A radius of 0.1
        // keeps each sphere well inside its own cell.
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x)
                s.sphere(cellId(x, z), XENT_COLLTYPE_STAT, kPlayer, {-7.5f + 5 * x, 1, -7.5f + 5 * z}, 0.1f);
        // Too big for the fine grid's cells: its oversize list.
        xEnt* big = s.blank(kOversize, XENT_COLLTYPE_STAT, kPlayer);
        big->bound.type = k_XBOUNDTYPE_SPHERE;
        big->bound.sph = {{0, 1, 0}, 5};
        xBoundUpdate(&big->bound);
        xGridBoundInit(&big->gridb, big);
        // Filed by hand, because the fixture's add would send an entity this big to the coarse
        // grid.
        EXPECT_EQ(xGridAdd(&colls_grid, big), 1);
        xQuickCullForEverything(&everything);
    }
    static uint32_t cellId(int x, int z) { return 100 + z * 4 + x; }
    using Cells = std::set<std::pair<int, int>>;
    // Undoes cellId: 106 gives 6 % 4 = 2 and 6 / 4 = 1, the cell (2, 1). The oversize entity has
    // no cell and is left out here; the tests look for it separately.
    static Cells cellsOf(const std::set<uint32_t>& ids)
    {
        Cells out;
        for (uint32_t id : ids)
            if (id != kOversize) out.insert({int(id - 100) % 4, int(id - 100) / 4});
        return out;
    }
    static constexpr uint32_t kOversize = 999;
    SceneFixture s{false};
    xQCData everything;
};

// Notes each entity passed in without testing the ray against it. Being a set, the result hides
// order and repeats.
void record(xScene*, xRay3*, xQCData*, xEnt* ent, void* data)
{
    static_cast<std::set<uint32_t>*>(data)->insert(ent->base.id);
}

TEST_F(GridWalks, RayVisitsTheCellsAlongItsPath)
{
    struct Case {
        const char* name;
        xRay3 ray;
        Cells cells;
    };
    // A ray also visits a neighbouring cell when it passes within a quarter cell, 1.25, of it. At
    // x = -0.5 it runs in column 1, which ends at 0, and so takes in column 2; at x = -2.5 it is
    // 2.5 from either side and stays in one. Positions before the grid count as its first cell.
    const Case cases[] = {
        {"vertical in a cell's middle: that cell", segment({-2.5f, 5, 2.5f}, kDown, 10), {{1, 2}}},
        {"vertical near a column edge", segment({-0.5f, 5, 2.5f}, kDown, 10), {{1, 2}, {2, 2}}},
        {"vertical near a row edge", segment({-2.5f, 5, 0.5f}, kDown, 10), {{1, 1}, {1, 2}}},
        {"along x: one row", segment({-9, 1, 2.5f}, kPlusX, 18), {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"along -z: one column", segment({2.5f, 1, 9}, {0, 0, -1}, 18), {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
        {"before the grid's first cell", segment({-15, 5, -15}, kDown, 10), {{0, 0}}},
        {"diagonal",
         segment({-7.5f, 1, -7.5f}, {std::sqrt(0.5f), 0, std::sqrt(0.5f)}, 15 * std::sqrt(2.0f)),
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
    };
    for (const Case& c : cases) {
        xRay3 ray = c.ray;
        std::set<uint32_t> seen;
        xRayHitsGrid(&colls_grid, &s.scene, &ray, record, &everything, &seen);
        EXPECT_EQ(cellsOf(seen), c.cells) << c.name;
        EXPECT_TRUE(seen.count(kOversize)) << c.name;
    }
}

int32_t recordBound(xEnt* ent, void* data)
{
    static_cast<std::set<uint32_t>*>(data)->insert(ent->base.id);
    // A result of 0 would end the walk early.
    return 1;
}

TEST_F(GridWalks, BoundVisitsTheWidenedRectangle)
{
    struct Case {
        const char* name;
        xBox box;
        Cells cells;
    };
    // The box, upper corner first, is widened by 1.25 on each side. An x range of -3.5 to -1.5
    // becomes -4.75 to -0.25 and stays in column 1, but an upper x of -0.5 becomes 0.75 and
    // reaches column 2. In the last case -6 becomes -4.75, just past the border at -5, so column
    // and row 1 join in.
    const Case cases[] = {
        {"a quarter cell inside one cell", {{-1.5f, 1, 3.5f}, {-3.5f, 0, 1.5f}}, {{1, 2}}},
        {"within a quarter cell of the next column", {{-0.5f, 1, 3.5f}, {-3.5f, 0, 1.5f}}, {{1, 2}, {2, 2}}},
        {"starting before the grid", {{-6, 1, -6}, {-15, 0, -15}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        xBound b = {};
        b.type = k_XBOUNDTYPE_BOX;
        b.box.box = c.box;
        std::set<uint32_t> seen;
        xGridCheckBound(&colls_grid, &b, &everything, recordBound, &seen);
        EXPECT_EQ(cellsOf(seen), c.cells) << c.name;
        EXPECT_TRUE(seen.count(kOversize)) << c.name;
    }
}

TEST_F(GridWalks, FalseTestEndsTheBoundWalk)
{
    xBound b = {};
    b.type = k_XBOUNDTYPE_BOX;
    b.box.box = {{10, 1, 10}, {-10, 0, -10}};
    int calls = 0;
    // The box covers all sixteen cells, so many more calls would follow; the third returns 0
    // because 3 < 3 is false, and no fourth may come.
    xGridCheckBound(
        &colls_grid, &b, &everything, [](xEnt*, void* d) { return int32_t(++*static_cast<int*>(d) < 3); }, &calls);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(gGridIterActive, 0);
}

TEST(GridIndex, ClampsIntoTheGrid)
{
    xGrid g = {};
    xBox box = {{10, 0, 10}, {-10, 0, -10}};
    // Four columns of 5 and two rows of 10. An x of exactly 10 works out to column 4 and is held
    // at 3, and a NaN has to land in column 0.
    xGridInit(&g, &box, 4, 2, 9);
    struct Case {
        float x, z;
        int32_t gx, gz;
    } const cases[] = {{-10, -10, 0, 0}, {-5.01f, 0.01f, 0, 1}, {-15, 30, 0, 1}, {9.99f, 9.99f, 3, 1},
                       {10, 10, 3, 1},   {std::nanf(""), 0, 0, 1}};
    for (const Case& c : cases) {
        int32_t gx, gz;
        get_grid_index(&g, c.x, c.z, gx, gz);
        EXPECT_EQ(gx, c.gx) << c.x;
        EXPECT_EQ(gz, c.gz) << c.z;
    }
}

void expectVec(const xVec3& v, const xVec3& want)
{
    EXPECT_FLOAT_EQ(v.x, want.x);
    EXPECT_FLOAT_EQ(v.y, want.y);
    EXPECT_FLOAT_EQ(v.z, want.z);
}

TEST(BoxFrom, RayAndLine)
{
    xBox b;
    xBoxFromLine(b, xLine3{{3, -1, 2}, {-2, 4, 2}});
    expectVec(b.upper, {3, 4, 2});
    expectVec(b.lower, {-2, -1, 2});
    // The box spans the ray's two ends: t = 1 gives (1, 0, 3) and t = 3 gives (1, -2, 7).
    xBoxFromRay(b, xRay3{{1, 1, 1}, {0, -1, 2}, 1, 3, XRAY3_USE_MIN | XRAY3_USE_MAX});
    expectVec(b.upper, {1, 0, 7});
    expectVec(b.lower, {1, -2, 3});
    // Without its flag the minimum of 5 is ignored and the ray starts at its origin, so the lower
    // z is 1.
    xBoxFromRay(b, xRay3{{1, 1, 1}, {0, -1, 2}, 5, 3, XRAY3_USE_MAX});
    expectVec(b.lower, {1, -2, 1});
    // With neither flag the ray runs from t = 0 to 1, whatever the stored limits, and ends at (1,
    // 0, 3).
    xBoxFromRay(b, xRay3{{1, 1, 1}, {0, -1, 2}, 5, 9, 0});
    expectVec(b.upper, {1, 1, 3});
}
}  // namespace

namespace {
// Keeps the visiting order and any repeats, which the set in recordBound loses.
int32_t recordInOrder(xEnt* ent, void* data)
{
    static_cast<std::vector<uint32_t>*>(data)->push_back(ent->base.id);
    return 1;
}

TEST_F(GridWalks, PositionSearchVisitsItsCellTheNearestNeighboursAndTheOversizeList)
{
    struct Case {
        const char* name;
        xVec3 pos;
        // The half of the cell the point lies in picks the neighbours. (-4, 1) is in cell (1, 2),
        // 0.2 along both ways, so the lower side is taken: first the row neighbour, then the
        // diagonal one, then the column neighbour.
        std::vector<std::pair<int, int>> cells;  // in visiting order
    } const cases[] = {
        {"lower-left quarter", {-4, 1, 1}, {{1, 2}, {1, 1}, {0, 1}, {0, 2}}},
        {"upper-right quarter", {-1, 1, 4}, {{1, 2}, {1, 3}, {2, 3}, {2, 2}}},
        {"corner cell: neighbours outside are left out", {-9, 1, -9}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> seen;
        xVec3 pos = c.pos;
        xGridCheckPosition(&colls_grid, &pos, &everything, recordInOrder, &seen);
        // The extra one is the oversize entity. Stopping here on a wrong count also keeps the loop
        // below from reading past the end of seen.
        ASSERT_EQ(seen.size(), c.cells.size() + 1) << c.name;
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(seen[i], cellId(c.cells[i].first, c.cells[i].second)) << c.name << " " << i;
        EXPECT_EQ(seen.back(), kOversize) << c.name;
        EXPECT_EQ(gGridIterActive, 0) << c.name;
    }
}
}  // namespace
