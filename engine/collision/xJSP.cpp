#include "engine/collision/xJSP.h"

#include <cstdlib>
#include <cstring>

#include "engine/env/xEnv.h"
#include "sdk/os/os.h"
#include "sdk/rw/world/rpworld.h"

namespace {
constexpr uint32_t kChunkHeader = 12;
constexpr uint32_t kNodeListHead = 24;

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

void swapWordsInPlace(uint8_t* p, uint32_t count)
{
    uint32_t* w = reinterpret_cast<uint32_t*>(p);
    for (uint32_t i = 0; i < count; ++i)
        w[i] = swap32(w[i]);
}

struct Chunk
{
    uint32_t type;
    uint32_t size;
    uint8_t* body;
};

// The next chunk at offset, or false when its header or body runs past size.
bool nextChunk(uint8_t* data, uint32_t size, uint32_t* offset, Chunk* c)
{
    if (size - *offset < kChunkHeader || *offset > size)
        return false;
    uint8_t* p = data + *offset;
    c->type = readLE32(p);
    c->size = readLE32(p + 4);
    if (c->size > size - *offset - kChunkHeader)
        return false;
    c->body = p + kChunkHeader;
    *offset += kChunkHeader + c->size;
    return true;
}

// Clump parts need the middleware's clump reader; until it is there a clump
// part brings no clump, as a stream without one would.
RpClump* readClumpPart(void*, uint32_t)
{
    return nullptr;
}

void readFinalPart(uint8_t* data, uint32_t size, xJSPHeader* h)
{
    uint32_t offset = 0;
    Chunk tree;
    Chunk nodes;
    if (!nextChunk(data, size, &offset, &tree) || !nextChunk(data, size, &offset, &nodes))
    {
        OSReport("xJSP: tree part of %u bytes has a chunk past its end; refused\n", size);
        return;
    }
    if (reinterpret_cast<uintptr_t>(nodes.body) % 4 != 0)
    {
        OSReport("xJSP: node list not on a word boundary; refused\n");
        return;
    }
    if (nodes.size < kNodeListHead)
    {
        OSReport("xJSP: node list of %u bytes is too short; refused\n", nodes.size);
        return;
    }
    uint32_t nodeCount = swap32(reinterpret_cast<uint32_t*>(nodes.body)[2]);
    if (uint64_t(nodeCount) * sizeof(xJSPNodeInfo) > nodes.size - kNodeListHead)
    {
        OSReport("xJSP: %u node entries do not fit %u bytes; refused\n", nodeCount, nodes.size);
        return;
    }
    Chunk verts = {};
    bool haveVerts = false;
    if (size - offset >= kChunkHeader && readLE32(data + offset) == kJSPVertexChunk)
    {
        if (!nextChunk(data, size, &offset, &verts) || verts.size < 4 ||
            reinterpret_cast<uintptr_t>(verts.body) % 4 != 0 ||
            uint64_t(swap32(*reinterpret_cast<uint32_t*>(verts.body))) * 12 > verts.size - 4)
        {
            OSReport("xJSP: vertex chunk does not fit its data; refused\n");
            return;
        }
        haveVerts = true;
    }

    xClumpCollBSPTree* collTree = xClumpColl_StaticBufferInit(tree.body, tree.size);
    if (!collTree)
        return;
    xJSPNodeInfo* nodeList = reinterpret_cast<xJSPNodeInfo*>(nodes.body + kNodeListHead);
    swapWordsInPlace(reinterpret_cast<uint8_t*>(nodeList), nodeCount * 2);
    for (uint32_t i = 0; i < collTree->triangleCount; ++i)
    {
        uint32_t atom = collTree->triangles[i].v >> 16;
        if (atom >= nodeCount)
        {
            OSReport("xJSP: triangle %u names node %u of %u; refused\n", i, atom, nodeCount);
            xClumpColl_Destroy(collTree);
            return;
        }
        collTree->triangles[i].matIndex = uint16_t(nodeList[nodeCount - 1 - atom].originalMatIndex & 0xFFFF);
    }

    xVec3* vertices = nullptr;
    uint32_t vertexCount = 0;
    if (haveVerts)
    {
        vertexCount = swap32(*reinterpret_cast<uint32_t*>(verts.body));
        vertices = reinterpret_cast<xVec3*>(verts.body + 4);
        swapWordsInPlace(verts.body + 4, vertexCount * 3);
    }
    // Without a clump the vertex list is one block, as for a one-atomic clump.
    uint32_t blockStart = 0;
    uint32_t blockSize = vertexCount;
    if (!xClumpColl_BindVertices(collTree, vertices, vertexCount, &blockStart, &blockSize, 1))
    {
        xClumpColl_Destroy(collTree);
        return;
    }
    std::memcpy(h->tag, nodes.body, 4);
    h->version = swap32(reinterpret_cast<uint32_t*>(nodes.body)[1]);
    h->nodeCount = nodeCount;
    h->collTree = collTree;
    h->nodeList = nodeList;
    h->vertexCount = vertexCount;
    h->vertices = vertices;
    h->verticesBuilt = false;
}
} // namespace

void xJSP_MultiStreamRead(void* data, uint32_t size, xJSPHeader** slot)
{
    if (!slot)
        return;
    if (!*slot)
    {
        *slot = static_cast<xJSPHeader*>(std::calloc(1, sizeof(xJSPHeader)));
        if (!*slot)
            return;
    }
    xJSPHeader* h = *slot;
    uint8_t* p = static_cast<uint8_t*>(data);
    if (!p || size < kChunkHeader || readLE32(p) != kJSPTreeChunk)
    {
        RpClump* clump = readClumpPart(data, size);
        if (!h->clump)
            h->clump = clump;
        return;
    }
    if (h->collTree)
    {
        OSReport("xJSP: a second tree part is ignored\n");
        return;
    }
    readFinalPart(p, size, h);
}

void xJSP_Destroy(xJSPHeader* header)
{
    if (!header)
        return;
    if (gCurXEnv && gCurXEnv->geom && gCurXEnv->geom->jsp == header && gCurXEnv->geom->world)
    {
        RpWorldDestroy(gCurXEnv->geom->world);
        gCurXEnv->geom->world = nullptr;
    }
    xClumpColl_Destroy(header->collTree);
    if (header->verticesBuilt)
        std::free(header->vertices);
    std::free(header);
}
