/*
 * Turns meshes of shared vertices and indexed triangles into byte buffers. The add functions
 * append to the caller's mesh, so shapes combine by calling them in a row, and writeWorld stores
 * the resulting arrays in their own order. The tree writers go through treeChunk, where
 * TreeBuilder sorts the triangles into leaves; each tree record then names the first of its
 * triangle's three corners, so the corner order and the record words must be changed together.
 * Chunk headers are little-endian and numbers in the bodies big-endian.
 */
#include "tools/common/world_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace worldtool {
namespace {
void putLE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void putBE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void putBEFloat(std::vector<uint8_t>& out, float f)
{
    // Copying the bits keeps the float's exact pattern without an aliasing cast: 1.0f goes out as
    // 3F 80 00 00.
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putBE(out, bits);
}

// The size field counts the body alone, not the 12 header bytes before it.
void putChunk(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& body)
{
    putLE(out, type);
    putLE(out, uint32_t(body.size()));
    putLE(out, 0x1003FFFF);
    out.insert(out.end(), body.begin(), body.end());
}

uint32_t addVertex(Mesh& m, float x, float y, float z)
{
    m.vertices.push_back({x, y, z});
    return uint32_t(m.vertices.size() - 1);
}

// Splits the quad along a-c. The corners must run round the edge, counter-clockwise seen from the
// front, or the two triangles face the wrong way or overlap.
void addQuad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t material)
{
    m.tris.push_back(Tri{{a, b, c}, material});
    m.tris.push_back(Tri{{a, c, d}, material});
}

// Median-split tree over the triangles' centroids. The centroids must be filled, and order and
// branches empty, before the first build() call; the mesh is only referenced and must outlive the
// builder.
struct TreeBuilder {
    const Mesh& mesh;
    int leafTriangles;
    std::vector<uint32_t> order;  // triangles in leaf order
    std::vector<std::array<uint32_t, 4>> branches;  // left, right, leftValue bits, rightValue bits
    std::vector<std::array<float, 3>> centroid;

    float coord(uint32_t tri, int k, bool wantMax) const
    {
        float best = wantMax ? -1e38f : 1e38f;
        for (uint32_t v : mesh.tris[tri].v)
            best = wantMax ? std::max(best, mesh.vertices[v][k]) : std::min(best, mesh.vertices[v][k]);
        return best;
    }

    // Returns the child word for triangles [first, first + count) of work.
    uint32_t build(std::vector<uint32_t>& work, size_t first, size_t count, int depth)
    {
        // A leaf is a run in order, so its word needs just the start: one starting at triangle 5
        // gives 5 << 12 | 1. The low two bits tell a leaf (1) from a branch (2).
        if (count <= size_t(leafTriangles) || depth >= 30) {
            uint32_t start = uint32_t(order.size());
            order.insert(order.end(), work.begin() + long(first), work.begin() + long(first + count));
            return start << 12 | 1;
        }
        float lo[3] = {1e38f, 1e38f, 1e38f}, hi[3] = {-1e38f, -1e38f, -1e38f};
        for (size_t i = first; i < first + count; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], centroid[work[i]][k]);
                hi[k] = std::max(hi[k], centroid[work[i]][k]);
            }
        // Splits along the widest spread of centroids; a tie keeps the earlier axis. Even with all
        // centroids equal the range is still halved by count, so the recursion ends.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
        size_t half = count / 2;
        auto begin = work.begin() + long(first);
        // Only the partition round the median matters, so no full sort is done. Ten triangles with
        // leaves of four split 5 and 5, then 2 and 3 on each side, giving leaf starts 0, 2, 5 and
        // 7.
        std::nth_element(begin, begin + long(half), begin + long(count),
                         [&](uint32_t a, uint32_t b) { return centroid[a][axis] < centroid[b][axis]; });
        // The halves are divided by centroid, so their triangles can overlap along the axis. Hence
        // two bounds: the furthest reach of the left half and the nearest of the right.
        float leftValue = -1e38f, rightValue = 1e38f;
        for (size_t i = first; i < first + half; ++i) leftValue = std::max(leftValue, coord(work[i], axis, true));
        for (size_t i = first + half; i < first + count; ++i)
            rightValue = std::min(rightValue, coord(work[i], axis, false));
        // The slot is taken before the recursion, which puts the root at index 0 and parents
        // before children. It is filled by index afterwards, since the recursive calls may
        // reallocate branches.
        uint32_t index = uint32_t(branches.size());
        branches.push_back({});
        uint32_t left = build(work, first, half, depth + 1);
        uint32_t right = build(work, first + half, count - half, depth + 1);
        uint32_t lv, rv;
        std::memcpy(&lv, &leftValue, 4);
        std::memcpy(&rv, &rightValue, 4);
        // The axis sits in bits 2 and 3 of the left word, clear of the kind bits and the index. A
        // left leaf starting at 5, split on z, gives 5 << 12 | 8 | 1.
        branches[index] = {left | uint32_t(axis * 4) << 0, right, lv, rv};
        return index << 12 | 2;
    }
};
}  // namespace

