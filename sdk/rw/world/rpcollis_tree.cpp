/*
 * Builds a binary tree over a geometry's triangles and walks it for boxes, lines and capsules. The
 * build boxes each usable triangle, then splits the triangle map recursively, so that each leaf is
 * a run of consecutive map entries. The walks wrap the tree in a GeometryTree, which translates
 * the node layout for the shared rpcolltree routines and passes each reached leaf to the callback.
 * The geometry holds the result until it is destroyed or rebuilt.
 */
#include "sdk/rw/world/rpcollis_tree.h"

#include <algorithm>
#include <new>
#include <vector>

#include "sdk/os/os.h"
#include "sdk/rw/rp_geometry.h"

namespace {
// The data with the arrays it points into.
struct CollisionStore : RpCollisionData {
    // The base's tree and triangleMap point at this record and the vectors below, so the vectors
    // must not grow, nor the store be copied, once those pointers are set.
    RpCollBSPTree treeRecord = {};
    std::vector<RpCollBSPLeafNode> leaves;
    std::vector<RpCollBSPBranchNode> branches;
    std::vector<RwUInt32> map;
};

// Ranges up to this size are not split. A leaf can still hold more when the depth limit is reached
// or the triangle middles coincide.
constexpr size_t kLeafTriangles = 4;
// Branch levels below the root; a walk never keeps more pending nodes.
constexpr int kMaxDepth = rpCOLLBSP_STACK - 1;

// Indexed by triangle number, not by position in the map.
struct TriBox {
    RwV3d lo, hi, mid;
};

struct Builder {
    CollisionStore& store;
    const std::vector<TriBox>& boxes;

    // The child reference (type, index) of the node over map[first, first + count).
    std::pair<RwUInt8, RwUInt32> build(size_t first, size_t count, int depth)
    {
        // These pointers last through the recursion because the build reorders the map but does
        // not resize it.
        auto* begin = store.map.data() + first;
        auto* end = begin + count;
        int axis = -1;
        if (count > kLeafTriangles && depth < kMaxDepth) {
            RwV3d lo = boxes[*begin].mid, hi = lo;
            for (auto* p = begin; p != end; ++p) {
                const RwV3d& m = boxes[*p].mid;
                lo = {std::min(lo.x, m.x), std::min(lo.y, m.y), std::min(lo.z, m.z)};
                hi = {std::max(hi.x, m.x), std::max(hi.y, m.y), std::max(hi.z, m.z)};
            }
            RwV3d e = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
            // Splits along the axis on which the box middles spread widest; a tie goes to x before
            // y, and y before z.
            axis = e.x >= e.y && e.x >= e.z ? 0 : e.y >= e.z ? 1 : 2;
            if (!(rpcolltree::axisOf(e, axis) > 0.0f)) axis = -1;  // all at one place
        }
        if (axis < 0) {
            store.leaves.push_back({RwUInt32(count), RwUInt32(first)});
            return {rpCOLLBSP_LEAF, RwUInt32(store.leaves.size() - 1)};
        }
        // Splitting by count keeps both halves non-empty whatever the positions: five triangles
        // become two and three. Only the side of the middle matters, so a full sort is not needed.
        size_t half = count / 2;
        std::nth_element(begin, begin + half, end, [&](RwUInt32 a, RwUInt32 b) {
            return rpcolltree::axisOf(boxes[a].mid, axis) < rpcolltree::axisOf(boxes[b].mid, axis);
        });
        // The left half's highest reach and the right half's lowest. They may overlap, since
        // triangles are sorted by their middles: with a left value of 5 and a right value of 3,
        // something at 4 has to visit both children.
        RwReal leftValue = -3.0e38f, rightValue = 3.0e38f;
        for (auto* p = begin; p != begin + half; ++p) leftValue = std::max(leftValue, rpcolltree::axisOf(boxes[*p].hi, axis));
        for (auto* p = begin + half; p != end; ++p) rightValue = std::min(rightValue, rpcolltree::axisOf(boxes[*p].lo, axis));
        // The slot is taken before the children are built, which puts the root at branch 0, where
        // GeometryTree::root looks for it.
        RwUInt32 index = RwUInt32(store.branches.size());
        store.branches.push_back({});
        auto left = build(first, half, depth + 1);
        auto right = build(first + half, count - half, depth + 1);
        // Fetched only now, because building the children can move the branch array and would
        // leave an earlier reference dangling.
        RpCollBSPBranchNode& n = store.branches[index];
        // Stored as 0, 4 or 8; GeometryTree::split divides by four to get the axis back.
        n.type = RwUInt16(axis * 4);
        n.leftType = left.first;
        n.leftNode = left.second;
        n.rightType = right.first;
        n.rightNode = right.second;
        n.leftValue = leftValue;
        n.rightValue = rightValue;
        return {rpCOLLBSP_BRANCH, index};
    }
};

// Walks over the collision plug-in's node layout.
struct GeometryTree {
    struct Child {
        RwUInt8 type;
        RwUInt32 index;
    };
    RpCollBSPTree& tree;
    RpCollBSPTreeCallBackLeaf cb;
    void* data;

    // A tree without branches is the single leaf 0, which is what a small geometry gets.
    Child root() const { return tree.numBranchNodes ? Child{rpCOLLBSP_BRANCH, 0} : Child{rpCOLLBSP_LEAF, 0}; }
    bool isLeaf(const Child& c) const { return c.type == rpCOLLBSP_LEAF; }
    rpcolltree::Split<Child> split(const Child& c) const
    {
        const RpCollBSPBranchNode& n = tree.branchNodes[c.index];
        return {n.type / 4, Child{n.leftType, n.leftNode}, Child{n.rightType, n.rightNode}, n.leftValue, n.rightValue};
    }
    bool visit(const Child& c) const
    {
        const RpCollBSPLeafNode& l = tree.leafNodes[c.index];
        return cb(RwInt32(l.numPolygons), RwInt32(l.firstPolygon), data) != 0;
    }
};

bool walkable(const RpCollBSPTree* tree) { return tree && tree->numLeafNodes > 0; }
}  // namespace

