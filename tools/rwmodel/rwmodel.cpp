// Writes a simple model (clump stream), the skinned test character, or a
// floor world (world stream).
//   rwmodel box|sphere|quad|character|floor OUT [--size S] [--segments N] [--color RRGGBBAA] [--texture NAME]
//           [--bones N] [--rings N] [--sides N]
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/color_value.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tool_files.h"

int main(int argc, char** argv) {
    rwshapes::ShapeOptions o;
    rwshapes::CharacterOptions ch;
    double size = o.size;
    OptionParser options("rwmodel", "box|sphere|quad|character|floor OUT",
                         "Writes a model of the shape (box, sphere, quad), the skinned test character or a\n"
                         "floor world to OUT (docs/graphics-stream.md, docs/model-assets.md).");
    options.real("--size", "S", 0.001, 100000, &size, "edge of the box, quad and floor, diameter of the sphere (default 1)");
    options.number("--segments", "N", 3, 64, &o.segments, "sphere rings, twice as many around (default 12)");
    options.option("--color", "RRGGBBAA", [&o, &ch](const std::string& v) -> std::string {
        uint32_t c = 0;
        if (!tooltext::ParseRgba(v, &c)) return "'" + v + "' is not eight hexadecimal digits";
        o.color = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
        ch.body = o.color;
        return {};
    }, "material colour, the character's body (default FFFFFFFF)");
    options.option("--texture", "NAME", [&o, &ch](const std::string& v) -> std::string {
        if (v.empty() || v.size() >= 32) return "a texture name has 1 to 31 characters";
        o.texture = ch.texture = v;
        return {};
    }, "material texture name, the character's body (default none)");
    options.number("--bones", "N", 1, rwshapes::kCharacterMaxBones, &ch.bones,
                   "character bones; past 17 they make a tail (default 17)");
    options.number("--rings", "N", 2, 32, &ch.rings, "character vertex rings along each limb (default 4)");
    options.number("--sides", "N", 3, 32, &ch.sides, "character vertices around each ring (default 8)");
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    o.size = RwReal(size);
    const std::string kind = options.arguments()[0], out = options.arguments()[1];
    std::vector<RwUInt8> bytes;
    if (kind == "floor") {
        RpWorld* w = rwshapes::makeFloorWorld(o);
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else {
        RpClump* c = kind == "box" ? rwshapes::makeBox(o) : kind == "sphere" ? rwshapes::makeSphere(o)
                   : kind == "quad" ? rwshapes::makeQuad(o) : kind == "character" ? rwshapes::makeCharacter(ch)
                   : nullptr;
        if (!c) return options.misuse("unknown shape '" + kind + "'");
        bytes = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
    }
    std::string why;
    if (!toolfiles::WriteOutput(out, bytes.data(), bytes.size(), &why)) {
        std::fprintf(stderr, "rwmodel: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
