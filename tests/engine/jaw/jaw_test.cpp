/*
 * Checks the search for a sound's jaw track in an asset and the reading of the mouth opening from
 * it at a given time. The search returns a pointer into the asset, which the evaluation then
 * reads, so the asset has to stay alive. Most of the cases damage one word of a well-formed asset
 * and check that the search refuses the entry.
 */
#include "engine/jaw/xJaw.h"

#include "tools/common/track_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using trackwrite::JawTrack;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Writes the highest byte first, the order in which the asset stores its words.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(Jaw, SamplesInterpolateAtSixtyPerSecond) {
    std::vector<uint8_t> asset = trackwrite::jawAsset({{7, {0, 255, 0}}});
    void* track = xJaw_FindInAsset(asset.data(), uint32_t(asset.size()), 7);
    // The entry count takes 4 bytes and the single entry 12, so the track starts at 16.
    ASSERT_EQ(track, asset.data() + 16);
    struct Case {
        // Samples are 1/60 second apart, so 1/120 lies halfway between 0 and 255 and gives 0.5.
        // Times before the start, past the last sample or not a number give a closed mouth.
        float time, open;
    } cases[] = {{1.0f / 120, 0.5f}, {0, 0}, {1.0f / 60, 1.0f}, {1.5f / 60, 0.5f}, {2.0f / 60, 0},
                 {1.0f, 0},          {-0.01f, 0}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(xJaw_EvalData(track, c.time), c.open) << c.time;
    EXPECT_EQ(xJaw_EvalData(nullptr, 0.01f), 0.0f);
}

TEST(Jaw, AByteReversedCountIsPutRightOnceInPlace) {
    std::vector<uint8_t> asset = trackwrite::jawAsset({{7, {0, 255, 0}}});
    put32(asset, 16, 0x03000000);  // 3, stored the other way round
    void* track = xJaw_FindInAsset(asset.data(), uint32_t(asset.size()), 7);
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(xJaw_EvalData(track, 1.0f / 120), 0.5f);
    // The count's bytes now read 0, 0, 0, 3, and the second evaluation must not turn them round
    // again.
    EXPECT_EQ(asset[19], 3);
    EXPECT_EQ(asset[16], 0);
    EXPECT_FLOAT_EQ(xJaw_EvalData(track, 1.0f / 120), 0.5f);
}

TEST(Jaw, EntriesAreSearchedInOrder) {
    std::vector<uint8_t> asset = trackwrite::jawAsset({{7, {1, 2}}, {9, {10, 20, 30}}, {9, {99, 99}}});
    auto* track = static_cast<uint8_t*>(xJaw_FindInAsset(asset.data(), uint32_t(asset.size()), 9));
    ASSERT_NE(track, nullptr);
    // The samples follow the 4-byte count. The value 10 shows that the first of the two entries
    // for sound 9 was taken.
    EXPECT_EQ(track[4], 10);
    EXPECT_EQ(xJaw_FindInAsset(asset.data(), uint32_t(asset.size()), 8), nullptr);
}

// Counts, offsets and sample counts that do not fit the asset are refused;
// a later good entry for the same sound is still found.
TEST(Jaw, EntriesThatDoNotFitTheirAssetAreRefused) {
    struct Case {
        const char* name;
        // With two entries the first track starts at 4 + 24 = 28. A count of 20 would end at 28 +
        // 4 + 20 = 52, beyond the 44 bytes. 0x00010001 is far too large in either byte order.
        size_t at;
        uint32_t value;
        bool found;
    } cases[] = {
        {"entry count past the end", 0, 1000, false},
        {"huge entry count", 0, 0xFFFFFFFF, false},
        {"track offset past the end", 8, 4000, true},
        {"track offset wraps", 8, 0xFFFFFFF0, true},
        {"sample count past the end", 28, 20, true},
        {"count unusable either way", 28, 0x00010001, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> asset = trackwrite::jawAsset({{5, {1, 2, 3}}, {5, {4, 5, 6}}});
        ASSERT_EQ(asset.size(), 4u + 24 + 8 + 8);
        put32(asset, c.at, c.value);
        auto* track = static_cast<uint8_t*>(xJaw_FindInAsset(asset.data(), uint32_t(asset.size()), 5));
        SCOPED_TRACE(c.name);
        if (!c.found) {
            EXPECT_EQ(track, nullptr);
            continue;
        }
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track[4], 4);  // the second entry
    }
    std::vector<uint8_t> asset = trackwrite::jawAsset({{5, {1, 2, 3}}});
    EXPECT_EQ(xJaw_FindInAsset(asset.data(), 3, 5), nullptr);
    // The asset is 24 bytes long with padding, and the samples lie at 20, 21 and 22, so 22 bytes
    // lose the third.
    EXPECT_EQ(xJaw_FindInAsset(asset.data(), uint32_t(asset.size()) - 2, 5), nullptr);  // the last sample cut off
    EXPECT_EQ(xJaw_FindInAsset(nullptr, 100, 5), nullptr);
}

}  // namespace
