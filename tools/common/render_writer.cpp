#include "tools/common/render_writer.h"

#include <cmath>

#include "tools/common/objasset_writer.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"

namespace renderwrite {

namespace {

struct V {
    float x, y, z;
};
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V unit(V v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? V{v.x / l, v.y / l, v.z / l} : V{0, 0, 1};
}

void row(objwrite::Bytes& out, V v) { out.f32(v.x).f32(v.y).f32(v.z).f32(0); }

}  // namespace

std::vector<uint8_t> lightKitAsset(uint32_t tag, uint32_t group, const std::vector<KitLight>& lights) {
    objwrite::Bytes out;
    out.u32(tag).u32(group).u32(uint32_t(lights.size())).u32(0);
    for (const KitLight& l : lights) {
        out.u32(l.type);
        for (float c : l.color) out.f32(c);
        const V at = unit({l.at[0], l.at[1], l.at[2]});
        const V upHint = std::fabs(at.y) > 0.9f ? V{1, 0, 0} : V{0, 1, 0};
        const V right = unit(cross(upHint, at));
        const V up = cross(at, right);
        row(out, {-right.x, -right.y, -right.z});
        row(out, up);
        row(out, {-at.x, -at.y, -at.z});
        out.f32(l.pos[0]).f32(l.pos[1]).f32(l.pos[2]).f32(1);
        out.f32(l.radius).f32(l.angle).u32(0);
    }
    return out.data();
}

std::vector<uint8_t> shadowTableAsset(const std::vector<ShadowEntry>& entries) {
    objwrite::Bytes out;
    out.u32(uint32_t(entries.size()));
    for (const ShadowEntry& e : entries) out.u32(e.modelId).u32(e.textureId).u32(e.flags);
    return out.data();
}

std::string RenderAsset::fileName() const { return name + (type == "LKIT" ? ".lkit" : ".shdw"); }

namespace {

struct Pending {
    RenderAsset asset;
    uint32_t group = 0;
    std::vector<KitLight> lights;
    std::vector<ShadowEntry> shadows;
};

// Reads n reals from tok starting at first.
bool reals(const std::vector<std::string>& tok, size_t first, size_t n, float* out) {
    for (size_t i = 0; i < n; ++i)
        if (!tooltext::Real(tok[first + i], &out[i])) return false;
    return true;
}

}  // namespace

bool ParseRenderAssets(const std::string& text, std::vector<RenderAsset>* out, std::string* error) {
    std::vector<Pending> assets;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    auto startAsset = [&](const std::string& type) {
        if (tok.size() < 2 || !tooltext::SafeName(tok[1])) return fail(tok[0] + " needs a NAME of letters, digits, _ - .");
        for (const Pending& p : assets)
            if (p.asset.name == tok[1]) return fail("'" + tok[1] + "' is named twice");
        Pending p;
        p.asset.name = tok[1];
        p.asset.type = type;
        assets.push_back(std::move(p));
        return true;
    };
    // Light lines: the type, its word count after the colour, and where the fields are.
    struct LightShape {
        const char* word;
        uint32_t type;
        size_t words;  // after the keyword
    };
    const LightShape shapes[] = {{"ambient", 1, 3}, {"directional", 2, 6}, {"point", 3, 7}, {"spot", 4, 11}};
    while (lines.Next(&tok)) {
        const std::string& kind = tok[0];
        if (kind == "lightkit") {
            if (tok.size() > 3) return fail("lightkit needs NAME [GROUP]");
            if (!startAsset("LKIT")) return false;
            assets.back().group = tok.size() == 3 ? tooltext::IdOf(tok[2]) : 0;
            continue;
        }
        if (kind == "shadows") {
            if (tok.size() != 2) return fail("shadows needs NAME");
            if (!startAsset("SHDW")) return false;
            continue;
        }
        if (kind == "shadow") {
            if (assets.empty() || assets.back().asset.type != "SHDW") return fail("shadow outside a shadows table");
            if (tok.size() < 3 || tok.size() > 4) return fail("shadow needs MODEL TEXTURE [FLAGS]");
            ShadowEntry e;
            e.modelId = tooltext::IdOf(tok[1]);
            e.textureId = tooltext::IdOf(tok[2]);
            long long flags = 0;
            if (tok.size() == 4 && !tooltext::Integer(tok[3], 0, 0xFFFF, &flags)) return fail("bad flags '" + tok[3] + "'");
            e.flags = uint32_t(flags);
            assets.back().shadows.push_back(e);
            continue;
        }
        const LightShape* shape = nullptr;
        for (const LightShape& sh : shapes)
            if (kind == sh.word) shape = &sh;
        if (!shape) return fail("cannot read '" + kind + "' line");
        if (assets.empty() || assets.back().asset.type != "LKIT") return fail(kind + " outside a lightkit");
        if (tok.size() != shape->words + 1) return fail(kind + " needs " + std::to_string(shape->words) + " numbers");
        float v[11];
        if (!reals(tok, 1, shape->words, v)) return fail("bad number in " + kind + " line");
        KitLight l;
        l.type = shape->type;
        l.color[0] = v[0], l.color[1] = v[1], l.color[2] = v[2];
        if (l.type == 2) l.at[0] = v[3], l.at[1] = v[4], l.at[2] = v[5];
        if (l.type >= 3) {
            l.pos[0] = v[3], l.pos[1] = v[4], l.pos[2] = v[5];
            if (l.type == 3) l.radius = v[6];
            if (l.type == 4) {
                l.at[0] = v[6], l.at[1] = v[7], l.at[2] = v[8];
                l.radius = v[9], l.angle = v[10];
            }
        }
        if (l.radius < 0 || l.angle < 0) return fail("radius and angle are not negative");
        assets.back().lights.push_back(l);
    }
    out->clear();
    for (Pending& p : assets) {
        p.asset.bytes = p.asset.type == "LKIT" ? lightKitAsset(0, p.group, p.lights) : shadowTableAsset(p.shadows);
        out->push_back(std::move(p.asset));
    }
    return true;
}

std::string ManifestLines(const std::vector<RenderAsset>& assets, const std::string& layer) {
    std::string text;
    for (const RenderAsset& a : assets) text += "asset " + a.name + " " + a.type + " " + a.fileName() + " " + layer + " 4\n";
    return text;
}

}  // namespace renderwrite
