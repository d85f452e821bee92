// Rings, streaks, shines, fireworks, ribbons, auras and the proximity fade.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/fx/xFX.h"
#include "engine/fx/xFXProximityFade.h"
#include "engine/fx/xFXRibbon.h"
#include "engine/fx/xFXRing.h"
#include "engine/game_services.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"

namespace {

// A template for xFXRingCreate. The deltas are totals over the whole life, which creation turns
// into rates.
xFXRing preset(float life) {
    xFXRing r{};
    r.lifetime = life;
    r.ring_radius_delta = 4.0f;
    r.ring_segs = 32;
    r.u_repeat = 3;
    r.ring_color[0] = r.ring_color[1] = r.ring_color[2] = r.ring_color[3] = 255;
    return r;
}

// The ring list is global, so the ring tests empty it before and after themselves.
void clearRings() {
    for (int i = 0; i < kFXRingSlots; ++i) xFXRingList()[i] = {};
}

TEST(FXRing, NinthRingIsRefusedAndChangesNothing) {
    clearRings();
    const xFXRing p = preset(1.0f);
    const xVec3 at{1, 2, 3};
    for (int i = 0; i < kFXRingSlots; ++i) ASSERT_NE(xFXRingCreate(&at, &p), nullptr);
    // A copy of the whole list, compared byte by byte, shows a change in any slot and not just in
    // the last one.
    xFXRing before[kFXRingSlots];
    std::memcpy(before, xFXRingList(), sizeof(before));
    EXPECT_EQ(xFXRingCreate(&at, &p), nullptr);
    EXPECT_EQ(std::memcmp(before, xFXRingList(), sizeof(before)), 0);
    EXPECT_EQ(xFXRingCreate(nullptr, &p), nullptr);
    EXPECT_EQ(xFXRingCreate(&at, nullptr), nullptr);
    clearRings();
}

TEST(FXRing, StartDividesTheDeltasByTheLifetimeAndPlacesTheRing) {
    clearRings();
    xFXRing p = preset(2.0f);
    p.ring_height_delta = -1.0f;
    p.ring_tilt_delta = 3.0f;
    const xVec3 at{5, 0, -5};
    xFXRing* r = xFXRingCreate(&at, &p);
    ASSERT_NE(r, nullptr);
    // A new ring starts at 0.001 because a time of 0 is what an ended ring is left with.
    EXPECT_FLOAT_EQ(r->time, 0.001f);
    // A growth of 4 over a life of 2 seconds becomes 2 a second; height and tilt are divided in
    // the same way.
    EXPECT_FLOAT_EQ(r->ring_radius_delta, 2.0f);
    EXPECT_FLOAT_EQ(r->ring_height_delta, -0.5f);
    EXPECT_FLOAT_EQ(r->ring_tilt_delta, 1.5f);
    EXPECT_FLOAT_EQ(r->pos.x, 5.0f);
    clearRings();
}

TEST(FXRing, TinyStepsAgeNothingAndALargeStepEndsTheRing) {
    clearRings();
    const xFXRing p = preset(0.5f);
    const xVec3 at{0, 0, 0};
    // Starts at 1 so that the write of 0 at the ring's end can be seen. The ring keeps a pointer
    // to this local, so it has to end or be cleared before the test returns.
    uint32_t done = 1;
    xFXRing* r = xFXRingCreate(&at, &p);
    r->done_flag = &done;
    // Steps this small are ignored in either direction, so the age stays at its starting value.
    xFXRingUpdate(0.0009f);
    xFXRingUpdate(-0.0009f);
    EXPECT_FLOAT_EQ(r->time, 0.001f);
    xFXRingUpdate(0.25f);
    // 0.001 + 0.25 is still under the life of 0.5, so the flag must not have been touched yet.
    EXPECT_FLOAT_EQ(r->time, 0.251f);
    EXPECT_EQ(done, 1u);
    // A step above the lifetime: the age is measured against the step.
    xFXRingUpdate(0.6f);
    EXPECT_EQ(r->time, 0.0f);
    EXPECT_EQ(done, 0u);
    // The pointer is dropped along with the ring, so the slot cannot write through it again.
    EXPECT_EQ(r->done_flag, nullptr);
    clearRings();
}

TEST(FXStreak, EleventhStartReturnsTenAndHandleTenIsIgnored) {
    xFXStreakInit();
    // Handles are list indices given out in order, 0 to 9. With all ten taken the result is 10,
    // one past the last.
    for (uint32_t i = 0; i < kFXStreakMax; ++i) EXPECT_EQ(xFXStreakStart(0.1f, 1.0f, 1.0f, 0, nullptr, nullptr, 0), i);
    EXPECT_EQ(xFXStreakStart(0.1f, 1.0f, 1.0f, 0, nullptr, nullptr, 0), 10u);
    const xVec3 a{0, 0, 0}, b{1, 0, 0};
    // A caller may pass on the handle of a refused start without checking it, so update and stop
    // have to leave the list alone for 10.
    xFXStreakUpdate(10, &a, &b);
    xFXStreakStop(10);
    EXPECT_EQ(sStreakList[0].color_a.r, 255);
    xFXStreakInit();
}

TEST(FXStreak, HeadAdvancesOnlyPastTheIntervalAndStoppedStreaksFree) {
    xFXStreakInit();
    // Samples are 0.1 s apart, and each starts with a life of 1 that fades by 2 a second.
    const uint32_t h = xFXStreakStart(0.1f, 2.0f, 1.0f, 0, nullptr, nullptr, 0);
    const xVec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 5, 0};
    xFXStreakUpdate(h, &a, &b);
    xFXStreakUpdate(0.1f);  // timer exactly the interval: not past it
    // Until the interval has passed, new points overwrite the head sample instead of adding one,
    // so the streak's end follows its object on every call.
    xFXStreakUpdate(h, &c, &b);
    EXPECT_EQ(sStreakList[h].head, 0u);
    EXPECT_FLOAT_EQ(sStreakList[h].elem[0].a.y, 5.0f);
    // The timer is now 0.11, past the interval, so the next pair of points goes into a new
    // element.
    xFXStreakUpdate(0.01f);
    xFXStreakUpdate(h, &a, &b);
    EXPECT_EQ(sStreakList[h].head, 1u);
    // Life 1 fading at 2 a second is gone just under half a second on.
    xFXStreakUpdate(0.49f);
    // 0.49 s takes 0.98 from a life of 1, which leaves the sample just alive.
    EXPECT_EQ(sStreakList[h].elem[1].alive, 1u);
    xFXStreakUpdate(0.0f);
    xFXStreakStop(h);
    // A stopped streak keeps its slot, with flags at 2, while a sample is still fading. The next
    // 0.01 s uses up the remaining life and the slot becomes free.
    EXPECT_EQ(sStreakList[h].flags, 2u);
    xFXStreakUpdate(0.01f);
    EXPECT_EQ(sStreakList[h].flags, 0u);
}

