// NPC assets are checked against their header, their NPC part and their
// links before anything reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/xObjAsset.h"
#include "game/npc/zNPCCommon.h"

namespace {

constexpr uint32_t kVIL = 0x56494C20;

// An NPC asset as stored (big-endian): the base header, the entity header,
// the NPC part and its links, cut to the size given.
std::vector<uint8_t> npcAsset(uint32_t id, uint8_t links, size_t size) {
    std::vector<uint8_t> b(std::max<size_t>(size, 108 + 32u * links), 0);
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    be32(0, id);
    b[4] = 43;
    b[5] = links;
    be32(84, 0x1);          // NPC flags
    be32(88, 0xAABBCCDD);   // model name hash
    be32(92, 0x11223344);   // settings id
    be32(96, 0x55667788);   // first move point
    b.resize(size);
    return b;
}

TEST(NPCAsset, ShortAssetsAreRefusedAndWholeOnesSwapped) {
    struct Case {
        size_t size;
        uint8_t links;
        int32_t usable;
    };
    const Case cases[] = {
        {80, 0, 0},         // shorter than the entity header
        {100, 0, 0},        // the NPC part cut short
        {108, 0, 1},        // header and NPC part, no links
        {108 + 31, 1, 0},   // a link runs past the end
        {108 + 32, 1, 1},
        {108 + 64, 2, 1},
    };
    uint32_t id = 0x7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes = npcAsset(++id, c.links, c.size);
        alignas(8) uint8_t data[256] = {};
        std::memcpy(data, bytes.data(), bytes.size());
        EXPECT_EQ(xObjAssetPrepare(kVIL, data, uint32_t(bytes.size())), c.usable);
        if (!c.usable) continue;
        const auto* part = reinterpret_cast<const zNPCAssetPart*>(data + 84);
        EXPECT_EQ(part->npcFlags, 0x1u);
        EXPECT_EQ(part->modelNameHash, 0xAABBCCDDu);
        EXPECT_EQ(part->settingsId, 0x11223344u);
        EXPECT_EQ(part->firstMovepoint, 0x55667788u);
    }
}

}  // namespace
