// Writes a simple model (clump stream), the skinned test character, or a
// floor world (world stream).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

namespace {

const char* kUsage =
    "usage: rwmodel box|sphere|quad|character|floor OUT [options]\n"
    "  --size S          edge of the box, quad and floor, diameter of the sphere (1)\n"
    "  --segments N      sphere rings, 3 to 64 (12)\n"
    "  --color RRGGBBAA  material colour (the character's body)\n"
    "  --texture NAME    material texture name (the character's body)\n"
    "  --bones N         character bones, 1 to 60 (17; past 17 they make a tail)\n"
    "  --rings N         character vertex rings along each limb, 2 to 32 (4)\n"
    "  --sides N         character vertices around each ring, 3 to 32 (8)\n";

int misuse(const std::string& what) {
    std::fprintf(stderr, "rwmodel: %s\n%s", what.c_str(), kUsage);
    return 2;
}

bool wholeFloat(const std::string& s, float* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtof(s.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

bool wholeInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < -1000000 || v > 1000000) return false;
    *out = int(v);
    return true;
}

bool wholeColor(const std::string& s, RwRGBA* out) {
    if (s.size() != 8) return false;
    char* end = nullptr;
    unsigned long c = std::strtoul(s.c_str(), &end, 16);
    if (!end || *end != '\0') return false;
    *out = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string positional[2];
    int npos = 0;
    rwshapes::ShapeOptions o;
    rwshapes::CharacterOptions c;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.rfind("--", 0) != 0) {
            if (npos == 2) return misuse("too many arguments");
            positional[npos++] = arg;
            continue;
        }
        std::string val;
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            val = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (i + 1 < argc) {
            val = argv[++i];
        } else {
            return misuse(arg + " needs a value");
        }
        bool ok = true;
        if (arg == "--size") ok = wholeFloat(val, &o.size) && o.size > 0.0f;
        else if (arg == "--segments") ok = wholeInt(val, &o.segments) && o.segments >= 3 && o.segments <= 64;
        else if (arg == "--texture") ok = val.size() < 32, o.texture = val, c.texture = val;
        else if (arg == "--color") ok = wholeColor(val, &o.color), c.body = o.color;
        else if (arg == "--bones") ok = wholeInt(val, &c.bones) && c.bones >= 1 && c.bones <= rwshapes::kCharacterMaxBones;
        else if (arg == "--rings") ok = wholeInt(val, &c.rings) && c.rings >= 2 && c.rings <= 32;
        else if (arg == "--sides") ok = wholeInt(val, &c.sides) && c.sides >= 3 && c.sides <= 32;
        else return misuse("unknown option " + arg);
        if (!ok) return misuse("bad value for " + arg + ": " + val);
    }
    if (npos != 2) return misuse("a kind and an output file are needed");
    const std::string& kind = positional[0];
    std::vector<RwUInt8> bytes;
    if (kind == "floor") {
        RpWorld* w = rwshapes::makeFloorWorld(o);
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else {
        RpClump* clump = kind == "box" ? rwshapes::makeBox(o) : kind == "sphere" ? rwshapes::makeSphere(o)
                       : kind == "quad" ? rwshapes::makeQuad(o) : kind == "character" ? rwshapes::makeCharacter(c)
                       : nullptr;
        if (!clump) return misuse("unknown shape " + kind);
        bytes = rwshapes::clumpStream(clump);
        RpClumpDestroy(clump);
    }
    std::ofstream out(positional[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "rwmodel: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