void rpcolltree::reportStackFull() { OSReport("rpcollis: walk stack full; the rest of the walk is dropped\n"); }

void RpV3dGradientFromLine(RpV3dGradient* g, const RwLine* line)
{
    RwReal dx = line->end.x - line->start.x;
    RwReal dy = line->end.y - line->start.y;
    RwReal dz = line->end.z - line->start.z;
    // An axis the line does not move along gets a gradient of 0 instead of a division by zero. For
    // dx 2 and dy 4, dydx is 2 and dxdy is 0.5.
    g->dydx = dx != 0 ? dy / dx : 0;
    g->dzdx = dx != 0 ? dz / dx : 0;
    g->dxdy = dy != 0 ? dx / dy : 0;
    g->dzdy = dy != 0 ? dz / dy : 0;
    g->dxdz = dz != 0 ? dx / dz : 0;
    g->dydz = dz != 0 ? dy / dz : 0;
}

RpCollBSPTree* _rpCollBSPTreeForAllBoxLeafNodeIntersections(RpCollBSPTree* tree, const RwBBox* box,
                                                             RpCollBSPTreeCallBackLeaf cb, void* data)
{
    // With nothing to walk the tree is handed back as given and the callback is not called.
    if (!walkable(tree) || !box || !cb) return tree;
    GeometryTree t{*tree, cb, data};
    return rpcolltree::walkBox(t, *box) ? tree : nullptr;
}

RpCollBSPTree* _rpCollBSPTreeForAllLineLeafNodeIntersections(RpCollBSPTree* tree, const RwLine* line,
                                                              const RpV3dGradient* grad,
                                                              RpCollBSPTreeCallBackLeaf cb, void* data)
{
    // A line is a capsule of radius 0, so both share one walk.
    return _rpCollBSPTreeForAllCapsuleLeafNodeIntersections(tree, line, 0.0f, grad, cb, data);
}

RpCollBSPTree* _rpCollBSPTreeForAllCapsuleLeafNodeIntersections(RpCollBSPTree* tree, const RwLine* line,
                                                                 RwReal radius, const RpV3dGradient* grad,
                                                                 RpCollBSPTreeCallBackLeaf cb, void* data)
{
    if (!walkable(tree) || !line || !grad || !cb) return tree;
    GeometryTree t{*tree, cb, data};
    return rpcolltree::walkLine(t, *line, radius, *grad) ? tree : nullptr;
}

RpGeometry* RpCollisionGeometryBuildData(RpGeometry* geometry, void*)
{
    if (!geometry || geometry->morphTargets.empty()) return nullptr;
    // The old data goes first, so a build that fails after this leaves the geometry with no
    // collision data, not with stale data.
    RpCollisionGeometryDestroyData(geometry);
    const RwV3d* v = RpMorphTargetGetVertices(&geometry->morphTargets[0]);
    const size_t numVerts = v ? size_t(std::max(geometry->numVertices, 0)) : 0;
    std::vector<TriBox> boxes(geometry->triangles.size());
    CollisionStore* store = new (std::nothrow) CollisionStore();
    if (!store) return nullptr;
    for (size_t i = 0; i < geometry->triangles.size(); ++i) {
        const RpTriangle& t = geometry->triangles[i];
        // A triangle with an index out of range stays out of the map, so no leaf lists it and its
        // empty box is not read.
        if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts) continue;
        const RwV3d& a = v[t.vertIndex[0]];
        const RwV3d& b = v[t.vertIndex[1]];
        const RwV3d& c = v[t.vertIndex[2]];
        TriBox& box = boxes[i];
        box.lo = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
        box.hi = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
        box.mid = {(box.lo.x + box.hi.x) * 0.5f, (box.lo.y + box.hi.y) * 0.5f, (box.lo.z + box.hi.z) * 0.5f};
        store->map.push_back(RwUInt32(i));
    }
    // No usable triangle means no tree. Builder relies on this check, since an empty range would
    // still become a leaf.
    if (store->map.empty()) {
        delete store;
        return nullptr;
    }
    Builder{*store, boxes}.build(0, store->map.size(), 0);
    // The array addresses are taken only after the build, as the vectors may move while they grow.
    store->treeRecord = {RwUInt32(store->leaves.size()), store->leaves.data(), RwUInt32(store->branches.size()),
                         store->branches.empty() ? nullptr : store->branches.data()};
    store->flags = 0;
    store->tree = &store->treeRecord;
    store->numTriangles = RwUInt32(store->map.size());
    store->triangleMap = store->map.data();
    geometry->collisionData = store;
    return geometry;
}

RpCollisionData* RpCollisionGeometryGetData(const RpGeometry* geometry)
{
    return geometry ? geometry->collisionData : nullptr;
}

RwBool RpCollisionGeometryDestroyData(RpGeometry* geometry)
{
    if (!geometry || !geometry->collisionData) return 0;
    // The vectors belong to the derived type, so the delete has to go through it. This requires
    // that collisionData was set by RpCollisionGeometryBuildData.
    delete static_cast<CollisionStore*>(geometry->collisionData);
    geometry->collisionData = nullptr;
    return 1;
}
