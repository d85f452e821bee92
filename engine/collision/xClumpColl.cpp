/*
 * Loads a big-endian collision tree in place, ties its triangles to a vertex list and finds the
 * triangles that a line, sphere or box meets. The order of calls is xClumpColl_StaticBufferInit,
 * xClumpColl_BindVertices once, any number of queries, then xClumpColl_Destroy. The walks follow
 * child indices unchecked and rely on the checks made at load. A query gives a TreeWalk to the
 * middleware's walk, which hands leaves to visitLeaf; that applies the filter, runs the exact test
 * and calls the user's callback. The tree borrows the chunk and the vertex list, so both must
 * outlive it.
 */
#include "engine/collision/xClumpColl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdk/os/os.h"

// A triangle is tested when it shares at least one bit with this mask, so 0 hides them all. Only
// visitLeaf applies it; callers of the leaf walks get unfiltered leaves.
uint8_t xClumpColl_FilterFlags = kClumpCollTriCollide;

namespace {
uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

uint32_t childType(uint32_t info)
{
    return info & 3;
}

uint32_t childIndex(uint32_t info)
{
    return info >> 12;
}

// The axis is taken from the left word alone. Its two bits can also hold 3, which the load
// refuses.
int splitAxis(uint32_t leftInfo)
{
    return int((leftInfo >> 2) & 3); // byte offset 0, 4, 8 -> 0, 1, 2
}

// A child to visit: a branch, or a leaf's first triangle.
struct Child
{
    uint32_t type;
    uint32_t index;
};

Child leftOf(const xClumpCollBSPBranchNode& n)
{
    return Child{childType(n.leftInfo), childIndex(n.leftInfo)};
}

Child rightOf(const xClumpCollBSPBranchNode& n)
{
    return Child{childType(n.rightInfo), childIndex(n.rightInfo)};
}

// A tree without branches is one leaf run starting at triangle 0, so callers must first rule out a
// tree that has no triangles either.
Child rootOf(const xClumpCollBSPTree* tree)
{
    return tree->branchCount ? Child{kClumpCollBranch, 0} : Child{kClumpCollLeaf, 0};
}

// The result is always false, so a check can report and fail in one expression after ||.
bool refuse(const char* what, uint32_t a, uint32_t b)
{
    OSReport("xClumpColl: %s (%u, %u); the tree is refused\n", what, a, b);
    return false;
}

// Checks one child word of the node at index parent. The rule that a branch child has the higher
// index rules out cycles: branch 3 may lead to 4, but not to 3 or 2.
bool childFits(const xClumpCollBSPTree* t, uint32_t info, uint32_t parent)
{
    uint32_t type = childType(info);
    uint32_t index = childIndex(info);
    if (type == kClumpCollLeaf)
        return index < t->triangleCount || refuse("leaf past the triangles", index, t->triangleCount);
    if (type == kClumpCollBranch)
        return (index < t->branchCount && index > parent) ||
               refuse("branch child out of order or range", index, parent);
    return refuse("unknown child type", type, parent);
}

// Depth in branches below each node; children come after their parent, so
// one backward pass settles every node.
bool depthFits(const xClumpCollBSPTree* t)
{
    if (!t->branchCount)
        return true;
    uint8_t* depth = static_cast<uint8_t*>(std::calloc(t->branchCount, 1));
    if (!depth)
        return refuse("no memory to check the depth", t->branchCount, 0);
    bool ok = true;
    for (uint32_t i = t->branchCount; i-- > 0 && ok;)
    {
        const xClumpCollBSPBranchNode& n = t->branches[i];
        // Leaves add nothing, so a branch with two leaves has depth 1. In a chain 0, 1, 2 node 2
        // gets 1, node 1 gets 2 and node 0 gets 3.
        uint32_t d = 1;
        for (uint32_t info : {n.leftInfo, n.rightInfo})
            if (childType(info) == kClumpCollBranch)
                d = std::max<uint32_t>(d, depth[childIndex(info)] + 1u);
        if (d > uint32_t(kClumpCollStackSize))
            ok = refuse("tree deeper than a walk's stack", d, kClumpCollStackSize);
        depth[i] = uint8_t(d);
    }
    std::free(depth);
    return ok;
}

// The tree as the middleware's split-plane walks see it.
struct TreeWalk
{
    xClumpCollBSPTree* tree;
    xClumpCollLeafCB cb;
    void* data;