TEST(FXShine, StartingAShineStartsNothing) {
    xFXShineInit();
    const xVec3 at{0, 0, 0};
    // Each call returns 2, one past the two entries checked below, and leaves both inactive.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(xFXShineStart(&at, 1, 2, 3, 4, 0, nullptr, nullptr, 1, 0), 2u);
    EXPECT_EQ(xFXShineActive(0), 0);
    EXPECT_EQ(xFXShineActive(1), 0);
}

TEST(FXFireworks, EleventhLaunchIsDroppedAndDelayZeroFliesNextUpdate) {
    xFXFireworksInit(nullptr, nullptr, nullptr, nullptr, nullptr);
    const xVec3 at{0, 1, 0};
    // The first rocket has no delay and the others wait 5 s. The eleventh finds all ten slots busy
    // and is lost without a result to tell the caller.
    for (int i = 0; i < 11; ++i) xFXFireworksLaunch(i == 0 ? 0.0f : 5.0f, &at, 2.0f);
    int busy = 0;
    for (const xFXFirework& f : sFirework) busy += f.state != 0;
    EXPECT_EQ(busy, 10);
    xFXFireworksUpdate(0.1f);
    // State 1 is waiting, 2 is flying and 0 is free.
    EXPECT_EQ(sFirework[0].state, 2);
    EXPECT_EQ(sFirework[1].state, 1);
    EXPECT_FLOAT_EQ(sFirework[1].delay, 4.9f);
    // The update that launches a rocket does not move it; the climb from height 1 begins with this
    // one.
    xFXFireworksUpdate(0.1f);
    EXPECT_GT(sFirework[0].pos.y, 1.0f);  // accelerating upward
    xFXFireworksInit(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(FXFireworks, ARocketWithNoFlightLeftBurstsInItsFirstFlyingStep) {
    xFXFireworksInit(nullptr, nullptr, nullptr, nullptr, nullptr);
    const xVec3 at{0, 1, 0};
    // The flight of 0.05 s is shorter than one step, yet the launching update must still leave the
    // rocket flying.
    xFXFireworksLaunch(0.0f, &at, 0.05f);
    xFXFireworksUpdate(0.1f);  // launched
    EXPECT_EQ(sFirework[0].state, 2);
    xFXFireworksUpdate(0.1f);  // flight 0.05 - 0.1 <= 0: bursts now
    EXPECT_EQ(sFirework[0].state, 0);
}

// The heap mark is taken before the ribbon scene is entered, so popping it gives back what the
// scene allocated. Reversing the two calls in SetUp would leave that memory on the heap after each
// test.
class RibbonTest : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemPushBase();
        xFXRibbonSceneEnter();
    }
    void TearDown() override { xMemPopBase(mark_); }
    int32_t mark_;
};

