#pragma once
// Simple models and textures built with the middleware's own calls, for the
// asset tools, the tests and the fuzz seeds.
#include <string>
#include <vector>

#include "sdk/rw/rw.h"

namespace rwshapes {

struct ShapeOptions {
    RwReal size = 1.0f;     // edge of the box and quad, diameter of the sphere
    int segments = 12;      // sphere rings (twice as many around)
    RwRGBA color = {255, 255, 255, 255};
    std::string texture;    // material texture name; empty: untextured
};

// A clump of one atomic on one frame; triangles wound counter-clockwise seen
// from outside, with normals and texture coordinates.
RpClump* makeBox(const ShapeOptions& o);
RpClump* makeSphere(const ShapeOptions& o);
// A square in the x-y plane facing +z.
RpClump* makeQuad(const ShapeOptions& o);
// A sphere seen from inside, unlit, its vertices coloured from the horizon's
// colour up to the zenith's (a little darker below the horizon).
RpClump* makeSky(const ShapeOptions& o, RwRGBA horizon, RwRGBA zenith);
// A clump of one atomic over the given corners and triangles (one material,
// normals from the faces); triangles naming a missing corner are left out.
RpClump* makeMeshClump(const std::vector<RwV3d>& positions, const std::vector<RpTriangle>& triangles,
                       const ShapeOptions& o);
// Bakes a light travelling along `dir` (and `ambient`, 0 to 1, in the
// shade) into the vertices' prelight colours of every atomic, for models
// drawn while no light kit lights them; the colours are grey, so the
// material colour still tints them.
void bakePrelight(RpClump* clump, RwV3d dir, RwReal ambient);
// A square floor world in the x-z plane, facing up.
RpWorld* makeFloorWorld(const ShapeOptions& o);

enum class Pattern { Solid, Checker, Gradient, Blob };
// A texture raster of the GX format filled with a pattern of the colour. A
// blob is the colour inside a circle touching the edges, its alpha falling
// from the colour's at the centre half of the radius to 0 at the circle.
RwTexture* makeTexture(const std::string& name, RwUInt32 gxFormat, RwInt32 width, RwInt32 height, Pattern pattern,
                       RwRGBA color);
// A texture raster of the GX format holding the image (texels r | g << 8 |
// b << 16 | a << 24, rows top to bottom); null when the sizes disagree.
RwTexture* makeTexture(const std::string& name, RwUInt32 gxFormat, RwInt32 width, RwInt32 height,
                       const std::vector<RwUInt32>& texels);
// RGBA texels (r | g << 8 | b << 16 | a << 24) of a pattern.
std::vector<RwUInt32> patternTexels(RwInt32 width, RwInt32 height, Pattern pattern, RwRGBA color);

// Whole streams in memory.
std::vector<RwUInt8> clumpStream(RpClump* clump);
std::vector<RwUInt8> worldStream(RpWorld* world);
std::vector<RwUInt8> texDictionaryStream(const RwTexDictionary* dict);

}  // namespace rwshapes
