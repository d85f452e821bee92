/*
 * Serialises plain field structs into the byte layouts of a level's assets. Each builder appends
 * its fields in record order to a fresh Bytes and returns the result, so the order of the calls is
 * the format and no state is shared. motionAsset and motionPlace belong together: one makes the
 * motion block, the other tells where it goes inside its owner.
 */
#include "tools/common/world_assets.h"

#include "engine/util/xString.h"
#include "tools/common/objasset_writer.h"

namespace objwrite {

std::vector<uint8_t> modelInfoAsset(const ModelInfo& info) {
    Bytes out;
    out.u8('F').u8('N').u8('I').u8('M');
    // An override of 0 or more replaces only the stored count; the entries themselves are still
    // all written.
    out.u32(info.countOverride >= 0 ? uint32_t(info.countOverride) : uint32_t(info.entries.size()));
    out.u32(info.animTableId).u32(0).u32(info.brainHash);
    for (const ModelInfoEntry& e : info.entries) {
        out.u32(e.modelId).u16(e.flags).u8(e.parent).u8(e.bone);
        for (int i = 0; i < 12; ++i) out.u32(0);
    }
    // Each parameter: the name's hash, n, and the text with its NUL from
    // byte 5, in a record of 8 + 4n bytes.
    for (const ModelParam& p : info.params) {
        const size_t text = p.value.size() + 1;
        // Three text bytes fit in the fixed 8, and n counts the extra words, rounded up. The value
        // "10.5" needs 5 bytes with its NUL, so n is 1 and the record 12 bytes long.
        const size_t n = text > 3 ? (text - 3 + 3) / 4 : 0;
        out.u32(xStrHash(p.name.c_str())).u8(uint8_t(n));
        for (char c : p.value) out.u8(uint8_t(c));
        // Starts right after the text, so the first zero is the NUL and the rest pad the record.
        // For "10.5" these are bytes 9 to 11.
        for (size_t at = 5 + p.value.size(); at < 8 + 4 * n; ++at) out.u8(0);
    }
    return out.data();
}

std::vector<uint8_t> animListAsset(const std::vector<uint32_t>& anims) {
    Bytes out;
    // The size is fixed at 40 bytes: ids past the tenth are dropped.
    for (size_t i = 0; i < 10; ++i) out.u32(i < anims.size() ? anims[i] : 0);
    return out.data();
}

std::vector<uint8_t> markerAsset(const float pos[3]) {
    Bytes out;
    for (int i = 0; i < 3; ++i) out.f32(pos[i]);
    return out.data();
}

std::vector<uint8_t> movePointBody(const MovePointFields& f) {
    Bytes out;
    for (float v : f.pos) out.f32(v);
    // The number of following ids must match the list written last, since it is stored here ahead
    // of them.
    out.u16(f.weight).u8(f.on).u8(f.curve).u16(0).u16(uint16_t(f.next.size()));
    out.f32(f.delay).f32(f.zoneRadius).f32(f.arenaRadius);
    for (uint32_t id : f.next) out.u32(id);
    return out.data();
}

std::vector<uint8_t> portalBody(const PortalFields& f) {
    Bytes out;
    out.u32(f.cameraId).u32(f.markerId).f32(f.angle);
    // The scene name takes exactly four bytes: a shorter one is filled with spaces, a longer one
    // is cut.
    for (size_t i = 0; i < 4; ++i) out.u8(i < f.scene.size() ? uint8_t(f.scene[i]) : uint8_t(' '));
    return out.data();
}

std::vector<uint8_t> surfaceBody(const SurfaceFields& f) {
    Bytes out;
    out.u8(f.damageType).u8(f.sticky).u8(f.damageFlags).u8(0).u8(0).u8(f.slideStart).u8(f.slideStop).u8(f.physics);
    out.f32(f.friction);
    // The material effects, three unused words, then no texture-frame or
    // texture-coordinate animation.
    out.u32(f.matfxFlags).u32(f.bumpmapId).u32(f.envmapId).f32(f.shininess).f32(f.bumpiness);
    // These 59 zero words, 236 bytes, bring the record to offset 268, where the on byte goes; the
    // fields after it complete the 292 bytes.
    for (int i = 0; i < 3 + 1 + 6 + 1 + 48; ++i) out.u32(0);
    out.u8(f.on).u8(0).u8(0).u8(0);
    out.f32(f.outOfBoundsDelay);
    for (int i = 0; i < 4; ++i) out.f32(0);
    return out.data();
}

std::vector<uint8_t> mapperAsset(const std::vector<MapperRow>& rows) {
    Bytes out;
    out.u32(0).u32(uint32_t(rows.size()));
    for (const MapperRow& r : rows) out.u32(r.surfaceId).u32(r.material);
    return out.data();
}

std::vector<uint8_t> motionAsset(const MotionFields& m) {
    Bytes out;
    out.u8(m.type).u8(m.banking).u16(m.flags);
    // Only the fields of the chosen type are written. Type 2 and unknown types leave everything
    // after the first four bytes zero.
    switch (m.type) {
    case 0:
        for (float v : m.er) out.f32(v);
        break;
    case 1:
        for (float v : m.orbit) out.f32(v);
        break;
    case 3:
        out.u32(m.mpFlags).u32(m.mpStart).f32(m.mpSpeed);
        break;
    case 4:
        for (uint8_t b : m.mech) out.u8(b);
        for (float v : m.mechValues) out.f32(v);
        break;
    case 5:
        out.u32(0);
        for (float v : m.pen) out.f32(v);
        break;
    default:
        break;
    }
    std::vector<uint8_t> bytes = out.data();
    // The variants differ in length, from 16 bytes for type 3 to the full 48 for type 4, so
    // shorter ones are filled with zeros to the fixed size.
    bytes.resize(48, 0);
    return bytes;
}

int motionPlace(const std::string& assetType) {
    if (assetType == "PLAT") return 60;  // after the platform part
    if (assetType == "PEND") return 0;
    if (assetType == "BUTN") return 24;  // after the button's fields
    return -1;
}

}  // namespace objwrite
