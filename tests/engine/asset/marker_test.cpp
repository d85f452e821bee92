// Marker assets hold their position big-endian, as stored on the disc.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/asset/xMarker.h"

namespace {

struct MarkerCase {
    const char* what;
    std::vector<uint8_t> bytes;
    // Cases that find nothing expect 9.0 in pos, the value filled in before the call, so they also
    // prove that a failed read leaves the output alone.
    bool found;
    xVec3 pos;
};

// The high byte comes first: 3F 80 00 00 is 0x3F800000, which is 1.0. Bytes past the twelfth are
// ignored.
const MarkerCase kCases[] = {
    {"one, two, minus half", {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xBF, 0, 0, 0}, true, {1.0f, 2.0f, -0.5f}},
    {"zeros with a byte more", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F}, true, {0.0f, 0.0f, 0.0f}},
    {"a large x, a small z", {0x47, 0x80, 0, 0, 0, 0, 0, 0, 0x3C, 0x23, 0xD7, 0x0A}, true, {65536.0f, 0.0f, 0.01f}},
    {"one byte short", {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xBF, 0, 0}, false, {9.0f, 9.0f, 9.0f}},
    {"empty", {}, false, {9.0f, 9.0f, 9.0f}},
};

TEST(Marker, PositionIsReadBigEndianFromTwelveBytes) {
    for (const MarkerCase& c : kCases) {
        xVec3 pos = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(xMarkerPosition(c.bytes.data(), uint32_t(c.bytes.size()), &pos), c.found) << c.what;
        EXPECT_FLOAT_EQ(pos.x, c.pos.x) << c.what;
        EXPECT_FLOAT_EQ(pos.y, c.pos.y) << c.what;
        EXPECT_FLOAT_EQ(pos.z, c.pos.z) << c.what;
    }
}

TEST(Marker, NoDataAndNoIdFindNothing) {
    xVec3 pos = {9.0f, 9.0f, 9.0f};
    // The length of 12 would be enough, so it is the null pointer that makes this fail.
    EXPECT_FALSE(xMarkerPosition(nullptr, 12, &pos));
    EXPECT_FALSE(xMarkerFindPosition(0, &pos));
    EXPECT_FLOAT_EQ(pos.x, 9.0f);
}

}  // namespace
