// Writes a simple model (clump stream), the skinned test character, or a
// floor world (world stream).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace {

// RRGGBBAA in hexadecimal.
std::string readColor(const std::string& s, RwRGBA* out) {
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return "'" + s + "' is not RRGGBBAA";
    const unsigned long c = std::strtoul(s.c_str(), nullptr, 16);
    *out = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    rwshapes::ShapeOptions o;
    rwshapes::CharacterOptions c;
    double size = o.size;
    OptionParser p("rwmodel", "box|sphere|quad|character|floor OUT",
                   "writes a simple model, the skinned test character or a floor world");
    p.real("--size", "S", 1e-3, 1e4, &size, "edge of the box, quad and floor, diameter of the sphere (1)");
    p.number("--segments", "N", 3, 64, &o.segments, "sphere rings (12)");
    p.option("--color", "RRGGBBAA", [&](const std::string& v) {
        std::string why = readColor(v, &o.color);
        c.body = o.color;
        return why;
    }, "material colour (the character's body)");
    p.option("--texture", "NAME", [&](const std::string& v) {
        if (v.size() >= 32) return std::string("texture names are under 32 bytes");
        o.texture = c.texture = v;
        return std::string();
    }, "material texture name (the character's body)");
    p.number("--bones", "N", 1, rwshapes::kCharacterMaxBones, &c.bones,
             "character bones (17; past 17 they make a tail)");
    p.number("--rings", "N", 2, 32, &c.rings, "character vertex rings along each limb (4)");
    p.number("--sides", "N", 3, 32, &c.sides, "character vertices around each ring (8)");
    if (int status = p.parse(argc, argv, 2, 2); status >= 0) return status;
    o.size = RwReal(size);
    const std::string& kind = p.arguments()[0];
    const std::string& path = p.arguments()[1];
    std::vector<RwUInt8> bytes;
    if (kind == "floor") {
        RpWorld* w = rwshapes::makeFloorWorld(o);
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else {
        RpClump* clump = kind == "box" ? rwshapes::makeBox(o) : kind == "sphere" ? rwshapes::makeSphere(o)
                       : kind == "quad" ? rwshapes::makeQuad(o) : kind == "character" ? rwshapes::makeCharacter(c)
                       : nullptr;
        if (!clump) return p.misuse("unknown shape '" + kind + "'");
        bytes = rwshapes::clumpStream(clump);
        RpClumpDestroy(clump);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "rwmodel: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
