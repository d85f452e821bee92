/*
 * Builds one level's header from parts that arrive one call at a time. A part whose first word is
 * the tree chunk type goes to readFinalPart; other parts are read as clump streams and merged into
 * a single clump. The tree part has to come after the clumps, because the corner list and its
 * blocks are worked out from the clump as it stands at that moment. Node entries and stored
 * vertices are used in place, so the caller's buffer must outlive the header.
 */
#include "engine/collision/xJSP.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/env/xEnv.h"
#include "sdk/os/os.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_stream.h"
#include "sdk/rw/world/rpworld.h"

#include <vector>

namespace {
constexpr uint32_t kChunkHeader = 12;
// The list head holds the tag, the version and the entry count in its first three words; the
// entries start after 24 bytes.
constexpr uint32_t kNodeListHead = 24;

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Chunk headers are little-endian and go through readLE32, while the words inside the node and
// vertex chunks are stored the other way round and are swapped.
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
    // If offset is past size the subtraction wraps to a large number, and the second test catches
    // it.
    if (size - *offset < kChunkHeader || *offset > size)
        return false;
    uint8_t* p = data + *offset;
    c->type = readLE32(p);
    c->size = readLE32(p + 4);
    // Comparing with what is left, instead of adding to the offset, keeps a huge stored size from
    // wrapping round.
    if (c->size > size - *offset - kChunkHeader)
        return false;
    c->body = p + kChunkHeader;
    *offset += kChunkHeader + c->size;
    return true;
}

RpClump* readClumpPart(void* data, uint32_t size)
{
    RwMemory mem = {static_cast<RwUInt8*>(data), size};
    RwStream* stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    if (!stream)
        return nullptr;
    RpClump* clump = nullptr;
    if (RwStreamFindChunk(stream, rwID_CLUMP, nullptr, nullptr))
        clump = RpClumpStreamRead(stream);
    RwStreamClose(stream, nullptr);
    return clump;
}

// Moves a later part's atomics into the level's clump, last listed first.
void mergeClump(RpClump* into, RpClump* from)
{
    // A copy is walked because removing an atomic changes the clump's own list.
    std::vector<RpAtomic*> listed = from->atomics;
    RwFrame* frame = RpClumpGetFrame(into);
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
    {
        RpClumpRemoveAtomic(from, *it);
        // The old frame goes away with the clump it came from, so each atomic is moved to the
        // surviving clump's frame first.
        RpAtomicSetFrame(*it, frame);
        RpClumpAddAtomic(into, *it);
    }
    RpClumpDestroy(from);
}

// An atomic's run of corner positions: three for each of its triangles.
uint32_t cornersOf(const RpAtomic* atomic)
{
    const RpGeometry* g = atomic ? atomic->geometry : nullptr;
    return g ? uint32_t(g->triangles.size()) * 3 : 0;
}

// Atomic i in the clump's order is numbered count - 1 - i; blocks follow that order.
void atomicBlocks(RpClump* clump, std::vector<uint32_t>* start, std::vector<uint32_t>* size)
{
    size_t count = clump->atomics.size();
    start->assign(count, 0);
    size->assign(count, 0);
    uint32_t at = 0;
    // Atomics with 2, 1 and 4 triangles have 6, 3 and 12 corners: number 2 starts at 0, number 1
    // at 6 and number 0 at 9.
    for (size_t i = 0; i < count; ++i)
    {
        size_t index = count - 1 - i;
        (*start)[index] = at;
        (*size)[index] = cornersOf(clump->atomics[i]);
        at += (*size)[index];
    }
}

// Lays out the corners in the same clump order that atomicBlocks counts in, so that each block's
// start and size match this list. The caller frees the result.
xVec3* buildCorners(RpClump* clump, uint32_t* count)
{
    uint32_t total = 0;
    for (RpAtomic* a : clump->atomics)
        total += cornersOf(a);
    *count = total;
    // At least one element is asked for, so a null result means failure and not an empty clump.
    xVec3* list = static_cast<xVec3*>(std::calloc(total ? total : 1, sizeof(xVec3)));
    if (!list)
        return nullptr;
    uint32_t at = 0;
    for (RpAtomic* a : clump->atomics)
    {
        const RpGeometry* g = a ? a->geometry : nullptr;
        if (!g)
            continue;
        const RwV3d* verts = g->morphTargets.empty() ? nullptr : g->morphTargets[0].verts;
        const size_t numVerts = verts && g->numVertices > 0 ? size_t(g->numVertices) : 0;
        for (const RpTriangle& t : g->triangles)
            for (RwUInt16 v : t.vertIndex)
            {
                // A corner with a bad vertex index stays at zero from calloc, but still takes its
                // slot so that later corners don't shift.
                if (v < numVerts)
                    list[at] = xVec3{verts[v].x, verts[v].y, verts[v].z};
                ++at;
            }
    }
    return list;
}

