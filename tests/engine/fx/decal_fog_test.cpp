// Decal emitters and fog objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fx/xDecal.h"
#include "engine/fx/xFog.h"
#include "engine/fx/xPTankPool.h"
#include "engine/memory/xMemMgr.h"
#include "platform/camera/iCamera.h"
#include "sdk/rw/rw.h"

namespace {

// The pool scene is entered before any decal is updated because xDecalUpdate writes the decals
// into the pool's tanks. The emitter starts from default values, so each test sets just the
// configuration it needs.
struct Decals : ::testing::Test {
    xDecalEmitter e;
    void SetUp() override {
        xPTankPoolSceneEnter();
        xDecalInit();
        e = xDecalEmitter{};
    }
    void TearDown() override {
        xPTankPoolRender();
        xPTankPoolSceneExit();
    }
    // The axes have unit length, so any scale an update applies can be read straight from right.x
    // and up.y.
    static xMat4x3 at(float x) {
        xMat4x3 m = {};
        m.right = {1, 0, 0}, m.up = {0, 1, 0}, m.at = {0, 0, 1};
        m.pos = {x, 0, 0};
        return m;
    }
};

TEST_F(Decals, AnEmitterForEightKeepsSeven) {
    e.init(8, "test");
    // An emitter asked for 8 holds one fewer. The eighth emit pushes out the decal at x = 0,
    // leaving 7 down to 1.
    for (int i = 0; i < 8; ++i) e.emit(at(float(i)), 0);
    EXPECT_EQ(e.units.size(), 7u);
    EXPECT_FLOAT_EQ(e.units[0].mat.pos.x, 7.0f);  // newest first
    EXPECT_FLOAT_EQ(e.units[6].mat.pos.x, 1.0f);  // the first was dropped
    EXPECT_EQ(xDecalEmitterCount(), 1u);
}

TEST_F(Decals, ALifeOfZeroEndsEveryDecalInItsFirstUpdate) {
    e.init(4, "test");
    e.cfg.life_time = 0;
    // refresh_config raises the zero life to 0.001, and one frame of 1/60 s, about 0.017, is
    // already past it.
    e.refresh_config();
    EXPECT_FLOAT_EQ(e.cfg.life_time, 0.001f);
    e.emit(at(0), 0);
    xDecalUpdate(1.0f / 60);
    EXPECT_EQ(e.units.size(), 0u);
}

TEST_F(Decals, CellsInTurnOnATwoByTwoGrid) {
    e.init(16, "test");
    e.cfg.texture.rows = e.cfg.texture.cols = 2;
    e.cfg.texture.t = xDecalEmitter::TM_CYCLE;
    e.refresh_config();
    // The cell number is u + 2 * v. The counter moves on before it is used, so the first decal
    // gets cell 1, and after cell 3 it wraps to 0.
    const int expected[] = {1, 2, 3, 0, 1};
    for (int c : expected) {
        // A cell of -1 leaves the choice to the emitter's texture mode.
        e.emit(at(0), -1);
        EXPECT_EQ(e.units[0].u + 2 * e.units[0].v, c);
    }
    e.emit(at(0), 2);  // a cell in range is kept
    // Cell 2 on two columns is row 2 / 2 = 1, column 2 % 2 = 0.
    EXPECT_EQ(e.units[0].v, 1);
    EXPECT_EQ(e.units[0].u, 0);
}

// The colour and matrix the decal tank got for the newest decal.
struct Written {
    uint8_t color[4];
    xMat4x3 mat;
};
// Copies the first slot of the tank in use; with several in use the last one found would win, and
// with none the result stays zero. Call it after an update and before xPTankPoolRender, which ends
// the tanks' use for that frame.
Written firstSlot() {
    const ptank_group& g = xPTankPoolGroup(PGT_COLOR_MAT_UV2);
    Written w = {};
    for (uint32_t i = 0; i < g.size; ++i) {
        if (!(g.ptanks[i].flags & PTANK_IN_USE)) continue;
        RpPTankLockStruct l;
        RpPTankAtomicLock(g.ptanks[i].ptank, &l, rpPTANKDFLAGCOLOR, rpPTANKLOCKREAD);
        std::memcpy(w.color, l.data, 4);
        RpPTankAtomicLock(g.ptanks[i].ptank, &l, rpPTANKDFLAGMATRIX, rpPTANKLOCKREAD);
        std::memcpy(&w.mat, l.data, sizeof(w.mat));
        RpPTankAtomicUnlock(g.ptanks[i].ptank);
    }
    return w;
}

TEST_F(Decals, ACurveFadesAndGrowsAndNoCurveIsWhiteAtScaleOne) {
    e.init(4, "test");
    e.cfg.life_time = 1.0f;
    e.refresh_config();
    e.emit(at(0), 0);
    xDecalUpdate(0.5f);  // without a curve
    Written w = firstSlot();
    EXPECT_EQ(w.color[0], 255);
    EXPECT_EQ(w.color[3], 255);
    EXPECT_FLOAT_EQ(w.mat.right.x, 1.0f);
    // Without this render the next update would add to the tank already in use, and slot 0 would
    // still show the earlier decal.
    xPTankPoolRender();
    // The odd colour and the scale of 9 would show at once if a single node were applied.
    const xDecalEmitter::curve_node one[1] = {{0, {1, 2, 3, 4}, 9}};
    e.set_curve(one, 1);  // one node is no curve either
    // A step of zero writes the decal again without ageing it, so the age stays 0.5.
    xDecalUpdate(0.0f);
    EXPECT_EQ(e.units.size(), 1u);
    EXPECT_EQ(xPTankPoolGroup(PGT_COLOR_MAT_UV2).used, 1u);
    EXPECT_EQ(firstSlot().color[0], 255);
    xPTankPoolRender();
    const xDecalEmitter::curve_node nodes[2] = {{0, {255, 255, 255, 255}, 1}, {1, {255, 255, 255, 0}, 2}};
    e.set_curve(nodes, 2);
    // Three quarters of the way between the nodes, alpha is 255 x 0.25 = 63.75 and the scale is 1
    // + 0.75 = 1.75.
    xDecalUpdate(0.25f);  // age 0.75
    w = firstSlot();
    EXPECT_EQ(w.color[3], 64);  // 255 x 0.25 rounded
    EXPECT_FLOAT_EQ(w.mat.right.x, 1.75f);
    EXPECT_FLOAT_EQ(w.mat.up.y, 1.75f);
}

// A fog asset in host order.
xFogAsset fogAsset(float start, float stop, float transition) {
    xFogAsset a = {};
    a.base.id = 0x70670001;
    a.base.baseType = 36;
    // The channels differ so that swapped ones would be noticed.
    a.fogColor[0] = 200, a.fogColor[1] = 210, a.fogColor[2] = 220, a.fogColor[3] = 255;
    a.bkgndColor[0] = 10, a.bkgndColor[3] = 255;
    a.fogStart = start, a.fogStop = stop, a.fogDensity = 1;
    a.transitionTime = transition;
    return a;
}

TEST(Fog, OnTurnsTheCameraFogOnAndOffTurnsItOffAtOnce) {
    // gFogState is global, so fog left by an earlier test would turn the first event into a blend.
    xFogClearFog();
    xFogAsset a = fogAsset(5, 40, 2.0f);
    xFog fog = {};
    xFogInit(&fog, &a);
    // In these calls event 38 turns the fog on and event 39 turns it off.
    xFogEventCB(nullptr, &fog.base, 38, nullptr, nullptr);
    EXPECT_EQ(gFogState.fog.type, 1u);  // no fog shown: at once, whatever the time
    EXPECT_FLOAT_EQ(gFogState.fog.start, 5.0f);
    EXPECT_FLOAT_EQ(gFogState.fog.stop, 40.0f);
    EXPECT_EQ(gFogState.fog.fogcolor.g, 210);
    EXPECT_EQ(gFogState.fog.bgcolor.r, 10);
    EXPECT_EQ(gFogState.fog_t0, 0);
    xFogAsset b = fogAsset(1, 20, 2.0f);
    xFog other = {};
    xFogInit(&other, &b);
    xFogEventCB(nullptr, &other.base, 38, nullptr, nullptr);
    EXPECT_NE(gFogState.fog_t0, 0);  // a blend from the fog shown
    // fogB holds the fog being blended to, here the second asset's.
    EXPECT_FLOAT_EQ(gFogState.fogB.start, 1.0f);
    // Sent in mid-blend: turning off does not wait for the 2 second transition.
    xFogEventCB(nullptr, &other.base, 39, nullptr, nullptr);
    EXPECT_EQ(gFogState.fog.type, 0u);
}

TEST(Fog, AssetLayoutSwapsItsNumbersAndRefusesShortAssets) {
    std::vector<uint8_t> bytes(36, 0);
    // Colours are single bytes and must stay in place while the numbers around them are swapped.
    bytes[8] = 1, bytes[12] = 2;
    bytes[20] = 0x41, bytes[21] = 0x20;  // start 10.0 big-endian
    EXPECT_EQ(xFogAssetLayout(bytes.data(), 36), 36);
    xFogAsset a;
    std::memcpy(&a, bytes.data(), sizeof(a));
    EXPECT_FLOAT_EQ(a.fogStart, 10.0f);
    EXPECT_EQ(a.bkgndColor[0], 1);
    EXPECT_EQ(a.fogColor[0], 2);
    // One byte short of the full asset is refused.
    EXPECT_EQ(xFogAssetLayout(bytes.data(), 35), -1);
}

}  // namespace
