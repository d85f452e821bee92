#pragma once
// Graphics middleware: worlds and their collision triangles, as far as the
// collision queries need them. A world keeps a bounding-volume tree over its
// triangles so that queries visit only the triangles near the primitive.
#include <cstdint>

#include "sdk/rw/rw_engine.h"

// Vectors, boxes, lines and spheres are the middleware's own.
#include "sdk/rw/rw_types.h"

struct RpWorld;

// One world triangle: three vertex indices and its material.
struct RpPolygon {
    RwUInt32 vertIndex[3];
    RwUInt16 matIndex;
    RwUInt16 pad;
};

// The one sector a stand-in world keeps: all of its polygons.
struct RpWorldSector {
    RpWorld* world;
    RwInt32 numPolygons;
    RwInt32 numVertices;
    RpPolygon* polygons;
    RwV3d* vertices;
};

// Builds a world over copies of the given vertices and polygons; null when a
// polygon names a vertex that is not there or memory runs out.
RpWorld* RpWorldCreateFromTriangles(const RwV3d* vertices, RwInt32 numVertices, const RpPolygon* polygons,
                                    RwInt32 numPolygons);
// Reads one world chunk (see docs/collision.md) from memory; refuses a
// chunk whose sizes, counts or indices do not fit its data, with a message.
RpWorld* RpWorldStreamReadMemory(const void* data, RwUInt32 size);
// Also drops the renderer's part (see sdk/rw/rp_world.h).
RwBool RpWorldDestroy(RpWorld* world);
void rpWorldReleaseObjects(RpWorld* world);
const RwBBox* RpWorldGetBBox(const RpWorld* world);
RpWorldSector* RpWorldGetSector(RpWorld* world);
RwInt32 RpWorldGetNumTriangles(const RpWorld* world);

// World chunk type and the version it is written with.
inline constexpr RwUInt32 rwID_WORLD = 0x0B;
inline constexpr RwUInt32 rwWORLD_CHUNK_VERSION = 0x1003FFFF;
