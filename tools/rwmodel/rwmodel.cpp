// Writes a simple model (clump stream), a sky, the skinned test character, a
// floor world or a level world from a description (world stream).
//   rwmodel box|sphere|quad|sky|character|floor|level OUT [--size S] [--segments N] [--color RRGGBBAA]
//           [--zenith RRGGBBAA] [--texture NAME] [--bones N] [--rings N] [--sides N] [--from LEVEL]
//           [--prelit DX,DY,DZ]
#include <cstdio>
#include <string>

#include "sdk/host/option_parser.h"
#include "tools/common/color_value.h"
#include "tools/common/objasset_values.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_level.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tool_files.h"

// Builds one RenderWare object, chosen by the first argument, and writes its binary stream to OUT.
// The options fill two parameter sets, one for the plain shapes, sky and floor and one for the
// character, and some options set both. Each branch then follows the same path: make the world or
// clump, serialise it into bytes, destroy the object. All branches meet at a single write at the
// end, so a wrong option, an unreadable level or an unknown shape returns before OUT is written.
int main(int argc, char** argv) {
    rwshapes::ShapeOptions o;
    rwshapes::CharacterOptions ch;
    // The parser stores reals through a double pointer, so the size is held here and copied into
    // o.size after parsing. Starting from o.size keeps the default when --size is absent.
    double size = o.size;
    RwRGBA zenith = {40, 90, 200, 255};
    std::string levelFile;
    bool prelit = false;
    float light[3] = {0, 0, 0};
    OptionParser options("rwmodel", "box|sphere|quad|sky|character|floor|level OUT",
                         "Writes a model of the shape (box, sphere, quad, sky), the skinned test character, a\n"
                         "floor world or a level world described in a file to OUT (docs/graphics-stream.md,\n"
                         "docs/model-assets.md).");
    options.real("--size", "S", 0.001, 100000, &size, "edge of the box, quad and floor, diameter of the sphere (default 1)");
    options.number("--segments", "N", 3, 64, &o.segments, "sphere rings, twice as many around (default 12)");
    options.option("--color", "RRGGBBAA", [&o, &ch](const std::string& v) -> std::string {
        uint32_t c = 0;
        if (!tooltext::ParseRgba(v, &c)) return "'" + v + "' is not eight hexadecimal digits";
        // The first pair of digits is the top byte: 285AC8FF gives red 0x28 = 40, green 0x5A = 90,
        // blue 0xC8 = 200 and alpha 255.
        o.color = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
        // Both parameter sets get the colour because the shape may not be known yet while options
        // are being parsed.
        ch.body = o.color;
        return {};
    }, "material colour, the character's body (default FFFFFFFF)");
    options.option("--zenith", "RRGGBBAA", [&zenith](const std::string& v) -> std::string {
        uint32_t c = 0;
        if (!tooltext::ParseRgba(v, &c)) return "'" + v + "' is not eight hexadecimal digits";
        zenith = {RwUInt8(c >> 24), RwUInt8(c >> 16), RwUInt8(c >> 8), RwUInt8(c)};
        return {};
    }, "the sky's colour overhead; --color is its horizon's (default 285AC8FF)");
    options.option("--from", "LEVEL", [&levelFile](const std::string& v) -> std::string {
        if (v.empty()) return "the level description needs a file name";
        levelFile = v;
        return {};
    }, "the level's description (docs/graphics-stream.md)");
    options.option("--texture", "NAME", [&o, &ch](const std::string& v) -> std::string {
        // RenderWare keeps a texture name in 32 bytes with its terminating zero, which leaves 31
        // characters.
        if (v.empty() || v.size() >= 32) return "a texture name has 1 to 31 characters";
        o.texture = ch.texture = v;
        return {};
    }, "material texture name, the character's body (default none)");
    options.option("--prelit", "DX,DY,DZ", [&prelit, &light](const std::string& v) -> std::string {
        // A vector of three zeros has no direction, so it is refused along with text that is not
        // three numbers. "0,-1,0" is a light shining straight down the Y axis.
        if (!objwrite::floats(v, light, 3) || (light[0] == 0 && light[1] == 0 && light[2] == 0))
            return "'" + v + "' is not three numbers, not all 0";
        prelit = true;
        return {};
    }, "box, sphere, quad: bake a light travelling along DX,DY,DZ into the vertex colours, for models\n"
       "drawn without a light kit, such as pickups (default none)");
    options.number("--bones", "N", 1, rwshapes::kCharacterMaxBones, &ch.bones,
                   "character bones; past 17 they make a tail (default 17)");
    options.number("--rings", "N", 2, 32, &ch.rings, "character vertex rings along each limb (default 4)");
    options.number("--sides", "N", 3, 32, &ch.sides, "character vertices around each ring (default 8)");
    // A status of 0 or more means the run is over and is the exit code; a negative one means carry
    // on. Exactly two plain arguments are required, so both reads of arguments() below are in
    // range.
    if (int status = options.parse(argc, argv, 2, 2); status >= 0) return status;
    o.size = RwReal(size);
    const std::string kind = options.arguments()[0], out = options.arguments()[1];
    // This waits until after parsing because the options may stand before or after the shape word.
    // Without it, --prelit would be silently ignored for the sky, the character and the worlds.
    if (prelit && kind != "box" && kind != "sphere" && kind != "quad")
        return options.misuse("--prelit is for a box, a sphere or a quad");
    std::vector<RwUInt8> bytes;
    if (kind == "floor") {
        RpWorld* w = rwshapes::makeFloorWorld(o);
        // The stream is taken while the world still exists; bytes is a vector of its own, so the
        // world can be destroyed straight after.
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else if (kind == "level") {
        // --from cannot be made compulsory in the parser, as only this shape needs it.
        if (levelFile.empty()) return options.misuse("a level needs --from LEVEL");
        std::string text, why;
        if (!toolfiles::ReadInputText(levelFile, 1u << 20, &text, &why)) {
            std::fprintf(stderr, "rwmodel: %s\n", why.c_str());
            return 1;
        }
        rwlevel::Level level;
        if (!rwlevel::Parse(text, &level, &why)) {
            // A parse error carries the level file's name in front, while the read error above is
            // printed just as it was given.
            std::fprintf(stderr, "rwmodel: %s: %s\n", levelFile.c_str(), why.c_str());
            return 1;
        }
        RpWorld* w = rwlevel::Build(level);
        // A null world is reported as too many corners, and there is nothing to destroy on this
        // path.
        if (!w) {
            std::fprintf(stderr, "rwmodel: %s: the level has more than 65535 corners\n", levelFile.c_str());
            return 1;
        }
        bytes = rwshapes::worldStream(w);
        RpWorldDestroy(w);
    } else if (kind == "sky") {
        // The horizon colour comes from --color and the overhead colour from --zenith, so without
        // options the sky runs from white to the blue set above.
        RpClump* c = rwshapes::makeSky(o, o.color, zenith);
        bytes = rwshapes::clumpStream(c);
        RpClumpDestroy(c);
    } else {
        // A word that matches none of the shapes falls through to nullptr, which the next line
        // turns into a usage error naming the word.
        RpClump* c = kind == "box" ? rwshapes::makeBox(o) : kind == "sphere" ? rwshapes::makeSphere(o)
                   : kind == "quad" ? rwshapes::makeQuad(o) : kind == "character" ? rwshapes::makeCharacter(ch)
                   : nullptr;
        if (!c) return options.misuse("unknown shape '" + kind + "'");
        // Baking changes the clump's vertex colours, so it has to come before the clump is
        // serialised; done later, it would not reach OUT.
        if (prelit) rwshapes::bakePrelight(c, {light[0], light[1], light[2]}, 0.45f);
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
