/*
 * Runs the translation tools on a prepared two-bone animation that they edit in place. Extraction
 * samples a bone into an array and zeroes its keys, while adjustment adds a linear ramp to them.
 * iAnimEval then plays the edited data back to show what the keys hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/iAnim.h"
#include "tests/platform/anim/skb_fixture.h"

namespace {

using skbtest::Prepared;

iAnimSKBHeader* Header(Prepared& a) { return reinterpret_cast<iAnimSKBHeader*>(a.raw()); }

TEST(SkbExtract, SamplesEveryFrameAndZeroesTheKeys) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    xVec3 out[40];
    for (xVec3& v : out) v = {-1, -1, -1};
    // Thirty samples a second over one second make 31 with both ends counted, so the key at 0.5 s
    // lands in out[15].
    EXPECT_EQ(_iAnimSKBExtractTranslate(Header(a), 1, out, 40), 31);
    EXPECT_NEAR(out[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(out[15].x, 1.0f, 1e-4f);              // the key at 0.5 s
    EXPECT_NEAR(out[7].x, 7.0f / 15.0f, 1e-4f);       // between keys
    EXPECT_NEAR(out[30].x, 2.0f, 1e-4f);
    EXPECT_EQ(out[31].x, -1.0f);
    xVec3 tran[2];
    xQuat quat[2];
    iAnimEval(a.raw(), 0.75f, 0, tran, quat);
    EXPECT_EQ(tran[1].x, 0.0f);
}

TEST(SkbExtract, HonoursTheCallersRoom) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    xVec3 out[11];
    // Guards the entry just past the room of 10.
    out[10] = {-1, -1, -1};
    EXPECT_EQ(_iAnimSKBExtractTranslate(Header(a), 1, out, 10), 10);
    EXPECT_EQ(out[10].x, -1.0f);
    EXPECT_NEAR(out[9].x, 9.0f / 15.0f, 1e-4f);
    EXPECT_EQ(_iAnimSKBExtractTranslate(Header(a), 2, out, 10), 0);  // no such bone
}

TEST(SkbAdjust, RampsTheBonesTranslationAndWidensTheScale) {
    Prepared a(skbtest::Bytes(skbtest::TwoBones()));
    float start[3] = {1, 0, 0}, end[3] = {3, 0, 0};
    _iAnimSKBAdjustTranslate(Header(a), 1, start, end);
    // Key values 0, 1, 2 plus the ramp 1, 2, 3.
    struct {
        float time, x;
    } expect[] = {{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 5.0f}, {0.25f, 2.0f}};
    for (const auto& e : expect) {
        xVec3 tran[2];
        xQuat quat[2];
        iAnimEval(a.raw(), e.time, 0, tran, quat);
        EXPECT_NEAR(tran[1].x, e.x, 5e-4f) << e.time;
        EXPECT_NEAR(tran[0].x, 0.0f, 1e-6f);
    }
    // The largest key is now 2 + 3 = 5, which has to fit the 16-bit maximum 32767.
    EXPECT_NEAR(Header(a)->Scale[0], 5.0f / 32767.0f, 1e-9f);
}

}  // namespace
