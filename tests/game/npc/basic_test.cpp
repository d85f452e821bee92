// The basic NPC entity: its step clamped on long frames, the collision
// interval and countdown, the speed-based shortening, and the scale rule.
#include <gtest/gtest.h>

#include <set>

#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/npc/xNPCBasic.h"
#include "engine/scene/xScene.h"

namespace {

// Counts the collision reviews, notes the step that reaches Process and lets a test choose the
// collision checks; its physics flags ask for gravity throughout.
class Probe : public xNPCBasic {
public:
    Probe() : xNPCBasic(0x4E543031) {}
    void Process(xScene* scene, float dt) override {
        lastDt = dt;
        xNPCBasic::Process(scene, dt);
    }
    uint8_t ColChkFlags() const override { return checks; }
    uint8_t PhysicsFlags() const override { return XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY; }
    void CollideReview() override { ++reviews; }
    float lastDt = 0.0f;
    uint8_t checks = 0;
    int reviews = 0;
};

class BasicNPC : public ::testing::Test {
protected:
    void SetUp() override {
        mark = xMemPushBase();
        asset = xEntAsset{};
        asset.base.id = 0x1001;
        asset.base.baseType = 43;
        asset.scale = {0.0f, 2.0f, 0.0f};
        npc.Init(&asset);
        scene = xScene{};
        scene.gravity = -10.0f;
        scene.physicsFlags = 0x1;
    }
    void TearDown() override { xMemPopBase(mark); }
    int32_t mark = 0;
    xEntAsset asset{};
    Probe npc;
    xScene scene{};
};

TEST_F(BasicNPC, ZeroScalesBecomeOneAndTheHooksCallTheNPC) {
    EXPECT_FLOAT_EQ(asset.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(asset.scale.y, 2.0f);
    EXPECT_FLOAT_EQ(asset.scale.z, 1.0f);
    EXPECT_EQ(npc.collType, XENT_COLLTYPE_NPC);
    EXPECT_EQ(npc.bound.type, k_XBOUNDTYPE_SPHERE);
    EXPECT_EQ(npc.update, NPC_entwrap_update);
    EXPECT_EQ(xNPCBasic_FromEnt(static_cast<xEnt*>(&npc)), &npc);
    EXPECT_NE(npc.frame, nullptr);
}

// The limit and the value it clamps to differ: 0.04 passes unchanged, while 0.05 and 0.5 both
// become 0.025. lastDt is taken on entry to Process, so the clamp has to come before it.
TEST_F(BasicNPC, LongFramesAreClamped) {
    const float cases[][2] = {{0.05f, 0.025f}, {0.04f, 0.04f}, {0.0166f, 0.0166f}, {0.5f, 0.025f}};
    for (const auto& c : cases) {
        npc.update(&npc, &scene, c[0]);
        EXPECT_FLOAT_EQ(npc.lastDt, c[1]) << c[0];
    }
}

// Each reset draws the interval anew; 400 draws are enough to expect all four values and would
// bring out one outside the range.
TEST_F(BasicNPC, TheCollideIntervalLiesInThirteenToSixteenAndResetCollidesAtOnce) {
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        npc.Reset();
        seen.insert(npc.collideInterval);
        EXPECT_EQ(npc.collideCountdown, -1);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{13, 14, 15, 16}));
}

// The scene pulls at -10 and the probe asks for gravity, so a y velocity of 0 after 40 frames
// comes from the checks being 0.
TEST_F(BasicNPC, AnNPCThatChecksNothingNeverCollidesAndFeelsNoGravity) {
    npc.Reset();
    for (int i = 0; i < 40; ++i) npc.update(&npc, &scene, 0.02f);
    EXPECT_EQ(npc.reviews, 0);
    EXPECT_FLOAT_EQ(npc.frame->vel.y, 0.0f);
    EXPECT_EQ(npc.collideCountdown, 1);
}

TEST_F(BasicNPC, ACheckingNPCCollidesOnItsCountdown) {
    npc.checks = 0x20;
    npc.Reset();
    // Reset draws an interval from 13 to 16; it is pinned here to make the frames countable. The
    // first update collides and loads 13, the next 13 use it up, and the one after collides again.
    npc.collideInterval = 13;
    npc.update(&npc, &scene, 0.02f);  // right after the reset
    EXPECT_EQ(npc.reviews, 1);
    EXPECT_EQ(npc.collideCountdown, 13);
    for (int i = 0; i < 13; ++i) npc.update(&npc, &scene, 0.02f);
    EXPECT_EQ(npc.reviews, 1);
    npc.update(&npc, &scene, 0.02f);
    EXPECT_EQ(npc.reviews, 2);
}

TEST_F(BasicNPC, FastNPCsCollideSooner) {
    struct Case {
        float radius, speed;
        int32_t before, after;
    };
    // The rows fit half the radius divided by the distance moved in a frame, taken only when
    // smaller than the countdown: 0.5 / (10/60) = 3, so 15 drops to 3, while 0.25 / (2/60) = 7.5
    // leaves 4 as it is.
    const Case cases[] = {{1.0f, 10.0f, 15, 3}, {1.0f, 0.1f, 15, 15}, {0.5f, 1.0f, 15, 15}, {0.5f, 2.0f, 4, 4}};
    for (const Case& c : cases) {
        npc.bound.type = k_XBOUNDTYPE_SPHERE;
        npc.bound.sph.r = c.radius;
        npc.frame->vel = {c.speed, 0.0f, 0.0f};
        npc.collideCountdown = c.before;
        NPC_spdBasedColFreq(&npc, 1.0f / 60.0f);
        EXPECT_EQ(npc.collideCountdown, c.after) << c.radius << " " << c.speed;
    }
}

}  // namespace