void addBox(Mesh& m, std::array<float, 3> lo, std::array<float, 3> hi, uint16_t material)
{
    // Bits 0, 1 and 2 of the vertex number choose the upper x, y and z: vertex 5 has upper x,
    // lower y, upper z. The faces below rely on this numbering, and face outward only while lo is
    // below hi on each axis.
    uint32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = addVertex(m, (i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]);
    addQuad(m, v[0], v[4], v[6], v[2], material);  // -x
    addQuad(m, v[1], v[3], v[7], v[5], material);  // +x
    addQuad(m, v[0], v[1], v[5], v[4], material);  // -y
    addQuad(m, v[2], v[6], v[7], v[3], material);  // +y
    addQuad(m, v[0], v[2], v[3], v[1], material);  // -z
    addQuad(m, v[4], v[5], v[7], v[6], material);  // +z
}

void addRamp(Mesh& m, float x0, float x1, float y0, float y1, float z0, float z1, uint16_t material)
{
    // This corner order gives an upward normal only when x1 > x0 and z1 > z0.
    uint32_t a = addVertex(m, x0, y0, z0);
    uint32_t b = addVertex(m, x0, y0, z1);
    uint32_t c = addVertex(m, x1, y1, z1);
    uint32_t d = addVertex(m, x1, y1, z0);
    addQuad(m, a, b, c, d, material);
}

void addHeightfield(Mesh& m, int cells, float cell, float amplitude, uint16_t material)
{
    // Indices start after the vertices already in the mesh, so the field can be added to other
    // shapes.
    uint32_t base = uint32_t(m.vertices.size());
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            addVertex(m, x * cell, amplitude * std::sin(x * 0.37f) * std::cos(z * 0.23f), z * cell);
    uint32_t row = uint32_t(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Vertices run along x first, cells + 1 to a row. With 2 cells, the square at x = 1, z
            // = 1 has a = base + 4 and corners 4, 7, 8, 5 from base, which faces up.
            uint32_t a = base + uint32_t(z) * row + uint32_t(x);
            addQuad(m, a, a + row, a + row + 1, a + 1, material);
        }
}

Mesh demoLevel()
{
    Mesh m;
    addBox(m, {-40, -1, -40}, {40, 0, 40}, 1);
    addBox(m, {-41, 0, -40}, {-40, 8, 40}, 2);
    addBox(m, {40, 0, -40}, {41, 8, 40}, 2);
    addBox(m, {-40, 0, -41}, {40, 8, -40}, 2);
    addBox(m, {-40, 0, 40}, {40, 8, 41}, 2);
    // The ramp's upper edge, at x = 15 and height 4, meets the top of the next box.
    addRamp(m, 5, 15, 0, 4, -5, 5, 3);
    addBox(m, {15, 0, -5}, {20, 4, 5}, 3);
    addBox(m, {-10, 0, 10}, {-6, 2, 14}, 4);
    addBox(m, {-20, 0, -20}, {-16, 3, -16}, 4);
    return m;
}

