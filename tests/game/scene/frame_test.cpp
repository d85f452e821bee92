#include "engine/cull/xUpdateCull.h"
#include "engine/fx/xFX.h"
#include "engine/fx/xFXRing.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/pad/xPad.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xTimer.h"
#include "game/worldobj/zEntSimpleObj.h"
#include "game/worldobj/zSurface.h"
#include "pause_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace {

std::vector<uint32_t>& calls() {
    static std::vector<uint32_t> log;
    return log;
}

void logUpdate(xEnt* ent, xScene*, float) { calls().push_back(ent->base.id); }
void logRender(xEnt* ent) { calls().push_back(ent->base.id); }

// A scene whose update list and entity list the test fills by hand.
class FrameScene {
public:
    FrameScene() {
        mark_ = xMemPushBase();
        std::memset(static_cast<void*>(&scene_), 0, sizeof(scene_));
        xSceneInit(&scene_, 8, 8, 8, 8);
        scene_.updateList = updates_;
        zSceneSetCurrent(&scene_);
        zEntSimpleObj_MgrInit(nullptr, 0);  // no custom props left from a scene of an earlier test
        calls().clear();
        setPaused(false);
    }
    ~FrameScene() {
        zSceneSetCurrent(nullptr);
        setPaused(false);
        xMemPopBase(mark_);
    }

    xEnt* entity(uint32_t id, uint8_t baseType, uint8_t collType = XENT_COLLTYPE_STAT, bool onUpdateList = true) {
        xEnt& e = ents_.emplace_back();
        std::memset(static_cast<void*>(&e), 0, sizeof(e));
        e.base.id = id;
        e.base.baseType = baseType;
        e.base.flags = XBASE_ENABLED | XBASE_ENTITY;
        e.collType = collType;
        e.update = logUpdate;
        e.render = logRender;
        xSceneAddEnt(&scene_, &e);
        if (onUpdateList) updates_[scene_.updateCount++] = &e.base;
        return &e;
    }

    void onUpdateList(xBase* b) { updates_[scene_.updateCount++] = b; }
    zScene& scene() { return scene_; }

private:
    int32_t mark_;
    zScene scene_;
    xBase* updates_[32] = {};
    std::deque<xEnt> ents_;
};

TEST(SceneFrame, UpdateListInOrderSkippingCulled) {
    FrameScene f;
    f.entity(1, 6);
    xEnt* culled = f.entity(2, 24);
    f.entity(3, 63);  // tracks update too
    f.entity(4, 5);   // no rule for the environment's type: passed over
    culled->base.flags |= XBASE_CULLED;
    zSceneUpdate(0.5f);
    EXPECT_EQ(calls(), (std::vector<uint32_t>{1, 3}));
    EXPECT_FLOAT_EQ(gSceneUpdateTime, 0.5f);
}

TEST(SceneFrame, ZeroTimeStepDoesNothing) {
    FrameScene f;
    f.entity(1, 6);
    gSceneUpdateTime = 0.25f;
    zSceneUpdate(0.0f);
    EXPECT_TRUE(calls().empty());
    EXPECT_FLOAT_EQ(gSceneUpdateTime, 0.25f);
}

TEST(SceneFrame, PausedRules) {
    FrameScene f;
    f.entity(1, 6);
    f.entity(2, 33);  // a UI font updates paused or not
    setPaused(true);
    zSceneUpdate(0.1f);
    EXPECT_EQ(calls(), (std::vector<uint32_t>{2}));

    xTimer timer{};
    timer.base.baseType = 14;
    EXPECT_FALSE(zSceneUpdateRuleFor(14)->runsWhilePaused(&timer.base));
    timer.runsInPause = 1;
    EXPECT_TRUE(zSceneUpdateRuleFor(14)->runsWhilePaused(&timer.base));
    xSurface surface{};
    surface.state = 3;
    EXPECT_TRUE(zSceneUpdateRuleFor(26)->runsWhilePaused(&surface.base));
    EXPECT_EQ(zSceneUpdateRuleFor(6)->runsWhilePaused, nullptr);
}

TEST(SceneFrame, PendingPortalWaitsForUnpause) {
    FrameScene f;
    f.scene().pendingPortal = reinterpret_cast<_zPortal*>(&f);
    resetLastState();
    setPaused(true);
    zSceneUpdate(0.1f);
    EXPECT_EQ(lastStateSwitch(), -1);
    setPaused(false);
    zSceneUpdate(0.1f);
    EXPECT_EQ(lastStateSwitch(), 5);
}

TEST(SceneFrame, RenderWalksEntitiesBackwardsPlayerLast) {
    FrameScene f;
    f.scene().typeCount[1] = 1;   // the trigger
    f.scene().typeCount[11] = 1;  // the simple object
    f.entity(10, 1, XENT_COLLTYPE_TRIG, false);
    f.entity(11, 11, XENT_COLLTYPE_STAT, false);
    f.entity(12, 6, XENT_COLLTYPE_DYN, false);
    f.entity(13, 3, XENT_COLLTYPE_PLYR, false);
    f.entity(14, 1, XENT_COLLTYPE_TRIG, false);  // a trigger past the leading ones is still skipped
    xEnt* noHook = f.entity(15, 24, XENT_COLLTYPE_STAT, false);
    noHook->render = nullptr;
    f.entity(16, 27, XENT_COLLTYPE_STAT, false);
    // The player's hidden counter keeps it out only while above 0.
    const struct {
        int32_t hidden;
        std::vector<uint32_t> drawn;
    } cases[] = {{0, {16, 12, 13}}, {1, {16, 12}}, {3, {16, 12}}, {-1, {16, 12, 13}}};
    for (const auto& c : cases) {
        calls().clear();
        globals.playerHiddenCount = c.hidden;
        zSceneRender();
        EXPECT_EQ(calls(), c.drawn) << c.hidden;
    }
    globals.playerHiddenCount = 0;
}

