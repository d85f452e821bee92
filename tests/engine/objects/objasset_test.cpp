/*
 * Checks the step that turns big-endian asset bytes into host order in place, before objects point
 * into them. The type code selects the layout: header first, then the type's own fields, then the
 * links behind them. Preparing the same asset again must leave it alone, while newly loaded bytes
 * must be swapped. Counts that reach past the given size are cut down, and an asset too short for
 * its record or badly aligned is refused.
 */
#include "engine/objects/xBase.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>

namespace {

constexpr uint32_t kGroup = 0x47525550;    // GRUP
constexpr uint32_t kCounter = 0x434E5452;  // CNTR
constexpr uint32_t kTrigger = 0x54524947;  // TRIG
constexpr uint32_t kTimer = 0x54494D52;    // TIMR
constexpr uint32_t kUnlaidType = 0x50524A54;  // PRJT: no layout described here

TEST(ObjAsset, HeaderAndLinksSwapOnce) {
    objwrite::Link l;
    l.sourceEvent = 0x0102;
    l.targetEvent = 0x0304;
    l.targetId = 0xAABBCCDD;
    l.params[1] = -2.5f;
    l.paramObjectId = 7;
    l.senderId = 8;
    std::vector<uint8_t> bytes = objwrite::counterAsset(0x11223344, 0x0203, -2, {l});
    // A counter's record takes 12 bytes and one link 32, so the link is read from byte 12 below.
    ASSERT_EQ(bytes.size(), 12u + 32u);
    // A second swap would undo the first and turn the id back into 0x44332211.
    for (int pass = 0; pass < 3; ++pass) {  // asking again changes nothing
        ASSERT_TRUE(xObjAssetPrepare(kCounter, bytes.data(), uint32_t(bytes.size())));
        const xBaseAsset* h = reinterpret_cast<const xBaseAsset*>(bytes.data());
        EXPECT_EQ(h->id, 0x11223344u);
        EXPECT_EQ(h->baseType, 22);
        EXPECT_EQ(h->linkCount, 1);
        EXPECT_EQ(h->flags, 0x0203);
        const xLinkAsset* k = reinterpret_cast<const xLinkAsset*>(bytes.data() + 12);
        EXPECT_EQ(k->sourceEvent, 0x0102);
        EXPECT_EQ(k->targetEvent, 0x0304);
        EXPECT_EQ(k->targetId, 0xAABBCCDDu);
        EXPECT_FLOAT_EQ(k->params[1], -2.5f);
        EXPECT_EQ(k->paramObjectId, 7u);
        EXPECT_EQ(k->senderId, 8u);
    }
}

TEST(ObjAsset, FreshDataAtTheSameAddressIsSwappedAgain) {
    std::vector<uint8_t> bytes = objwrite::counterAsset(0x0A0B0C0D, 1, 3, {});
    const std::vector<uint8_t> disc = bytes;
    ASSERT_TRUE(xObjAssetPrepare(kCounter, bytes.data(), uint32_t(bytes.size())));
    // Assigning a vector of equal size reuses its storage, so the address stays the same while the
    // bytes are in disc order again. The address alone thus cannot tell whether an asset has been
    // swapped.
    bytes = disc;  // a reload into the same memory
    ASSERT_TRUE(xObjAssetPrepare(kCounter, bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(reinterpret_cast<const xBaseAsset*>(bytes.data())->id, 0x0A0B0C0Du);
}

struct BadCase {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
    uint32_t size;  // 0: all the bytes
    int32_t usable;
    int linksAfter;  // -1: not checked
};

TEST(ObjAsset, BadInputIsRefusedOrClamped) {
    std::vector<uint8_t> twoLinks = objwrite::objectAsset(5, 1, 1, {}, {{}, {}});
    std::vector<uint8_t> counterClaimingFour = objwrite::counterAsset(6, 1, 0, {{}});
    // Byte 5 of the header is the link count. Only one link is present, so the claim of 4 has to
    // come down to 1.
    counterClaimingFour[5] = 4;
    std::vector<uint8_t> groupClaimingMany = objwrite::groupAsset(7, 1, 0, {1, 2}, {{}});
    // Sets the high byte of the big-endian item count, turning 2 into 0x0102, or 258.
    groupClaimingMany[8] = 0x01;  // 256 + 2 items claimed
    BadCase cases[] = {
        {"shorter than the header", kTrigger, {0, 0, 0, 1, 1, 0}, 0, 0, -1},
        {"empty", kTrigger, {}, 0, 0, -1},
        {"counter shorter than its record", kCounter, objwrite::counterAsset(6, 1, 0, {}), 10, 0, -1},
        {"link count past the bytes", kCounter, counterClaimingFour, 0, 1, 1},
        {"group items past the bytes", kGroup, groupClaimingMany, 0, 1, 0},
    };
    for (BadCase& c : cases) {
        uint32_t size = c.size ? c.size : uint32_t(c.bytes.size());
        // The empty case passes a null pointer along with size 0.
        void* data = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_EQ(xObjAssetPrepare(c.type, data, size), c.usable) << c.name;
        if (c.linksAfter >= 0) {
            EXPECT_EQ(reinterpret_cast<const xBaseAsset*>(c.bytes.data())->linkCount, c.linksAfter) << c.name;
        }
    }
    const xGroupAsset* g = reinterpret_cast<const xGroupAsset*>(cases[4].bytes.data());
    // The group has 12 + 2 × 4 + 32 = 52 bytes, so the count is cut to (52 - 12) / 4 = 10. The
    // link's bytes are then taken as items, which is why no link is left.
    EXPECT_EQ(g->itemCount, (cases[4].bytes.size() - 12) / 4);
}

TEST(ObjAsset, MisalignedAssetIsRefused) {
    std::vector<uint8_t> disc = objwrite::counterAsset(9, 1, 3, {});
    alignas(4) uint8_t buffer[64] = {};
    // Two bytes past a 4-byte boundary, where 32-bit fields may not be accessed directly.
    std::copy(disc.begin(), disc.end(), buffer + 2);
    EXPECT_EQ(xObjAssetPrepare(kCounter, buffer + 2, uint32_t(disc.size())), 0);
    // The last byte of the big-endian id. A swap would have moved the 9 to the front of the id.
    EXPECT_EQ(buffer[2 + 3], 9);  // left as it was
}

TEST(ObjAsset, UnknownTypeSwapsHeaderOnly) {
    std::vector<uint8_t> bytes = objwrite::objectAsset(0x01020304, 1, 0x0100, {0x12, 0x34}, {});
    ASSERT_TRUE(xObjAssetPrepare(kUnlaidType, bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(reinterpret_cast<const xBaseAsset*>(bytes.data())->id, 0x01020304u);
    // Byte 8 is the first one after the header.
    EXPECT_EQ(bytes[8], 0x12);  // the type's own bytes are its owner's
}

TEST(ObjAsset, TimerSecondsAndRangeSwapAndItsLinksFollow) {
    objwrite::Link l;
    l.sourceEvent = 20;
    l.targetEvent = 16;
    l.targetId = 0xCAFEF00D;
    // 2.5 and 0.25 seconds, big-endian.
    std::vector<uint8_t> bytes =
        objwrite::objectAsset(0x0A0B0C0D, 14, 1, {0x40, 0x20, 0, 0, 0x3E, 0x80, 0, 0}, {l});
    ASSERT_TRUE(xObjAssetPrepare(kTimer, bytes.data(), uint32_t(bytes.size())));
    float v[2];
    // Copied out with memcpy, since the buffer holds bytes and not float objects.
    std::memcpy(v, bytes.data() + 8, sizeof v);
    EXPECT_FLOAT_EQ(v[0], 2.5f);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    // The header's 8 bytes and two floats put the links at byte 16.
    const xLinkAsset* k = reinterpret_cast<const xLinkAsset*>(bytes.data() + 16);
    EXPECT_EQ(k->sourceEvent, 20);
    EXPECT_EQ(k->targetId, 0xCAFEF00Du);
    // Too short for its two floats: refused.
    std::vector<uint8_t> shortTimer = objwrite::objectAsset(0x0A0B0C0E, 14, 1, {0x40, 0x20, 0, 0}, {});
    // Header and one float make 12 bytes, where the timer's record needs 16.
    EXPECT_FALSE(xObjAssetPrepare(kTimer, shortTimer.data(), uint32_t(shortTimer.size())));
}

}  // namespace