    Child root() const
    {
        return rootOf(tree);
    }
    bool isLeaf(const Child& c) const
    {
        return c.type == kClumpCollLeaf;
    }
    // c must be a branch. Each side brings its own bound because the two halves may overlap or
    // leave a gap.
    rpcolltree::Split<Child> split(const Child& c) const
    {
        const xClumpCollBSPBranchNode& n = tree->branches[c.index];
        return {splitAxis(n.leftInfo), leftOf(n), rightOf(n), n.leftValue, n.rightValue};
    }
    // Only the first triangle of the run is handed over; the callback follows kClumpCollTriMore to
    // reach the rest.
    bool visit(const Child& c) const
    {
        return cb(&tree->triangles[c.index], data) != 0;
    }
};

// Serves plain lines with r at 0 and capsules with their radius. An empty tree is returned without
// calling cb; null means that the middleware's walk returned false.
xClumpCollBSPTree* walkLine(xClumpCollBSPTree* tree, const RwLine* line, float r, const xClumpCollV3dGradient* g,
                            xClumpCollLeafCB cb, void* data)
{
    if (!tree || (!tree->branchCount && !tree->triangleCount))
        return tree;
    TreeWalk w = {tree, cb, data};
    return rpcolltree::walkLine(w, *line, r, *g) ? tree : nullptr;
}

// Two-sided test: u and v place the crossing in the triangle and w places it along the line, all
// still multiplied by det, so only a hit needs the division. With corners (0,0,0), (1,0,0),
// (0,1,0) and a line from (0.25,0.25,1) to (0.25,0.25,-3), det is 4 and u, v and w are 1, so the
// ratio is 0.25. On a miss ratio is left alone.
bool lineHitsTriangle(const RwLine& line, const xVec3& c0, const xVec3& c1, const xVec3& c2, float* ratio)
{
    xVec3 e1 = c1 - c0;
    xVec3 e2 = c2 - c0;
    xVec3 dir = {line.end.x - line.start.x, line.end.y - line.start.y, line.end.z - line.start.z};
    float det = e1.dot(dir.cross(e2));
    // From the other side det is negative. Swapping the edges flips its sign, so the range tests
    // below can count on a positive det.
    if (det < -0.00000001f)
    {
        xVec3 t = e1;
        e1 = e2;
        e2 = t;
        det = e1.dot(dir.cross(e2));
    }
    // The negated comparison also rejects NaN, besides lines parallel to the plane and triangles
    // without area.
    if (!(det > 0.00000001f))
        return false;
    xVec3 T = xVec3{line.start.x, line.start.y, line.start.z} - c0;
    float u = T.dot(dir.cross(e2));
    xVec3 q = T.cross(e1);
    float v = dir.dot(q);
    float w = e2.dot(q);
    // The margin keeps a line through a shared edge from slipping between two triangles. It also
    // lets ratio end slightly outside 0 to 1.
    float lo = -0.00001f * det;
    float hi = 1.00001f * det;
    if (u < lo || u > hi || v < lo || u + v > hi || w < lo || w > hi)
        return false;
    *ratio = w / det;
    return true;
}

struct LeafVisit
{
    xClumpCollBSPTree* tree;
    RpIntersection* is;
    RpIntersectionCallBackWorldTriangle cb;
    void* data;
    bool stopped;
};

// Tests the run of triangles that begins at first. Returns 0 once the user's callback returns
// null, which ends the whole walk, and 1 when the run is finished.
int32_t visitLeaf(xClumpCollBSPTriangle* first, void* data)
{
    LeafVisit* v = static_cast<LeafVisit*>(data);
    xClumpCollBSPTree* tree = v->tree;
    uint32_t i = uint32_t(first - tree->triangles);
    for (; i < tree->triangleCount; ++i)
    {
        xClumpCollBSPTriangle* tri = &tree->triangles[i];
        if (tri->flags & xClumpColl_FilterFlags)
        {
            xVec3* c[3];
            xClumpColl_TriangleCorners(tree, tri, c);
            RwV3d* rc[3] = {reinterpret_cast<RwV3d*>(c[0]), reinterpret_cast<RwV3d*>(c[1]),
                            reinterpret_cast<RwV3d*>(c[2])};
            RpCollisionTriangle ct;
            // The meaning depends on the query: the fraction along a line, the distance over the
            // radius for a sphere, and 0 for a box.
            float ratio = 0;
            bool meets = false;
            if (v->is->type == rpINTERSECTLINE)
            {
                meets = lineHitsTriangle(v->is->t.line, *c[0], *c[1], *c[2], &ratio);
                ct.normal = RpCollisionTriangleNormal(rc[0], rc[1], rc[2]);
            }
            else if (v->is->type == rpINTERSECTSPHERE)
            {
                float dist = 0;
                meets = RpCollisionSphereHitsTriangle(&v->is->t.sphere, rc[0], rc[1], rc[2], &ct.normal, &dist);
                ratio = v->is->t.sphere.radius > 0 ? dist / v->is->t.sphere.radius : 0.0f;
            }
            else
            {
                meets = RpCollisionBoxHitsTriangle(&v->is->t.box, rc[0], rc[1], rc[2]);
                ct.normal = RpCollisionTriangleNormal(rc[0], rc[1], rc[2]);
            }
            if (meets)
            {
                // point is the triangle's first corner, not the place of contact. The vertex
                // pointers lead into the bound vertex list itself.
                ct.point = *rc[0];
                ct.index = int32_t(i);
                for (int k = 0; k < 3; ++k)
                    ct.vertices[k] = rc[k];
                if (!v->cb(v->is, nullptr, &ct, ratio, v->data))
                {
                    v->stopped = true;
                    return 0;
                }
            }
        }
        // This stands outside the filter test because a filtered triangle can still be followed by
        // others of its leaf.
        if (!(tri->flags & kClumpCollTriMore))
            break;
    }
    return 1;
}
} // namespace

