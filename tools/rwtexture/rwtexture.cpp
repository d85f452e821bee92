// Writes a texture dictionary stream of textures, generated or from PNG files.
//   rwtexture OUT TEXTURE...
// TEXTURE: NAME:FORMAT:WIDTHxHEIGHT:PATTERN:RRGGBBAA (generated) or
// NAME:FORMAT:FILE.png (from a PNG file).
// FORMAT: rgba8 rgb565 rgb5a3 i8 ia8 cmpr c8 c4; PATTERN: solid checker gradient
// blob (a round spot fading out to its edge).
// --png FILE also writes the first texture's pixels as a PNG file: a start
// for a picture of one's own, which a later run reads back.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/gx/gx_types.h"
#include "sdk/host/host_video.h"
#include "sdk/host/option_parser.h"
#include "tools/common/color_value.h"
#include "tools/common/png_image.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/tool_files.h"

namespace {

// Collects textures into one RenderWare dictionary and writes it as a stream. Each TEXTURE
// argument goes through addTexture, which gets its pixels from a PNG file or a generated pattern,
// encodes them in the chosen format and adds the result to the dictionary. The pixels also come
// back to main as they were before encoding, because --png saves those of the first texture. An
// argument that fails stops the run before either output is written. This limit applies to both
// sides of a texture, generated or read.
constexpr int kMaxSide = 1024;

bool parseFormat(const std::string& s, RwUInt32* out) {
    static const struct {
        const char* name;
        RwUInt32 fmt;
    } kFormats[] = {{"rgba8", GX_TF_RGBA8}, {"rgb565", GX_TF_RGB565}, {"rgb5a3", GX_TF_RGB5A3}, {"i8", GX_TF_I8},
                    {"ia8", GX_TF_IA8},     {"cmpr", GX_TF_CMPR},     {"c8", GX_TF_C8},         {"c4", GX_TF_C4}};
    // Names must match exactly, in lower case; `out` is left alone when none does.
    for (const auto& f : kFormats)
        if (s == f.name) return *out = f.fmt, true;
    return false;
}

bool parsePattern(const std::string& s, rwshapes::Pattern* out) {
    if (s == "solid") return *out = rwshapes::Pattern::Solid, true;
    if (s == "checker") return *out = rwshapes::Pattern::Checker, true;
    if (s == "gradient") return *out = rwshapes::Pattern::Gradient, true;
    if (s == "blob") return *out = rwshapes::Pattern::Blob, true;
    return false;
}

bool endsWithPng(const std::string& s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    // tolower is only defined for unsigned char values and EOF, so a negative char, as in a name
    // with accented letters, has to be cast first.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// "64x32" splits at the x into width 64 and height 32. Both sides must lie from 1 to kMaxSide, and
// the outputs are set only when both are good.
bool parseSize(const std::string& s, int* w, int* h) {
    const size_t x = s.find('x');
    long long a = 0, b = 0;
    if (x == std::string::npos || !OptionParser::ParseWhole(s.substr(0, x), 1, kMaxSide, &a).empty() ||
        !OptionParser::ParseWhole(s.substr(x + 1), 1, kMaxSide, &b).empty())
        return false;
    *w = int(a), *h = int(b);
    return true;
}

// Adds one texture and gives its pixels (r | g << 8 | b << 16 | a << 24,
// rows top to bottom); false with the reason.
bool addTexture(const std::string& spec, RwTexDictionary* dict, std::vector<RwUInt32>* pixels, int* width,
                int* height, std::string* why) {
    // If the first colon is missing, `second` takes over its npos, so one test below covers both.
    // Only these two colons are split here, so a PNG path may contain colons of its own.
    const size_t first = spec.find(':'), second = first == std::string::npos ? first : spec.find(':', first + 1);
    if (second == std::string::npos) return *why = "expected NAME:FORMAT:...", false;
    const std::string name = spec.substr(0, first), format = spec.substr(first + 1, second - first - 1);
    const std::string rest = spec.substr(second + 1);
    RwUInt32 fmt = 0;
    if (name.empty() || name.size() >= 32) return *why = "a texture name has 1 to 31 characters", false;
    if (!parseFormat(format, &fmt)) return *why = "unknown format '" + format + "'", false;
    RwTexture* t = nullptr;
    // The ending alone, in upper or lower case, decides between reading a file and generating a
    // pattern.
    if (endsWithPng(rest)) {
        uint32_t w = 0, h = 0;
        std::vector<RwUInt32> texels;
        if (!toolpng::ReadRgba(rest, kMaxSide, &w, &h, &texels, why)) return false;
        // The texture is made before the texels are moved out to the caller on the next line; in
        // the other order it would be built from an empty vector.
        t = rwshapes::makeTexture(name, fmt, RwInt32(w), RwInt32(h), texels);
        *pixels = std::move(texels), *width = int(w), *height = int(h);
    } else {
        const size_t third = rest.find(':'), fourth = third == std::string::npos ? third : rest.find(':', third + 1);
        int w = 0, h = 0;
        rwshapes::Pattern pat;
        uint32_t rgba = 0;
        // The test for the fourth colon comes first, so the substr calls never work with a missing
        // position. For "64x32:solid:FF0000FF" the colons are at 5 and 11, which gives the size,
        // then five characters of pattern, then the colour.
        if (fourth == std::string::npos || !parseSize(rest.substr(0, third), &w, &h) ||
            !parsePattern(rest.substr(third + 1, fourth - third - 1), &pat) ||
            !tooltext::ParseRgba(rest.substr(fourth + 1), &rgba))
            return *why = "expected NAME:FORMAT:WxH:PATTERN:RRGGBBAA (sides 1 to 1024) or NAME:FORMAT:FILE.png", false;
        *pixels = rwshapes::patternTexels(
            w, h, pat, {RwUInt8(rgba >> 24), RwUInt8(rgba >> 16), RwUInt8(rgba >> 8), RwUInt8(rgba)});
        *width = w, *height = h;
        t = rwshapes::makeTexture(name, fmt, w, h, *pixels);
    }
    if (!t) return *why = "cannot make a " + format + " texture of it", false;
    // The dictionary owns the texture from here on and destroys it together with itself.
    RwTexDictionaryAddTexture(dict, t);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    OptionParser options("rwtexture", "OUT TEXTURE...",
                         "Writes a texture dictionary of the textures to OUT (docs/graphics-stream.md).\n"
                         "TEXTURE: NAME:FORMAT:WxH:PATTERN:RRGGBBAA generates one, NAME:FORMAT:FILE.png reads a\n"
                         "PNG file; FORMAT rgba8|rgb565|rgb5a3|i8|ia8|cmpr|c8|c4, PATTERN solid|checker|gradient|blob,\n"
                         "sides 1 to 1024. The indexed formats (c8, c4) take the first 256 or 16 colours.");
    std::string png;
    options.text("--png", "FILE", &png,
                 "also write the first texture's pixels to FILE as a PNG (to draw over and read back)");
    if (int status = options.parse(argc, argv, 2, OptionParser::kAny); status >= 0) return status;
    const auto& args = options.arguments();
    RwTexDictionary* dict = RwTexDictionaryCreate();
    std::string why;
    std::vector<RwUInt32> first;
    int firstW = 0, firstH = 0;
    // Argument 0 is OUT, so the textures start at 1, and the first texture is the one with i == 1.
    for (size_t i = 1; i < args.size(); ++i) {
        std::vector<RwUInt32> pixels;
        int w = 0, h = 0;
        if (!addTexture(args[i], dict, &pixels, &w, &h, &why)) {
            std::fprintf(stderr, "rwtexture: %s: %s\n", args[i].c_str(), why.c_str());
            return 1;
        }
        if (i == 1) first = std::move(pixels), firstW = w, firstH = h;
    }
    // The PNG is written before OUT, so if it fails, OUT is not written either.
    if (!png.empty()) {
        std::vector<uint8_t> rgba(first.size() * 4);
        // Red is in the lowest byte, so shifting by 0, 8, 16 and 24 gives R, G, B, A: 0x80332211
        // becomes 11 22 33 80. Shifting makes this independent of the machine's byte order, which
        // a plain memory copy would not be.
        for (size_t i = 0; i < first.size(); ++i)
            for (int b = 0; b < 4; ++b) rgba[i * 4 + b] = uint8_t(first[i] >> (8 * b));
        if (!hostWritePng(png, rgba.data(), uint32_t(firstW), uint32_t(firstH))) {
            std::fprintf(stderr, "rwtexture: --png %s: cannot write the file\n", png.c_str());
            return 1;
        }
    }
    // The stream is copied into bytes first; the dictionary and its textures are gone after the
    // next line.
    auto bytes = rwshapes::texDictionaryStream(dict);
    RwTexDictionaryDestroy(dict);
    if (!toolfiles::WriteOutput(args[0], bytes.data(), bytes.size(), &why)) {
        std::fprintf(stderr, "rwtexture: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
