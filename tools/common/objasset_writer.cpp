/*
 * Serialises scene objects to big-endian bytes. The type-specific builders write their own fields
 * into a Bytes body and pass it to objectAsset, which puts the common header in front and the
 * links behind. entityHeader and collTable return bare blocks without that header; an entity block
 * is meant to go at the start of a body.
 */
#include "tools/common/objasset_writer.h"

#include "engine/util/xString.h"

#include <bit>

namespace objwrite {

Bytes& Bytes::u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
// High byte first whatever the host's order: 0x1234 becomes 12 34. u32 and f32 build on this.
Bytes& Bytes::u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
Bytes& Bytes::u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
// Copies the bit pattern, not the numeric value: 1.0f is written as 3F 80 00 00.
Bytes& Bytes::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
Bytes& Bytes::raw(const std::vector<uint8_t>& v) {
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    return *this;
}

namespace {
// Each link takes 32 bytes: 8 for events and target, 16 for params and 8 for the last two ids.
void appendLinks(Bytes& out, const std::vector<Link>& links) {
    for (const Link& l : links) {
        out.u16(l.sourceEvent).u16(l.targetEvent).u32(l.targetId);
        for (float p : l.params) out.f32(p);
        out.u32(l.paramObjectId).u32(l.senderId);
    }
}
}  // namespace

std::vector<uint8_t> objectAsset(uint32_t id, uint8_t baseType, uint16_t flags, const std::vector<uint8_t>& body,
                                 const std::vector<Link>& links, int linkCountOverride) {
    Bytes out;
    // A negative override means the real number of links. An override changes only the one-byte
    // count in the header; the links are still written in full.
    int count = linkCountOverride >= 0 ? linkCountOverride : int(links.size());
    out.u32(id).u8(baseType).u8(uint8_t(count)).u16(flags).raw(body);
    appendLinks(out, links);
    return out.data();
}

std::vector<uint8_t> groupAsset(uint32_t id, uint16_t flags, uint16_t groupFlags, const std::vector<uint32_t>& items,
                                const std::vector<Link>& links) {
    Bytes body;
    body.u16(uint16_t(items.size())).u16(groupFlags);
    for (uint32_t item : items) body.u32(item);
    return objectAsset(id, 17, flags, body.data(), links);
}

std::vector<uint8_t> counterAsset(uint32_t id, uint16_t flags, int16_t count, const std::vector<Link>& links) {
    Bytes body;
    // The cast keeps the bits of a negative count, so -1 is written as FF FF. The zero half-word
    // fills the body to four bytes.
    body.u16(uint16_t(count)).u16(0);
    return objectAsset(id, 22, flags, body.data(), links);
}

std::vector<uint8_t> dynaAsset(uint32_t id, uint16_t flags, const std::string& typeName,
                               const std::vector<uint8_t>& body, const std::vector<Link>& links) {
    Bytes all;
    all.u32(nameId(typeName)).raw(body);
    return objectAsset(id, 0, flags, all.data(), links);
}

std::vector<uint8_t> entityHeader(const EntityHeader& h) {
    Bytes out;
    // Flags and surface take 12 bytes, the four vectors 48 and the tail 16. The zero words hold
    // places, so removing one would shift what follows.
    out.u8(h.flags).u8(h.subtype).u8(h.pflags).u8(h.moreFlags).u32(0).u32(h.surfaceId);
    for (float v : h.ang) out.f32(v);
    for (float v : h.pos) out.f32(v);
    for (float v : h.scale) out.f32(v);
    for (float v : h.color) out.f32(v);
    out.f32(h.seeThru).u32(0).u32(h.modelInfoId).u32(h.animListId);
    return out.data();
}

std::vector<uint8_t> collTable(const std::vector<CollEntry>& entries, int64_t countOverride) {
    Bytes out;
    // The override is 64 bits wide so that -1 can mean "none" while each 32-bit count stays
    // expressible.
    out.u32(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(entries.size()));
    for (const CollEntry& e : entries) out.u32(e.baseModel).u32(e.collModel).u32(e.camModel);
    return out.data();
}

std::vector<uint8_t> sfxAsset(uint32_t id, uint16_t flags, const SfxFields& f, const std::vector<Link>& links) {
    Bytes body;
    // The body is 40 bytes; the zero bytes around priority and volume keep the position on a
    // four-byte boundary.
    body.u16(f.sfxFlags).u16(f.freq).f32(f.freqm).u32(f.soundId).u32(f.attachId);
    body.u8(0).u8(f.priority).u8(f.volume).u8(0);
    for (float p : f.pos) body.f32(p);
    body.f32(f.innerRadius).f32(f.outerRadius);
    return objectAsset(id, 19, flags, body.data(), links);
}

uint32_t nameId(const std::string& name) { return xStrHash(name.c_str()); }

}  // namespace objwrite
