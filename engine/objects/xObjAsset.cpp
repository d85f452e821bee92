#include "engine/objects/xObjAsset.h"

#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntMotion.h"
#include "engine/fx/xFog.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xMovePoint.h"
#include "engine/particles/xParEmitter.h"
#include "engine/sfx/xSFX.h"
#include "sdk/os/os.h"

#include <bit>
#include <cstring>
#include <unordered_map>

const xSwapField xBaseAssetFields[3] = {{4, 1}, {1, 2}, {2, 1}};
const xSwapField xLinkAssetFields[2] = {{2, 2}, {4, 7}};

namespace {

constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

struct DynaLayoutRow {
    uint32_t typeHash;
    xObjAssetLayout layout;
};
DynaLayoutRow sDynaLayouts[32];
uint32_t sDynaLayoutCount = 0;

int32_t dynaLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 1}};  // the type hash
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 1)) return -1;
    uint32_t hash;
    std::memcpy(&hash, data + sizeof(xBaseAsset), sizeof hash);
    for (uint32_t i = 0; i < sDynaLayoutCount; ++i)
        if (sDynaLayouts[i].typeHash == hash) return sDynaLayouts[i].layout(data, size);
    return 0;  // each dynamic type's own part is its owner's
}

// Movers: the entity part, the type's own words, the motion, then the links.
// An asset too short for its motion is refused.
int32_t moverLayout(uint8_t* data, uint32_t size, uint32_t motionAt, const xSwapField* own, size_t nown) {
    if (xEntAssetLayout(data, size) < 0) return -1;
    if (size < motionAt + sizeof(xEntMotionAsset)) return -1;
    if (nown && !xSwapRecord(data + sizeof(xEntAsset), motionAt - sizeof(xEntAsset), own, nown)) return -1;
    xEntMotionAssetLayout(data + motionAt, size - motionAt);
    return static_cast<int32_t>(motionAt + sizeof(xEntMotionAsset));
}

// Trigger: four points, the one-way direction and its flags word (sixteen
// words), then the links. An asset too short for them is refused.
int32_t triggerLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 16}};
    constexpr uint32_t kLinksAt = 148;
    if (xEntAssetLayout(data, size) < 0 || size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xEntAsset), kLinksAt - sizeof(xEntAsset), own, 1)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Pickup: the id of its pickup table row, its flags and a pad half-word,
// then the links. An asset too short for them is refused.
int32_t pickupLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 1}, {2, 2}};
    constexpr uint32_t kLinksAt = 92;
    if (xEntAssetLayout(data, size) < 0 || size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xEntAsset), kLinksAt - sizeof(xEntAsset), own, 2)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Platform: subtype, a pad byte, its flags, then fourteen words by subtype.
int32_t platformLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{1, 2}, {2, 1}, {4, 14}};
    return moverLayout(data, size, 144, own, 3);
}

int32_t pendulumLayout(uint8_t* data, uint32_t size) { return moverLayout(data, size, 84, nullptr, 0); }

// Button: pressed model, method, a word not read, reset on timer, reset delay, presser mask.
int32_t buttonLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 6}};
    return moverLayout(data, size, 108, own, 1);
}
// Entities whose own part is words and bytes of fixed size, then the links:
// an asset too short for its own part is refused.
int32_t fixedEntLayout(uint8_t* data, uint32_t size, uint32_t linksAt, const xSwapField* own, size_t nown) {
    if (xEntAssetLayout(data, size) < 0 || size < linksAt) return -1;
    if (!xSwapRecord(data + sizeof(xEntAsset), linksAt - sizeof(xEntAsset), own, nown)) return -1;
    return static_cast<int32_t>(linksAt);
}

// Simple object: two words not read, its collision flags byte and three
// more; a track object 60 bytes more.
int32_t simpleLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 2}, {1, 4}};
    return fixedEntLayout(data, size, 96, own, 2);
}
int32_t trackLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 2}, {1, 4}, {1, 60}};
    return fixedEntLayout(data, size, 156, own, 3);
}

// Destructible: two words not read, hit points, a word, the hit mask, the
// collision and effect bytes and ten more, then six asset ids.
int32_t destructLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 5}, {1, 12}, {4, 6}};
    return fixedEntLayout(data, size, 140, own, 3);
}

