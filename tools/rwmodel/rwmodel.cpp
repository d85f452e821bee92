// Writes a simple model (clump stream) or floor world (world stream).
//   rwmodel box|sphere|quad|floor OUT [--size S] [--segments N] [--color RRGGBBAA] [--texture NAME]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/common/rw_shapes.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return 0;
        std::fprintf(stderr, "usage: rwmodel box|sphere|quad|floor OUT [--size S] [--segments N] "
                             "[--color RRGGBBAA] [--texture NAME]\n");
        return 2;
    }
    const std::string kind = argv[1];
    rwshapes::ShapeOptions o;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], val = argv[i + 1];
        if (opt == "--size") o.size = std::strtof(val.c_str(), nullptr);
        else if (opt == "--segments") o.segments = std::atoi(val.c_str());
        else if (opt == "--texture") o.texture = val;
        else if (opt == "--color") {
            unsigned c = static_cast<unsigned>(std::strtoul(val.c_str(), nullptr, 16));
            o.color = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
        } else {
            std::fprintf(stderr, "rwmodel: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (!(o.size > 0.0f) || o.segments < 3 || o.segments > 64 || o.texture.size() >= 32) {
        std::fprintf(stderr, "rwmodel: size must be positive, segments 3 to 64, texture names under 32 bytes\n");
        return 2;
    }
    std::vector<RwUInt8> bytes;
    if (kind == "floor") {
        RpWorld* w = rwshapes::makeFloorWorld(o);
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else {
        RpClump* c = kind == "box" ? rwshapes::makeBox(o) : kind == "sphere" ? rwshapes::makeSphere(o)
                   : kind == "quad" ? rwshapes::makeQuad(o) : nullptr;
        if (!c) {
            std::fprintf(stderr, "rwmodel: unknown shape %s\n", kind.c_str());
            return 2;
        }
        bytes = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "rwmodel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
