/*
 * Turns a line-based description into encoded asset bytes, and a list of assets into manifest
 * lines. A keyword line either opens an asset or adds to the last one opened, and parsing stops at
 * the first bad line. The final bytes are made in a second pass, because the cutscene table needs
 * every cutscene of the text. Light kits and shadow tables are laid out here, while cutscene
 * streams, their table and their camera and animation items come from helper functions.
 */
#include "tools/common/render_writer.h"

#include <algorithm>
#include <cmath>

#include "tools/common/cutscene_writer.h"
#include "tools/common/objasset_writer.h"
#include "tools/common/text_lines.h"
#include "tools/common/text_values.h"

namespace renderwrite {

namespace {

struct V {
    float x, y, z;
};
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector gives (0, 0, 1) instead of a division by zero, so a light without a usable
// direction still gets a valid frame.
V unit(V v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? V{v.x / l, v.y / l, v.z / l} : V{0, 0, 1};
}

// The fourth word is zero, which makes each direction row 16 bytes long.
void row(objwrite::Bytes& out, V v) { out.f32(v.x).f32(v.y).f32(v.z).f32(0); }

// The tag word the player looks for before it takes a kit as its own.
constexpr uint32_t kLightKitTag = 0x54494B4C;

}  // namespace

// The layout is a 16-byte header (tag, group, count, zero) and then 96 bytes a light: 4 for the
// type, 16 for the colour, 64 for three direction rows and the position, 12 for radius, angle and
// a zero. Two lights take 16 + 2 * 96 = 208 bytes.
std::vector<uint8_t> lightKitAsset(uint32_t tag, uint32_t group, const std::vector<KitLight>& lights) {
    objwrite::Bytes out;
    out.u32(tag).u32(group).u32(uint32_t(lights.size())).u32(0);
    for (const KitLight& l : lights) {
        out.u32(l.type);
        for (float c : l.color) out.f32(c);
        const V at = unit({l.at[0], l.at[1], l.at[2]});
        // The cross product with a parallel hint would vanish, so a light that points almost
        // straight up or down takes the x axis as its hint.
        const V upHint = std::fabs(at.y) > 0.9f ? V{1, 0, 0} : V{0, 1, 0};
        const V right = unit(cross(upHint, at));
        // Both inputs are perpendicular unit vectors, so the result needs no scaling. For at (0,
        // 0, 1) the right is (1, 0, 0) and up is (0, 1, 0); the rows written are (-1, 0, 0), (0,
        // 1, 0) and (0, 0, -1).
        const V up = cross(at, right);
        row(out, {-right.x, -right.y, -right.z});
        row(out, up);
        row(out, {-at.x, -at.y, -at.z});
        out.f32(l.pos[0]).f32(l.pos[1]).f32(l.pos[2]).f32(1);
        out.f32(l.radius).f32(l.angle).u32(0);
    }
    return out.data();
}

// A count word and then three words an entry, in the order given: three entries take 4 + 3 * 12 =
// 40 bytes. An empty table is just the zero count.
std::vector<uint8_t> shadowTableAsset(const std::vector<ShadowEntry>& entries) {
    objwrite::Bytes out;
    out.u32(uint32_t(entries.size()));
    for (const ShadowEntry& e : entries) out.u32(e.modelId).u32(e.textureId).u32(e.flags);
    return out.data();
}

// Any type not tested here gets the cutscene extension, so a new asset type needs its own line
// above the last return.
std::string RenderAsset::fileName() const {
    if (type == "LKIT") return name + ".lkit";
    if (type == "SHDW") return name + ".shdw";
    if (type == "CTOC") return name + ".ctoc";
    return name + ".csn";
}

namespace {

// What the lines of one asset have gathered so far. Only the members that belong to asset.type are
// filled; the second pass picks the encoder by that type.
struct Pending {
    RenderAsset asset;
    uint32_t group = 0;
    std::vector<KitLight> lights;
    std::vector<ShadowEntry> shadows;
    Cutscene cutscene;
    std::vector<std::vector<CameraKey>> cameraKeys;  // per chunk
};


}  // namespace

// The asset opened last is assets.back(), and lines that add content check its type first. An
// asset therefore cannot be continued once another has been opened.
bool ParseRenderAssets(const std::string& text, std::vector<RenderAsset>* out, std::string* error,
                       RenderFileReader read) {
    std::vector<Pending> assets;
    tooltext::TokenLines lines(text);
    std::vector<std::string> tok;
    auto fail = [&](const std::string& why) { return lines.Fail(error, why); };
    auto startAsset = [&](const std::string& type) {
        if (tok.size() < 2 || !tooltext::SafeName(tok[1])) return fail(tok[0] + " needs a NAME of letters, digits, _ - .");
        // Names are unique across all types: a light kit and a shadow table cannot share one,
        // although their file names would differ.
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
    // The counts include the three colour numbers. A spot has 3 for colour, 3 for position, 3 for
    // direction, then radius and angle: 11. The value array further down is sized for this largest
    // count.
    const LightShape shapes[] = {{"ambient", 1, 3}, {"directional", 2, 6}, {"point", 3, 7}, {"spot", 4, 11}};
    while (lines.Next(&tok)) {
        const std::string& kind = tok[0];
        if (kind == "lightkit") {
            if (tok.size() > 3) return fail("lightkit needs NAME [GROUP]");
            if (!startAsset("LKIT")) return false;
            // A missing NAME has already been refused by startAsset, so only the optional group is
            // left to tell apart.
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
        if (kind == "cutscenes") {
            if (tok.size() != 2) return fail("cutscenes needs NAME");
            if (!startAsset("CTOC")) return false;
            continue;
        }
        if (kind == "cutscene") {
            if (tok.size() != 3) return fail("cutscene needs NAME ID");
            if (!startAsset("CSN")) return false;
            assets.back().cutscene.assetId = tooltext::IdOf(tok[2]);
            continue;
        }
        if (kind == "data" || kind == "chunk" || kind == "camera" || kind == "animation" || kind == "audio" ||
            kind == "break") {
            if (assets.empty() || assets.back().asset.type != "CSN") return fail(kind + " outside a cutscene");
            Cutscene& c = assets.back().cutscene;
            // Without a reader every file line fails, yet descriptions that name no files still
            // parse.
            auto file = [&](const std::string& name, std::vector<uint8_t>* bytes) {
                std::string why;
                if (!read || !read(name, bytes, &why)) return fail("cannot read " + name + (why.empty() ? "" : ": " + why));
                return true;
            };
            if (kind == "data") {
                if (tok.size() < 4) return fail("data needs model|raw ASSET FILE [noshadow] [merge]");
                CutsceneData d;
                if (tok[1] == "model") d.type = 1;
                else if (tok[1] == "raw") d.type = 6;
                else return fail("data is model or raw");
                d.assetId = tooltext::IdOf(tok[2]);
                if (!file(tok[3], &d.payload)) return false;
                for (size_t i = 4; i < tok.size(); ++i) {
                    // Options combine in any order: noshadow with merge gives 0x60000000.
                    if (tok[i] == "noshadow") d.flags |= 0x40000000;
                    else if (tok[i] == "merge") d.flags |= 0x20000000;
                    else return fail("unknown data option '" + tok[i] + "'");
                }
                c.data.push_back(std::move(d));
                continue;
            }
            if (kind == "chunk") {
                float t[2];
                if (tok.size() != 3 || !tooltext::Reals(tok, 1, 2, t) || t[1] < t[0] || t[0] < 0)
                    return fail("chunk needs START END seconds, in order");
                // Chunks must come in time order, but may touch: after "chunk 0 5" the line "chunk
                // 5 8" is accepted and "chunk 4 8" is refused.
                if (!c.chunks.empty() && t[0] < c.chunks.back().end) return fail("chunks overlap");
                c.chunks.push_back({t[0], t[1], {}});
                continue;
            }
            if (kind == "break") {
                float t;
                if (tok.size() < 2 || tok.size() > 3 || !tooltext::Real(tok[1], &t)) return fail("break needs TIME [MODEL]");
                // -1 lies outside the accepted range and marks a missing MODEL, which is stored as
                // 0xFFFFFFFF. Breaks belong to the cutscene and not to a chunk, so they may come
                // before the first chunk line.
                long long model = -1;
                if (tok.size() == 3 && !tooltext::Integer(tok[2], 0, 0xFFFF, &model)) return fail("bad model index");
                c.breaks.push_back({t, model < 0 ? 0xFFFFFFFFu : uint32_t(model)});
                continue;
            }
            if (c.chunks.empty()) return fail(kind + " outside a chunk");
            CutsceneChunk& chunk = c.chunks.back();
            if (kind == "camera") {
                // One key a line, in frames at 30 a second.
                float v[8];
                long long frame = 0;
                if (tok.size() != 10 || !tooltext::Integer(tok[1], 0, 0xFFFFFF, &frame) || !tooltext::Reals(tok, 2, 8, v))
                    return fail("camera needs FRAME X Y Z ATX ATY ATZ APERTURE FOCAL");
                // Camera lines that follow each other share one type 3 item; only the first of
                // them adds it.
                if (chunk.items.empty() || chunk.items.back().type != 3) chunk.items.push_back({3, 0, {}});
                CameraKey k;
                k.frame = uint32_t(frame);
                k.pos[0] = v[0], k.pos[1] = v[1], k.pos[2] = v[2];
                const float at[3] = {v[3], v[4], v[5]};
                const float l = std::sqrt(at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
                // Written as a negated test so that a NaN length is refused as well as zero.
                if (!(l > 0)) return fail("camera direction is zero");
                for (int i = 0; i < 3; ++i) k.at[i] = at[i] / l;
                // The hint is the y axis, or the z axis when the camera looks nearly straight up
                // or down. It is thus never parallel to the direction, and the length that r is
                // divided by below is not zero.
                const float hint[3] = {0, std::fabs(k.at[1]) > 0.99f ? 0.0f : 1.0f, std::fabs(k.at[1]) > 0.99f ? 1.0f : 0.0f};
                float r[3] = {hint[1] * k.at[2] - hint[2] * k.at[1], hint[2] * k.at[0] - hint[0] * k.at[2],
                              hint[0] * k.at[1] - hint[1] * k.at[0]};
                const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
                for (float& x : r) x /= rl;
                std::copy(r, r + 3, k.right);
                // Up is at x right. A camera looking along (0, 1, 0) gets right (-1, 0, 0) and up
                // (0, 0, 1). Unlike the light kit's rows, these are not negated here.
                k.up[0] = k.at[1] * r[2] - k.at[2] * r[1], k.up[1] = k.at[2] * r[0] - k.at[0] * r[2],
                k.up[2] = k.at[0] * r[1] - k.at[1] * r[0];
                k.aperture = v[6], k.focal = v[7];
                // Keys are kept whole in the item: it is rewritten with every line.
                auto& keys = assets.back().cameraKeys;
                // The lists are indexed by chunk, and chunks without camera lines leave theirs
                // empty: if the first camera line stands in the second chunk, the size goes from 0
                // to 2.
                if (keys.size() < c.chunks.size()) keys.resize(c.chunks.size());
                keys[c.chunks.size() - 1].push_back(k);
                chunk.items.back().data = cameraItemData(keys[c.chunks.size() - 1]);
                continue;
            }
            if (kind == "animation") {
                if (tok.size() != 3 && tok.size() != 7) return fail("animation needs MODEL FILE [ROOT TX TY TZ]");
                std::vector<uint8_t> skb;
                if (!file(tok[2], &skb)) return false;
                long long root = 0;
                float t[3] = {0, 0, 0};
                // The root and translation come together or not at all; the short form keeps root
                // 0 and a zero translation.
                if (tok.size() == 7 && (!tooltext::Integer(tok[3], 0, 64, &root) || !tooltext::Reals(tok, 4, 3, t)))
                    return fail("bad animation root or translation");
                chunk.items.push_back({2, tooltext::IdOf(tok[1]), animItemData(uint32_t(root), t, skb)});
                continue;
            }
            std::vector<uint8_t> sound;  // audio
            if (tok.size() != 3 || !file(tok[2], &sound)) return fail("audio needs SOUND FILE");
            chunk.items.push_back({5, tooltext::IdOf(tok[1]), sound});
            continue;
        }
        const LightShape* shape = nullptr;
        // All other keywords have continued the loop by now, so a word that matches no light is an
        // unknown line.
        for (const LightShape& sh : shapes)
            if (kind == sh.word) shape = &sh;
        if (!shape) return fail("cannot read '" + kind + "' line");
        if (assets.empty() || assets.back().asset.type != "LKIT") return fail(kind + " outside a lightkit");
        if (tok.size() != shape->words + 1) return fail(kind + " needs " + std::to_string(shape->words) + " numbers");
        float v[11];
        if (!tooltext::Reals(tok, 1, shape->words, v)) return fail("bad number in " + kind + " line");
        KitLight l;
        l.type = shape->type;
        // The description has no fourth colour number; color[3] keeps its default of 1.
        l.color[0] = v[0], l.color[1] = v[1], l.color[2] = v[2];
        // Fields not set for a type keep their defaults, so a point light is still written with
        // the direction (0, 0, 1) and an ambient one with radius 0.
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
    // A bad line returns before this point and leaves the caller's list as it was.
    out->clear();
    std::vector<Cutscene> cutscenes;
    // Cutscenes are copied, not moved, because the loop below still encodes each one from its own
    // entry. Gathering them first lets the table line stand anywhere in the text, even before the
    // cutscenes it lists.
    for (const Pending& p : assets)
        if (p.asset.type == "CSN") cutscenes.push_back(p.cutscene);
    bool table = false;
    for (Pending& p : assets) {
        if (p.asset.type == "LKIT") p.asset.bytes = lightKitAsset(kLightKitTag, p.group, p.lights);
        else if (p.asset.type == "SHDW") p.asset.bytes = shadowTableAsset(p.shadows);
        else if (p.asset.type == "CSN") p.asset.bytes = cutsceneStream(p.cutscene);
        else p.asset.bytes = cutsceneTable(cutscenes), table = true;
        out->push_back(std::move(p.asset));
    }
    // This concerns the text as a whole, so the message carries no line number. The reverse, a
    // table without cutscenes, is accepted.
    if (!cutscenes.empty() && !table) {
        *error = "cutscenes need a cutscenes table line";
        return false;
    }
    return true;
}

// A cutscene "intro" in layer "main" gives "asset intro CSN intro.csn main 2048"; the other types
// end in 4.
std::string ManifestLines(const std::vector<RenderAsset>& assets, const std::string& layer) {
    std::string text;
    // A cutscene's stream is read in 2048-byte blocks from its start: it
    // begins on a block.
    for (const RenderAsset& a : assets)
        text += "asset " + a.name + " " + a.type + " " + a.fileName() + " " + layer + (a.type == "CSN" ? " 2048\n" : " 4\n");
    return text;
}

}  // namespace renderwrite