TEST_F(RibbonTest, FewerThanTwoCurveNodesGiveWhiteAtScaleOne) {
    xFXRibbon r;
    r.init("r", "r");
    // The node's colour and its scale of 7 differ from white at scale one, so using it would fail
    // the checks below.
    const xFXRibbon::curve_node one[1] = {{0.0f, {10, 20, 30, 40}, 7.0f}};
    for (uint32_t n : {0u, 1u}) {
        r.set_curve(n ? one : nullptr, n);
        r.insert(xVec3{0, 0, 0}, xVec3{0, 1, 0}, 2.0f, 1.0f, 0);
        // A second joint gives the render a segment to draw.
        r.insert(xVec3{1, 0, 0}, xVec3{0, 1, 0}, 2.0f, 1.0f, 0);
        iColor_tag c;
        float w;
        r.eval_joint(r.joints.front(), &c, &w);
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 255);
        EXPECT_EQ(c.a, 255);
        EXPECT_FLOAT_EQ(w, 2.0f);
        r.render();  // draws without reading past the curve
        EXPECT_EQ(r.curve_index, 0);
    }
}

TEST_F(RibbonTest, CurveGivesColourAndWidthByAge) {
    xFXRibbon r;
    r.init("r", "r");
    const xFXRibbon::curve_node curve[2] = {{0.0f, {0, 0, 0, 255}, 1.0f}, {1.0f, {200, 100, 50, 0}, 3.0f}};
    r.set_curve(curve, 2);
    r.curve_index = 0;
    r.insert(xVec3{0, 0, 0}, xVec3{0, 1, 0}, 1.0f, 1.0f, 0);
    r.update(0.5f);
    iColor_tag c;
    float w;
    // At age 0.5 each value is midway: red 0 to 200 gives 100, alpha 255 to 0 gives 127.5, rounded
    // to 128, and the scale 1 to 3 doubles the width of 1.
    r.eval_joint(r.joints.front(), &c, &w);
    EXPECT_EQ(c.r, 100);
    EXPECT_EQ(c.g, 50);
    EXPECT_EQ(c.b, 25);
    EXPECT_EQ(c.a, 128);
    EXPECT_FLOAT_EQ(w, 2.0f);
}

TEST_F(RibbonTest, OneJointStaysActiveUntilItsLifeEndsAndTheTailIsClamped) {
    xFXRibbon r;
    r.init("r", "r");
    r.insert(xVec3{0, 0, 0}, xVec3{0, 1, 0}, 1.0f, 1.0f, 0);
    // A single joint has no segment to draw, but the ribbon has to count as active or it would not
    // be aged.
    EXPECT_EQ(xFXRibbonActiveCount(), 1u);
    r.update(0.5f);
    r.insert(xVec3{1, 0, 0}, xVec3{0, 1, 0}, 1.0f, 1.0f, 0);
    r.update(0.7f);  // the oldest is past its life; the second is not
    // The ages are now 1.2 and 0.7. The older joint stays because it is the far end of the segment
    // to the living one, and its age is held at 1 so that the curve is not read past its end.
    ASSERT_EQ(r.joints.size(), 2u);
    EXPECT_FLOAT_EQ(r.get_age(r.joints.back()), 1.0f);
    // The second joint reaches 1.1, so no living joint is left and the ribbon leaves the active
    // list.
    r.update(0.4f);
    EXPECT_FALSE(r.visible());
    EXPECT_EQ(xFXRibbonActiveCount(), 0u);
}