// Hangable: flags, pivot height, length, gravity, two words, the grab delay
// and a word.
int32_t hangableLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 8}};
    return fixedEntLayout(data, size, 116, own, 1);
}

// Electric generator: the source offset, four bytes (the flags second), the
// on time and the animation id.
int32_t generatorLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 3}, {1, 4}, {4, 2}};
    return fixedEntLayout(data, size, 108, own, 3);
}

// Light: kind and effect bytes, a half-word, the flags, colour, three words,
// the cone angle, position, radius and the followed entity's id.
int32_t lightLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{1, 2}, {2, 1}, {4, 14}};
    constexpr uint32_t kLinksAt = 68;
    if (size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 3)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Cutscene manager: the cutscene id, two words, the emitters' start and
// end times and ids (15 each), then the links.
int32_t cutsceneMgrLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 48}};
    constexpr uint32_t kLinksAt = 200;
    if (size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 1)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Script: the start time and the entry count, then the entries of 32 bytes
// (time, target, event, four parameters, parameter object) and the links. A
// count that runs past the asset refuses it.
int32_t scriptLayout(uint8_t* data, uint32_t size) {
    static const xSwapField head[] = {{4, 2}};
    static const xSwapField entry[] = {{4, 8}};
    constexpr uint32_t kEntriesAt = 16, kEntrySize = 32;
    if (size < kEntriesAt) return -1;
    xSwapRecord(data + sizeof(xBaseAsset), kEntriesAt - sizeof(xBaseAsset), head, 1);
    uint32_t count;
    std::memcpy(&count, data + 12, sizeof count);
    if (count > (size - kEntriesAt) / kEntrySize) return -1;
    for (uint32_t i = 0; i < count; ++i) xSwapRecord(data + kEntriesAt + i * kEntrySize, kEntrySize, entry, 1);
    return static_cast<int32_t>(kEntriesAt + count * kEntrySize);
}

// Portal: camera marker id, arrival marker id and angle; the scene id's four
// characters stay as they are.
int32_t portalLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 3}, {1, 4}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 2)) return -1;
    return sizeof(xBaseAsset) + 16;
}

// Environment: fifteen words of world, camera, climate, light-kit and mapper
// fields, then the links.
int32_t envLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 15}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 1)) return -1;
    return sizeof(xBaseAsset) + 60;
}

// Timer: the seconds and their random range.
int32_t timerLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 2}};
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 1)) return -1;
    return sizeof(xBaseAsset) + 8;
}

// Surface: damage, sticky and physics bytes, friction, 32 bytes kept as on
// the disc, the two texture-frame entries and two texture-coordinate layers
// with their flags, the on-at-start byte and its pad, the out-of-bounds delay
// and four more floats; the links follow at 300. An asset too short for them
// is refused.
int32_t surfaceLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{1, 8}, {4, 1}, {1, 32}, {4, 1}, {2, 2}, {4, 2}, {2, 2},
                                        {4, 2}, {4, 1}, {4, 48}, {1, 4}, {4, 5}};
    constexpr uint32_t kLinksAt = 300;
    if (size < kLinksAt) return -1;
    if (!xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 12)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// NPC: the entity header, the 24-byte NPC part (six words), then the links;
// an asset shorter than all of them makes no NPC.
int32_t npcLayout(uint8_t* data, uint32_t size) {
    constexpr uint32_t kNPCPartAt = 84, kLinksAt = 108;
    if (xEntAssetLayout(data, size) < 0 || size < kLinksAt) return -1;
    const xBaseAsset* header = reinterpret_cast<const xBaseAsset*>(data);
    if (uint64_t(kLinksAt) + uint64_t(header->linkCount) * sizeof(xLinkAsset) > size) {
        OSReport("NPC asset 0x%08X: %u links run past its %u bytes\n", header->id, header->linkCount, size);
        return -1;
    }
    static const xSwapField part[] = {{4, 6}};
    xSwapRecord(data + kNPCPartAt, kLinksAt - kNPCPartAt, part, 1);
    return static_cast<int32_t>(kLinksAt);
}

