// Laser bolts: flight, hits, the ring of bolts and their effects.
#include "engine/fx/xLaserBolt.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/fx/xDecal.h"
#include "engine/fx/xPTankPool.h"
#include "engine/objects/xBase.h"

namespace {

// One from and to pair for each time an effect ran, so the size counts the calls.
struct Calls {
    std::vector<std::pair<float, float>> spans;
};
// The context is the Calls object set in the fixture, which lets one function serve the kill,
// impact and fire effects.
void record(xLaserBoltEmitter::bolt&, void* context, float from, float to, float) {
    static_cast<Calls*>(context)->spans.push_back({from, to});
}

int sHits = 0;
float sHitDamage = 0;
// Counts damage events, number 58, and keeps the first parameter as the amount. The counters are
// globals because the handler is a plain function, so a test has to reset them itself.
int32_t hitCB(xBase*, xBase*, uint32_t event, const float* param, xBase*) {
    if (event == 58) ++sHits, sHitDamage = param ? param[0] : 0;
    return 1;
}

// Bolts fly at 100 units a second, fade from 40 and die at 60. The effect structs are members so
// that they live as long as the emitter they are attached to, and refresh_config has to follow the
// configuration because it works out the fade rate.
struct LaserBolts : ::testing::Test {
    xLaserBoltEmitter e;
    Calls kills, impacts, fires;
    xLaserBoltEmitter::effect_data killFx = {}, impactFx = {}, fireFx = {};
    void SetUp() override {
        e = xLaserBoltEmitter{};
        e.init(4, "test");
        e.cfg = {};
        e.cfg.radius = 0.2f, e.cfg.length = 5, e.cfg.vel = 100;
        e.cfg.fade_dist = 40, e.cfg.kill_dist = 60, e.cfg.damage = 3;
        e.cfg.hit_interval = 0;
        e.refresh_config();
        killFx.type = impactFx.type = fireFx.type = xLaserBoltEmitter::FX_TYPE_CALLBACK;
        killFx.callback = impactFx.callback = fireFx.callback = record;
        killFx.context = &kills, impactFx.context = &impacts, fireFx.context = &fires;
        e.attach_effects(xLaserBoltEmitter::FX_WHEN_KILL, &killFx, 1);
        e.attach_effects(xLaserBoltEmitter::FX_WHEN_IMPACT, &impactFx, 1);
        e.attach_effects(xLaserBoltEmitter::FX_WHEN_FIRE, &fireFx, 1);
    }
};

TEST_F(LaserBolts, FadeRateAndAQueueForFourHoldsThree) {
    // Alpha falls from 255 to 0 over the 60 - 40 = 20 units between the two distances.
    EXPECT_FLOAT_EQ(e.ialpha, 255.0f / 20.0f);
    e.cfg.kill_dist = 40;
    e.refresh_config();
    // With no distance to fade over the rate is 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(e.ialpha, 0.0f);
    for (int i = 0; i < 4; ++i) e.emit({float(i), 0, 0}, {0, 0, 1});
    // A queue for 4 holds 3, newest first: x = 3, 2, 1.
    EXPECT_EQ(e.bolts.size(), 3u);
    EXPECT_FLOAT_EQ(e.bolts[2].origin.x, 1.0f);  // the first shot was dropped
    EXPECT_EQ(fires.spans.size(), 4u);
    EXPECT_TRUE(kills.spans.empty());  // without its kill effects
}

TEST_F(LaserBolts, AWallStopsTheHeadAndIsDamagedOnce) {
    xBase wall = {};
    wall.id = 0x3A11;
    wall.baseType = 2;
    wall.flags = XBASE_ENABLED | XBASE_VALID;
    wall.eventHandler = hitCB;
    sHits = 0;
    e.emit({0, 0, 0}, {0, 0, 1});
    // The hit is set by hand in place of a collision test: a wall 20 units along the path.
    e.bolts[0].hit_dist = 20;
    e.bolts[0].hit_ent = &wall;
    int frames = 0;
    // The frame limit keeps a bolt that never dies from hanging the test.
    while (e.bolts.size() && frames < 100) {
        e.update(0.05f);  // 5 units a frame
        ++frames;
        if (e.bolts.size()) {
            EXPECT_LE(e.bolts[0].loc.z, 20.0f);
        }
    }
    EXPECT_EQ(frames, 12);  // alive until the distance reaches 60
    // The head reaches 20 in frame 4, but the bolt lives for eight more frames; the wall must not
    // be hit again in any of them.
    EXPECT_EQ(sHits, 1);
    EXPECT_FLOAT_EQ(sHitDamage, 3.0f);
    ASSERT_EQ(impacts.spans.size(), 1u);
    EXPECT_FLOAT_EQ(impacts.spans[0].first, 20.0f);
    ASSERT_EQ(kills.spans.size(), 1u);
    // The kill effect is given the stopped head's distance of 20, not the 60 travelled.
    EXPECT_FLOAT_EQ(kills.spans[0].second, 20.0f);
}

TEST_F(LaserBolts, WithoutCollisionABoltFliesToItsKillDistance) {
    e.emit({0, 0, 0}, {1, 0, 0});
    for (int i = 0; i < 5; ++i) e.update(0.1f);
    EXPECT_EQ(e.bolts.size(), 1u);
    EXPECT_FLOAT_EQ(e.bolts[0].loc.x, 50.0f);
    // The sixth step reaches exactly 60, and reaching the kill distance is enough to end the bolt.
    e.update(0.1f);
    EXPECT_EQ(e.bolts.size(), 0u);
    EXPECT_TRUE(impacts.spans.empty());
    ASSERT_EQ(kills.spans.size(), 1u);
    EXPECT_FLOAT_EQ(kills.spans[0].first, 60.0f);
    // Reset kills what flies and starts the count again.
    e.emit({0, 0, 0}, {1, 0, 0});
    e.reset();
    EXPECT_EQ(e.bolts.size(), 0u);
    EXPECT_EQ(kills.spans.size(), 2u);
    EXPECT_EQ(e.update_count, 0);
}

TEST_F(LaserBolts, DecalsByDistanceAreSpacedEvenlyAcrossFrames) {
    xPTankPoolSceneEnter();
    xDecalInit();
    xDecalEmitter decals{};
    decals.init(64, "marks");
    xLaserBoltEmitter::effect_data trail = {};
    trail.type = xLaserBoltEmitter::FX_TYPE_DECAL_DIST;
    trail.rate = 0.5f;
    trail.decal = &decals;
    e.attach_effects(xLaserBoltEmitter::FX_WHEN_HEAD, &trail, 1);
    // attach_effects stores the spacing in the caller's struct: 0.5 decals a unit means one every
    // 2 units.
    EXPECT_FLOAT_EQ(trail.irate, 2.0f);
    e.cfg.vel = 30;  // 3 units a frame at 0.1 s
    e.emit({0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 6; ++i) e.update(0.1f);  // the head runs 18 units
    // 18 units at a spacing of 2 make 9 marks. The first frame ends at 3 with a mark at 2, and the
    // odd unit is carried over so that the next mark falls at 4 and not at 5.
    ASSERT_EQ(decals.units.size(), 9u);
    for (uint32_t i = 0; i < decals.units.size(); ++i)  // newest first: 18, 16, ... 2
        EXPECT_NEAR(decals.units[i].mat.pos.z, 18.0f - 2.0f * float(i), 1e-4f) << i;
    xPTankPoolSceneExit();
}

}  // namespace