// One scene frame with the active controller pressing `pressed` and holding
// the main stick at (x, y).
void frameWithPad(uint32_t pressed, int8_t x, int8_t y) {
    static _tagxPad pad;
    pad = {};
    pad.pressed = pressed;
    pad.stickX = x;
    pad.stickY = y;
    globals.activePad = &pad;
    zSceneUpdate(1.0f / 60);
    globals.activePad = nullptr;
}

TEST(SceneFrame, ScreenAdjustment) {
    FrameScene f;
    zSceneEnableScreenAdj(1);
    struct Step {
        uint32_t pressed;
        int8_t x, y;
        float expectX, expectY;
    };
    const Step steps[] = {
        {0, 100, 0, 0.00006f * 55, 0},
        {0, 20, -20, 0.00006f * 55, 0},         // inside the dead zone
        {0x10, 0, 0, 0.00006f * 55, -0.001f},   // d-pad up lowers y
        {0x10 | 0x80, 0, 0, 0.00006f * 55, -0.002f},  // one direction a frame
        {0x20000, 0, 0, 0, 0},                  // X returns to zero
    };
    offsetx = offsety = oldOffsetx = oldOffsety = 0;
    for (const Step& s : steps) {
        frameWithPad(s.pressed, s.x, s.y);
        EXPECT_NEAR(offsetx, s.expectX, 1e-7) << s.pressed;
        EXPECT_NEAR(offsety, s.expectY, 1e-7) << s.pressed;
    }
    for (int i = 0; i < 40; ++i) frameWithPad(0, 127, -128);
    EXPECT_FLOAT_EQ(offsetx, 0.06f);
    EXPECT_FLOAT_EQ(offsety, -0.06f);
    zSceneSetOldScreenAdj();
    frameWithPad(0x20000, 0, 0);
    frameWithPad(0x40000, 0, 0);  // Y restores the remembered offsets
    EXPECT_FLOAT_EQ(offsetx, 0.06f);

    // Paused, the adjustment still follows the controller.
    setPaused(true);
    frameWithPad(0x20000, 0, 0);
    EXPECT_FLOAT_EQ(offsetx, 0.0f);
    setPaused(false);

    // Off, the controller moves nothing.
    zSceneEnableScreenAdj(0);
    frameWithPad(0, 127, 127);
    EXPECT_FLOAT_EQ(offsetx, 0.0f);
    EXPECT_FLOAT_EQ(offsety, 0.0f);
}

// A camera jump of more than 5 units makes update culling look at every
// entry that frame; otherwise 5 per cent (one of twenty) a frame.
TEST(SceneFrame, SuddenMoveTestsEveryCulledEntry) {
    FrameScene f;
    std::vector<xEnt*> ents;
    for (uint32_t i = 0; i < 20; ++i) ents.push_back(f.entity(100 + i, 6, XENT_COLLTYPE_DYN, false));
    static int tests;
    xUpdateCullMgr* m = xUpdateCull_Init(ents.data(), uint32_t(ents.size()), nullptr, 0);
    ASSERT_NE(m, nullptr);
    for (xEnt* e : ents)
        xUpdateCull_SetCB(m, e, [](xEnt*, void*) -> uint32_t { return ++tests, 1u; }, nullptr);
    globals.updateCullMgr = m;
    globals.camera.mat.pos = {0, 0, 0};
    zSceneUpdate(0.1f);  // settles the remembered positions
    tests = 0;
    zSceneUpdate(0.1f);
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(sSuddenMove, 0);
    globals.camera.mat.pos = {5.1f, 0, 0};
    tests = 0;
    zSceneUpdate(0.1f);
    EXPECT_EQ(sSuddenMove, 1);
    EXPECT_EQ(tests, 20);
    globals.camera.mat.pos = {9.0f, 0, 0};  // 3.9 from the last
    tests = 0;
    zSceneUpdate(0.1f);
    EXPECT_EQ(tests, 1);
    globals.updateCullMgr = nullptr;
}

}  // namespace

namespace {

// A paused game keeps its effects where they are: rings and streaks age only
// while the game runs.
TEST(SceneFrame, PausedGameDoesNotAdvanceTheEffects) {
    FrameScene f;
    xFXStreakInit();
    for (int i = 0; i < kFXRingSlots; ++i) xFXRingList()[i] = {};
    xFXRing preset{};
    preset.lifetime = 5.0f;
    preset.ring_segs = 8;
    const xVec3 at{0, 0, 0};
    xFXRing* ring = xFXRingCreate(&at, &preset);
    ASSERT_NE(ring, nullptr);
    const uint32_t h = xFXStreakStart(0.1f, 1.0f, 1.0f, 0, nullptr, nullptr, 0);
    const xVec3 b{1, 0, 0};
    xFXStreakUpdate(h, &at, &b);
    setPaused(true);
    zSceneUpdate(0.1f);
    EXPECT_FLOAT_EQ(ring->time, 0.001f);
    EXPECT_FLOAT_EQ(sStreakList[h].elem[0].life, 1.0f);
    setPaused(false);
    zSceneUpdate(0.1f);
    EXPECT_FLOAT_EQ(ring->time, 0.101f);
    EXPECT_FLOAT_EQ(sStreakList[h].elem[0].life, 0.9f);
    xFXStreakInit();
    *ring = {};
}

}  // namespace