// Allocates only the header; branches and triangles stay in the caller's buffer. That buffer is
// left swapped even when the tree is refused later on, so the same bytes cannot be loaded twice.
xClumpCollBSPTree* xClumpColl_StaticBufferInit(void* data, uint32_t size)
{
    uint8_t* base = static_cast<uint8_t*>(data);
    if (reinterpret_cast<uintptr_t>(base) % 4 != 0)
    {
        refuse("tree chunk not on a word boundary", size, 4);
        return nullptr;
    }
    // A null pointer passes the alignment test and is caught here. The 12 bytes are three leading
    // words, of which the first is not read.
    if (!base || size < 12)
    {
        refuse("tree chunk too short", size, 12);
        return nullptr;
    }
    uint32_t* words = reinterpret_cast<uint32_t*>(base);
    uint32_t branchCount = swap32(words[1]);
    uint32_t triangleCount = swap32(words[2]);
    // Summed in 64 bits, as large counts could wrap a 32-bit sum to a small one. Two branches and
    // three triangles need 12 + 32 + 24 = 68 bytes; a longer chunk is accepted.
    uint64_t need = 12 + uint64_t(branchCount) * 16 + uint64_t(triangleCount) * 8;
    if (need > size)
    {
        refuse("branch and triangle counts do not fit the chunk", branchCount, triangleCount);
        return nullptr;
    }
    xClumpCollBSPTree* tree = static_cast<xClumpCollBSPTree*>(std::calloc(1, sizeof(xClumpCollBSPTree)));
    if (!tree)
        return nullptr;
    tree->branchCount = branchCount;
    tree->triangleCount = triangleCount;
    tree->branches = branchCount ? reinterpret_cast<xClumpCollBSPBranchNode*>(base + 12) : nullptr;
    tree->triangles = reinterpret_cast<xClumpCollBSPTriangle*>(base + 12 + branchCount * 16);
    uint32_t* bw = reinterpret_cast<uint32_t*>(tree->branches);
    for (uint32_t i = 0; i < branchCount * 4; ++i)
        bw[i] = swap32(bw[i]);
    for (uint32_t i = 0; i < triangleCount; ++i)
    {
        xClumpCollBSPTriangle& t = tree->triangles[i];
        // flags and platData are single bytes and need no swap.
        t.v = swap32(t.v);
        t.matIndex = uint16_t((t.matIndex >> 8) | (t.matIndex << 8));
    }
    bool ok = true;
    for (uint32_t i = 0; i < branchCount && ok; ++i)
    {
        const xClumpCollBSPBranchNode& n = tree->branches[i];
        ok = childFits(tree, n.leftInfo, i) && childFits(tree, n.rightInfo, i) &&
             (splitAxis(n.leftInfo) < 3 || refuse("split axis past z", i, splitAxis(n.leftInfo))) &&
             ((std::isfinite(n.leftValue) && std::isfinite(n.rightValue)) || refuse("split value not finite", i, 0));
    }
    // Every leaf run must end inside the records: the last one closes it.
    if (ok && triangleCount && (tree->triangles[triangleCount - 1].flags & kClumpCollTriMore))
        ok = refuse("last triangle continues its leaf", triangleCount - 1, triangleCount);
    // depthFits uses child indices to index its array, so it may run only after childFits has
    // accepted every node.
    if (ok)
        ok = depthFits(tree);
    if (!ok)
    {
        std::free(tree);
        return nullptr;
    }
    return tree;
}

void xClumpColl_Destroy(xClumpCollBSPTree* tree)
{
    std::free(tree);
}

