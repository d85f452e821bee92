/*
 * Packs cutscene descriptions into byte arrays. cutsceneHeader builds the chunks first, because
 * the sizes and offsets it stores depend on them, and both cutsceneStream and cutsceneTable start
 * from its result. The stream then appends payloads and chunks in the order and with the rounding
 * the header's numbers assume, so a layout change on one side needs the same change on the other.
 * The functions ending in ItemData stand apart: they build the contents of single items, for
 * CutsceneItem::data.
 */
#include "tools/common/cutscene_writer.h"

#include <algorithm>

#include "tools/common/objasset_writer.h"

namespace renderwrite {

namespace {

constexpr size_t kRound = 2048;

// Adds zeros up to the next multiple of `to`; a size that is one already, 0 included, stays. With
// `to` 16, 20 bytes become 32.
void pad(std::vector<uint8_t>& b, size_t to) {
    while (b.size() % to) b.push_back(0);
}

std::vector<uint8_t> chunkBytes(const CutsceneChunk& c, uint32_t index) {
    objwrite::Bytes out;
    out.f32(c.start).f32(c.end).u32(uint32_t(c.items.size())).u32(index);
    std::vector<uint8_t> b = out.data();
    for (const CutsceneItem& item : c.items) {
        objwrite::Bytes h;
        // The size stored is the one before padding, so a reader must round it up to 16 to reach
        // the next item: 20 bytes of data occupy 32.
        h.u32(item.type).u32(item.id).u32(uint32_t(item.data.size())).u32(0);
        b.insert(b.end(), h.data().begin(), h.data().end());
        b.insert(b.end(), item.data.begin(), item.data.end());
        pad(b, 16);
    }
    return b;
}

// Two packed words, then one bit a frame in whole words. Frames 0 to 32 are 33 bits, so 32 / 32 +
// 1 = 2 words of bits and 4 in all; `last` below `first` still counts one word of bits.
uint32_t visWords(const CutsceneVisibility& v) { return 2 + (v.last >= v.first ? (v.last - v.first) / 32 + 1 : 1); }

}  // namespace

std::vector<uint8_t> cutsceneHeader(const Cutscene& cs) {
    std::vector<std::vector<uint8_t>> chunks;
    // Only the rounded sizes of these chunks are used here; cutsceneStream builds the bytes again.
    for (size_t i = 0; i < cs.chunks.size(); ++i) {
        chunks.push_back(chunkBytes(cs.chunks[i], uint32_t(i)));
        pad(chunks.back(), kRound);
    }
    uint32_t maxModel = 0, maxEven = 0, maxOdd = 0, visSize = 0;
    for (const CutsceneData& d : cs.data) maxModel = std::max(maxModel, uint32_t(d.payload.size()));
    // The largest size is kept apart for even and odd chunk indices: sizes 2048, 6144, 4096 give
    // 4096 for even and 6144 for odd.
    for (size_t i = 0; i < chunks.size(); ++i) (i & 1 ? maxOdd : maxEven) = std::max(i & 1 ? maxOdd : maxEven, uint32_t(chunks[i].size()));
    for (const CutsceneVisibility& v : cs.visibility) visSize += visWords(v);
    // The 80 bytes are the 20 words written before the arrays (4 + 4 + 3 + 9). A field added below
    // must be counted here too.
    const uint32_t headerSize = 80 + 16 * uint32_t(cs.data.size()) + 4 * uint32_t(chunks.size() + 1) + 4 * visSize +
                                8 * uint32_t(cs.breaks.size());
    objwrite::Bytes out;
    out.u32(0).u32(cs.assetId).u32(uint32_t(cs.data.size())).u32(uint32_t(chunks.size()));
    out.u32(maxModel).u32(maxEven).u32(maxOdd).u32(headerSize);
    out.u32(uint32_t(cs.visibility.size())).u32(visSize).u32(uint32_t(cs.breaks.size()));
    for (int i = 0; i < 9; ++i) out.u32(0);
    for (const CutsceneData& d : cs.data) out.u32(d.type | d.flags).u32(d.assetId).u32(uint32_t(d.payload.size())).u32(0);
    // Offsets count from the first chunk and end with the total: sizes 2048 and 4096 give 0, 2048,
    // 6144.
    uint32_t offset = 0;
    out.u32(0);
    for (const auto& c : chunks) out.u32(offset += uint32_t(c.size()));
    for (const CutsceneVisibility& v : cs.visibility) {
        out.u32(uint32_t(v.model) | uint32_t(v.atomic) << 16).u32(uint32_t(v.first) | uint32_t(v.last) << 16);
        // Sizing by visWords keeps the words written equal to the visSize stored above. Frames
        // missing from `shown` stay 0, surplus ones are dropped.
        std::vector<uint32_t> bits(visWords(v) - 2, 0);
        for (size_t f = 0; f < v.shown.size() && f / 32 < bits.size(); ++f)
            if (v.shown[f]) bits[f / 32] |= 1u << (f % 32);
        for (uint32_t w : bits) out.u32(w);
    }
    for (const CutsceneBreak& b : cs.breaks) out.f32(b.time).u32(b.index);
    return out.data();
}

std::vector<uint8_t> cutsceneStream(const Cutscene& cs) {
    std::vector<uint8_t> b = cutsceneHeader(cs);
    pad(b, kRound);
    for (const CutsceneData& d : cs.data) {
        b.insert(b.end(), d.payload.begin(), d.payload.end());
        pad(b, kRound);
    }
    for (size_t i = 0; i < cs.chunks.size(); ++i) {
        const std::vector<uint8_t> c = chunkBytes(cs.chunks[i], uint32_t(i));
        b.insert(b.end(), c.begin(), c.end());
        pad(b, kRound);
    }
    return b;
}

// The headers follow the count without padding, so the headerSize inside each one leads to the
// next.
std::vector<uint8_t> cutsceneTable(const std::vector<Cutscene>& all) {
    objwrite::Bytes out;
    out.u32(uint32_t(all.size()));
    std::vector<uint8_t> b = out.data();
    for (const Cutscene& cs : all) {
        const std::vector<uint8_t> h = cutsceneHeader(cs);
        b.insert(b.end(), h.begin(), h.end());
    }
    return b;
}

std::vector<uint8_t> cameraItemData(const std::vector<CameraKey>& keys) {
    objwrite::Bytes out;
    out.u32(uint32_t(keys.size()));
    for (const CameraKey& k : keys) {
        out.u32(k.frame);
        // `right` and `at` are stored negated, `up` and `pos` as they are; a reader has to turn
        // the two back.
        for (float v : k.right) out.f32(-v);
        for (float v : k.up) out.f32(v);
        for (float v : k.at) out.f32(-v);
        for (float v : k.pos) out.f32(v);
        out.f32(k.aperture).f32(0).f32(k.focal);
    }
    return out.data();
}

std::vector<uint8_t> animItemData(uint32_t rootIndex, const float translate[3], const std::vector<uint8_t>& skb1) {
    objwrite::Bytes out;
    out.u32(rootIndex).f32(translate[0]).f32(translate[1]).f32(translate[2]);
    std::vector<uint8_t> b = out.data();
    b.insert(b.end(), skb1.begin(), skb1.end());
    return b;
}

std::vector<uint8_t> morphItemData(const std::vector<float>& times, const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                   const std::vector<std::vector<int16_t>>& targets, float scale) {
    objwrite::Bytes out;
    out.u32(uint32_t(times.size())).u32(uint32_t(ranges.size()));
    for (float t : times) out.f32(t).u32(0);
    for (const auto& r : ranges) out.u32(r.first).u32(r.second);
    std::vector<uint8_t> b = out.data();
    pad(b, 16);
    // The first target alone sets the vertex count, so the others must have its length: 30 values
    // give V = 10.
    const uint32_t V = targets.empty() ? 0 : uint32_t(targets[0].size() / 3);
    objwrite::Bytes block;
    block.u32(0).u16(0).u16(uint16_t(V)).u32(0).f32(scale).u32(0).u32(0).u32(0).u32(0);
    for (const auto& t : targets) {
        for (int16_t v : t) block.u16(uint16_t(v));
        // Fills each target to 16 bytes: three vertices are 9 values and get 7 zeros.
        for (size_t n = t.size(); n % 8; ++n) block.u16(0);
    }
    b.insert(b.end(), block.data().begin(), block.data().end());
    return b;
}

std::vector<uint8_t> jdeltaItemData(const std::vector<float>& times, const std::vector<std::vector<float>>& weights,
                                    const JDeltaShape& base, const std::vector<JDeltaShape>& deltas) {
    objwrite::Bytes out;
    out.u32(uint32_t(times.size())).u32(uint32_t(deltas.size()));
    for (float t : times) out.f32(t);
    // No row length is written, so each key needs exactly one weight per delta.
    for (const auto& key : weights)
        for (float w : key) out.f32(w);
    auto shape = [&](const JDeltaShape& sh) {
        out.f32(sh.scale).u32(uint32_t(sh.ranges.size()));
        for (const auto& r : sh.ranges) out.u32(r.first).u32(r.second);
        if (sh.scale != 0.0f) {
            // The conversion cuts off the fraction: 0.7 at scale 0.25 is 2.8 and becomes 2. The
            // quotient must fit 16 signed bits.
            for (float v : sh.values) out.u16(uint16_t(int16_t(v / sh.scale)));
            if (sh.values.size() % 2) out.u16(0);
        } else {
            for (float v : sh.values) out.f32(v);
        }
    };
    shape(base);
    for (const auto& d : deltas) shape(d);
    return out.data();
}

}  // namespace renderwrite
