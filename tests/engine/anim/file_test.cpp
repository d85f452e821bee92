/*
 * Tests how play time maps to raw time, how an animation file gets its duration, flags and bone
 * count, and how a pose is read from one file or a grid of them. The tests build raw data with the
 * fixture's Slide, wrap it in a file, then check its fields or evaluate it. Nothing is freed by
 * hand, since the fixture pops the heap back to its mark after the test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/anim/xAnim.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

class Files : public animtest::HeapTest {};

struct RawTimeCase {
    uint32_t flags;
    float time;
    float raw;
};

class RawTime : public animtest::HeapTest, public ::testing::WithParamInterface<RawTimeCase> {};

TEST_P(RawTime, MapsPlayTime) {
    // Raw length 2 s.
    xAnimFile* f = xAnimFileNew(Slide(0, 1, 2.0f), "f", GetParam().flags, nullptr);
    EXPECT_FLOAT_EQ(xAnimFileRawTime(f, GetParam().time), GetParam().raw);
}

// With 2 s of raw data, reversed play time 0.5 reads raw 2 - 0.5 = 1.5, and ping-pong play time 3
// is on its way back at 4 - 3 = 1.
INSTANTIATE_TEST_SUITE_P(Cases, RawTime,
                         ::testing::Values(RawTimeCase{0, 1.5f, 1.5f},
                                           RawTimeCase{kAnimFileReversed, 0.5f, 1.5f},
                                           // Ping-pong: 4 s in all, back from half way.
                                           RawTimeCase{kAnimFilePingPong, 1.0f, 1.0f},
                                           RawTimeCase{kAnimFilePingPong, 3.0f, 1.0f}));

TEST_F(Files, DurationsAndTimes) {
    xAnimFile* list = nullptr;
    xAnimFile* f = xAnimFileNew(Slide(0, 1, 2.0f), "walk", 0, &list);
    EXPECT_EQ(list, f);
    EXPECT_FLOAT_EQ(f->duration, 2.0f);
    EXPECT_EQ(f->boneCount, 2);
    EXPECT_EQ(f->flags, 0u);
    xAnimFile* pp = xAnimFileNew(Slide(0, 1, 2.0f), "pp", kAnimFilePingPong, &list);
    EXPECT_FLOAT_EQ(pp->duration, 4.0f);
    EXPECT_EQ(list, pp);
    EXPECT_EQ(pp->next, f);
    // An offset past the end keeps 0.1 s of animation.
    EXPECT_FLOAT_EQ(xAnimFileSetTime(f, 5.0f, 3.0f), 2.0f);
    // The offset of 3 s lies beyond the 2 s of raw data, so it becomes 2 - 0.1 = 1.9.
    EXPECT_FLOAT_EQ(f->timeOffset, 1.9f);
    EXPECT_NEAR(f->duration, 0.1f, 1e-6f);
    xAnimFileSetTime(pp, 1.0f, 0.5f);
    // Ping-pong plays the chosen 1 s there and back, hence 2 s.
    EXPECT_FLOAT_EQ(pp->duration, 2.0f);
}

TEST_F(Files, MorphMarkerWithOrWithoutItsSetUpBit) {
    for (uint8_t first : {uint8_t(0x51), uint8_t(0xD1)}) {
        // One key at time 0, no models.
        uint8_t seq[80] = {first, 'S', 'P', 'M', 0, 0, 0, 0, 0, 0, 0, 1};
        xAnimFile* f = xAnimFileNew(seq, "m", 0, nullptr);
        EXPECT_EQ(f->flags & kAnimFileMorph, kAnimFileMorph) << int(first);
        EXPECT_EQ(f->boneCount, 0);
    }
}

TEST_F(Files, GridFlagFromItsSize) {
    void* raws[4] = {Slide(0, 0), Slide(1, 1), Slide(2, 2), Slide(3, 3)};
    EXPECT_EQ(xAnimFileNewBilinear(raws, "g", 0, nullptr, 2, 2)->flags, kAnimFileBilinear);
    EXPECT_EQ(xAnimFileNewBilinear(raws, "g", 0, nullptr, 1, 1)->flags, 0u);
    // raws has only four entries, so this size has to be refused before cells beyond them are
    // read.
    EXPECT_EQ(xAnimFileNewBilinear(raws, "g", 0, nullptr, 256, 1), nullptr);
}

struct GridCase {
    float column, row;
    float x;  // cells (c, r) hold x = 10 c + r
};

class Grid : public animtest::HeapTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(Grid, Bilinear) {
    void* raws[4] = {Slide(0, 0), Slide(10, 10), Slide(1, 1), Slide(11, 11)};  // row by row
    xAnimFile* f = xAnimFileNewBilinear(raws, "g", 0, nullptr, 2, 2);
    float pos[2] = {GetParam().column, GetParam().row};
    xVec3 tran[1];
    xQuat quat[1];
    // With the root skipped, the sliding bone comes out at index 0, so one element is enough for
    // the output.
    xAnimFileEval(f, 0.5f, pos, kAnimEvalSkipRoot, tran, quat, nullptr);
    EXPECT_NEAR(tran[0].x, GetParam().x, 1e-3f);
}

// Column 0.25 and row 0.75 give 10 * 0.25 + 0.75 = 3.25. A position off the grid is clamped: (7,
// -3) reads cell (1, 0), which holds 10.
INSTANTIATE_TEST_SUITE_P(Cases, Grid,
                         ::testing::Values(GridCase{0, 0, 0}, GridCase{1.0f, 0.0f, 10}, GridCase{0.0f, 1.0f, 1},
                                           GridCase{0.5f, 0.0f, 5}, GridCase{0.0f, 0.5f, 0.5f},
                                           GridCase{0.5f, 0.5f, 5.5f}, GridCase{0.25f, 0.75f, 3.25f},
                                           GridCase{7.0f, -3.0f, 10}));

TEST_F(Files, EvalClampsAndSkipsMorphFiles) {
    xAnimFile* f = File(0, 4, 1.0f);
    xVec3 tran[2];
    xQuat quat[2];
    xAnimFileEval(f, 9.0f, nullptr, 0, tran, quat, nullptr);
    EXPECT_NEAR(tran[1].x, 4.0f, 1e-3f);
    uint8_t seq[80] = {'Q', 'S', 'P', 'M', 0, 0, 0, 0, 0, 0, 0, 1};
    xAnimFile* m = xAnimFileNew(seq, "m", 0, nullptr);
    // A mark that evaluating the morph file must leave untouched.
    tran[0].x = 7;
    xAnimFileEval(m, 0.0f, nullptr, 0, tran, quat, nullptr);
    EXPECT_EQ(tran[0].x, 7.0f);
}

}  // namespace
