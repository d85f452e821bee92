/*
 * Adds up the saved-state bits a package's objects will take, so a scene too large for its block
 * can be refused. AddSceneSaveBits passes each asset through objectBaseType, keeps the objects
 * that persist, and adds the size the game's own tables give for their base type. The running
 * total lives in the caller's SaveBudget, which can be carried from one package to the next before
 * CheckSceneSaveBits compares it with the limit.
 */
#include "tools/common/scene_save_budget.h"

#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/scene/zScenePersist.h"

namespace pkgtool {
namespace {

constexpr uint32_t kDynaType = 0x44594E41;  // 'DYNA'
constexpr uint16_t kPersistentFlag = 0x02;

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | uint32_t(d[at + 3]);
}

// The base type an object asset's object gets, or -1 for an asset that makes
// no object.
int32_t objectBaseType(const AssetSpec& a) {
    // Eight bytes cover the type byte at 4 and the flags at 6 and 7, so AddSceneSaveBits can read
    // the flags of any asset that gets a type here.
    if (a.data.size() < 8) return -1;  // the scene refuses it
    // For this asset type the base type comes from the dynamic_types row whose name hashes to the
    // word at byte 8, hence the longer minimum of 12 bytes.
    if (a.type == kDynaType) {
        if (a.data.size() < 12) return -1;
        const uint32_t hash = be32(a.data, 8);
        for (uint32_t row = 0; row < dynamic_type_count; ++row)
            if (xStrHash(dynamic_types[row].name) == hash) return int32_t(dynamic_types[row].baseType);
        return -1;
    }
    for (const zSceneObjectInstanceDesc* d = sInitTable; d->name; ++d)
        if (d->assetType == a.type) return a.data[4];
    return -1;
}

}  // namespace

void AddSceneSaveBits(const PackageSpec& spec, SaveBudget* budget) {
    // Only a budget still at zero gets the header, so a second package added to it does not count
    // the header twice.
    if (budget->bits == 0) budget->bits = kSceneSaveHeaderBits;
    for (const AssetSpec& a : spec.assets) {
        const int32_t type = objectBaseType(a);
        if (type < 0) continue;
        const uint16_t flags = uint16_t(a.data[6] << 8 | a.data[7]);
        if (!(flags & kPersistentFlag) && !zSceneTypeAlwaysPersistent(uint32_t(type))) continue;
        const uint32_t bits = zSceneSaveBitsOfType(uint32_t(type));
        // A persistent object whose type saves nothing is left out of the object count too, which
        // keeps the number in the error message to objects that cost bits.
        if (bits == 0) continue;
        budget->bits += bits;
        ++budget->objects;
    }
}

SaveBudget SceneSaveBits(const PackageSpec& spec) {
    SaveBudget b;
    AddSceneSaveBits(spec, &b);
    return b;
}

uint32_t SceneSaveLimitBits() { return kSceneSaveBlockBits; }

std::string CheckSceneSaveBits(const SaveBudget& budget) {
    // A total exactly equal to the block size still fits.
    if (budget.bits <= kSceneSaveBlockBits) return "";
    return "the scene's " + std::to_string(budget.objects) + " persistent objects need " +
           std::to_string(budget.bits) + " bits of saved state, more than the " +
           std::to_string(kSceneSaveBlockBits) + " a scene's block holds";
}

}  // namespace pkgtool