// Checks the chunks first, then swaps words in place and binds the vertices, and fills the header
// last, so a refused part leaves the header's fields as they were. Once the tree exists, each
// refusal has to destroy it.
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
    // The words are read through uint32_t pointers, which need this alignment.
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
    // The product is taken in 64 bits: 0x20000000 entries of 8 bytes would wrap to 0 in 32 and
    // pass.
    if (uint64_t(nodeCount) * sizeof(xJSPNodeInfo) > nodes.size - kNodeListHead)
    {
        OSReport("xJSP: %u node entries do not fit %u bytes; refused\n", nodeCount, nodes.size);
        return;
    }
    Chunk verts = {};
    bool haveVerts = false;
    if (size - offset >= kChunkHeader && readLE32(data + offset) == kJSPVertexChunk)
    {
        // The size test comes before the count word is read. A count of 100 needs 4 + 100 * 12 =
        // 1204 bytes.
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
    // Swapping happens in the caller's buffer, so the same bytes can't be loaded a second time:
    // another pass would undo it.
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
        // Node entries run opposite to atomic numbers: with 10 entries, atomic 0 uses entry 9. The
        // range check above keeps this index from wrapping.
        collTree->triangles[i].matIndex = uint16_t(nodeList[nodeCount - 1 - atom].originalMatIndex & 0xFFFF);
    }

    xVec3* vertices = nullptr;
    uint32_t vertexCount = 0;
    bool built = false;
    if (haveVerts)
    {
        vertexCount = swap32(*reinterpret_cast<uint32_t*>(verts.body));
        vertices = reinterpret_cast<xVec3*>(verts.body + 4);
        swapWordsInPlace(verts.body + 4, vertexCount * 3);
        // The values are floats only after the swap, so the check has to follow it.
        for (uint32_t i = 0; i < vertexCount; ++i)
            if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            {
                OSReport("xJSP: corner %u is not a finite position; refused\n", i);
                xClumpColl_Destroy(collTree);
                return;
            }
    }
    else if (h->clump)
    {
        vertices = buildCorners(h->clump, &vertexCount);
        built = vertices != nullptr;
    }
    // Without a clump the vertex list is one block, as for a one-atomic clump.
    std::vector<uint32_t> blockStart(1, 0);
    std::vector<uint32_t> blockSize(1, vertexCount);
    if (h->clump)
        atomicBlocks(h->clump, &blockStart, &blockSize);
    if (!xClumpColl_BindVertices(collTree, vertices, vertexCount, blockStart.data(), blockSize.data(),
                                 uint32_t(blockStart.size())))
    {
        xClumpColl_Destroy(collTree);
        // Only a list built here is freed; one from the asset lies inside the caller's buffer.
        if (built)
            std::free(vertices);
        return;
    }
    std::memcpy(h->tag, nodes.body, 4);
    h->version = swap32(reinterpret_cast<uint32_t*>(nodes.body)[1]);
    h->nodeCount = nodeCount;
    h->collTree = collTree;
    h->nodeList = nodeList;
    h->vertexCount = vertexCount;
    h->vertices = vertices;
    h->verticesBuilt = built;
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
        // The first clump that loads becomes the base; if a part yields none, a later one can
        // still take that place.
        if (!h->clump)
            h->clump = clump;
        else if (clump)
            mergeClump(h->clump, clump);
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
    // The world of the current environment goes before the clump and tree when it uses this
    // header, and its pointer is cleared so that it isn't used again.
    if (gCurXEnv && gCurXEnv->geom && gCurXEnv->geom->jsp == header && gCurXEnv->geom->world)
    {
        RpWorldDestroy(gCurXEnv->geom->world);
        gCurXEnv->geom->world = nullptr;
    }
    if (header->clump)
        RpClumpDestroy(header->clump);
    xClumpColl_Destroy(header->collTree);
    if (header->verticesBuilt)
        std::free(header->vertices);
    std::free(header);
}
