#pragma once
// Graphics middleware: split-plane trees over triangles and their walks. The
// collision plug-in keeps one on a geometry (RpCollisionData); the engine's
// tree levels keep their own node layout and walk it with the same walks.
#include <cstdint>

#include "sdk/rw/rw_types.h"

struct RpGeometry;

// Per-axis slopes of a line (each 0 where its divisor is 0).
struct RpV3dGradient {
    RwReal dydx, dzdx, dxdy, dzdy, dxdz, dydz;
};
void RpV3dGradientFromLine(RpV3dGradient* grad, const RwLine* line);

// Children of a branch.
inline constexpr RwUInt8 rpCOLLBSP_LEAF = 1;
inline constexpr RwUInt8 rpCOLLBSP_BRANCH = 2;

struct RpCollBSPBranchNode {
    RwUInt16 type;  // split axis as a byte offset into a vector: 0, 4 or 8
    RwUInt8 leftType;
    RwUInt8 rightType;
    RwUInt32 leftNode;
    RwUInt32 rightNode;
    RwReal leftValue;   // largest coordinate of the left child on the axis
    RwReal rightValue;  // smallest coordinate of the right child
};

struct RpCollBSPLeafNode {
    RwUInt32 numPolygons;
    RwUInt32 firstPolygon;  // first entry of the triangle map
};

// Branch 0 is the root (leaf 0 when there are no branches); every branch
// child comes after its parent.
struct RpCollBSPTree {
    RwUInt32 numLeafNodes;
    RpCollBSPLeafNode* leafNodes;
    RwUInt32 numBranchNodes;
    RpCollBSPBranchNode* branchNodes;
};

// Pending nodes a walk keeps; trees are never built deeper.
inline constexpr int rpCOLLBSP_STACK = 32;

// Returns 0 to stop the walk.
typedef int (*RpCollBSPTreeCallBackLeaf)(RwInt32 numPolygons, RwInt32 triOffset, void* data);

// The leaves a box, a line or a capsule (a line swept by a radius) reaches;
// each returns the tree, null when the callback stopped the walk.
RpCollBSPTree* _rpCollBSPTreeForAllBoxLeafNodeIntersections(RpCollBSPTree* tree, const RwBBox* box,
                                                             RpCollBSPTreeCallBackLeaf cb, void* data);
RpCollBSPTree* _rpCollBSPTreeForAllLineLeafNodeIntersections(RpCollBSPTree* tree, const RwLine* line,
                                                              const RpV3dGradient* grad,
                                                              RpCollBSPTreeCallBackLeaf cb, void* data);
RpCollBSPTree* _rpCollBSPTreeForAllCapsuleLeafNodeIntersections(RpCollBSPTree* tree, const RwLine* line,
                                                                 RwReal radius, const RpV3dGradient* grad,
                                                                 RpCollBSPTreeCallBackLeaf cb, void* data);

// The collision plug-in's data on a geometry: the tree and the map from its
// leaves' entries to the geometry's triangle indices.
struct RpCollisionData {
    RwUInt32 flags;
    RpCollBSPTree* tree;
    RwUInt32 numTriangles;
    RwUInt32* triangleMap;
};

// Builds (or rebuilds) the tree over the geometry's triangles from morph
// target 0; null when there is nothing to build over or memory runs out.
// The parameter is not used.
RpGeometry* RpCollisionGeometryBuildData(RpGeometry* geometry, void* param);
RpCollisionData* RpCollisionGeometryGetData(const RpGeometry* geometry);
RwBool RpCollisionGeometryDestroyData(RpGeometry* geometry);