std::vector<uint8_t> writeWorld(const Mesh& m)
{
    std::vector<uint8_t> body;
    putBE(body, uint32_t(m.vertices.size()));
    putBE(body, uint32_t(m.tris.size()));
    for (const auto& v : m.vertices)
        for (float f : v) putBEFloat(body, f);
    for (const Tri& t : m.tris) {
        for (uint32_t v : t.v) putBE(body, v);
        // The material fills the upper half of the word, so material 3 is stored as 00 03 00 00.
        // The triangle's flags are not written here.
        putBE(body, uint32_t(t.material) << 16);
    }
    std::vector<uint8_t> out;
    putChunk(out, 0x0B, body);
    return out;
}

namespace {
// The tree chunk over m's triangles: firstWord(t) is record t's first word
// (atomic number, then corner index); leaf order comes from the builder.
template <typename FirstWord>
std::vector<uint8_t> treeChunk(const Mesh& m, int leafTriangles, FirstWord firstWord, std::vector<uint32_t>* leafOrder)
{
    // At least 1, because with 0 a single triangle would keep being split until the depth limit,
    // and a negative number would turn into a huge size_t and make one big leaf.
    TreeBuilder b{m, std::max(1, leafTriangles), {}, {}, {}};
    b.centroid.resize(m.tris.size());
    for (size_t i = 0; i < m.tris.size(); ++i)
        for (int k = 0; k < 3; ++k)
            b.centroid[i][k] = (m.vertices[m.tris[i].v[0]][k] + m.vertices[m.tris[i].v[1]][k] +
                                m.vertices[m.tris[i].v[2]][k]) / 3.0f;
    std::vector<uint32_t> work(m.tris.size());
    std::iota(work.begin(), work.end(), 0u);
    if (!work.empty()) b.build(work, 0, work.size(), 0);

    // Which records end a leaf: the leaf starts are the child words' indices.
    std::vector<bool> leafStart(b.order.size() + 1, false);
    // The end counts as a start, so the last record closes its leaf.
    leafStart[b.order.size()] = true;
    if (b.branches.empty()) leafStart[0] = true;
    for (const auto& br : b.branches)
        for (uint32_t info : {br[0], br[1]})
            if ((info & 3) == 1) leafStart[info >> 12] = true;

    std::vector<uint8_t> tree;
    putBE(tree, 0);
    putBE(tree, uint32_t(b.branches.size()));
    putBE(tree, uint32_t(b.order.size()));
    for (const auto& br : b.branches)
        for (uint32_t w : br) putBE(tree, w);
    for (size_t i = 0; i < b.order.size(); ++i) {
        const Tri& t = m.tris[b.order[i]];
        putBE(tree, firstWord(i, b.order[i]));
        uint8_t flags = t.flags & uint8_t(~1u);
        // Bit 0 means that the leaf goes on with the next record, so the mesh's own bit 0 is
        // masked off first. With starts 0, 2 and 5, records 0, 2 and 3 get it, and 1 and 4 do not.
        if (!leafStart[i + 1]) flags |= 1;
        tree.push_back(flags);
        tree.push_back(0);
        tree.push_back(0);
        tree.push_back(0);
    }
    if (leafOrder) *leafOrder = b.order;
    return tree;
}

std::vector<uint8_t> nodeChunk(const std::vector<uint16_t>& materials)
{
    // The environment takes data whose tag is "JSP" and a zero for a tree level.
    std::vector<uint8_t> nodes = {'J', 'S', 'P', 0};
    putBE(nodes, 1);  // version
    putBE(nodes, uint32_t(materials.size()));
    for (int i = 0; i < 12; ++i) nodes.push_back(0);
    for (uint16_t mat : materials) {
        putBE(nodes, mat);
        putBE(nodes, 0);
    }
    return nodes;
}
}  // namespace

