/*
 * Builds a world from triangles, given as arrays or as a world chunk, and sorts them into a tree
 * of boxes. The chunk reader checks sizes and decodes, then hands its arrays to
 * RpWorldCreateFromTriangles, which checks indices and positions, copies the data and lets Builder
 * split the triangles by centroid. The polygons themselves never move: the tree permutes the order
 * array, and its nodes hold ranges of that array.
 */
#include "sdk/rw/world/rpworld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sdk/os/os.h"
#include "sdk/rw/world/rpworld_internal.h"

namespace {
constexpr RwInt32 kLeafTriangles = 4;

// The box is inside out, so a first vertex within 1e38 of zero becomes both corners in growBox.
RwBBox emptyBox()
{
    return RwBBox{{-1e38f, -1e38f, -1e38f}, {1e38f, 1e38f, 1e38f}};
}

void growBox(RwBBox* b, const RwV3d& v)
{
    b->sup.x = std::max(b->sup.x, v.x);
    b->sup.y = std::max(b->sup.y, v.y);
    b->sup.z = std::max(b->sup.z, v.z);
    b->inf.x = std::min(b->inf.x, v.x);
    b->inf.y = std::min(b->inf.y, v.y);
    b->inf.z = std::min(b->inf.z, v.z);
}

float axisOf(const RwV3d& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

struct Builder {
    RpWorld* world;
    std::vector<RwV3d> centroids;

    RwBBox boxOf(RwInt32 first, RwInt32 count) const
    {
        RwBBox b = emptyBox();
        for (RwInt32 i = first; i < first + count; ++i) {
            const RpPolygon& p = world->polygons[world->order[i]];
            for (RwUInt32 v : p.vertIndex) growBox(&b, world->vertices[v]);
        }
        return b;
    }

    // Appends a node for order[first, first + count) and returns its index; a parent is pushed
    // before its children, so node 0 is the root. Splitting by count works even when all centroids
    // coincide: 9 triangles give 4 and 5, and the 5 give 2 and 3.
    RwInt32 build(RwInt32 first, RwInt32 count, int depth)
    {
        RwInt32 index = RwInt32(world->nodes.size());
        world->nodes.push_back(RpWorldTreeNode{boxOf(first, count), -1, -1, first, count});
        // The root has depth 0, so the cap allows 48 levels; a leaf made by the cap may hold more
        // than kLeafTriangles.
        if (count <= kLeafTriangles || depth + 1 >= kRpWorldTreeMaxDepth) return index;
        // This reference is good only until build recurses, since push_back may move the nodes;
        // that is why the children are linked through world->nodes[index] below.
        const RwBBox& b = world->nodes[index].box;
        RwV3d size{b.sup.x - b.inf.x, b.sup.y - b.inf.y, b.sup.z - b.inf.z};
        int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        RwInt32 half = count / 2;
        auto begin = world->order.begin() + first;
        // Puts the smaller centroids before begin + half without fully sorting either part. Only
        // this node's range is permuted, so the ranges of other nodes keep their triangles.
        std::nth_element(begin, begin + half, begin + count, [&](RwInt32 a, RwInt32 c) {
            return axisOf(centroids[a], axis) < axisOf(centroids[c], axis);
        });
        RwInt32 left = build(first, half, depth + 1);
        RwInt32 right = build(first + half, count - half, depth + 1);
        world->nodes[index].left = left;
        world->nodes[index].right = right;
        world->nodes[index].count = 0;
        return index;
    }
};

uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

float readBEFloat(const uint8_t* p)
{
    uint32_t bits = readBE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A NaN would break the strict weak ordering that nth_element needs from the centroid comparison.
bool finite(const RwV3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

RpWorld* RpWorldCreateFromTriangles(const RwV3d* vertices, RwInt32 numVertices, const RpPolygon* polygons,
                                    RwInt32 numPolygons)
{
    if (numVertices < 0 || numPolygons < 0 || (numVertices && !vertices) || (numPolygons && !polygons)) return nullptr;
    // Indices are checked before anything is allocated, because the centroids and boxOf look
    // vertices up unchecked.
    for (RwInt32 i = 0; i < numPolygons; ++i)
        for (RwUInt32 v : polygons[i].vertIndex)
            if (v >= RwUInt32(numVertices)) {
                OSReport("RpWorld: polygon %d names vertex %u of %d\n", i, v, numVertices);
                return nullptr;
            }
    for (RwInt32 i = 0; i < numVertices; ++i)
        if (!finite(vertices[i])) {
            OSReport("RpWorld: vertex %d is not a finite position\n", i);
            return nullptr;
        }
    RpWorld* world = new (std::nothrow) RpWorld;
    if (!world) return nullptr;
    world->vertices.assign(vertices, vertices + numVertices);
    world->polygons.assign(polygons, polygons + numPolygons);
    world->order.resize(size_t(numPolygons));
    Builder builder{world, {}};
    builder.centroids.resize(size_t(numPolygons));
    for (RwInt32 i = 0; i < numPolygons; ++i) {
        world->order[i] = i;
        const RpPolygon& p = polygons[i];
        const RwV3d& a = vertices[p.vertIndex[0]];
        const RwV3d& b = vertices[p.vertIndex[1]];
        const RwV3d& c = vertices[p.vertIndex[2]];
        builder.centroids[i] = RwV3d{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    }
    if (numPolygons > 0) builder.build(0, numPolygons, 0);
    // Covers all the vertices, even those no polygon uses, unlike the root node's box; a world
    // without vertices gets a zero box, not the inside-out one.
    world->boundingBox = RwBBox{{0, 0, 0}, {0, 0, 0}};
    if (numVertices > 0) {
        world->boundingBox = emptyBox();
        for (const RwV3d& v : world->vertices) growBox(&world->boundingBox, v);
    }
    // Set once both vectors have their final storage; growing either one later would leave these
    // pointers dangling.
    world->sector = RpWorldSector{world, numPolygons, numVertices, world->polygons.data(), world->vertices.data()};
    return world;
}

RpWorld* RpWorldStreamReadMemory(const void* data, RwUInt32 size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < 12) {
        OSReport("RpWorld: stream too short for a chunk header\n");
        return nullptr;
    }
    uint32_t type = readLE32(p);
    uint32_t length = readLE32(p + 4);
    if (type != rwID_WORLD) {
        OSReport("RpWorld: chunk type 0x%X is not a world\n", type);
        return nullptr;
    }
    if (length > size - 12 || length < 8) {
        OSReport("RpWorld: world chunk of %u bytes does not fit %u bytes of data\n", length, size);
        return nullptr;
    }
    // The 12-byte header is little-endian but the body is big-endian: two counts, then 12 bytes a
    // vertex and 16 a polygon.
    const uint8_t* body = p + 12;
    uint32_t numVertices = readBE32(body);
    uint32_t numPolygons = readBE32(body + 4);
    // Summed in 64 bits: 0x10000000 polygons times 16 would wrap to 0 in 32 bits and pass the
    // check below.
    uint64_t need = 8 + uint64_t(numVertices) * 12 + uint64_t(numPolygons) * 16;
    if (need > length || numVertices > 0x7FFFFFFF || numPolygons > 0x7FFFFFFF) {
        OSReport("RpWorld: %u vertices and %u polygons do not fit a chunk of %u bytes\n", numVertices, numPolygons,
                 length);
        return nullptr;
    }
    std::vector<RwV3d> vertices(numVertices);
    const uint8_t* q = body + 8;
    for (uint32_t i = 0; i < numVertices; ++i, q += 12)
        vertices[i] = RwV3d{readBEFloat(q), readBEFloat(q + 4), readBEFloat(q + 8)};
    std::vector<RpPolygon> polygons(numPolygons);
    for (uint32_t i = 0; i < numPolygons; ++i, q += 16) {
        RpPolygon& poly = polygons[i];
        for (int k = 0; k < 3; ++k) poly.vertIndex[k] = readBE32(q + 4 * k);
        // The material is the upper half of the fourth word: bytes 00 05 00 00 give 5.
        poly.matIndex = RwUInt16(readBE32(q + 12) >> 16);
        poly.pad = 0;
    }
    return RpWorldCreateFromTriangles(vertices.data(), RwInt32(numVertices), polygons.data(), RwInt32(numPolygons));
}

RwBool RpWorldDestroy(RpWorld* world)
{
    // The release call is handed the world, so it has to come before delete; a null world still
    // returns 1.
    if (world) rpWorldReleaseObjects(world);
    delete world;
    return 1;
}

const RwBBox* RpWorldGetBBox(const RpWorld* world)
{
    return world ? &world->boundingBox : nullptr;
}

RpWorldSector* RpWorldGetSector(RpWorld* world)
{
    return world ? &world->sector : nullptr;
}

RwInt32 RpWorldGetNumTriangles(const RpWorld* world)
{
    return world ? RwInt32(world->polygons.size()) : 0;
}
