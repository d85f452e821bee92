#pragma once
// Writes a whole tree level ("JSP " assets): its clump in parts, one atomic
// each, and then the final part with the collision tree over all of them.
// Used by the mkworld tool, the tests and the fuzz seeds.

#include "tools/common/world_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace worldtool {

// The assets of a tree level in reading order: the mesh's triangles split
// into `atomics` runs (1 to 64, at most as many as there are triangles),
// each a clump part of one atomic, and the tree part last. Atomic i's
// material is textured textures[i % count] (untextured for an empty name or
// no names). Empty, with a message, when the mesh cannot be split so or a
// run is too large for an atomic.
std::vector<std::vector<uint8_t>> writeTreeLevel(const Mesh& m, int atomics, const std::vector<std::string>& textures,
                                                 int leafTriangles = 4);
inline constexpr int kMaxTreeAtomics = 64;

}  // namespace worldtool
