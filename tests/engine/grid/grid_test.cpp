/*
 * Checks how entities are linked into grid cells, moved, removed and found again, and what changes
 * while a walk over a cell is open. A fixture builds a fresh grid for each test and owns the
 * entities, while the grid holds plain links to them. An open walk is counted in a global, and
 * while it is above zero, removals are put off and an entity already linked is not moved. The
 * tests therefore look at the cell lists both during a walk and after its end.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collision/xBound.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"

namespace {

// A 4 x 4 grid of 10-unit cells over (0, 0)..(40, 40).
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        xBox box = {{40, 10, 40}, {0, -10, 0}};
        xQuickCullInit(&box);
        xGridInit(&grid, &box, 4, 4, 1);
        // The count of open walks is global, so a test that stopped in the middle of a walk would
        // otherwise make the next one see its removals put off.
        gGridIterActive = 0;
    }
    // Runs before the members are destroyed, so the entities still exist while the grid lets go of
    // them.
    void TearDown() override { xGridKill(&grid); }

    // Makes an entity with a sphere bound but does not add it to the grid. Holding it by
    // unique_ptr keeps its address fixed when the vector grows, which the links in the grid rely
    // on. Ids start at 1.
    xEnt* at(float x, float z, float r = 1.0f)
    {
        ents.push_back(std::make_unique<xEnt>());
        xEnt* e = ents.back().get();
        e->base.id = uint32_t(ents.size());
        e->bound.type = k_XBOUNDTYPE_SPHERE;
        e->bound.sph = {{x, 0, z}, r};
        xBoundUpdate(&e->bound);
        xGridBoundInit(&e->gridb, e);
        return e;
    }
    std::vector<xEnt*> listOf(xGridBound** head)
    {
        std::vector<xEnt*> out;
        for (xGridBound* b = *head; b; b = b->next) out.push_back(static_cast<xEnt*>(b->data));
        return out;
    }

    xGrid grid = {};
    std::vector<std::unique_ptr<xEnt>> ents;
};

TEST_F(Grid, SetUpAndCells)
{
    EXPECT_FLOAT_EQ(grid.csizex, 10.0f);
    // The limit is a quarter of the 10-unit cell. A radius equal to it already counts as too
    // large, as the entity of radius 2.5 below shows by landing in the list of oversize entities.
    EXPECT_FLOAT_EQ(grid.maxr, 2.5f);
    int32_t gx, gz;
    xGridGetCell(&grid, 25, 0, 39.99f, gx, gz);
    EXPECT_EQ(gx, 2);
    EXPECT_EQ(gz, 3);
    xGridGetCell(&grid, -100, 0, 100, gx, gz);  // outside: the border cells
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gz, 3);

    xEnt* small = at(15, 5);
    xEnt* big = at(15, 5, 2.5f);
    ASSERT_EQ(xGridAdd(&grid, small), 1);
    EXPECT_EQ(small->gridb.gx, 1);
    EXPECT_EQ(small->gridb.gz, 0);
    EXPECT_EQ(small->gridb.ingrid, 1);
    ASSERT_EQ(xGridAdd(&grid, big), 1);
    EXPECT_EQ(big->gridb.head, &grid.other);
    // 0xFFFF stands for no cell, since the oversize list belongs to none.
    EXPECT_EQ(big->gridb.gx, 0xFFFF);
    xEnt* none = at(1, 1);
    none->bound.type = k_XBOUNDTYPE_NONE;
    EXPECT_EQ(xGridAdd(&grid, none), 0);
}

TEST_F(Grid, UpdateMovesToTheNewCell)
{
    xEnt* e = at(5, 5);
    ASSERT_EQ(xGridAdd(&grid, e), 1);
    // The new centre gives column 35 / 10 = 3 and row 25 / 10 = 2. Cells are stored row by row, so
    // the list is at index 2 * 4 + 3 = 11.
    e->bound.sph.center = {35, 0, 25};
    xGridUpdate(&grid, e);
    EXPECT_EQ(e->gridb.gx, 3);
    EXPECT_EQ(e->gridb.gz, 2);
    EXPECT_TRUE(listOf(&grid.cells[0]).empty());
    EXPECT_EQ(listOf(&grid.cells[2 * 4 + 3]), std::vector<xEnt*>{e});
}

// Removing the walk's current entity marks it; the walk goes on past it and
// the entity leaves the list when the walk ends.
TEST_F(Grid, RemovalDuringAWalkWaitsForItsEnd)
{
    xEnt* a = at(5, 5);
    xEnt* b = at(6, 5);
    xEnt* c = at(7, 5);
    for (xEnt* e : {a, b, c}) xGridAdd(&grid, e);  // the list is c, b, a
    std::vector<xEnt*> seen;
    xGridIterator it;
    for (xGridBound* g = xGridIterFirstCell(&grid, 0, 0, it); g; g = xGridIterNextCell(it)) {
        xEnt* e = static_cast<xEnt*>(g->data);
        seen.push_back(e);
        if (e == b) {
            // The result 0 means the link is still in place. Its next pointer has to survive so
            // that the outer walk can get from b to a.
            EXPECT_EQ(xGridRemove(&b->gridb), 0);
            EXPECT_EQ(b->gridb.deleted, 1);
            EXPECT_EQ(listOf(&grid.cells[0]).size(), 3u);
            // A nested walk passes over it too, and its end sweeps nothing.
            xGridIterator inner;
            int n = 0;
            for (xGridBound* h = xGridIterFirstCell(&grid, 0, 0, inner); h; h = xGridIterNextCell(inner)) ++n;
            // The inner walk counts c and a. Its end must not unlink b, on which the outer walk
            // still stands.
            EXPECT_EQ(n, 2);
            EXPECT_EQ(listOf(&grid.cells[0]).size(), 3u);
        }
    }
    EXPECT_EQ(seen, (std::vector<xEnt*>{c, b, a}));
    EXPECT_EQ(gGridIterActive, 0);
    // The end of the outer walk has now unlinked b and reset its link, so b could be added again.
    EXPECT_EQ(listOf(&grid.cells[0]), (std::vector<xEnt*>{c, a}));
    EXPECT_EQ(b->gridb.gx, 0xFFFF);
    EXPECT_EQ(b->gridb.gz, 0xFFFF);
    EXPECT_EQ(b->gridb.head, nullptr);
    EXPECT_EQ(b->gridb.ingrid, 0);
    EXPECT_EQ(b->gridb.deleted, 0);
}

TEST_F(Grid, AddDuringAWalkLeavesALinkWhereItIs)
{
    xEnt* a = at(5, 5);
    xEnt* b = at(25, 25);
    xGridAdd(&grid, a);
    xGridAdd(&grid, b);
    xGridIterator it;
    ASSERT_NE(xGridIterFirstCell(&grid, 0, 0, it), nullptr);
    b->bound.sph.center = {5, 0, 5};
    // Refused because a walk is open and b is already linked: b keeps cell (2, 2) although its
    // centre now lies in cell (0, 0).
    EXPECT_EQ(xGridAdd(&grid, b), 0);
    EXPECT_EQ(b->gridb.gx, 2);
    // A walk left before its end has to be closed by hand, or the count stays up and the next add
    // is refused as well.
    xGridIterClose(it);
    EXPECT_EQ(gGridIterActive, 0);
    EXPECT_EQ(xGridAdd(&grid, b), 1);
    EXPECT_EQ(b->gridb.gx, 0);
    EXPECT_TRUE(listOf(&grid.cells[2 * 4 + 2]).empty());
}

// A search point in the lower-left quarter of its cell visits that cell,
// the cells to its left, below-left and below, and the oversize list.
TEST_F(Grid, NeighbourhoodSearchVisitsTheNearestQuarter)
{
    // The neighbours are listed in the order they are visited, because the result is compared as a
    // sequence. Cell 1 runs from 10 to 20, so 12 falls in its lower half and 18 in its upper half.
    struct Case {
        float x, z;
        std::vector<std::pair<int, int>> cells;  // besides (1, 1)
    };
    const Case cases[] = {
        {12, 12, {{1, 0}, {0, 0}, {0, 1}}},
        {12, 18, {{0, 1}, {0, 2}, {1, 2}}},
        {18, 18, {{1, 2}, {2, 2}, {2, 1}}},
        {18, 12, {{2, 1}, {2, 0}, {1, 0}}},
    };
    xEnt* cellEnt[3][3];
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z) {
            cellEnt[x][z] = at(x * 10 + 5.0f, z * 10 + 5.0f, 0.5f);
            xGridAdd(&grid, cellEnt[x][z]);
        }
    // Its radius of 3 is over the limit of 2.5. Standing at (35, 35), outside the cells searched,
    // it can be found through the oversize list alone.
    xEnt* big = at(35, 35, 3.0f);
    xGridAdd(&grid, big);
    for (const Case& c : cases) {
        std::vector<xEnt*> seen;
        xQCData all;
        // Culling data that lets everything through, so the choice of cells alone decides what is
        // seen.
        xQuickCullForEverything(&all);
        xVec3 pos = {c.x, 0, c.z};
        // Returning 1 lets the search go on to the next entity.
        xGridCheckPosition(&grid, &pos, &all, [](xEnt* e, void* d) {
            static_cast<std::vector<xEnt*>*>(d)->push_back(e);
            return int32_t(1);
        }, &seen);
        std::vector<xEnt*> want = {cellEnt[1][1]};
        for (auto [x, z] : c.cells) want.push_back(cellEnt[x][z]);
        want.push_back(big);
        EXPECT_EQ(seen, want) << c.x << "," << c.z;
    }
}

TEST_F(Grid, EmptyResetsEveryLink)
{
    xEnt* a = at(5, 5);
    xEnt* big = at(5, 5, 3.0f);
    xGridAdd(&grid, a);
    xGridAdd(&grid, big);
    xGridEmpty(&grid);
    for (xEnt* e : {a, big}) {
        EXPECT_EQ(e->gridb.head, nullptr);
        EXPECT_EQ(e->gridb.ingrid, 0);
        // The link keeps its entity when the grid is emptied, so it can be added again without
        // another xGridBoundInit.
        EXPECT_EQ(e->gridb.data, e);
    }
    EXPECT_EQ(grid.other, nullptr);
    EXPECT_EQ(grid.cells[0], nullptr);
}

}  // namespace