// Interface object: the entity header, its flags, size, texture and four
// texture coordinates; the links follow at 128.
int32_t uiLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 1}, {2, 2}, {4, 1}, {4, 8}};
    constexpr uint32_t kLinksAt = 128;
    if (size < kLinksAt || xEntAssetLayout(data, size) < 0) return -1;
    if (!xSwapRecord(data + sizeof(xEntAsset), kLinksAt - sizeof(xEntAsset), fields, 4)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Interface text object: the interface asset, then its text flags, style and
// font bytes, text id, two colours, insets, pitch, character size and
// greatest height; the links follow at 164.
int32_t uiFontLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 1}, {1, 2}, {4, 1}, {1, 8}, {2, 4}, {2, 4}, {4, 1}};
    constexpr uint32_t kLinksAt = 164;
    if (size < kLinksAt || uiLayout(data, size) < 0) return -1;
    if (!xSwapRecord(data + 128, kLinksAt - 128, fields, 7)) return -1;
    return static_cast<int32_t>(kLinksAt);
}

// Conditional: the constant, the variable's hash, the operator and the object id.
int32_t conditionalLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 4}};
    constexpr uint32_t kLinksAt = 24;
    if (size < kLinksAt) return -1;
    xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 1);
    return static_cast<int32_t>(kLinksAt);
}

// Gust: flags, the volume and effect volume ids, the velocity, the fade time
// and the particle amount.
int32_t gustLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 8}};
    constexpr uint32_t kLinksAt = 40;
    if (size < kLinksAt) return -1;
    xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 1);
    return static_cast<int32_t>(kLinksAt);
}

// Volume: flags, the stored bound (the quick-cull bytes and box, the bound
// type and its pad, the bound's words with the occluder's turn and pivot).
int32_t volumeLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{4, 1}, {1, 8}, {4, 6}, {1, 4}, {4, 13}};
    constexpr uint32_t kLinksAt = 100;
    if (size < kLinksAt) return -1;
    xSwapRecord(data + sizeof(xBaseAsset), kLinksAt - sizeof(xBaseAsset), fields, 5);
    return static_cast<int32_t>(kLinksAt);
}

// Boulder: eighteen words of physics, flags, lifetime, hit points and impact sound.
int32_t boulderLayout(uint8_t* data, uint32_t size) {
    static const xSwapField own[] = {{4, 18}};
    return fixedEntLayout(data, size, 156, own, 1);
}

// Dispatcher: its links follow the header.
int32_t dispatcherLayout(uint8_t*, uint32_t) { return sizeof(xBaseAsset); }

struct LayoutRow {
    uint32_t type;
    xObjAssetLayout layout;
};

const LayoutRow kLayouts[] = {
    {fourcc("GRUP"), xGroupAssetLayout},
    {fourcc("CNTR"), xCounterAssetLayout},
    {fourcc("DYNA"), dynaLayout},
    // Entity assets: the entity header; the own part of the types without a
    // motion is their owner's.
    {fourcc("TRIG"), triggerLayout}, {fourcc("PKUP"), pickupLayout}, {fourcc("SIMP"), simpleLayout},
    {fourcc("TRCK"), trackLayout}, {fourcc("PLAT"), platformLayout}, {fourcc("PEND"), pendulumLayout},
    {fourcc("HANG"), hangableLayout}, {fourcc("DSTR"), destructLayout}, {fourcc("BOUL"), boulderLayout},
    {fourcc("VIL "), npcLayout}, {fourcc("BUTN"), buttonLayout}, {fourcc("PLYR"), xEntPlayerAssetLayout},
    {fourcc("UI  "), uiLayout}, {fourcc("UIFT"), uiFontLayout}, {fourcc("EGEN"), generatorLayout},
    {fourcc("LITE"), lightLayout},
    {fourcc("SCRP"), scriptLayout},
    {fourcc("CSNM"), cutsceneMgrLayout},
    {fourcc("DSCO"), xDiscoFloorAssetLayout},
    {fourcc("SFX "), xSFXAssetLayout},
    {fourcc("MVPT"), xMovePointAssetLayout},
    {fourcc("CAM "), xCamAssetLayout},
    {fourcc("PORT"), portalLayout},
    {fourcc("DPAT"), dispatcherLayout},
    {fourcc("ENV "), envLayout},
    {fourcc("TIMR"), timerLayout},
    {fourcc("COND"), conditionalLayout},
    {fourcc("GUST"), gustLayout},
    {fourcc("VOLU"), volumeLayout},
    {fourcc("SURF"), surfaceLayout},
    {fourcc("PARS"), xParSysAssetLayout},
    {fourcc("PARE"), xParEmitterAssetLayout},
    {fourcc("PARP"), xParEmitterPropsAssetLayout},
    {fourcc("FOG "), xFogAssetLayout},
};

