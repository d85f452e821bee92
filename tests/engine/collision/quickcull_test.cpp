/*
 * Checks the coarse integer cell ranges used to rule out overlaps, and the grid of lists that
 * sorts items by position. Most range tests build a control over a cube with lattice(), convert a
 * shape to cells and compare the result with hand-worked numbers. The grid tests share a fixture
 * and must call xPartitionBox before inserting; items outside the box go to the global list under
 * index -1.
 */
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"

#include <gtest/gtest.h>

namespace {
xQCControl lattice(float lo, float hi)
{
    xQCControl c;
    xQuickCullInit(&c, lo, lo, lo, hi, hi, hi);
    return c;
}

TEST(QuickCull, CellOfPointTruncatesTowardZero)
{
    xQCControl c = lattice(0, 127);
    EXPECT_FLOAT_EQ(c.scale_x, 1);
    EXPECT_FLOAT_EQ(c.center_x, 64);
    // A cell is the position times the scale, less the centre, with the fraction dropped: 63.5 -
    // 64 = -0.5 gives 0, and 65.9 - 64 = 1.9 gives 1. Far positions are held at 127 or -127.
    struct {
        xVec3 p;
        int cell;
    } cases[] = {{{63.5f, 63.5f, 63.5f}, 0}, {{0, 0, 0}, -64}, {{127, 127, 127}, 63},
                 {{1e9f, 1e9f, 1e9f}, 127}, {{-1e9f, -1e9f, -1e9f}, -127}, {{65.9f, 65.9f, 65.9f}, 1}};
    for (auto& k : cases) {
        xQCData q;
        xQuickCullCellForVec(&c, &q, &k.p);
        EXPECT_EQ(q.xmin, k.cell) << k.p.x;
        EXPECT_EQ(q.xmax, k.cell);
        EXPECT_EQ(q.zmin2, q.zmin);
        EXPECT_EQ(q.zmax2, q.zmax);
    }
}

TEST(QuickCull, FlatVolumeUsesUnitSizes)
{
    xQCControl c;
    xQuickCullInit(&c, 0, 5, 0, 10, 5, 10);
    // One axis without extent sets all three sizes to 1, including x and z, which are 10 long
    // here.
    EXPECT_EQ(c.world_xsz, 1);
    EXPECT_EQ(c.world_ysz, 1);
    EXPECT_EQ(c.world_zsz, 1);
    xQCData q;
    xVec3 p = {3, 5, 3};
    xQuickCullCellForVec(&c, &q, &p);  // finite cells, no non-numbers
    EXPECT_GE(q.ymin, -127);
    EXPECT_LE(q.ymin, 127);
}

TEST(QuickCull, EverythingOverlapsClampedRanges)
{
    xQCControl c = lattice(0, 127);
    xQCData far;
    xVec3 p = {1e9f, -1e9f, 1e9f};
    xQuickCullCellForVec(&c, &far, &p);
    xQCData all;
    xQuickCullForEverything(&all);
    // Points are clamped to -127 at the lowest, so a range starting at -128 takes in even those
    // pushed to the edge.
    EXPECT_EQ(all.xmin, -128);
    EXPECT_TRUE(xQuickCullIsects(&all, &far));
    EXPECT_TRUE(xQuickCullIsects(&far, &all));
}

TEST(QuickCull, OverlapIsPerAxis)
{
    // Ranges include both end cells, so 0 to 5 and 5 to 9 meet. One axis apart is enough to
    // separate them, and the answer must not depend on argument order.
    xQCData a = {0, 0, 0, 0, 5, 5, 5, 5, {}};
    struct {
        xQCData b;
        bool meets;
    } cases[] = {
        {{5, 5, 5, 5, 9, 9, 9, 9, {}}, true},      // shares the corner cell
        {{6, 0, 0, 0, 9, 5, 5, 5, {}}, false},     // beyond on x
        {{0, 0, -9, -9, 5, 5, -1, -1, {}}, false}, // below on z
        {{-9, -9, -9, -9, 9, 9, 9, 9, {}}, true},  // encloses
    };
    for (auto& k : cases) {
        EXPECT_EQ(xQuickCullIsects(&a, &k.b), k.meets);
        EXPECT_EQ(xQuickCullIsects(&k.b, &a), k.meets);
    }
}

TEST(QuickCull, ShapesCoverTheirExtent)
{
    xQCControl c = lattice(0, 127);
    xSphere zero = {{63.5f, 63.5f, 63.5f}, 0};
    xQCData q;
    xQuickCullForSphere(&c, &q, &zero);
    EXPECT_EQ(q.xmin, 0);  // centre - 0.05 = 63.45 still truncates to 0
    EXPECT_EQ(q.xmax, 0);
    xRay3 r = {{10, 10, 10}, {1, 0, 0}, 2, 20, XRAY3_USE_MIN | XRAY3_USE_MAX};
    xQuickCullForRay(&c, &q, &r);
    // The start is 10 + 2 = 12, and 12 - 64 = -52. The length covered is maximum less minimum, 20
    // - 2 = 18.
    EXPECT_EQ(q.xmin, -52);  // start 12
    EXPECT_EQ(q.xmax, -34);  // end 12 + 18 = 30
    xRay3 unit = {{10, 10, 10}, {5, 0, 0}, 0, 0, 0};
    xQuickCullForRay(&c, &q, &unit);
    // Without limits the direction's own length is the reach: 10 + 5 = 15, and 15 - 64 = -49.
    EXPECT_EQ(q.xmax, -49);  // dir itself: 15
    xBox box = {{20, 20, 20}, {10, 10, 10}};
    xQuickCullForBox(&c, &q, &box);
    EXPECT_EQ(q.xmin, -54);
    EXPECT_EQ(q.xmax, -44);
}

TEST(QuickCull, BoundOfOtherTypeKeepsRange)
{
    xBound b = {};
    b.type = 3;
    // A marker value, to show that this type leaves the stored range alone.
    b.qcd.xmin = 42;
    xQuickCullForBound(&b.qcd, &b);
    EXPECT_EQ(b.qcd.xmin, 42);
}

class Partition : public ::testing::Test {
protected:
    _tagPartition part;
    // The tests use these only for their addresses.
    int items[4] = {};
};

TEST_F(Partition, InsertOutsideThenMoveInside)
{
    xBox box = {{10, 10, 10}, {0, 0, 0}};
    xPartitionBox(&part, &box, 2, 2, 2);
    xVec3 below = {-1, 5, 5};
    EXPECT_EQ(xPartitionInsert(&part, &items[0], &below), -1);
    EXPECT_EQ(part.global.total, 1u);
    xVec3 inside = {7, 2, 8};  // x 1, y 0, z 1
    // The old index, -1, says which list to take the item from, here the global one. Spaces are 5
    // wide, so (7, 2, 8) falls in 1, 0, 1.
    int32_t idx = xPartitionUpdate(&part, &items[0], -1, &inside);
    EXPECT_EQ(idx, xPartitionGetTrueIdx(&part, 1, 0, 1));
    EXPECT_EQ(idx, 0 * 4 + 1 * 2 + 1);
    EXPECT_EQ(part.global.total, 0u);
    EXPECT_EQ(part.space[idx].total, 1u);
    EXPECT_EQ(part.space[idx].head.next->data, &items[0]);
    EXPECT_EQ(xPartitionUpdate(&part, &items[0], idx, &inside), idx);
}

TEST_F(Partition, FarFaceStaysInTheLastSpace)
{
    xBox box = {{10, 10, 10}, {0, 0, 0}};
    xPartitionBox(&part, &box, 2, 2, 2);
    xVec3 corner = {10, 10, 10};
    // 10 / 5 gives 2, one past the last index, so the far face has to be pulled back to 1.
    EXPECT_EQ(xPartitionInsert(&part, &items[1], &corner), xPartitionGetTrueIdx(&part, 1, 1, 1));
}

TEST_F(Partition, FlatAxisIsOneSpace)
{
    xBox flat = {{10, 0, 10}, {0, 0, 0}};
    xPartitionBox(&part, &flat, 2, 4, 2);
    // The box has no height, so dividing by a space's y size must not yield an index outside the
    // 16 spaces.
    xVec3 p = {1, 0, 1};
    int32_t idx = xPartitionInsert(&part, &items[2], &p);
    EXPECT_GE(idx, 0);
    EXPECT_LT(idx, 2 * 4 * 2);
}

TEST_F(Partition, MoveOfAnItemNotInTheSourceDoesNothing)
{
    xBox box = {{10, 10, 10}, {0, 0, 0}};
    xPartitionBox(&part, &box, 1, 1, 1);
    xVec3 p = {5, 5, 5};
    xPartitionInsert(&part, &items[0], &p);
    // items[3] was never inserted, so neither total may change.
    xPartitionSpaceMove(&part.global, &part.space[0], &items[3]);
    EXPECT_EQ(part.space[0].total, 1u);
    EXPECT_EQ(part.global.total, 0u);
    // Appends keep order.
    xPartitionInsert(&part, &items[1], &p);
    EXPECT_EQ(part.space[0].head.next->next->data, &items[1]);
}
}  // namespace