// Checks every triangle before changing one, so a failure leaves the tree as it was. Call it only
// once with success: afterwards v no longer holds an atomic and a vertex, and a second pass would
// misread it.
bool xClumpColl_BindVertices(xClumpCollBSPTree* tree, xVec3* vertices, uint32_t vertexCount,
                             const uint32_t* blockStart, const uint32_t* blockSize, uint32_t atomicCount)
{
    for (uint32_t i = 0; i < tree->triangleCount; ++i)
    {
        uint32_t atom = tree->triangles[i].v >> 16;
        uint32_t vert = tree->triangles[i].v & 0xFFFF;
        if (atom >= atomicCount)
            return refuse("triangle names a missing atomic", i, atom);
        uint64_t first = uint64_t(blockStart[atom]) + vert;
        if (uint64_t(vert) + 3 > blockSize[atom] || first + 3 > vertexCount)
            return refuse("triangle corners past its atomic's vertices", i, vert);
    }
    for (uint32_t i = 0; i < tree->triangleCount; ++i)
    {
        // A word of 0x00020005 names atomic 2, vertex 5. With blockStart[2] at 300 it becomes 305,
        // and the corners are 305 to 307.
        uint32_t atom = tree->triangles[i].v >> 16;
        tree->triangles[i].v = blockStart[atom] + (tree->triangles[i].v & 0xFFFF);
    }
    tree->vertices = vertices;
    tree->vertexCount = vertexCount;
    return true;
}

void xClumpColl_InstancePointers(xClumpCollBSPTree*, void*)
{
}

// Needs a bound tree. Swapping the last two corners turns round the normal that visitLeaf derives
// from them.
void xClumpColl_TriangleCorners(const xClumpCollBSPTree* tree, const xClumpCollBSPTriangle* tri, xVec3* c[3])
{
    xVec3* p = tree->vertices + tri->v;
    c[0] = p;
    c[1] = (tri->flags & kClumpCollTriReversed) ? p + 2 : p + 1;
    c[2] = (tri->flags & kClumpCollTriReversed) ? p + 1 : p + 2;
}

void xClumpColl_BuildGradient(xClumpCollV3dGradient* g, const RwLine* line)
{
    RpV3dGradientFromLine(g, line);
}

xClumpCollBSPTree* xClumpColl_ForAllBoxLeafNodeIntersections(xClumpCollBSPTree* tree, RwBBox* box,
                                                             xClumpCollLeafCB cb, void* data)
{
    if (!tree || (!tree->branchCount && !tree->triangleCount))
        return tree;
    TreeWalk w = {tree, cb, data};
    return rpcolltree::walkBox(w, *box) ? tree : nullptr;
}

xClumpCollBSPTree* xClumpColl_ForAllLineLeafNodeIntersections(xClumpCollBSPTree* tree, RwLine* line,
                                                              xClumpCollV3dGradient* grad, xClumpCollLeafCB cb,
                                                              void* data)
{
    return walkLine(tree, line, 0.0f, grad, cb, data);
}

xClumpCollBSPTree* xClumpColl_ForAllCapsuleLeafNodeIntersections(xClumpCollBSPTree* tree, RwLine* line,
                                                                 float radius, xClumpCollV3dGradient* grad,
                                                                 xClumpCollLeafCB cb, void* data)
{
    return walkLine(tree, line, radius, grad, cb, data);
}

// Until the vertices are bound this returns null. The results of the walks are dropped, so a
// stopped query looks the same as a finished one.
xClumpCollBSPTree* xClumpColl_ForAllIntersections(xClumpCollBSPTree* tree, RpIntersection* intersection,
                                                  RpIntersectionCallBackWorldTriangle cb, void* data)
{
    if (!tree || !intersection || !tree->vertices)
        return nullptr;
    LeafVisit visit = {tree, intersection, cb, data, false};
    switch (intersection->type)
    {
    case rpINTERSECTLINE: {
        xClumpCollV3dGradient grad;
        xClumpColl_BuildGradient(&grad, &intersection->t.line);
        xClumpColl_ForAllLineLeafNodeIntersections(tree, &intersection->t.line, &grad, visitLeaf, &visit);
        return tree;
    }
    case rpINTERSECTSPHERE: {
        // The tree is walked with the cube around the sphere, which can reach leaves the sphere
        // misses; visitLeaf then tests the sphere itself.
        const RwSphere& s = intersection->t.sphere;
        RwBBox box = {{s.center.x + s.radius, s.center.y + s.radius, s.center.z + s.radius},
                      {s.center.x - s.radius, s.center.y - s.radius, s.center.z - s.radius}};
        xClumpColl_ForAllBoxLeafNodeIntersections(tree, &box, visitLeaf, &visit);
        return tree;
    }
    case rpINTERSECTBOX:
        xClumpColl_ForAllBoxLeafNodeIntersections(tree, &intersection->t.box, visitLeaf, &visit);
        return tree;
    default:
        return nullptr;
    }
}