TEST_F(RibbonTest, AnInsertThatNeedsTheLastFreeBlockDropsTheRibbonsOldestJoints) {
    xFXRibbon r;
    r.init("r", "r");
    // 128 blocks of 32: the last free block is never handed out.
    for (int i = 0; i < 127 * 32; ++i) r.insert(xVec3{float(i), 0, 0}, xVec3{0, 1, 0}, 1, 1, 0);
    // 127 x 32 = 4064 joints fill every block that can be handed out, so the next insert needs a
    // new one.
    EXPECT_EQ(r.joints.size(), 127u * 32u);
    r.insert(xVec3{-1, 0, 0}, xVec3{0, 1, 0}, 1, 1, 0);
    // Room is made by a whole block: 4064 - 32 oldest + 1 new = 4033.
    EXPECT_EQ(r.joints.size(), 126u * 32u + 1u);
    EXPECT_FLOAT_EQ(r.joints.front().loc.x, -1.0f);
}

TEST(FXRibbonNormal, IsAUnitVectorAcrossTheDirection) {
    // The three axes are included because a cross product with a fixed axis vanishes when the
    // direction lies along it; the normal must keep unit length there too.
    for (const xVec3 d : {xVec3{1, 0, 0}, xVec3{0, 1, 0}, xVec3{0, 0, 1}, xVec3{0.6f, 0.8f, 0}}) {
        for (float th : {0.0f, 0.7f, 2.0f}) {
            const xVec3 n = xFXRibbonGetNormal(d, th);
            EXPECT_NEAR(xVec3Length(&n), 1.0f, 1e-5f);
            EXPECT_NEAR(xVec3Dot(&n, &d), 0.0f, 1e-5f);
        }
    }
}

TEST(FXAura, AnOwnerKeepsOneEntryAndLosesItWhenItStopsAsking) {
    for (xFXAuraEntry& e : sAura) e = {};
    // The texture is global and is put back at the end. The checks between are EXPECTs, which do
    // not leave the test early, so the restore is reached.
    RwTexture* saved = gAuraTex;
    gAuraTex = reinterpret_cast<RwTexture*>(&sAura);  // any non-null texture runs the update
    xBase owner{};
    const uint8_t c[4] = {1, 2, 3, 4};
    const xVec3 a{1, 0, 0}, b{2, 0, 0};
    xFXAuraAdd(&owner, &a, c, 1.0f);
    // The second call for the same owner updates its entry, so the position becomes that of b and
    // no other entry is taken.
    xFXAuraAdd(&owner, &b, c, 2.0f);
    int used = 0;
    for (const xFXAuraEntry& e : sAura) used += e.owner != nullptr;
    EXPECT_EQ(used, 1);
    EXPECT_FLOAT_EQ(sAura[0].pos.x, 2.0f);
    xFXAuraUpdate(0.016f);
    EXPECT_EQ(sAura[0].owner, &owner);
    // The entry was last asked for in the previous frame, so the next update frees it. An owner
    // has to call xFXAuraAdd every frame to keep its aura.
    ++gFrameCount;
    xFXAuraUpdate(0.016f);
    EXPECT_EQ(sAura[0].owner, nullptr);
    // The two layers turn in opposite directions, so both the angle and its sine change sign.
    EXPECT_FLOAT_EQ(sAuraAngle[1].angle, -sAuraAngle[0].angle);
    EXPECT_FLOAT_EQ(sAuraAngle[1].ss, -sAuraAngle[0].ss);
    gAuraTex = saved;
}

// A vertex on the x axis with fade value f: below 0 it is cut away, from 0 to 1 it is translucent,
// and above 1 it is opaque.
xFXFadeVert fv(float x, float f) {
    xFXFadeVert v{};
    v.pos = {x, 0, 0};
    v.f = f;
    return v;
}

TEST(FXProximityFade, ValuesAndAlphas) {
    // (3 - 2) / (4 - 2) = 0.5.
    EXPECT_FLOAT_EQ(xFXProximityFadeValue(3.0f, 2.0f, 4.0f), 0.5f);
    EXPECT_FLOAT_EQ(xFXProximityFadeValue(3.5f, 4.0f, 4.0f), -0.5f);  // near >= far: one unit of depth
    EXPECT_EQ(xFXProximityFadeAlpha(-0.1f), 0);
    // 0.5 x 255 = 127.5 rounds up to 128; values outside 0 to 1 are clamped to the ends.
    EXPECT_EQ(xFXProximityFadeAlpha(0.5f), 128);
    EXPECT_EQ(xFXProximityFadeAlpha(1.2f), 255);
}

