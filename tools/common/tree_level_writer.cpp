/*
 * Cuts a mesh into consecutive runs of triangles, writes each run as its own clump, and adds a
 * collision tree built over the same runs. Each run gets its own compact vertex list, so that its
 * corner numbers start at 0 and fit the 16 bits a clump's triangles have. The runs are all made
 * and checked before any clump is written, and a failure at any point gives an empty result.
 */
#include "tools/common/tree_level_writer.h"

#include "tools/common/rw_shapes.h"

#include <algorithm>
#include <cstdio>

namespace worldtool {
namespace {
// Triangles [first, first + count) of m with their own corners.
Mesh run(const Mesh& m, size_t first, size_t count)
{
    Mesh out;
    // Maps an old corner number to its new one, -1 until it is first used. Corners are numbered in
    // order of use: a first triangle of 10, 4, 12 becomes 0, 1, 2, and a later 4 is 1 again.
    std::vector<int64_t> remap(m.vertices.size(), -1);
    for (size_t t = first; t < first + count; ++t) {
        Tri tri = m.tris[t];
        // By reference into the local copy, so the corners are rewritten there and the source mesh
        // is left alone.
        for (uint32_t& v : tri.v) {
            if (remap[v] < 0) {
                remap[v] = int64_t(out.vertices.size());
                out.vertices.push_back(m.vertices[v]);
            }
            v = uint32_t(remap[v]);
        }
        out.tris.push_back(tri);
    }
    return out;
}

std::vector<uint8_t> clumpPart(const Mesh& m, const std::string& texture)
{
    std::vector<RwV3d> pos;
    for (const auto& v : m.vertices) pos.push_back({v[0], v[1], v[2]});
    std::vector<RpTriangle> tris;
    // The casts lose nothing only because writeTreeLevel has already refused runs with more than
    // 65536 corners.
    for (const Tri& t : m.tris)
        tris.push_back({{RwUInt16(t.v[0]), RwUInt16(t.v[1]), RwUInt16(t.v[2])}, 0});
    rwshapes::ShapeOptions o;
    o.texture = texture;
    RpClump* clump = rwshapes::makeMeshClump(pos, tris, o);
    std::vector<uint8_t> bytes = rwshapes::clumpStream(clump);
    // The stream is already held in bytes, so the clump can be freed here.
    RpClumpDestroy(clump);
    return bytes;
}
}  // namespace

std::vector<std::vector<uint8_t>> writeTreeLevel(const Mesh& m, int atomics, const std::vector<std::string>& textures,
                                                 int leafTriangles)
{
    // Testing for less than 1 first means the cast to size_t never sees a negative count. It also
    // rules out an empty mesh, since at least one triangle is needed.
    if (atomics < 1 || atomics > kMaxTreeAtomics || size_t(atomics) > m.tris.size()) {
        std::fprintf(stderr, "tree_level_writer: %zu triangles cannot make %d atomics (1 to %d, one triangle each)\n",
                     m.tris.size(), atomics, kMaxTreeAtomics);
        return {};
    }
    std::vector<Mesh> runs;
    // The remainder is spread over the first runs: 10 triangles in 4 atomics give 3, 3, 2 and 2.
    const size_t each = m.tris.size() / size_t(atomics), extra = m.tris.size() % size_t(atomics);
    for (size_t i = 0, first = 0; i < size_t(atomics); ++i) {
        const size_t count = each + (i < extra ? 1 : 0);
        runs.push_back(run(m, first, count));
        first += count;
        // A geometry addresses its corners with 16 bits.
        if (runs.back().vertices.size() > 0x10000) {
            std::fprintf(stderr, "tree_level_writer: an atomic of %zu corners is more than 65536\n",
                         runs.back().vertices.size());
            return {};
        }
    }
    // Takes the same runs in the same order as the clump parts below, so the tree and the parts
    // agree on which atomic is which.
    std::vector<uint8_t> tree = writeTreePartOfAtomics(runs, leafTriangles);
    if (tree.empty()) return {};
    std::vector<std::vector<uint8_t>> parts;
    for (size_t i = 0; i < runs.size(); ++i)
        parts.push_back(clumpPart(runs[i], textures.empty() ? std::string() : textures[i % textures.size()]));
    parts.push_back(std::move(tree));
    return parts;
}

}  // namespace worldtool
