#pragma once
// Builds simple collision meshes (boxes, ramps, heightfields) and writes them
// as middleware world chunks and as tree-level final parts (tree, node list
// and corner positions). Used by the mkworld tool, the tests, the fuzz seeds
// and the benchmark.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace worldtool {

struct Tri {
    std::array<uint32_t, 3> v;
    uint16_t material = 0;
    uint8_t flags = 0x4;  // collides under the default filter
};

struct Mesh {
    std::vector<std::array<float, 3>> vertices;
    std::vector<Tri> tris;
};

// Faces point outward; the triangles' normals are (c1 - c0) x (c2 - c0).
void addBox(Mesh& m, std::array<float, 3> lower, std::array<float, 3> upper, uint16_t material = 0);
// A quad from (x0, y0, z0) rising along +x to height y1 at x1, spanning z0..z1, facing up.
void addRamp(Mesh& m, float x0, float x1, float y0, float y1, float z0, float z1, uint16_t material = 0);
// cells x cells squares of size cell from the origin, two triangles each, heights from a fixed wave.
void addHeightfield(Mesh& m, int cells, float cell, float amplitude, uint16_t material = 0);
// A floor, walls, a ramp and a few boxes: the demo level's collision.
Mesh demoLevel();

// One world chunk (little-endian header, big-endian contents).
std::vector<uint8_t> writeWorld(const Mesh& m);

// The final part of a tree level; empty (with a message on error) when the
// mesh has more triangles than one atomic's corners can address.
// Without corners the loader builds them from the level's clump.
std::vector<uint8_t> writeTreePart(const Mesh& m, int leafTriangles = 4, bool withCorners = true);
inline constexpr size_t kMaxTreeTriangles = 21845;

// The final part of a tree level whose clump holds one atomic per mesh, in
// this order (each atomic's corners follow its own triangles; node entry i
// carries atomic i's first material). Empty when an atomic is too large.
std::vector<uint8_t> writeTreePartOfAtomics(const std::vector<Mesh>& atomics, int leafTriangles = 4,
                                            bool withCorners = true);

}  // namespace worldtool
