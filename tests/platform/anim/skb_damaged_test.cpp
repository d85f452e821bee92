// Damaged animation data is refused at preparation and then reads as no
// bones; nothing reads outside the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "platform/anim/iAnim.h"
#include "tests/platform/anim/skb_fixture.h"

namespace {

using skbtest::Key;

// TwoBones as stored: 2 bones, 3 times, 5 keys.
constexpr size_t kKeys = 28, kTimes = kKeys + 16 * 5, kIndex = kTimes + 4 * 3;

void PutBE16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutBEFloat(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutBE32(b, at, u);
}

struct Damage {
    std::string name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

class SkbDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(SkbDamaged, RefusedAndReadsAsNoBones) {
    std::vector<uint8_t> b = skbtest::Bytes(skbtest::TwoBones());
    ASSERT_EQ(b.size(), kIndex + 2 * 3 * 2);
    GetParam().apply(b);
    // Exactly the bytes the data has, so a read past them is caught.
    std::vector<uint8_t> exact(b);
    EXPECT_FALSE(iAnimSKBPrepare(exact.data(), uint32_t(exact.size())));
    EXPECT_EQ(iAnimBoneCount(exact.data()), 0u);
    EXPECT_EQ(iAnimDuration(exact.data()), 0.0f);
    xVec3 tran[2] = {{5, 5, 5}, {5, 5, 5}};
    xQuat quat[2];
    iAnimEval(exact.data(), 0.5f, 0, tran, quat);
    EXPECT_EQ(tran[0].x, 5.0f);  // nothing evaluated
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkbDamaged,
    ::testing::Values(
        Damage{"Truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        Damage{"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(20); }},
        Damage{"NoTag", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        Damage{"NoBones", [](std::vector<uint8_t>& b) { PutBE16(b, 8, 0); }},
        Damage{"MoreBonesThanThePoses", [](std::vector<uint8_t>& b) {
                   // 66 bones, with room for their index rows.
                   PutBE16(b, 8, 66);
                   b.resize(kIndex + 2 * 3 * 66);
               }},
        Damage{"NoTimes", [](std::vector<uint8_t>& b) { PutBE16(b, 10, 0); }},
        Damage{"KeyIndexPastTheKeys", [](std::vector<uint8_t>& b) { PutBE16(b, kIndex + 2 * 1, 5); }},
        // The last time's row is checked for its keys too (its bone 1).
        Damage{"KeyIndexPastTheKeysInTheLastRow", [](std::vector<uint8_t>& b) { PutBE16(b, kIndex + 2 * 5, 5); }},
        Damage{"LastKeyOfADataSegment", [](std::vector<uint8_t>& b) { PutBE16(b, kIndex + 2 * 3, 4); }},
        Damage{"TimeIndexPastTheTimes", [](std::vector<uint8_t>& b) { PutBE16(b, kKeys + 16 * 3, 3); }},
        Damage{"EqualKeyTimes", [](std::vector<uint8_t>& b) { PutBEFloat(b, kTimes + 4, 0.0f); }},
        Damage{"TimesDescend", [](std::vector<uint8_t>& b) { PutBEFloat(b, kTimes + 8, 0.25f); }},
        Damage{"TimeNotANumber", [](std::vector<uint8_t>& b) { PutBEFloat(b, kTimes + 8, std::nanf("")); }},
        Damage{"ScaleNotANumber", [](std::vector<uint8_t>& b) { PutBEFloat(b, 16, INFINITY); }},
        Damage{"KeyCountPastTheData", [](std::vector<uint8_t>& b) { PutBE32(b, 12, 0x10000000); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(SkbDamaged, SixtyFiveBonesArePlayable) {
    animwrite::SkbAnim a;
    a.bones.assign(65, {Key(0, 0, 0), Key(1, 1, 1)});
    skbtest::Prepared p(skbtest::Bytes(a));
    EXPECT_EQ(iAnimBoneCount(p.raw()), 65u);
}

// Sound in every other way, one bone more than the poses hold is refused:
// 65 bones as written, and a 66th that shares the last one's keys.
TEST(SkbDamaged, SixtySixBonesAreRefused) {
    animwrite::SkbAnim a;
    a.bones.assign(65, {Key(0, 0, 0), Key(1, 1, 1)});
    const std::vector<uint8_t> w = skbtest::Bytes(a);
    const size_t T = size_t(w[10]) << 8 | w[11];
    const size_t K = size_t(w[12]) << 24 | size_t(w[13]) << 16 | size_t(w[14]) << 8 | w[15];
    const size_t index = kKeys + 16 * K + 4 * T;
    ASSERT_EQ(w.size(), index + 2 * T * 65);
    std::vector<uint8_t> b(w.begin(), w.begin() + std::ptrdiff_t(index));
    PutBE16(b, 8, 66);
    for (size_t t = 0; t < T; ++t) {
        const auto row = w.begin() + std::ptrdiff_t(index + 2 * 65 * t);
        b.insert(b.end(), row, row + 2 * 65);
        b.insert(b.end(), row + 2 * 64, row + 2 * 65);
    }
    std::vector<uint8_t> ok(w);
    ASSERT_TRUE(iAnimSKBPrepare(ok.data(), uint32_t(ok.size())));
    EXPECT_FALSE(iAnimSKBPrepare(b.data(), uint32_t(b.size())));
    EXPECT_EQ(iAnimBoneCount(b.data()), 0u);
}

TEST(SkbDamaged, HostOrderDataThatIsNotSoundLosesItsTag) {
    std::vector<uint8_t> b = skbtest::Bytes(skbtest::TwoBones());
    ASSERT_TRUE(iAnimSKBPrepare(b.data(), uint32_t(b.size())));
    // Damaged after preparation: checked again, refused, and no longer tagged.
    std::memset(b.data() + kIndex, 0xFF, 2);
    EXPECT_FALSE(iAnimSKBPrepare(b.data(), uint32_t(b.size())));
    EXPECT_EQ(iAnimBoneCount(b.data()), 0u);
}

}  // namespace
