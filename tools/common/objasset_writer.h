#pragma once
// Builds object assets as they lie on the disc (big-endian): the base header,
// a type's own fields, and the event links after them.

#include <cstdint>
#include <string>
#include <vector>

namespace objwrite {

struct Link {
    uint16_t sourceEvent = 0;
    uint16_t targetEvent = 0;
    uint32_t targetId = 0;
    float params[4] = {0, 0, 0, 0};
    uint32_t paramObjectId = 0;
    uint32_t senderId = 0;
};

// Big-endian byte sink.
class Bytes {
public:
    Bytes& u8(uint8_t v);
    Bytes& u16(uint16_t v);
    Bytes& u32(uint32_t v);
    Bytes& f32(float v);
    Bytes& raw(const std::vector<uint8_t>& v);
    const std::vector<uint8_t>& data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Header, then `body` (the type's own part), then the links. The header's
// link count is `links.size()` unless `linkCountOverride` is given.
std::vector<uint8_t> objectAsset(uint32_t id, uint8_t baseType, uint16_t flags, const std::vector<uint8_t>& body,
                                 const std::vector<Link>& links, int linkCountOverride = -1);

std::vector<uint8_t> groupAsset(uint32_t id, uint16_t flags, uint16_t groupFlags, const std::vector<uint32_t>& items,
                                const std::vector<Link>& links);
std::vector<uint8_t> counterAsset(uint32_t id, uint16_t flags, int16_t count, const std::vector<Link>& links);

// A 'DYNA' asset: the base header (base type 0; the scene fills it in), the
// hash of the dynamic type's name, then `body` and the links.
std::vector<uint8_t> dynaAsset(uint32_t id, uint16_t flags, const std::string& typeName,
                               const std::vector<uint8_t>& body, const std::vector<Link>& links);

// The entity part every entity asset starts with (after the base header).
struct EntityHeader {
    uint8_t flags = 0x01;  // visible
    uint8_t subtype = 0;
    uint8_t pflags = 0;
    uint8_t moreFlags = 0;
    uint32_t surfaceId = 0;
    float ang[3] = {0, 0, 0};
    float pos[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float color[3] = {1, 1, 1};
    float seeThru = 1;
    uint32_t modelInfoId = 0;
    uint32_t animListId = 0;
};

// The 76 bytes of the entity part, to put in front of a type's own fields;
// with the base header an entity asset starts with 84 bytes.
std::vector<uint8_t> entityHeader(const EntityHeader& h);

// One entry of a "COLL" table: a visible model and its collision or camera
// model (0 for none).
struct CollEntry {
    uint32_t baseModel = 0;
    uint32_t collModel = 0;
    uint32_t camModel = 0;
};
// The entry count (the entries' number unless countOverride is given), then the entries.
std::vector<uint8_t> collTable(const std::vector<CollEntry>& entries, int64_t countOverride = -1);

// The fields of a sound object ('SFX ', base type 19) after its header.
struct SfxFields {
    uint16_t sfxFlags = 0;  // 0x2 positional, 0x4 loop, 0x8 attached, 0x200 environmental stream, 0x400 player speech
    uint16_t freq = 0;      // pitch in semitones: freq * freqm
    float freqm = 1.0f;
    uint32_t soundId = 0;
    uint32_t attachId = 0;
    uint8_t priority = 0;
    uint8_t volume = 100;   // percent
    float pos[3] = {0, 0, 0};
    float innerRadius = 0;
    float outerRadius = 0;
};
std::vector<uint8_t> sfxAsset(uint32_t id, uint16_t flags, const SfxFields& fields, const std::vector<Link>& links);

// The name hash the packages use for ids.
uint32_t nameId(const std::string& name);

}  // namespace objwrite