// The split-plane walks, over any node layout: Tree gives root(), isLeaf(c),
// split(c) (axis 0-2, left child, right child, leftValue, rightValue) and
// visit(c) (false to stop). Each returns false when a visit stopped it.
namespace rpcolltree {

inline RwReal axisOf(const RwV3d& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

template <typename Child>
struct Split {
    int axis;
    Child left, right;
    RwReal leftValue, rightValue;
};

inline RwV3d pointOnPlane(const RwV3d& s, int k, RwReal plane, const RpV3dGradient& g)
{
    RwV3d p = s;
    if (k == 0) {
        p.x = plane;
        p.y = s.y + g.dydx * (plane - s.x);
        p.z = s.z + g.dzdx * (plane - s.x);
    } else if (k == 1) {
        p.y = plane;
        p.x = s.x + g.dxdy * (plane - s.y);
        p.z = s.z + g.dzdy * (plane - s.y);
    } else {
        p.z = plane;
        p.x = s.x + g.dxdz * (plane - s.z);
        p.y = s.y + g.dydz * (plane - s.z);
    }
    return p;
}

void reportStackFull();

template <typename Tree>
bool walkBox(Tree& t, const RwBBox& box)
{
    using Child = decltype(t.root());
    Child stack[rpCOLLBSP_STACK];
    int top = 0;
    Child cur = t.root();
    for (;;) {
        if (t.isLeaf(cur)) {
            if (!t.visit(cur)) return false;
            if (top == 0) return true;
            cur = stack[--top];
            continue;
        }
        Split<Child> n = t.split(cur);
        if (axisOf(box.inf, n.axis) >= n.leftValue) {
            cur = n.right;
            continue;
        }
        if (axisOf(box.sup, n.axis) >= n.rightValue) {
            if (top >= rpCOLLBSP_STACK) {
                reportStackFull();
                return true;
            }
            stack[top++] = n.right;
        }
        cur = n.left;
    }
}

// The capsule narrows the comparison values by r while the cut points stay
// on the split planes; r = 0 is the line walk.
template <typename Tree>
bool walkLine(Tree& t, const RwLine& line, RwReal r, const RpV3dGradient& g)
{
    using Child = decltype(t.root());
    struct Entry {
        Child node;
        RwV3d start, end;
    };
    Entry stack[rpCOLLBSP_STACK];
    int top = 0;
    Entry cur = {t.root(), line.start, line.end};
    for (;;) {
        if (t.isLeaf(cur.node)) {
            if (!t.visit(cur.node)) return false;
            if (top == 0) return true;
            cur = stack[--top];
            continue;
        }
        Split<Child> n = t.split(cur.node);
        int k = n.axis;
        RwReal L = n.leftValue + r;
        RwReal R = n.rightValue - r;
        RwReal s = axisOf(cur.start, k);
        RwReal e = axisOf(cur.end, k);
        bool sBL = s - L < 0, eBL = e - L < 0, sBR = s - R < 0, eBR = e - R < 0;
        Entry left = {n.left, cur.start, cur.end};
        Entry right = {n.right, cur.start, cur.end};
        bool leftFirst = true;
        if (sBR && eBR) {
            cur = left;
            continue;
        }
        if (!sBL && !eBL) {
            cur = right;
            continue;
        }
        if (sBL && eBL) {
            if (!sBR && !eBR) {
                leftFirst = s < e;
            } else {
                right.start = pointOnPlane(cur.start, k, n.rightValue, g);
                right.end = sBR ? cur.end : cur.start;
                leftFirst = sBR;
            }
        } else if (!sBR && !eBR) {
            left.start = sBL ? cur.start : cur.end;
            left.end = pointOnPlane(cur.start, k, n.leftValue, g);
            leftFirst = sBL;
        } else {
            left.start = sBL ? cur.start : cur.end;
            left.end = pointOnPlane(cur.start, k, n.leftValue, g);
            right.start = pointOnPlane(cur.start, k, n.rightValue, g);
            right.end = sBL ? cur.end : cur.start;
            leftFirst = sBL;
        }
        if (top >= rpCOLLBSP_STACK) {
            reportStackFull();
            return true;
        }
        stack[top++] = leftFirst ? right : left;
        cur = leftFirst ? left : right;
    }
}

}  // namespace rpcolltree
