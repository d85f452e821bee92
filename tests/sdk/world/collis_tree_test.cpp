/*
 * Checks the collision tree built over a geometry, both in its structure and in its answers. One
 * test walks the nodes directly to see that the leaves share out the triangles exactly once and
 * that the depth fits the query's stack. Another runs the same random queries on two equal
 * spheres, one with a tree and one without, and compares the triangles met. The rest cover
 * vertices moved after the build and geometry with nothing to build over.
 */
#include "sdk/rw/world/rpcollis_tree.h"

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_intersect.h"
#include "sdk/rw/world/rpcollis.h"
#include "tools/common/rw_shapes.h"

namespace {

// Gives the indices of the triangles the query meets. A set is used because the tree and the full
// walk may report them in different orders.
std::set<int> met(RpAtomic* a, RpIntersection is)
{
    std::set<int> out;
    RpAtomicForAllIntersections(
        a, &is,
        [](RpIntersection*, RpCollisionTriangle* t, RwReal, void* d) {
            static_cast<std::set<int>*>(d)->insert(t->index);
            // A non-null return keeps the walk going, so no triangle is left out.
            return t;
        },
        &out);
    return out;
}

// Depth of branches below a node, and the leaves' entries, from the root.
void walkAll(const RpCollBSPTree& t, RwUInt8 type, RwUInt32 index, int depth, int& deepest, std::vector<int>& seen)
{
    if (type == rpCOLLBSP_LEAF) {
        const RpCollBSPLeafNode& l = t.leafNodes[index];
        // A leaf owns a run of slots in the tree's own triangle order, not geometry indices.
        // Counting the visits shows both gaps (0) and overlaps (2 or more).
        for (RwUInt32 k = 0; k < l.numPolygons; ++k) seen[l.firstPolygon + k]++;
        deepest = std::max(deepest, depth);
        return;
    }
    const RpCollBSPBranchNode& n = t.branchNodes[index];
    ASSERT_TRUE(n.type == 0 || n.type == 4 || n.type == 8);
    // A branch child must index branchNodes. A leaf child indexes leafNodes instead, so this bound
    // does not apply to it.
    ASSERT_LE(n.leftNode < t.numBranchNodes || n.leftType == rpCOLLBSP_LEAF, true);
    walkAll(t, n.leftType, n.leftNode, depth + 1, deepest, seen);
    walkAll(t, n.rightType, n.rightNode, depth + 1, deepest, seen);
}

TEST(CollisionTree, CoversEveryTriangleOnceWithinTheWalkStack)
{
    rwshapes::ShapeOptions o;
    o.segments = 48;  // 48 rings, 96 around: thousands of triangles
    RpClump* c = rwshapes::makeSphere(o);
    RpGeometry* g = c->atomics[0]->geometry;
    ASSERT_EQ(RpCollisionGeometryBuildData(g, nullptr), g);
    const RpCollisionData* d = RpCollisionGeometryGetData(g);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->numTriangles, g->triangles.size());
    std::vector<int> seen(d->numTriangles, 0);
    int deepest = 0;
    const RpCollBSPTree& t = *d->tree;
    // Each branch has two children, so a tree with one branch has two leaves, and every further
    // branch turns one leaf into two.
    EXPECT_EQ(t.numBranchNodes + 1, t.numLeafNodes);
    walkAll(t, rpCOLLBSP_BRANCH, 0, 0, deepest, seen);
    // The root counts as depth 0, so the deepest leaf must stay strictly below the stack size.
    EXPECT_LT(deepest, rpCOLLBSP_STACK);
    for (int n : seen) ASSERT_EQ(n, 1);
    // The leaves were checked by slot; triangleMap turns a slot into a geometry triangle. As many
    // distinct values as triangles means no two slots name the same one.
    std::set<RwUInt32> mapped(d->triangleMap, d->triangleMap + d->numTriangles);
    EXPECT_EQ(mapped.size(), g->triangles.size());
    EXPECT_EQ(RpCollisionGeometryDestroyData(g), 1);
    EXPECT_EQ(RpCollisionGeometryGetData(g), nullptr);
    RpClumpDestroy(c);
}

