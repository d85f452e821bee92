#pragma once

#include <cstdint>

#include "engine/math/xMath3.h"
#include "sdk/rw/world/rpcollis.h"
#include "sdk/rw/world/rpcollis_tree.h"

// Child word of a branch: type in bits 0-1, split axis as a byte offset in
// bits 2-3, index in bits 12-31.
inline constexpr uint32_t kClumpCollLeaf = 1;
inline constexpr uint32_t kClumpCollBranch = 2;

struct xClumpCollBSPBranchNode
{
    uint32_t leftInfo;
    uint32_t rightInfo;
    float leftValue;  // largest coordinate of the left child on the split axis
    float rightValue; // smallest coordinate of the right child
};

// Triangle flags.
inline constexpr uint8_t kClumpCollTriMore = 0x1;      // another triangle of the leaf follows
inline constexpr uint8_t kClumpCollTriReversed = 0x2;  // corners 0, 2, 1
inline constexpr uint8_t kClumpCollTriCollide = 0x4;   // default filter
inline constexpr uint8_t kClumpCollTriShadow = 0x8;    // receives ground shadows
inline constexpr uint8_t kClumpCollTriNoFloor = 0x10;  // not a floor
inline constexpr uint8_t kClumpCollTriFixup = 0x20;

// In the file the first word is the atomic index then the vertex index; after
// loading it is the index of the first of three consecutive corners in the
// tree's vertex list.
struct xClumpCollBSPTriangle
{
    uint32_t v;
    uint8_t flags;
    uint8_t platData;
    uint16_t matIndex;
};

static_assert(sizeof(xClumpCollBSPBranchNode) == 16, "branch node as stored");
static_assert(sizeof(xClumpCollBSPTriangle) == 8, "triangle record as stored");

struct xClumpCollBSPTree
{
    uint32_t branchCount;
    xClumpCollBSPBranchNode* branches; // null when there are none
    uint32_t triangleCount;
    xClumpCollBSPTriangle* triangles;
    // Where the corners live once the triangles are bound to them.
    xVec3* vertices;
    uint32_t vertexCount;
};

// The middleware's line slopes.
typedef RpV3dGradient xClumpCollV3dGradient;

// Pending nodes a walk keeps; trees deeper than this are refused at load.
inline constexpr int kClumpCollStackSize = rpCOLLBSP_STACK;

extern uint8_t xClumpColl_FilterFlags;

// Returns 0 to stop the walk.
typedef int32_t (*xClumpCollLeafCB)(xClumpCollBSPTriangle* first, void* data);

// Builds the tree header over the tree chunk's contents (big-endian words,
// swapped in place). Null with a message when counts, child indices or leaf
// runs do not fit the data, when a branch does not come before its children,
// or when the tree is deeper than a walk's stack. Frees with xClumpColl_Destroy.
xClumpCollBSPTree* xClumpColl_StaticBufferInit(void* data, uint32_t size);
void xClumpColl_Destroy(xClumpCollBSPTree* tree);
// Turns every triangle's atomic and vertex index into its corner index, with
// blockStart/blockSize giving each atomic's run of the vertex list. False with
// a message when a triangle names an atomic or corners that are not there.
bool xClumpColl_BindVertices(xClumpCollBSPTree* tree, xVec3* vertices, uint32_t vertexCount,
                             const uint32_t* blockStart, const uint32_t* blockSize, uint32_t atomicCount);
void xClumpColl_InstancePointers(xClumpCollBSPTree* tree, void* clump);

xClumpCollBSPTree* xClumpColl_ForAllBoxLeafNodeIntersections(xClumpCollBSPTree* tree, RwBBox* box,
                                                             xClumpCollLeafCB cb, void* data);
xClumpCollBSPTree* xClumpColl_ForAllLineLeafNodeIntersections(xClumpCollBSPTree* tree, RwLine* line,
                                                              xClumpCollV3dGradient* grad, xClumpCollLeafCB cb,
                                                              void* data);
xClumpCollBSPTree* xClumpColl_ForAllCapsuleLeafNodeIntersections(xClumpCollBSPTree* tree, RwLine* line,
                                                                 float radius, xClumpCollV3dGradient* grad,
                                                                 xClumpCollLeafCB cb, void* data);
// Hands each filtered triangle that meets a line, sphere or box to cb, whose
// triangle index is the record's index in tree->triangles. Returns the tree
// (also when cb stopped the walk), null for another type or no tree.
xClumpCollBSPTree* xClumpColl_ForAllIntersections(xClumpCollBSPTree* tree, RpIntersection* intersection,
                                                  RpIntersectionCallBackWorldTriangle cb, void* data);

void xClumpColl_BuildGradient(xClumpCollV3dGradient* grad, const RwLine* line);
// The triangle's three corners in visiting order (reversed winding swapped).
void xClumpColl_TriangleCorners(const xClumpCollBSPTree* tree, const xClumpCollBSPTriangle* tri, xVec3* c[3]);
