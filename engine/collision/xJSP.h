#pragma once

#include <cstdint>

#include "engine/collision/xClumpColl.h"
#include "engine/math/xMath3.h"

struct RpClump;

// Chunk types of a tree level's final part.
inline constexpr uint32_t kJSPTreeChunk = 0xBEEF01;
inline constexpr uint32_t kJSPVertexChunk = 0xBEEF03;

// One node entry as stored: the low 16 bits of the first word are the node's
// material index; the rest is the renderer's.
struct xJSPNodeInfo
{
    uint32_t originalMatIndex;
    int32_t nodeFlags;
};

struct xJSPHeader
{
    char tag[4];
    uint32_t version;
    uint32_t nodeCount;
    RpClump* clump;
    xClumpCollBSPTree* collTree; // null when the tree part was refused
    xJSPNodeInfo* nodeList;      // set once the header is complete
    uint32_t vertexCount;
    xVec3* vertices;
    bool verticesBuilt; // the list was allocated at load, not taken from the asset
};

// Adds one part (a clump stream or the final tree part) to the header in the
// slot, allocating it on the first part. A final part whose chunks, counts or
// indices do not fit its data is refused with a message: the header then has
// no tree and queries find nothing in it.
void xJSP_MultiStreamRead(void* data, uint32_t size, xJSPHeader** slot);
void xJSP_Destroy(xJSPHeader* header);
