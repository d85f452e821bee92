/*
 * Turns a line-based text into two kinds of binary asset: level-of-detail tables and camera paths.
 * In ParseViewAssets a lodt or fly line opens an asset, and the table, key and move lines after it
 * add to the one opened last. Camera lines become finished keys through lookAt during parsing;
 * lodAsset and flyAsset make the bytes only once the whole text has been accepted. The two formats
 * differ in byte order, so lodAsset writes through objwrite::Bytes and flyAsset through the
 * little-endian helpers here.
 */
#include "tools/common/view_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/common/objasset_writer.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"

namespace viewwrite {

namespace {

constexpr float kKeysPerSecond = 30.0f;
// A path of more keys than this is surely a mistake (over an hour).
constexpr uint32_t kMaxKeys = 30 * 60 * 60;

void le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Copies the float's bits into an integer first, so the shifts in le32 fix the byte order and the
// host's own order does not matter.
void leFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    le32(out, v);
}

struct V {
    float x, y, z;
};
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector of length 1e-6 or less has no usable direction, so the fallback is returned and nothing
// is divided by zero.
V unit(V v, V fallback) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 1e-6f ? V{v.x / l, v.y / l, v.z / l} : fallback;
}
void put(float out[3], V v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

}  // namespace

std::vector<uint8_t> lodAsset(const std::vector<LODTable>& tables) {
    objwrite::Bytes out;
    out.u32(uint32_t(tables.size()));
    for (const LODTable& t : tables) {
        out.u32(t.baseModel).f32(t.noRenderDist);
        for (uint32_t m : t.lodModel) out.u32(m);
        for (float d : t.lodDist) out.f32(d);
    }
    return out.data();
}

// A record is 16 words: the index, three axes and a position of three floats each, and three zero
// words, which gives the 64 bytes reserved per key.
std::vector<uint8_t> flyAsset(const std::vector<FlyKey>& keys) {
    std::vector<uint8_t> out;
    out.reserve(keys.size() * 64);
    for (size_t i = 0; i < keys.size(); ++i) {
        const FlyKey& k = keys[i];
        le32(out, uint32_t(i));
        for (float f : k.right) leFloat(out, -f);
        for (float f : k.up) leFloat(out, f);
        for (float f : k.at) leFloat(out, -f);
        for (float f : k.pos) leFloat(out, f);
        for (int j = 0; j < 3; ++j) leFloat(out, 0.0f);
    }
    return out;
}

FlyKey lookAt(const float pos[3], const float target[3]) {
    FlyKey k;
    const V at = unit({target[0] - pos[0], target[1] - pos[1], target[2] - pos[2]}, {0, 0, 1});
    // Within about 8 degrees of straight up or down the y axis is almost parallel to the view, and
    // the cross product below would shrink towards zero, so the z axis serves as the hint there.
    const V upHint = std::fabs(at.y) > 0.99f ? V{0, 0, 1} : V{0, 1, 0};
    // The operand order sets the handedness: hint (0, 1, 0) with at (0, 0, 1) gives right (1, 0,
    // 0), the same axes as FlyKey's defaults.
    const V right = unit(cross(upHint, at), {1, 0, 0});
    put(k.right, right);
    put(k.up, cross(at, right));
    put(k.at, at);
    std::memcpy(k.pos, pos, sizeof k.pos);
    return k;
}

std::string ViewAsset::fileName() const { return name + (type == "LODT" ? ".lodt" : ".fly"); }

namespace {

// An asset still being read. Its type decides which list fills up: tables for LODT, keys for FLY.
struct Pending {
    ViewAsset asset;
    std::vector<LODTable> tables;
    std::vector<FlyKey> keys;
    float pos[3] = {0, 0, 0};  // where the path's last key stands and looks
    float target[3] = {0, 0, 1};
};

}  // namespace

