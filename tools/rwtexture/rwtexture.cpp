// Writes a texture dictionary stream of generated textures.
//   rwtexture OUT NAME:FORMAT:WIDTHxHEIGHT:PATTERN:RRGGBBAA ...
// FORMAT: rgba8 rgb565 rgb5a3 i8 ia8 cmpr c8 c4; PATTERN: solid checker gradient.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/gx/gx_types.h"
#include "tools/common/rw_shapes.h"

namespace {

bool parseFormat(const std::string& s, RwUInt32* out) {
    static const struct {
        const char* name;
        RwUInt32 fmt;
    } kFormats[] = {{"rgba8", GX_TF_RGBA8}, {"rgb565", GX_TF_RGB565}, {"rgb5a3", GX_TF_RGB5A3}, {"i8", GX_TF_I8},
                    {"ia8", GX_TF_IA8},     {"cmpr", GX_TF_CMPR},     {"c8", GX_TF_C8},         {"c4", GX_TF_C4}};
    for (const auto& f : kFormats)
        if (s == f.name) return *out = f.fmt, true;
    return false;
}

bool parsePattern(const std::string& s, rwshapes::Pattern* out) {
    if (s == "solid") return *out = rwshapes::Pattern::Solid, true;
    if (s == "checker") return *out = rwshapes::Pattern::Checker, true;
    if (s == "gradient") return *out = rwshapes::Pattern::Gradient, true;
    return false;
}

bool parseSpec(const std::string& spec, RwTexDictionary* dict) {
    std::vector<std::string> parts;
    std::stringstream ss(spec);
    for (std::string p; std::getline(ss, p, ':');) parts.push_back(p);
    RwUInt32 fmt;
    rwshapes::Pattern pat;
    int w = 0, h = 0;
    unsigned rgba = 0xFFFFFFFF;
    if (parts.size() != 5 || parts[0].empty() || parts[0].size() >= 32 || !parseFormat(parts[1], &fmt) ||
        std::sscanf(parts[2].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 1024 || h > 1024 ||
        !parsePattern(parts[3], &pat) || std::sscanf(parts[4].c_str(), "%x", &rgba) != 1)
        return false;
    RwRGBA c = {RwUInt8(rgba >> 24), RwUInt8(rgba >> 16), RwUInt8(rgba >> 8), RwUInt8(rgba)};
    RwTexture* t = rwshapes::makeTexture(parts[0], fmt, w, h, pat, c);
    if (!t) return false;
    RwTexDictionaryAddTexture(dict, t);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: rwtexture OUT NAME:FORMAT:WxH:PATTERN:RRGGBBAA ...\n"
                             "  FORMAT rgba8|rgb565|rgb5a3|i8|ia8|cmpr|c8|c4, PATTERN solid|checker|gradient\n");
        return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    RwTexDictionary* dict = RwTexDictionaryCreate();
    for (int i = 2; i < argc; ++i)
        if (!parseSpec(argv[i], dict)) {
            std::fprintf(stderr, "rwtexture: bad texture %s\n", argv[i]);
            return 1;
        }
    auto bytes = rwshapes::texDictionaryStream(dict);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "rwtexture: cannot write %s\n", argv[1]);
        return 1;
    }
    RwTexDictionaryDestroy(dict);
    return 0;
}
