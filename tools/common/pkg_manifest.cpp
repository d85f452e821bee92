/*
 * Reads a package manifest line by line into a PackageSpec. Each line's first word and word count
 * choose a branch; asset lines also load or generate the asset's bytes and enter it in a layer.
 * Layers come into being when their label is first used, and so stand in order of first
 * appearance. The result is built in a local spec and moved to the caller only after the last
 * line, so a failed parse leaves the caller's spec as it was.
 */
#include "tools/common/pkg_manifest.h"

#include "engine/package/xpkrformat.h"
#include "engine/util/xString.h"
#include "tools/common/text_lines.h"
#include "tools/common/tool_files.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace pkgtool {
namespace {

bool ParseU32(const std::string& s, uint32_t* v) {
    // strtoull would stop at once on an empty string with *end at the terminator, and it would
    // pass as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    // Base 0 picks the radix from the prefix: "0x10" is 16, "10" is 10 and "010" is octal 8.
    unsigned long long n = std::strtoull(s.c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps the value, so a large negative number could land
    // within 32 bits; the sign is therefore refused by itself.
    if (*end != '\0' || n > 0xFFFFFFFFull || s[0] == '-') return false;
    *v = uint32_t(n);
    return true;
}

bool ParseLayerType(const std::string& label, uint32_t* type) {
    // Only the part before the first dot names the type. As ParseManifest keys layers by the whole
    // label, "3.a" and "3.b" make two layers of the same type, 3 if no type name matches first.
    std::string name = label.substr(0, label.find('.'));
    for (uint32_t t = 0; t < pkrfmt::LAYER_TYPE_COUNT; ++t) {
        if (name == pkrfmt::LayerTypeName(t)) {
            *type = t;
            return true;
        }
    }
    return ParseU32(name, type);
}

bool ReadSource(const std::string& src, const std::string& baseDir, uint32_t id, std::vector<uint8_t>* data,
                std::string* why) {
    // "-" means no data: the call succeeds and leaves data untouched.
    if (src == "-") return true;
    if (src.rfind("fill:", 0) == 0) {
        uint32_t n = 0;
        if (!ParseU32(src.substr(5), &n)) {
            *why = "bad fill size in '" + src + "'";
            return false;
        }
        // Tested before FillBytes allocates, since a 32-bit count could ask for almost 4 GiB.
        if (n > kMaxPackageBytes) {
            *why = "fill size " + std::to_string(n) + " is more than the " + std::to_string(kMaxPackageBytes) +
                   " bytes a package may hold";
            return false;
        }
        *data = FillBytes(id, n);
        return true;
    }
    // An absolute path, or an empty baseDir, leaves src as it is; otherwise "a.bin" under "dir"
    // becomes "dir/a.bin".
    std::string path = (!src.empty() && src[0] == '/') || baseDir.empty() ? src : baseDir + "/" + src;
    std::string reason;
    if (!toolfiles::ReadInput(path, kMaxPackageBytes, data, &reason)) {
        *why = "cannot read source file " + reason;
        return false;
    }
    return true;
}

} // namespace

bool ParseTypeCode(const std::string& token, uint32_t* code) {
    if (token.empty() || token.size() > 4) return false;
    std::string t = token;
    // Short codes are padded with blanks on the right and packed first character highest: "AB"
    // gives 0x41422020.
    t.resize(4, ' ');
    *code = (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
            uint32_t(uint8_t(t[3]));
    return true;
}

uint32_t TypeCode(const char* name) {
    uint32_t code = 0;
    ParseTypeCode(name, &code);
    return code;
}

std::vector<uint8_t> FillBytes(uint32_t id, size_t count) {
    std::vector<uint8_t> v(count);
    // The state depends only on the id, so the same id and count give the same bytes again. The +
    // 1 gives id 0 a start of 1; from a zero state the shifts and xors below would produce nothing
    // but zeros.
    uint32_t x = id * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = uint8_t(x);
    }
    return v;
}

AssetSpec FillAsset(uint32_t id, const char* type, size_t size, uint32_t align) {
    AssetSpec a;
    a.id = id;
    a.type = TypeCode(type);
    a.data = FillBytes(id, size);
    a.align = align;
    a.name = "asset" + std::to_string(id);
    a.source = "fill";
    return a;
}

bool ParseManifest(const std::string& text, const std::string& baseDir, PackageSpec* out, std::string* error) {
    PackageSpec spec;
    std::map<std::string, uint32_t> layerIndex;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    while (lines.Next(&tok)) {
        const std::string& key = tok[0];
        // Checks that the word exists before parsing it, so a missing word and a malformed one
        // both give false.
        auto num = [&](size_t i, uint32_t* v) { return i < tok.size() && ParseU32(tok[i], v); };
        if (key == "subversion" && tok.size() == 2) {
            if (!num(1, &spec.subVersion)) return fail("bad sub-version");
        } else if (key == "client" && tok.size() == 2) {
            if (!num(1, &spec.clientVersion)) return fail("bad client version");
        } else if (key == "compat" && tok.size() == 2) {
            // "compat none" leaves the field out of the package altogether, which differs from
            // writing a version of 0.
            spec.writeCompat = tok[1] != "none";
            if (spec.writeCompat && !num(1, &spec.compatVersion)) return fail("bad compatible version");
        } else if (key == "flags" && tok.size() == 2) {
            if (!num(1, &spec.flags)) return fail("bad package flags");
        } else if (key == "created" && tok.size() >= 2) {
            if (!num(1, &spec.created)) return fail("bad creation time");
            // A later "created" line replaces the earlier text instead of adding to it. The words
            // after the number are joined again with single blanks.
            spec.createdText.clear();
            for (size_t i = 2; i < tok.size(); ++i) spec.createdText += (i > 2 ? " " : "") + tok[i];
        } else if (key == "modified" && tok.size() == 2) {
            if (!num(1, &spec.modified)) return fail("bad modification time");
        } else if (key == "platform" && tok.size() == 6) {
            if (!num(1, &spec.platformId)) return fail("bad platform id");
            for (int i = 0; i < 4; ++i) spec.platformTexts[i] = tok[2 + i];
        } else if (key == "debug" && tok.size() == 2 && (tok[1] == "on" || tok[1] == "off")) {
            spec.debugRecords = tok[1] == "on";
        } else if (key == "asset" && (tok.size() >= 5 && tok.size() <= 7)) {
            AssetSpec a;
            const std::string& nameTok = tok[1];
            // A name starting with 0x must be a valid number and is used as the id directly; it is
            // not hashed if the number is bad.
            if (nameTok.rfind("0x", 0) == 0 || nameTok.rfind("0X", 0) == 0) {
                if (!ParseU32(nameTok, &a.id)) return fail("bad asset id '" + nameTok + "'");
            } else {
                a.id = xStrHash(nameTok.c_str());
            }
            a.name = nameTok;
            if (!ParseTypeCode(tok[2], &a.type)) return fail("asset type must be one to four characters");
            a.source = tok[3];
            std::string why;
            // Comes after the id is settled, because a fill source derives its bytes from the id.
            if (!ReadSource(tok[3], baseDir, a.id, &a.data, &why)) return fail(why);
            if (tok.size() >= 6 && !num(5, &a.align)) return fail("bad alignment");
            // A power of two has a single bit set: 8 & 7 is 0, but 12 & 11 is 8. Zero needs its
            // own test because it would pass the mask.
            if (a.align == 0 || (a.align & (a.align - 1)) != 0) return fail("alignment must be a power of two");
            if (tok.size() == 7 && !num(6, &a.flags)) return fail("bad asset flags");
            // Compares ids, not names, so two names with the same hash, or a name and a literal
            // equal to its hash, are caught as well.
            for (const AssetSpec& other : spec.assets)
                if (other.id == a.id) return fail("asset id of '" + nameTok + "' is already used by '" + other.name + "'");
            const std::string& layer = tok[4];
            // Taken before the push, this is the position the asset will have. After the move
            // below, a must not be read again.
            uint32_t index = uint32_t(spec.assets.size());
            spec.assets.push_back(std::move(a));
            // The asset stays in the package's list but belongs to no layer.
            if (layer == "none") continue;
            auto it = layerIndex.find(layer);
            if (it == layerIndex.end()) {
                LayerSpec l;
                if (!ParseLayerType(layer, &l.type)) return fail("unknown layer type '" + layer + "'");
                it = layerIndex.emplace(layer, uint32_t(spec.layers.size())).first;
                spec.layers.push_back(l);
            }
            spec.layers[it->second].assets.push_back(index);
        } else {
            return fail("cannot read '" + key + "' line");
        }
    }
    *out = std::move(spec);
    return true;
}

} // namespace pkgtool