std::vector<uint8_t> writeTreePart(const Mesh& m, int leafTriangles, bool withCorners)
{
    // Corner numbers have 16 bits in a record's word: 21845 triangles make 65535 corners, the last
    // numbered 65534.
    if (m.tris.size() > kMaxTreeTriangles) {
        std::fprintf(stderr, "world_writer: %zu triangles are more than a tree level's %zu\n", m.tris.size(),
                     kMaxTreeTriangles);
        return {};
    }
    std::vector<uint32_t> order;
    // Atomic 0, corners in leaf order.
    std::vector<uint8_t> tree = treeChunk(m, leafTriangles, [](size_t i, uint32_t) { return uint32_t(i * 3); }, &order);
    std::vector<uint8_t> nodes = nodeChunk({m.tris.empty() ? uint16_t(0) : m.tris[0].material});
    std::vector<uint8_t> verts;
    putBE(verts, uint32_t(order.size() * 3));
    // Must follow the leaf order, as record i's word is i * 3. Leaving the corners out does not
    // change those words.
    for (uint32_t tri : order)
        for (uint32_t v : m.tris[tri].v)
            for (float f : m.vertices[v]) putBEFloat(verts, f);
    std::vector<uint8_t> out;
    putChunk(out, 0xBEEF01, tree);
    putChunk(out, 0xBEEF02, nodes);
    if (withCorners) putChunk(out, 0xBEEF03, verts);
    return out;
}

std::vector<uint8_t> writeTreePartOfAtomics(const std::vector<Mesh>& atomics, int leafTriangles, bool withCorners)
{
    Mesh all;
    std::vector<uint32_t> word;  // per triangle of `all`: atomic number << 16 | first corner
    const uint32_t n = uint32_t(atomics.size());
    std::vector<uint16_t> materials;
    for (uint32_t i = 0; i < n; ++i) {
        const Mesh& a = atomics[i];
        // Both halves of the word must fit 16 bits, so the triangle limit holds for each atomic,
        // not for the total.
        if (a.tris.size() > kMaxTreeTriangles || n > 0xFFFF) {
            std::fprintf(stderr, "world_writer: an atomic of %zu triangles is more than a tree level's %zu\n",
                         a.tris.size(), kMaxTreeTriangles);
            return {};
        }
        const uint32_t base = uint32_t(all.vertices.size());
        all.vertices.insert(all.vertices.end(), a.vertices.begin(), a.vertices.end());
        for (size_t t = 0; t < a.tris.size(); ++t) {
            Tri tri = a.tris[t];
            for (uint32_t& v : tri.v) v += base;
            all.tris.push_back(tri);
            // The loader numbers the clump's atomics from the last one down.
            word.push_back((n - 1 - i) << 16 | uint32_t(t * 3));
        }
        // Node entry e belongs to the atomic numbered n - 1 - e: atomic i.
        materials.push_back(a.tris.empty() ? uint16_t(0) : a.tris[0].material);
    }
    // Looked up by triangle number, not leaf position, because the corners below stay in mesh
    // order.
    std::vector<uint8_t> tree = treeChunk(all, leafTriangles, [&](size_t, uint32_t t) { return word[t]; }, nullptr);
    std::vector<uint8_t> verts;
    putBE(verts, uint32_t(all.tris.size() * 3));
    for (const Tri& t : all.tris)
        for (uint32_t v : t.v)
            for (float f : all.vertices[v]) putBEFloat(verts, f);
    std::vector<uint8_t> out;
    putChunk(out, 0xBEEF01, tree);
    putChunk(out, 0xBEEF02, nodeChunk(materials));
    if (withCorners) putChunk(out, 0xBEEF03, verts);
    return out;
}

}  // namespace worldtool