// The tree only narrows the walk: every query meets the same triangles.
TEST(CollisionTree, AtomicWalksMeetWhatTheFullWalkMeets)
{
    rwshapes::ShapeOptions o;
    o.size = 4;
    o.segments = 20;
    RpClump* a = rwshapes::makeSphere(o);
    RpClump* b = rwshapes::makeSphere(o);
    RwFrame* fa = RpAtomicGetFrame(a->atomics[0]);
    RwFrame* fb = RpAtomicGetFrame(b->atomics[0]);
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    // Scaled by two and moved, so a query in world space gives the right answer only if the walk
    // takes the frame into account. The sphere centres drawn below stay within 5 of this position
    // on each axis: -4 to 6 around 1, -7 to 3 around -2, -2 to 8 around 3.
    m.right = {2, 0, 0};
    m.up = {0, 2, 0};
    m.at = {0, 0, 2};
    m.pos = {1, -2, 3};
    RwFrameTransform(fa, &m, rwCOMBINEREPLACE);
    RwFrameTransform(fb, &m, rwCOMBINEREPLACE);
    // Only a gets a tree; b has none and serves as the reference.
    ASSERT_TRUE(RpCollisionGeometryBuildData(a->atomics[0]->geometry, nullptr));
    uint32_t seed = 5;
    auto rnd = [&seed](float lo, float hi) {
        // A generator of its own with a fixed seed repeats the same queries on every platform. The
        // unsigned product wraps by definition, and the upper 24 bits fit a float exactly.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    int nonEmpty = 0;
    for (int n = 0; n < 300; ++n) {
        RpIntersection is;
        switch (n % 3) {
        case 0:
            is.type = rpINTERSECTSPHERE;
            is.t.sphere = {{rnd(-4, 6), rnd(-7, 3), rnd(-2, 8)}, rnd(0.2f, 3)};
            break;
        case 1: {
            is.type = rpINTERSECTBOX;
            RwV3d lo = {rnd(-4, 6), rnd(-7, 3), rnd(-2, 8)};
            is.t.box = {{lo.x + rnd(0, 3), lo.y + rnd(0, 3), lo.z + rnd(0, 3)}, lo};
            break;
        }
        default:
            is.type = rpINTERSECTLINE;
            is.t.line = {{rnd(-8, 10), rnd(-10, 6), rnd(-6, 12)}, {rnd(-8, 10), rnd(-10, 6), rnd(-6, 12)}};
            break;
        }
        std::set<int> viaTree = met(a->atomics[0], is);
        std::set<int> full = met(b->atomics[0], is);
        ASSERT_EQ(viaTree, full) << n;
        nonEmpty += !full.empty();
    }
    // Two empty sets also agree, so over a third of the 300 queries must really meet something for
    // the comparison to mean anything.
    EXPECT_GT(nonEmpty, 100);
    RpClumpDestroy(a);
    RpClumpDestroy(b);
}

TEST(CollisionTree, FollowsChangedVertices)
{
    rwshapes::ShapeOptions o;
    RpClump* c = rwshapes::makeBox(o);
    RpGeometry* g = c->atomics[0]->geometry;
    ASSERT_TRUE(RpCollisionGeometryBuildData(g, nullptr));
    RpGeometryLock(g, rpGEOMETRYLOCKVERTICES);
    RwV3d* v = RpMorphTargetGetVertices(&g->morphTargets[0]);
    for (RwInt32 i = 0; i < g->numVertices; ++i) v[i].x += 10;
    // Nothing here rebuilds the tree, so the lock and unlock pair is the only notice that the
    // vertices have moved. The query sits at the shifted place, which bounds kept from before the
    // move would not cover.
    RpGeometryUnlock(g);
    RpIntersection is;
    is.type = rpINTERSECTSPHERE;
    is.t.sphere = {{10.5f, 0, 0}, 0.2f};
    EXPECT_FALSE(met(c->atomics[0], is).empty());
    RpClumpDestroy(c);
}

TEST(CollisionTree, NothingToBuildOver)
{
    EXPECT_EQ(RpCollisionGeometryBuildData(nullptr, nullptr), nullptr);
    RpGeometry* g = RpGeometryCreate(3, 0, rpGEOMETRYPOSITIONS);
    ASSERT_NE(g, nullptr);
    // Three vertices but no triangles: the build returns null and leaves no data attached.
    EXPECT_EQ(RpCollisionGeometryBuildData(g, nullptr), nullptr);
    EXPECT_EQ(RpCollisionGeometryGetData(g), nullptr);
    RpGeometryDestroy(g);
}

}  // namespace
