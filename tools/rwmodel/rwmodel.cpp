// Writes a simple model (clump stream) or floor world (world stream).
//   rwmodel box|sphere|quad|floor OUT [--size S] [--segments N] [--color RRGGBBAA] [--texture NAME]
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/color_value.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tool_files.h"

int main(int argc, char** argv) {
    rwshapes::ShapeOptions o;
    double size = o.size;
    OptionParser options("rwmodel", "box|sphere|quad|floor OUT",
                         "Writes a model of the shape (box, sphere, quad) or a floor world to OUT\n"
                         "(docs/graphics-stream.md).");
    options.real("--size", "S", 0.001, 100000, &size, "edge of the box, quad and floor, diameter of the sphere (default 1)");
    options.number("--segments", "N", 3, 64, &o.segments, "sphere rings, twice as many around (default 12)");
    options.option("--color", "RRGGBBAA", [&o](const std::string& v) -> std::string {
        uint32_t c = 0;
        if (!tooltext::ParseRgba(v, &c)) return "'" + v + "' is not eight hexadecimal digits";
        o.color = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
        return {};
    }, "material colour (default FFFFFFFF)");
    options.option("--texture", "NAME", [&o](const std::string& v) -> std::string {
        if (v.empty() || v.size() >= 32) return "a texture name has 1 to 31 characters";
        o.texture = v;
        return {};
    }, "material texture name (default none)");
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
                   : kind == "quad" ? rwshapes::makeQuad(o) : nullptr;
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
