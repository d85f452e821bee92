#pragma once
// A level world from a text description: boxes and ramps of named
// materials, their faces cut into tiles, with the sun's light and shadows
// baked into the vertices' prelight colours (docs/graphics-stream.md).
#include <string>
#include <vector>

#include "sdk/rw/rw.h"

namespace rwlevel {

struct Material {
    std::string name;
    std::string texture;  // empty: untextured
    RwRGBA color = {255, 255, 255, 255};
};

// An axis-aligned box, or (ramp) a wedge over the same footprint whose top
// rises from lo.y at z = lo.z to hi.y at z = hi.z (falling: from hi.y at
// z = lo.z down to lo.y at z = hi.z).
struct Solid {
    int material = 0;
    RwV3d lo = {0, 0, 0}, hi = {0, 0, 0};
    RwReal tile = 2.0f;  // edge of a face's tiles and of one texture repeat
    bool ramp = false;
    bool falling = false;
};

struct Level {
    std::vector<Material> materials;
    std::vector<Solid> solids;
    RwV3d sun = {0.3f, -1.0f, 0.4f};  // the direction the sunlight travels
    RwReal ambient = 0.4f;            // light in the shade, 0 to 1
};

// Lines (# starts a comment):
//   material NAME TEXTURE|- RRGGBBAA
//   sun DX DY DZ
//   ambient A
//   box MATERIAL X0 Y0 Z0 X1 Y1 Z1 [TILE]
//   ramp MATERIAL X0 Y0 Z0 X1 Y1 Z1 [TILE]
//   downramp MATERIAL X0 Y0 Z0 X1 Y1 Z1 [TILE]
// False with the line's number and the reason in *why.
bool Parse(const std::string& text, Level* level, std::string* why);

// The level's world; null when it has no solid or more than 65535 corners.
RpWorld* Build(const Level& level);

}  // namespace rwlevel
