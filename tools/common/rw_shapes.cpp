/*
 * Builds small test models and textures in memory and writes them out as stream bytes. The shape
 * functions fill a Mesh with corners and triangles, and toGeometry and toClump wrap it in one
 * geometry, one material and one atomic on a single frame. makeSky and bakePrelight then add
 * corner colours to finished geometry, while makeFloorWorld puts its geometry in a world. Textures
 * go from a pattern or given texels through the GX encoder into a raster. The stream functions
 * share finish, which closes the stream and takes over its bytes.
 */
#include "tools/common/rw_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/gx/gx_texconv.h"

namespace rwshapes {
namespace {

struct Mesh {
    std::vector<RwV3d> pos, nrm;
    std::vector<RwTexCoords> uv;
    std::vector<RpTriangle> tris;
    // Returns the new corner's index for use in tri. Indexes are 16 bits wide, so a mesh must stay
    // within 65536 corners. The three lists grow together and must keep equal lengths.
    RwUInt16 add(RwV3d p, RwV3d n, RwTexCoords t) {
        pos.push_back(p), nrm.push_back(n), uv.push_back(t);
        return static_cast<RwUInt16>(pos.size() - 1);
    }
    // Material 0 is the single one that toGeometry adds.
    void tri(RwUInt16 a, RwUInt16 b, RwUInt16 c) { tris.push_back({{a, b, c}, 0}); }
};

RpMaterial* makeMaterial(const ShapeOptions& o) {
    RpMaterial* m = RpMaterialCreate();
    RpMaterialSetColor(m, &o.color);
    if (!o.texture.empty()) {
        // Only the name travels in the stream; a placeholder carries it.
        RwTexture* t = RwTextureCreate(nullptr);
        RwTextureSetName(t, o.texture.c_str());
        RpMaterialSetTexture(m, t);
        // The material holds its own reference by now, so the local one can go.
        RwTextureDestroy(t);
    }
    return m;
}

RpGeometry* toGeometry(const Mesh& mesh, const ShapeOptions& o) {
    RwUInt32 flags = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYTEXTURED |
                     rpGEOMETRYMODULATEMATERIALCOLOR;
    // The counts fix the sizes that the arrays assigned below must have.
    RpGeometry* g = RpGeometryCreate(static_cast<RwInt32>(mesh.pos.size()), static_cast<RwInt32>(mesh.tris.size()), flags);
    RpMorphTarget* mt = RpGeometryGetMorphTarget(g, 0);
    rpMorphTargetAssign(mt, mesh.pos, mesh.nrm);
    g->texCoords[0] = mesh.uv;
    g->triangles = mesh.tris;
    // Needs the positions, so it comes after they are assigned.
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    RpMaterial* m = makeMaterial(o);
    rpGeometryAddMaterial(g, m);
    RpMaterialDestroy(m);
    return g;
}

// The clump and its atomic share one frame, so moving the clump's frame moves the model. The
// atomic is the clump's first, which makeSky relies on. The caller owns the clump.
RpClump* toClump(const Mesh& mesh, const ShapeOptions& o) {
    RpClump* c = RpClumpCreate();
    RwFrame* f = RwFrameCreate();
    RpClumpSetFrame(c, f);
    RpAtomic* a = RpAtomicCreate();
    RpGeometry* g = toGeometry(mesh, o);
    RpAtomicSetGeometry(a, g, 0);
    RpGeometryDestroy(g);
    RpAtomicSetFrame(a, f);
    RpClumpAddAtomic(c, a);
    return c;
}

// A square face: centre c, outward normal n, in-plane axes u and v (u x v = n).
void face(Mesh& m, RwV3d c, RwV3d n, RwV3d u, RwV3d v, RwReal h) {
    // Maps a and b from -1 to 1 onto the square, h being half its edge. On the box's +z face with
    // h 0.5, at(1, 1) is (0.5, 0.5, 0.5).
    auto at = [&](RwReal a, RwReal b) {
        return RwV3d{c.x + (u.x * a + v.x * b) * h, c.y + (u.y * a + v.y * b) * h, c.z + (u.z * a + v.z * b) * h};
    };
    // The texture's top row lies along +v, so its second coordinate is 1 at the lower corners and
    // 0 at the upper ones.
    RwUInt16 i0 = m.add(at(-1, -1), n, {0, 1}), i1 = m.add(at(1, -1), n, {1, 1});
    RwUInt16 i2 = m.add(at(1, 1), n, {1, 0}), i3 = m.add(at(-1, 1), n, {0, 0});
    m.tri(i0, i1, i2);
    m.tri(i0, i2, i3);
}

// Closes the stream, so s must not be used afterwards. Closing hands over the memory block, which
// is copied before it is freed.
std::vector<RwUInt8> finish(RwStream* s) {
    RwMemory mem{nullptr, 0};
    RwStreamClose(s, &mem);
    std::vector<RwUInt8> out(mem.start, mem.start + mem.length);
    rwHostFree(mem.start);
    return out;
}

}  // namespace

RpClump* makeBox(const ShapeOptions& o) {
    Mesh m;
    const RwReal h = o.size * 0.5f;
    // Each face has four corners of its own, 24 in all, because neighbours meeting at an edge need
    // different normals.
    face(m, {h, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, h);
    face(m, {-h, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, h);
    face(m, {0, h, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, h);
    face(m, {0, -h, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, h);
    face(m, {0, 0, h}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, h);
    face(m, {0, 0, -h}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, h);
    return toClump(m, o);
}

RpClump* makeSphere(const ShapeOptions& o) {
    Mesh m;
    // At least 3 rings keep the shape solid. The default of 12 gives 24 sides, so 13 x 25 = 325
    // corners and 576 triangles.
    const int rings = std::max(o.segments, 3), sides = 2 * rings;
    const RwReal r = o.size * 0.5f, pi = 3.14159265358979f;
    for (int i = 0; i <= rings; ++i) {
        RwReal theta = pi * static_cast<RwReal>(i) / static_cast<RwReal>(rings);
        // The last column repeats the first one's place with a texture coordinate of 1 instead of
        // 0. Without it the last strip would run the whole texture backwards.
        for (int j = 0; j <= sides; ++j) {
            RwReal phi = 2 * pi * static_cast<RwReal>(j) / static_cast<RwReal>(sides);
            // The minus on z makes the columns run to the right seen from outside, which gives the
            // triangles below their counter-clockwise order.
            RwV3d n = {std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            m.add({n.x * r, n.y * r, n.z * r}, n,
                  {static_cast<RwReal>(j) / static_cast<RwReal>(sides), static_cast<RwReal>(i) / static_cast<RwReal>(rings)});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            // b is the corner right below a, one row of sides + 1 further on. At the poles a row's
            // corners coincide, so one of the two triangles there has no area.
            RwUInt16 a = static_cast<RwUInt16>(i * (sides + 1) + j), b = static_cast<RwUInt16>(a + sides + 1);
            m.tri(a, b, static_cast<RwUInt16>(b + 1));
            m.tri(a, static_cast<RwUInt16>(b + 1), static_cast<RwUInt16>(a + 1));
        }
    return toClump(m, o);
}

RpClump* makeSky(const ShapeOptions& o, RwRGBA horizon, RwRGBA zenith) {
    Mesh m;
    const int rings = std::max(o.segments, 3), sides = 2 * rings;
    const RwReal r = o.size * 0.5f, pi = 3.14159265358979f;
    std::vector<RwRGBA> colors;
    for (int i = 0; i <= rings; ++i) {
        RwReal theta = pi * static_cast<RwReal>(i) / static_cast<RwReal>(rings);
        for (int j = 0; j <= sides; ++j) {
            RwReal phi = 2 * pi * static_cast<RwReal>(j) / static_cast<RwReal>(sides);
            RwV3d n = {std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            // Seen from inside: the normals point in.
            m.add({n.x * r, n.y * r, n.z * r}, {-n.x, -n.y, -n.z},
                  {static_cast<RwReal>(j) / static_cast<RwReal>(sides), static_cast<RwReal>(i) / static_cast<RwReal>(rings)});
            // The square root makes the colour change fastest near the horizon: a height of 0.25
            // is already halfway to the zenith's colour. Below the horizon f is 0.
            const RwReal f = std::sqrt(std::max(0.0f, n.y));
            const RwReal dim = n.y < 0 ? 0.8f : 1.0f;
            // The difference is worked out in int, so a zenith darker than the horizon works too.
            // From 100 to 200, an f of 0.5 gives 150; below the horizon 100 dims to 80.
            auto mix = [&](RwUInt8 a, RwUInt8 b) { return static_cast<RwUInt8>((a + (b - a) * f) * dim); };
            colors.push_back({mix(horizon.red, zenith.red), mix(horizon.green, zenith.green),
                              mix(horizon.blue, zenith.blue), 255});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            RwUInt16 a = static_cast<RwUInt16>(i * (sides + 1) + j), b = static_cast<RwUInt16>(a + sides + 1);
            // The reverse of makeSphere's winding, so the faces show from inside.
            m.tri(a, static_cast<RwUInt16>(b + 1), b);
            m.tri(a, static_cast<RwUInt16>(a + 1), static_cast<RwUInt16>(b + 1));
        }
    RpClump* c = toClump(m, o);
    // Unlit: the colours are the sky's own.
    RpGeometry* g = c->atomics[0]->geometry;
    // toGeometry turned lighting on, so it is taken off here along with marking the colours as
    // present. The colours were pushed in the same order as the corners, one for each.
    g->flags = (g->flags & ~static_cast<RwUInt32>(rpGEOMETRYLIGHT)) | rpGEOMETRYPRELIT;
    g->preLitLum = colors;
    return c;
}

RpClump* makeMeshClump(const std::vector<RwV3d>& positions, const std::vector<RpTriangle>& triangles,
                       const ShapeOptions& o) {
    Mesh m;
    m.pos = positions;
    // Corners that no triangle uses keep this upward normal.
    m.nrm.assign(positions.size(), RwV3d{0, 1, 0});
    m.uv.assign(positions.size(), RwTexCoords{0, 0});
    for (const RpTriangle& t : triangles) {
        // Only the triangle is dropped; the corner list stays whole, so the other triangles'
        // indexes remain right.
        if (t.vertIndex[0] >= positions.size() || t.vertIndex[1] >= positions.size() ||
            t.vertIndex[2] >= positions.size())
            continue;
        // Each corner takes the normal of the last face that uses it.
        const RwV3d &a = positions[t.vertIndex[0]], &b = positions[t.vertIndex[1]], &c = positions[t.vertIndex[2]];
        const RwV3d e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise, so the input's winding decides which way the normals face.
        RwV3d n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const RwReal len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > 0) n = {n.x / len, n.y / len, n.z / len};
        for (RwUInt16 v : t.vertIndex) m.nrm[v] = n;
        // The caller's material index is replaced by 0, as the geometry gets one material.
        m.tris.push_back({{t.vertIndex[0], t.vertIndex[1], t.vertIndex[2]}, 0});
    }
    return toClump(m, o);
}

// Changes the geometry in place, replacing colours it already had. Nothing happens for a null
// clump or a direction without length. Atomics without geometry or normals are passed over, and
// only the first morph target's normals count.
void bakePrelight(RpClump* clump, RwV3d dir, RwReal ambient) {
    const RwReal len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!clump || !(len > 0)) return;
    const RwV3d d = {dir.x / len, dir.y / len, dir.z / len};
    for (RpAtomic* a : clump->atomics) {
        RpGeometry* g = a ? a->geometry : nullptr;
        if (!g || g->morphTargets.empty()) continue;
        const RpMorphTarget& mt = g->morphTargets[0];
        if (!mt.normals) continue;
        g->preLitLum.assign(size_t(g->numVertices), RwRGBA{255, 255, 255, 255});
        for (size_t i = 0; i < g->preLitLum.size(); ++i) {
            const RwV3d& n = mt.normals[i];
            // dir is the way the light travels, so a surface facing it has a negative dot product.
            // Surfaces turned away get 0 and keep the ambient share.
            const RwReal lit = std::max(0.0f, -(n.x * d.x + n.y * d.y + n.z * d.z));
            // With an ambient of 0.5 and light straight down, an upward face gets 1, stored as
            // 255, and a vertical one 0.5, stored as 128.
            const RwReal k = std::clamp(ambient + (1 - ambient) * lit, 0.0f, 1.0f);
            const RwUInt8 v = static_cast<RwUInt8>(k * 255.0f + 0.5f);
            g->preLitLum[i] = {v, v, v, 255};
        }
        g->flags |= rpGEOMETRYPRELIT;
    }
}

RpClump* makeQuad(const ShapeOptions& o) {
    Mesh m;
    face(m, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, o.size * 0.5f);
    return toClump(m, o);
}

RpWorld* makeFloorWorld(const ShapeOptions& o) {
    Mesh m;
    const RwReal h = o.size * 0.5f;
    face(m, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, h);
    // The upper corner comes first. The floor is flat, so the box has no height.
    RwBBox box{{h, 0, h}, {-h, 0, -h}};
    return rpWorldCreateFromGeometry(toGeometry(m, o), &box);
}

std::vector<RwUInt32> patternTexels(RwInt32 width, RwInt32 height, Pattern pattern, RwRGBA c) {
    std::vector<RwUInt32> img(static_cast<size_t>(width) * static_cast<size_t>(height));
    auto pack = [](RwUInt32 r, RwUInt32 g, RwUInt32 b, RwUInt32 a) { return r | g << 8 | b << 16 | a << 24; };
    for (RwInt32 y = 0; y < height; ++y)
        for (RwInt32 x = 0; x < width; ++x) {
            RwUInt32 k = 255;
            // Squares of 8 texels, the top left one dark: texel (0, 0) gets 96 and (8, 0) gets
            // 255.
            if (pattern == Pattern::Checker) k = ((x / 8 + y / 8) & 1) ? 255 : 96;
            // Rises along the diagonal from 0 to 255 at the last texel. In an 8 by 8 image, x + y
            // = 7 gives 255 * 7 / 14 = 127. The max keeps a single texel from dividing by zero.
            if (pattern == Pattern::Gradient) k = static_cast<RwUInt32>(255 * (x + y) / std::max(width + height - 2, 1));
            RwUInt32 a = c.alpha;
            if (pattern == Pattern::Blob) {
                // Distance from the centre in radii, measured at the texel's middle.
                const float dx = (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(width) - 1.0f;
                const float dy = (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(height) - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Full inside half the radius, then a straight fall to 0: a distance of 0.75 gives
                // 0.5.
                const float f = d <= 0.5f ? 1.0f : d >= 1.0f ? 0.0f : (1.0f - d) / 0.5f;
                a = static_cast<RwUInt32>(static_cast<float>(c.alpha) * f + 0.5f);
            }
            // k darkens the colour but not the alpha. A red of 200 at k 96 becomes 75, the
            // fraction being cut off.
            img[static_cast<size_t>(y * width + x)] = pack(c.red * k / 255, c.green * k / 255, c.blue * k / 255, a);
        }
    return img;
}

RwTexture* makeTexture(const std::string& name, RwUInt32 gxFormat, RwInt32 width, RwInt32 height, Pattern pattern,
                       RwRGBA color) {
    return makeTexture(name, gxFormat, width, height, patternTexels(width, height, pattern, color));
}

// Also null when the raster, the encoding or the storing of the texels fails; the later failures
// destroy the raster first.
RwTexture* makeTexture(const std::string& name, RwUInt32 gxFormat, RwInt32 width, RwInt32 height,
                       const std::vector<RwUInt32>& img) {
    if (width <= 0 || height <= 0 || img.size() != size_t(width) * size_t(height)) return nullptr;
    RwRaster* r = RwRasterCreate(width, height, 32, rwRASTERTYPETEXTURE);
    if (!r) return nullptr;
    std::vector<RwUInt8> texels(gxtex::levelSize(gxFormat, static_cast<u32>(width), static_cast<u32>(height)), 0);
    std::vector<RwUInt16> palette;
    if (gxtex::isIndexed(gxFormat)) {
        // Palette of the distinct texels (up to the format's size), indices into it.
        const size_t maxEntries = gxFormat == GX_TF_C4 ? 16 : 256;
        std::vector<RwUInt16> idx(img.size());
        for (size_t i = 0; i < img.size(); ++i) {
            // Texels are compared after packing, so colours that pack to the same 16 bits share
            // one entry.
            RwUInt16 v = gxtex::packRGB5A3(img[i]);
            auto it = std::find(palette.begin(), palette.end(), v);
            // Entries are kept in order of first use. Once the palette is full, a colour not in it
            // falls back to index 0.
            if (it == palette.end() && palette.size() < maxEntries) it = palette.insert(palette.end(), v);
            idx[i] = static_cast<RwUInt16>(it == palette.end() ? 0 : it - palette.begin());
        }
        gxtex::encodeIndices(idx.data(), static_cast<u32>(width), static_cast<u32>(height), gxFormat, texels.data());
    } else if (!gxtex::encode(img.data(), static_cast<u32>(width), static_cast<u32>(height), gxFormat, texels.data())) {
        RwRasterDestroy(r);
        return nullptr;
    }
    // The palette is empty for formats without one. Its format must match packRGB5A3 above.
    if (!rwRasterSetTexels(r, gxFormat, texels.data(), texels.size(), palette.data(),
                           static_cast<RwUInt32>(palette.size()), GX_TL_RGB5A3)) {
        RwRasterDestroy(r);
        return nullptr;
    }
    RwTexture* t = RwTextureCreate(r);
    RwTextureSetName(t, name.c_str());
    return t;
}

// Writes without taking ownership: the clump stays the caller's.
std::vector<RwUInt8> clumpStream(RpClump* clump) {
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    RpClumpStreamWrite(clump, s);
    return finish(s);
}

std::vector<RwUInt8> worldStream(RpWorld* world) {
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    RpWorldStreamWrite(world, s);
    return finish(s);
}

std::vector<RwUInt8> texDictionaryStream(const RwTexDictionary* dict) {
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    RwTexDictionaryStreamWrite(dict, s);
    return finish(s);
}

}  // namespace rwshapes