struct Prepared {
    uint64_t fingerprint;  // id and flags once in host order
    int32_t usable;
};

// Keyed by address: a reloaded package may put fresh (big-endian) data at the
// same place, which the fingerprint tells apart.
std::unordered_map<const void*, Prepared>& prepared() {
    static std::unordered_map<const void*, Prepared> table;
    return table;
}

uint64_t fingerprint(const void* data) {
    const xBaseAsset* a = static_cast<const xBaseAsset*>(data);
    return (uint64_t(a->id) << 16) | a->flags;
}

}  // namespace

uint32_t xSwapRecord(void* data, uint32_t size, const xSwapField* fields, size_t nfields) {
    uint64_t total = 0;
    for (size_t i = 0; i < nfields; ++i) total += uint64_t(fields[i].width) * fields[i].count;
    if (total > size) return 0;
    if constexpr (std::endian::native == std::endian::little) {
        uint8_t* p = static_cast<uint8_t*>(data);
        for (size_t i = 0; i < nfields; ++i)
            for (uint32_t k = 0; k < fields[i].count; ++k, p += fields[i].width) {
                if (fields[i].width == 2) {
                    uint16_t v;
                    std::memcpy(&v, p, 2);
                    v = __builtin_bswap16(v);
                    std::memcpy(p, &v, 2);
                } else if (fields[i].width == 4) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    v = __builtin_bswap32(v);
                    std::memcpy(p, &v, 4);
                }
            }
    }
    return static_cast<uint32_t>(total);
}

int32_t xObjAssetPrepare(uint32_t type, void* data, uint32_t size) {
    if (!data || size < sizeof(xBaseAsset)) {
        OSReport("object asset of %u bytes is shorter than its header, refused\n", data ? size : 0);
        return 0;
    }
    // Objects read their asset through records in place.
    if (reinterpret_cast<uintptr_t>(data) % alignof(xBaseAsset) != 0) {
        OSReport("object asset at %p is not 4-byte aligned, refused\n", data);
        return 0;
    }
    auto found = prepared().find(data);
    if (found != prepared().end() && found->second.fingerprint == fingerprint(data)) return found->second.usable;

    uint8_t* bytes = static_cast<uint8_t*>(data);
    xSwapRecord(bytes, size, xBaseAssetFields, 3);
    xBaseAsset* header = static_cast<xBaseAsset*>(data);

    int32_t linksAt = 0;
    for (const LayoutRow& row : kLayouts)
        if (row.type == type) linksAt = row.layout(bytes, size);

    int32_t usable = 1;
    if (linksAt < 0) {
        OSReport("object asset 0x%08X is shorter than its record, refused\n", header->id);
        usable = 0;
    } else if (linksAt > 0 && header->linkCount > 0) {
        uint32_t fit = (size - static_cast<uint32_t>(linksAt)) / sizeof(xLinkAsset);
        if (header->linkCount > fit) {
            OSReport("object asset 0x%08X: %u links run past its %u bytes, %u kept\n", header->id,
                     header->linkCount, size, fit);
            header->linkCount = static_cast<uint8_t>(fit);
        }
        for (uint32_t i = 0; i < header->linkCount; ++i)
            xSwapRecord(bytes + linksAt + i * sizeof(xLinkAsset), sizeof(xLinkAsset), xLinkAssetFields, 2);
    }
    prepared()[data] = Prepared{fingerprint(data), usable};
    return usable;
}

void xObjAssetSetDynaLayout(uint32_t typeHash, xObjAssetLayout layout) {
    for (uint32_t i = 0; i < sDynaLayoutCount; ++i)
        if (sDynaLayouts[i].typeHash == typeHash) {
            sDynaLayouts[i].layout = layout;
            return;
        }
    if (sDynaLayoutCount < sizeof(sDynaLayouts) / sizeof(sDynaLayouts[0]))
        sDynaLayouts[sDynaLayoutCount++] = DynaLayoutRow{typeHash, layout};
}

void xObjAssetForgetAll() { prepared().clear(); }
