#pragma once
// Layout of a stand-in world: its sector and the bounding-volume tree.
#include <vector>

#include "sdk/rw/world/rpworld.h"

// A node covers triangles order[first, first + count) when it is a leaf
// (count > 0), else its two children.
struct RpWorldTreeNode {
    RwBBox box;
    RwInt32 left;
    RwInt32 right;
    RwInt32 first;
    RwInt32 count;
};

struct RpGeometry;
struct RpClump;
struct RpLight;
struct RwCamera;

struct RpWorld {
    RwBBox boundingBox;
    // What the renderer keeps: the static geometry (null for a world built
    // from bare triangles) and the clumps, lights and cameras added to it.
    RpGeometry* geometry = nullptr;
    std::vector<RpClump*> clumps;
    std::vector<RpLight*> lights;
    std::vector<RwCamera*> cameras;
    RpWorldSector sector;
    std::vector<RwV3d> vertices;
    std::vector<RpPolygon> polygons;
    std::vector<RpWorldTreeNode> nodes;
    std::vector<RwInt32> order;
};

// Deepest the tree is built; walks keep a stack of this many entries.
inline constexpr int kRpWorldTreeMaxDepth = 48;