bool ParseViewAssets(const std::string& text, std::vector<ViewAsset>* out, std::string* error) {
    std::vector<Pending> assets;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    // Opens an asset from the current tokens. Names must be unique across both types, not just
    // within one.
    auto startAsset = [&](const std::string& type) {
        if (tok.size() != 2 || !tooltext::SafeName(tok[1]))
            return fail(tok[0] + " needs a NAME of letters, digits, _ - .");
        for (const Pending& p : assets)
            if (p.asset.name == tok[1]) return fail("'" + tok[1] + "' is named twice");
        Pending p;
        p.asset.name = tok[1];
        p.asset.type = type;
        assets.push_back(std::move(p));
        return true;
    };
    while (lines.Next(&tok)) {
        const std::string& kind = tok[0];
        if (kind == "lodt") {
            if (!startAsset("LODT")) return false;
        } else if (kind == "fly") {
            if (!startAsset("FLY")) return false;
        } else if (kind == "table") {
            if (assets.empty() || assets.back().asset.type != "LODT") return fail("table outside a lodt");
            // The keyword, base and distance make 3 tokens and each pair adds 2, so only 3, 5, 7
            // and 9 are valid counts.
            if (tok.size() < 3 || tok.size() > 9 || tok.size() % 2 == 0)
                return fail("table needs BASE NORENDER and up to three LOD DISTANCE pairs");
            LODTable t;
            t.baseModel = tooltext::IdOf(tok[1]);
            if (!tooltext::Real(tok[2], &t.noRenderDist) || t.noRenderDist < 0)
                return fail("bad no-render distance '" + tok[2] + "'");
            // Pair k sits at tokens 3 + 2k and 4 + 2k. With 7 tokens k runs over 0 and 1, and the
            // third slot keeps its zeros.
            for (size_t k = 0; 4 + 2 * k < tok.size(); ++k) {
                t.lodModel[k] = tok[3 + 2 * k] == "0" ? 0 : tooltext::IdOf(tok[3 + 2 * k]);
                if (!tooltext::Real(tok[4 + 2 * k], &t.lodDist[k]) || t.lodDist[k] < 0)
                    return fail("bad distance '" + tok[4 + 2 * k] + "'");
            }
            assets.back().tables.push_back(t);
        } else if (kind == "key" || kind == "move") {
            if (assets.empty() || assets.back().asset.type != "FLY") return fail(kind + " outside a fly");
            Pending& p = assets.back();
            // Index of the first coordinate: a move has its seconds in front, a key does not.
            const size_t first = kind == "move" ? 2 : 1;
            if (tok.size() != first + 6) return fail(kind + (first == 2 ? " needs SECONDS" : " needs") +
                                                     " X Y Z (where) and X Y Z (looked at)");
            float seconds = 0, v[6];
            if (first == 2 && (!tooltext::Real(tok[1], &seconds) || seconds <= 0))
                return fail("bad seconds '" + tok[1] + "'");
            if (!tooltext::Reals(tok, first, 6, v)) return fail("bad number in " + kind + " line");
            if (kind == "move" && p.keys.empty()) return fail("move needs a key to start from");
            // A move adds one key per 1/30 s, the last one where it ends.
            const uint32_t steps = kind == "move" ? uint32_t(std::max(1L, std::lround(seconds * kKeysPerSecond))) : 1;
            if (p.keys.size() + steps > kMaxKeys) return fail("the path is longer than an hour");
            // A move of 0.5 seconds makes 15 steps, f going from 1/15 to 1; its starting view is
            // not repeated because the line before already stored it. A key line is a single step
            // with f = 1, so it jumps to its own values.
            for (uint32_t s = 1; s <= steps; ++s) {
                const float f = float(s) / float(steps);
                float pos[3], target[3];
                for (int i = 0; i < 3; ++i) {
                    pos[i] = p.pos[i] + (v[i] - p.pos[i]) * f;
                    target[i] = p.target[i] + (v[3 + i] - p.target[i]) * f;
                }
                // Position and target are blended and the axes rebuilt for each key, which keeps
                // them perpendicular and of unit length.
                p.keys.push_back(lookAt(pos, target));
            }
            // The next move starts from the values on this line, not from the last blended key, so
            // rounding does not build up along the path.
            std::memcpy(p.pos, v, sizeof p.pos);
            std::memcpy(p.target, v + 3, sizeof p.target);
        } else {
            return fail("cannot read '" + kind + "' line");
        }
    }
    // Reached only when every line was accepted, so a failed parse leaves the caller's list
    // untouched.
    out->clear();
    for (Pending& p : assets) {
        p.asset.bytes = p.asset.type == "LODT" ? lodAsset(p.tables) : flyAsset(p.keys);
        out->push_back(std::move(p.asset));
    }
    return true;
}

std::string ManifestLines(const std::vector<ViewAsset>& assets, const std::string& layer) {
    std::string text;
    for (const ViewAsset& a : assets) text += "asset " + a.name + " " + a.type + " " + a.fileName() + " " + layer + " 4\n";
    return text;
}

}  // namespace viewwrite