TEST(FXProximityFade, BudgetByVertexClasses) {
    // The budget is the number of translucent triangles to reserve for a split. With {0.5, 0.5,
    // -1} cutting off one corner leaves four sides, so two triangles; a triangle wholly below 0 or
    // wholly past 1 needs none.
    struct Case {
        float f[3];
        uint32_t budget;
    } cases[] = {
        {{-1, -1, -1}, 0}, {{2, 2, 2}, 0},     {{0.5f, 0.5f, 0.5f}, 1}, {{0.5f, -1, -1}, 1}, {{0.5f, 0.5f, -1}, 2},
        {{2, -1, -1}, 3},  {{2, 2, -1}, 3},    {{-1, 0.5f, 2}, 4},      {{2, 0.5f, 0.5f}, 2}, {{2, 2, 0.5f}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(xFXProximityFadeBudget(c.f[0], c.f[1], c.f[2]), c.budget);
}

TEST(FXProximityFade, ATriangleAcrossBothDepthsGivesOneDroppedTwoOpaqueFourTranslucent) {
    // Cutting at 0 drops the corner at -0.5 and leaves a four-sided piece, two triangles. Both
    // reach the vertex at 1.5, so the cut at 1 splits each into one opaque and two translucent
    // ones.
    const xFXFadeTri t{{fv(0, -0.5f), fv(1, 0.5f), fv(2, 1.5f)}};
    xFXFadePieces p;
    xFXProximityFadeSplit(t, p);
    EXPECT_EQ(p.dropped, 1u);
    EXPECT_EQ(p.opaque.size(), 2u);
    EXPECT_EQ(p.translucent.size(), 4u);
    EXPECT_EQ(p.translucent.size(), xFXProximityFadeBudget(-0.5f, 0.5f, 1.5f));
    // Vertices made by a cut lie on the value itself, so the limits are inclusive.
    for (const xFXFadeTri& o : p.opaque)
        for (const xFXFadeVert& v : o.v) EXPECT_GE(v.f, 1.0f);
    for (const xFXFadeTri& o : p.translucent)
        for (const xFXFadeVert& v : o.v) {
            EXPECT_GE(v.f, 0.0f);
            EXPECT_LE(v.f, 1.0f);
        }
}

TEST(FXProximityFade, ClippingCutsExactlyAtTheValue) {
    // The value 1 is halfway from 0 to 2, so the cuts fall at x = 2 and x = 4. The corner is one
    // piece and the four-sided rest makes two, which is why out needs room for three.
    const xFXFadeTri t{{fv(0, 0.0f), fv(4, 2.0f), fv(8, 2.0f)}};
    xFXFadeTri out[3];
    ASSERT_EQ(xFXProximityFadeClip(t, 1.0f, out), 3);
    EXPECT_FLOAT_EQ(out[0].v[1].f, 1.0f);
    EXPECT_FLOAT_EQ(out[0].v[1].pos.x, 2.0f);
    EXPECT_FLOAT_EQ(out[0].v[2].pos.x, 4.0f);
    // All on one side, or a vertex on the value with another below: one piece.
    EXPECT_EQ(xFXProximityFadeClip(t, 3.0f, out), 1);
    const xFXFadeTri on{{fv(0, 1.0f), fv(1, 0.5f), fv(2, 2.0f)}};
    EXPECT_EQ(xFXProximityFadeClip(on, 1.0f, out), 1);
}

TEST(FXProximityFade, APartialTriangleWhoseFirstVertexRoundsToZeroIsNotDrawn) {
    // 0.001 x 255 is about 0.26, which rounds to alpha 0. The first vertex alone decides, although
    // the others would be visible.
    const xFXFadeTri t{{fv(0, 0.001f), fv(1, 0.5f), fv(2, 0.9f)}};
    xFXFadePieces p;
    xFXProximityFadeSplit(t, p);
    EXPECT_TRUE(p.opaque.empty());
    EXPECT_TRUE(p.translucent.empty());
}

}  // namespace
