// The NPC effect services: shadow caches, glyphs, particle parties, effect
// presets, beams and blinkers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "engine/fx/xFXIm.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "game/fx/zLightning.h"
#include "game/npc/zNPCBeam.h"
#include "game/npc/zNPCEffectPresets.h"
#include "game/npc/zNPCGlyph.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCParty.h"
#include "game/npc/zNPCShadow.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"

namespace {

// The vertex colour is one packed 32-bit word with alpha in the top byte, then red, green and
// blue.
int32_t red(const RwIm3DVertex& v) { return int32_t((v.color >> 16) & 0xFF); }
int32_t green(const RwIm3DVertex& v) { return int32_t((v.color >> 8) & 0xFF); }
int32_t blue(const RwIm3DVertex& v) { return int32_t(v.color & 0xFF); }
int32_t alpha(const RwIm3DVertex& v) { return int32_t(v.color >> 24); }

// The manager is started once for the suite, while a scene is built and torn down around each
// test. Pools, parties and caches therefore begin fresh, and a test may leave glyphs or particles
// active.
class NPCEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Balanced, so that the suites after these find the manager as they left it.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    void SetUp() override {
        // The mark is taken before the scene allocates, so popping back to it in TearDown releases
        // what the scene took from the heap.
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(1);
        zNPCMgr_scenePostInit();
        // The camera is global, and several tests move or zero it. Keeping a copy stops one test's
        // view from reaching the next.
        keptCamera = globals.camera.mat;
    }
    void TearDown() override {
        globals.camera.mat = keptCamera;
        // The scene must finish before the pop below, while the memory it was built in still
        // exists.
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    int32_t mark = 0;
    xMat4x3 keptCamera{};
};

// Shadow caches.

TEST_F(NPCEffects, SeventeenCachesGiveSixteenAndNone) {
    // Clears reservations left by an earlier user, since the exact count of free slots matters
    // below.
    NPCC_ShadowCacheReset();
    std::set<xShadowCache*> got;
    for (int32_t i = 0; i < kNPCShadowCaches; ++i) {
        xShadowCache* c = NPCC_ShadowCacheReserve();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->entCount, 0u);
        EXPECT_EQ(c->polyCount, 0u);
        got.insert(c);
    }
    // A set drops duplicates, so a full size proves that the pointers were distinct.
    EXPECT_EQ(got.size(), size_t(kNPCShadowCaches));
    EXPECT_EQ(NPCC_ShadowCacheReserve(), nullptr);
    // A release frees one slot; releasing it again, or a stranger, frees no other.
    xShadowCache* third = &g_shadCaches[2];
    // The four releases together must free exactly one slot. The next reserve returns the third
    // cache and the one after it returns null, which would fail if the repeated or foreign release
    // had freed another.
    NPCC_ShadowCacheRelease(third);
    NPCC_ShadowCacheRelease(third);
    xShadowCache stranger{};
    NPCC_ShadowCacheRelease(&stranger);
    NPCC_ShadowCacheRelease(nullptr);
    EXPECT_EQ(NPCC_ShadowCacheReserve(), third);
    EXPECT_EQ(NPCC_ShadowCacheReserve(), nullptr);
    // A scene reset frees them all.
    zNPCMgr_sceneReset();
    // After the reset the search begins again at the lowest free slot.
    EXPECT_EQ(NPCC_ShadowCacheReserve(), &g_shadCaches[0]);
}

TEST_F(NPCEffects, AReservedCacheComesCleared) {
    NPCC_ShadowCacheReset();
    // The slot is free but holds stale values. Because the lowest free slot is handed out first,
    // the reserve below returns this one and has to clear it.
    g_shadCaches[0].entCount = 5;
    g_shadCaches[0].polyCount = 7;
    g_shadCaches[0].hasEnts = 1;
    g_shadCaches[0].hasPolys = 1;
    xShadowCache* c = NPCC_ShadowCacheReserve();
    ASSERT_EQ(c, &g_shadCaches[0]);
    EXPECT_EQ(c->entCount, 0u);
    EXPECT_EQ(c->polyCount, 0u);
    EXPECT_EQ(c->hasEnts, 0);
    EXPECT_EQ(c->hasPolys, 0);
}

// Glyphs.

TEST_F(NPCEffects, PoolsGiveTheirSizeAndThenNone) {
    // Each kind draws on its own pool. The two shiny kinds both yield 16 although nothing is
    // discarded between them, which a shared pool of 16 could not do.
    const std::pair<en_npcglyph, int32_t> pools[] = {
        {NPC_GLYPH_SHINYONE, 16}, {NPC_GLYPH_SHINYHUNDRED, 16}, {NPC_GLYPH_TALK, 8}, {NPC_GLYPH_TALKOTHER, 8},
        {NPC_GLYPH_FRIEND, 1},    {NPC_GLYPH_DAZED, 8},         {NPC_GLYPH_UNKNOWN, 0},
    };
    for (const auto& [kind, size] : pools) {
        SCOPED_TRACE(int(kind));
        for (int32_t i = 0; i < size; ++i) {
            NPCGlyph* g = GLYF_Acquire(kind);
            ASSERT_NE(g, nullptr);
            // Exact equality, not a bit test: a new glyph is in use and carries no other flag, so
            // it is not yet visible.
            EXPECT_EQ(g->flg_glyph, GLYF_FLG_INUSE);
            EXPECT_EQ(g->typ_glyph, kind);
        }
        EXPECT_EQ(GLYF_Acquire(kind), nullptr);
        // NPC_GLYPH_UNKNOWN has no pool, so it is not used as an index into the counters.
        if (kind != NPC_GLYPH_UNKNOWN) {
            EXPECT_EQ(g_cnt_activeGlyphs[kind], size);
        }
    }
}

TEST_F(NPCEffects, AGlyphShowsOnlyOnceEnabledAndIsCountedBackOnce) {
    NPCGlyph* g = GLYF_Acquire(NPC_GLYPH_TALK);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->flg_glyph & GLYF_FLG_VISIBLE);
    g->Enable(1);
    EXPECT_EQ(g->flg_glyph, GLYF_FLG_INUSE | GLYF_FLG_VISIBLE);
    g->Enable(0);
    EXPECT_EQ(g->flg_glyph, GLYF_FLG_INUSE);
    // Hiding a glyph is not the same as returning it. The slot stays taken and counted until
    // Discard.
    EXPECT_EQ(g_cnt_activeGlyphs[NPC_GLYPH_TALK], 1);
    g->Discard();
    // The second call finds the glyph no longer in use and must not lower the counter again, or
    // the count would drop to -1.
    g->Discard();
    EXPECT_EQ(g_cnt_activeGlyphs[NPC_GLYPH_TALK], 0);
    EXPECT_EQ(g->flg_glyph, 0);
}

TEST_F(NPCEffects, ATimedGlyphIsHandedBackOnceItsTimeRunsOut) {
    NPCGlyph* g = GLYF_Acquire(NPC_GLYPH_DAZED);
    ASSERT_NE(g, nullptr);
    g->flg_glyph |= GLYF_FLG_TIMED;
    g->tmr_timeleft = 0.1f;
    // Expiry is tested before the time is subtracted. The timer goes from 0.1 to 0.05, then to
    // -0.05 with the glyph still in use, and only the third step sees the negative value and hands
    // it back. A timed glyph therefore outlives its time by one step.
    zNPCGlyph_Timestep(0.05f);
    EXPECT_TRUE(g->flg_glyph & GLYF_FLG_INUSE);
    zNPCGlyph_Timestep(0.1f);  // below 0 now
    EXPECT_TRUE(g->flg_glyph & GLYF_FLG_INUSE);
    zNPCGlyph_Timestep(0.01f);
    EXPECT_EQ(g->flg_glyph, 0);
    EXPECT_EQ(g_cnt_activeGlyphs[NPC_GLYPH_DAZED], 0);
}

TEST_F(NPCEffects, ATalkGlyphTurnsToTheCameraUnlessDirectlyAboveOrBelow) {
    NPCGlyph* g = GLYF_Acquire(NPC_GLYPH_TALK);
    ASSERT_NE(g, nullptr);
    xMat4x3 mat{};
    xMat3x3Identity(&mat);
    xModelInstance model{};
    model.mat = &mat;
    // The glyph now points at a model on this test's stack, so the pointer is cleared at the end,
    // before TearDown finishes the scene.
    g->mdl_glyph = &model;
    const xVec3 at{1.0f, 2.0f, 3.0f};
    g->PosSet(&at);
    g->flg_glyph |= GLYF_FLG_MOVING;
    // The camera is 10 units away along z, so the direction to it, (0, 0, 1), becomes the right
    // axis. Up stays vertical, and right x up gives (-1, 0, 0) for at.
    globals.camera.mat.pos = {1.0f, 2.0f, 13.0f};  // straight along +z
    zNPCGlyph_Timestep(0.016f);
    EXPECT_NEAR(mat.right.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mat.right.z, 1.0f, 1e-6f);
    EXPECT_NEAR(mat.up.y, 1.0f, 1e-6f);
    EXPECT_NEAR(mat.at.x, -1.0f, 1e-6f);  // right x up
    EXPECT_FLOAT_EQ(mat.pos.z, 3.0f);
    // Overhead: within 0.1 squared horizontally, the frame stays.
    const xMat4x3 kept = mat;
    // The horizontal offset is 0.2 on both axes, or 0.04 + 0.04 = 0.08 squared, which is under the
    // limit. The direction to the camera is then too close to vertical to give a stable heading,
    // so the old frame is kept byte for byte.
    globals.camera.mat.pos = {1.2f, 12.0f, 3.2f};
    zNPCGlyph_Timestep(0.016f);
    EXPECT_EQ(std::memcmp(&kept, &mat, sizeof(mat)), 0);
    g->mdl_glyph = nullptr;
}

TEST_F(NPCEffects, AScaledGlyphDrawsScaledAndLeavesTheModelUnscaled) {
    NPCGlyph* g = GLYF_Acquire(NPC_GLYPH_DAZED);
    ASSERT_NE(g, nullptr);
    const xVec3 big{2.0f, 3.0f, 4.0f};
    g->ScaleSet(&big);
    EXPECT_TRUE(g->flg_glyph & GLYF_FLG_SCALED);
    // Passing null restores the unit scale as well as clearing the flag, so no old factor remains
    // behind it.
    g->ScaleSet(nullptr);
    EXPECT_FALSE(g->flg_glyph & GLYF_FLG_SCALED);
    EXPECT_FLOAT_EQ(g->scale.y, 1.0f);
    const xVec3 v{0.0f, 2.0f, 0.0f};
    g->VelSet(&v);
    EXPECT_TRUE(g->flg_glyph & GLYF_FLG_MOVING);
    // Half a second at 2 units per second moves the glyph from 0 to 1.
    zNPCGlyph_Timestep(0.5f);
    EXPECT_FLOAT_EQ(g->pos.y, 1.0f);
    g->VelSet(nullptr);
    EXPECT_FALSE(g->flg_glyph & GLYF_FLG_MOVING);
}

TEST_F(NPCEffects, GlyphKindTables) {
    // Kind 9 alone is not opaque, and kinds 1 to 5 alone need no light kit. A new kind inserted
    // before them would shift these numbers.
    for (int32_t k = 0; k < NPC_GLYPH_NOMORE; ++k) {
        const en_npcglyph kind = en_npcglyph(k);
        EXPECT_EQ(zNPCGlyph_TypeIsOpaque(kind), k == 9 ? 0 : 1) << k;
        EXPECT_EQ(zNPCGlyph_TypeNeedsLightKit(kind), k >= 1 && k <= 5 ? 0 : 1) << k;
    }
}

// Particle parties.

TEST_F(NPCEffects, AFullPartyDropsTheNewParticle) {
    // This party is not among those set up with the scene, so a lookup gives null and emitting
    // before the setup has no effect.
    EXPECT_EQ(NPAR_FindParty(NPAR_TYP_OILBUB), nullptr);
    const xVec3 at{0.0f, 1.0f, 0.0f};
    NPAR_EmitOilShieldPop(&at);  // not set up: nothing
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->num_max, 128);
    EXPECT_EQ(party->cnt_active, 0);
    // One more than the capacity of 128. The last particle is dropped and no live one is replaced.
    for (int32_t i = 0; i < 129; ++i) NPAR_EmitOilShieldPop(&at);
    EXPECT_EQ(party->cnt_active, 128);
    // The same party again, unchanged.
    EXPECT_EQ(NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr), party);
    EXPECT_EQ(party->cnt_active, 128);
    // A scene reset empties it at once.
    zNPCMgr_sceneReset();
    EXPECT_EQ(party->cnt_active, 0);
    EXPECT_TRUE(party->IsReady());
}

TEST_F(NPCEffects, TheSplashSprayAndFireworksPartiesAreSetUpEveryScene) {
    // Asserted, not merely expected, because the next line dereferences the result.
    ASSERT_NE(NPAR_FindParty(NPAR_TYP_VISSPLASH), nullptr);
    EXPECT_EQ(NPAR_FindParty(NPAR_TYP_VISSPLASH)->num_max, 32);
    ASSERT_NE(NPAR_FindParty(NPAR_TYP_FIREWORKS), nullptr);
    EXPECT_EQ(NPAR_FindParty(NPAR_TYP_FIREWORKS)->flg_npar, 0u);
    EXPECT_EQ(NPAR_FindParty(NPAR_TYP_TUBESPIRAL), nullptr);
}

TEST_F(NPCEffects, AParticleLivesItsLifeAndIsRemoved) {
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    const xVec3 at{0.0f, 0.0f, 0.0f};
    NPAR_EmitOilShieldPop(&at);
    ASSERT_EQ(party->cnt_active, 1);
    // A reference into the buffer, valid as a view of this particle only until an update. The life
    // is therefore copied out by value before the first one.
    const NPARData& p = party->par_buf[0];
    EXPECT_GE(p.fac_abuse, 0.5f);
    EXPECT_LT(p.fac_abuse, 1.0f);
    // With the factor in [0.5, 1), the life lies between 0.6 and 1.2 seconds.
    EXPECT_FLOAT_EQ(p.tym_exist, 1.2f * p.fac_abuse);
    EXPECT_EQ(p.nparmode, 0u);
    const float life = p.tym_exist;
    // Halfway: rising under its acceleration, at its largest and most opaque.
    party->UpdateAndRender(life * 0.5f);
    EXPECT_GT(party->par_buf[0].vel.y, 0.0f);
    EXPECT_NEAR(party->par_buf[0].xy_size[0], 0.4f, 1e-5f);
    EXPECT_EQ(party->par_buf[0].color[3], 160);
    // The two steps add up to 1.1 lives, which leaves a margin over the end whatever random life
    // was drawn.
    party->UpdateAndRender(life * 0.6f);
    EXPECT_EQ(party->cnt_active, 0);
}

TEST_F(NPCEffects, ConfettiOfModeZeroKeepsOneOfFourCellsAndABrightColour) {
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_TUBECONFETTI, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    // Cells are column and row in a texture of 4 columns by 2 rows. A top-left uv of (0.5, 0.5)
    // gives column 0.5 * 4 = 2 and row 0.5 * 2 = 1, which is the allowed cell (2, 1).
    const std::set<std::pair<int, int>> allowed = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    const xVec3 at{0.0f, 0.0f, 0.0f};
    // The cell and the colour are drawn at random, so many particles are emitted to give a wrong
    // choice a chance to appear.
    for (int32_t i = 0; i < 64; ++i) NPAR_EmitTubeConfetti(&at, nullptr);
    ASSERT_EQ(party->cnt_active, 64);
    for (int32_t i = 0; i < party->cnt_active; ++i) {
        const NPARData& p = party->par_buf[i];
        const std::pair<int, int> cell{int(std::lround(p.uv_tl[0] * 4.0f)), int(std::lround(p.uv_tl[1] * 2.0f))};
        EXPECT_TRUE(allowed.count(cell)) << cell.first << "," << cell.second;
        EXPECT_NEAR(p.uv_br[0] - p.uv_tl[0], 0.25f, 1e-6f);
        EXPECT_NEAR(p.uv_br[1] - p.uv_tl[1], 0.5f, 1e-6f);
        EXPECT_TRUE(p.flg_popts & NPAR_SPR_FIXEDCELL);
        EXPECT_TRUE(p.flg_popts & NPAR_SPR_RANDCOLOR);
        for (int32_t c = 0; c < 3; ++c) EXPECT_GE(p.color[c], 160);
    }
    const float u = party->par_buf[0].uv_tl[0], v = party->par_buf[0].uv_tl[1];
    // Long enough for an animated cell to move on. The fixed-cell flag has to hold the uv exactly
    // where it was, hence the plain equality below.
    party->UpdateAndRender(0.3f);
    EXPECT_EQ(party->par_buf[0].uv_tl[0], u);
    EXPECT_EQ(party->par_buf[0].uv_tl[1], v);
}

TEST_F(NPCEffects, DuringACutsceneTheFireworksStopAndTheOthersGoOn) {
    NPARMgmt* fw = NPAR_FindParty(NPAR_TYP_FIREWORKS);
    NPARMgmt* spray = NPAR_FindParty(NPAR_TYP_VISSPLASH);
    ASSERT_NE(fw, nullptr);
    ASSERT_NE(spray, nullptr);
    const xVec3 at{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    // Both particles start at the origin and are sent upward, so whether y has changed tells which
    // party was updated.
    NPAR_EmitFWExhaust(&at, &up);
    NPAR_EmitVSSpray(&at, &up);
    zCutsceneMgr mgr{};
    mgr.csn = reinterpret_cast<xCutscene*>(&mgr);  // only its presence is asked
    zCutsceneMgr* kept = globals.activeCutsceneMgr;
    globals.activeCutsceneMgr = &mgr;
    NPAR_Timestep(0.1f);
    // Put back before the expectations, so that the global does not keep pointing at a local
    // object.
    globals.activeCutsceneMgr = kept;
    EXPECT_FLOAT_EQ(fw->par_buf[0].pos.y, 0.0f);
    EXPECT_GT(spray->par_buf[0].pos.y, 0.0f);
}

TEST_F(NPCEffects, ASpiralOfNoLifeEndsAtOnce) {
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_TUBESPIRAL, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    const xVec3 at{0.0f, 0.0f, 0.0f};
    // The particle without life is emitted first, so its removal must also bring the second one
    // into slot 0, which is read below.
    NPAR_EmitTubeSpiral(&at, nullptr, 0.0f);
    NPAR_EmitTubeSpiral(&at, nullptr, 1.0f);
    ASSERT_EQ(party->cnt_active, 2);
    party->UpdateAndRender(0.5f);
    // The lived one stepped by the spiral's own 0.02 s, whatever the frame.
    ASSERT_EQ(party->cnt_active, 1);
    EXPECT_NEAR(party->par_buf[0].tmr_remain, 0.98f, 1e-6f);
    // A smoothstep from 0.1 to 1 at x = 0.1: x * x * (3 - 2x) = 0.01 * 2.8 = 0.028, so the size is
    // 0.1 + 0.9 * 0.028 = 0.1252.
    EXPECT_FLOAT_EQ(party->par_buf[0].xy_size[1], 0.1f + (1.0f - 0.1f) * (0.1f * 0.1f * (3.0f - 0.2f)));
}

TEST_F(NPCEffects, ArchCurves) {
    EXPECT_FLOAT_EQ(ARCH(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(ARCH(0.0f), 0.0f);
    // At a quarter of the way, 2 * 0.25 - 1 = -0.5, whose cube has the size 0.125. The cubic arch
    // is thus already at 0.875.
    EXPECT_FLOAT_EQ(ARCH3(0.25f), 1.0f - 0.125f);
    EXPECT_FLOAT_EQ(BOWL(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(QUB(2.0f), 8.0f);
}

TEST_F(NPCEffects, SpiralColoursOnSpecialDays) {
    struct Case {
        int32_t day;
        float e;
        bool changed;
        uint8_t rgb[3];
    };
    // The day is a single bit, and e selects the colour within that day's scheme. Day 0x8 and no
    // day at all report false, meaning that the caller's colour stands.
    const Case cases[] = {
        {0x1, 0.05f, true, {255, 32, 0}},  {0x100, 0.95f, true, {0, 255, 255}}, {0x2, 0.3f, true, {204, 204, 204}},
        {0x4, 0.5f, true, {10, 127, 3}},   {0x10, 0.2f, true, {221, 0, 0}},     {0x20, 0.9f, true, {255, 165, 0}},
        {0x40, 0.55f, true, {0, 0, 255}},  {0x80, 0.1f, true, {204, 96, 204}},  {0x8, 0.5f, false, {0, 0, 0}},
        {0x0, 0.5f, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {};
        EXPECT_EQ(NPAR_TubeSpiralMagic(c.day, c.e, out), c.changed) << c.day;
        // On false there is no colour to compare, so the channel checks apply only to the days
        // that change it.
        if (!c.changed) continue;
        EXPECT_EQ(out[0], c.rgb[0]) << c.day;
        EXPECT_EQ(out[1], c.rgb[1]) << c.day;
        EXPECT_EQ(out[2], c.rgb[2]) << c.day;
        EXPECT_EQ(out[3], 255);
    }
}

// Effect presets.

TEST_F(NPCEffects, SplashSizeAndLife) {
    struct Case {
        float ask, size, life;
    };
    // A positive size below 1.5 is raised to 1.5, while a negative one means the default, also 1.5
    // but with its own life of 0.35. Between 1.5 and 10 the life runs linearly from 0.25 to 1.15:
    // 5.75 is halfway, giving 0.25 + 0.5 * 0.9 = 0.7. Beyond 10 the size still grows and the life
    // stays at 1.15.
    const Case cases[] = {{0.5f, 1.5f, 0.25f}, {10.0f, 10.0f, 1.15f}, {-1.0f, 1.5f, 0.35f},
                          {1.5f, 1.5f, 0.25f}, {5.75f, 5.75f, 0.7f},  {20.0f, 20.0f, 1.15f}};
    for (const Case& c : cases) {
        float life = 0.0f;
        EXPECT_FLOAT_EQ(NPCC_SplashSizeLife(c.ask, &life), c.size) << c.ask;
        EXPECT_NEAR(life, c.life, 1e-6f) << c.ask;
    }
    // No hazard is free: nothing happens.
    const xVec3 at{0.0f, 0.0f, 0.0f};
    NPCC_MakeASplash(&at, 2.0f);
}

TEST_F(NPCEffects, ThePlayersSlipIsRaisedNeverLowered) {
    const float kept = globals.slipTimer;
    struct Case {
        float before, after;
    };
    // The timer becomes the larger of its value and 4, so a longer slip already under way, such as
    // 6, is not cut short. The slipFX value is written in both situations.
    for (const Case& c : {Case{0.0f, 4.0f}, Case{6.0f, 6.0f}, Case{3.9f, 4.0f}}) {
        globals.slipTimer = c.before;
        NPCC_Slick_MakePlayerSlip(nullptr);
        EXPECT_FLOAT_EQ(globals.slipTimer, c.after);
        EXPECT_FLOAT_EQ(globals.slipFX, 0.01f);
    }
    globals.slipTimer = kept;
}

TEST_F(NPCEffects, StreakPresetsStartFromTheDefaults) {
    // The same struct is passed to three presets in turn. Since freq goes from 0 to -1 to 0.25, a
    // value left over from the previous preset would show.
    StreakInfo s{};
    NPCC_MakeStreakInfo(NPC_STRK_OILBUB, &s);
    EXPECT_FLOAT_EQ(s.freq, 0.0f);
    EXPECT_FLOAT_EQ(s.alf_fade, 1.2f);
    EXPECT_FLOAT_EQ(s.alf_start, 0.65f);
    EXPECT_EQ(s.textureID, 0u);
    EXPECT_EQ(s.taper, 1);
    EXPECT_EQ(s.color_a.a, 128);
    EXPECT_EQ(s.color_b.a, 255);
    NPCC_MakeStreakInfo(NPC_STRK_HAMMERSMASH_VERT, &s);
    EXPECT_FLOAT_EQ(s.freq, -1.0f);
    EXPECT_EQ(s.color_b.r, 176);
    // A number without a preset still gets the full defaults, unlike the lightning presets below,
    // which leave the struct alone.
    NPCC_MakeStreakInfo(en_npcstreak(9), &s);
    EXPECT_FLOAT_EQ(s.freq, 0.25f);
    EXPECT_EQ(s.color_a.r, 255);
}

TEST_F(NPCEffects, LightningPresets) {
    _tagLightningAdd l{};
    NPCC_MakeLightningInfo(NPC_LYT_STORMBIG, &l);
    EXPECT_EQ(l.type, 3u);
    EXPECT_FLOAT_EQ(l.setup_degrees, 20.0f);
    // The sign of the turn is not fixed by the preset, so only its size is compared.
    EXPECT_FLOAT_EQ(std::fabs(l.move_degrees), 1280.0f);
    EXPECT_EQ(l.total_points, 12);
    EXPECT_FLOAT_EQ(l.time, 1.0f);
    EXPECT_FLOAT_EQ(l.thickness, 0.4f);
    EXPECT_EQ(l.color[0], 150);
    EXPECT_EQ(l.flags, 1064u);
    // These angles are random within a range, 100 give or take 12.5 and 8000 give or take 1000, so
    // they are sampled repeatedly.
    for (int32_t i = 0; i < 20; ++i) {
        NPCC_MakeLightningInfo(NPC_LYT_CATTLEPROD, &l);
        EXPECT_GE(l.setup_degrees, 87.5f);
        EXPECT_LE(l.setup_degrees, 112.5f);
        EXPECT_GE(std::fabs(l.move_degrees), 7000.0f);
        EXPECT_LE(std::fabs(l.move_degrees), 9000.0f);
        EXPECT_EQ(l.flags, 3112u);
    }
    // An unknown lightning kind must not write anything. The struct is compared whole against this
    // copy, so a change to any field would be noticed.
    _tagLightningAdd kept = l;
    NPCC_MakeLightningInfo(en_npclyt(8), &l);
    EXPECT_EQ(std::memcmp(&kept, &l, sizeof(l)), 0);
}

TEST_F(NPCEffects, ABurstIntoAFullOilPartyEmitsOnlyWhatFits) {
    NPARMgmt* party = NPAR_PartySetup(NPAR_TYP_OILBUB, nullptr, nullptr);
    ASSERT_NE(party, nullptr);
    const xVec3 at{0.0f, 0.0f, 0.0f};
    // Fills 100 of the 128 places, leaving 28 for the burst. Emission appends, so the burst's
    // particles are those from index 100 up.
    for (int32_t i = 0; i < 100; ++i) NPAR_EmitOilTrailz(&at);
    NPCC_BurstBubble(NPC_BURST_OILSHIELD, &at);
    EXPECT_EQ(party->cnt_active, 128);
    // The burst's particles form a dome: none below the centre's ring noise
    // nor wider than 3 plus it.
    for (int32_t i = 100; i < 128; ++i) {
        const xVec3& p = party->par_buf[i].pos;
        EXPECT_GE(p.y, -0.1f);
        EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 3.0f + 0.15f);
    }
}

// Beams, cones and blinkers.

TEST_F(NPCEffects, TheBlinkersFirstUpdateAdvancesAtOnce) {
    NPCBlinker b{};
    b.Reset();
    // After a reset the timer has already run out, so the first update steps to cell 1 and reloads
    // the slow interval. The frame time is then taken off: 0.1 - 0.01 = 0.09.
    b.Update(0.01f, 0.0f, 0.1f, 0.03f);
    EXPECT_EQ(b.idx_uvcell, 1);
    EXPECT_NEAR(b.tmr_uvcell, 0.09f, 1e-6f);
    // At the end of the fuse the fast interval.
    b.tmr_uvcell = -1.0f;
    b.Update(0.0f, 1.0f, 0.1f, 0.03f);
    EXPECT_EQ(b.idx_uvcell, 2);
    EXPECT_NEAR(b.tmr_uvcell, 0.03f, 1e-6f);
    b.tmr_uvcell = -1.0f;
    // The last of the four cells, so the next advance has to wrap to 0.
    b.idx_uvcell = 3;
    b.Update(0.0f, 0.5f, 0.1f, 0.03f);
    EXPECT_EQ(b.idx_uvcell, 0);
}

TEST_F(NPCEffects, BlinkerCells) {
    // The cells fill a 2 by 2 texture row by row: the column is f % 2 and the row f / 2. Halves
    // are exact in binary floating point, so plain equality works.
    const float want[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    for (int32_t f = 0; f < 4; ++f) {
        float lo[2], hi[2];
        NPCBlinker::IndexToUVCoord(f, lo, hi);
        EXPECT_EQ(lo[0], want[f][0]);
        EXPECT_EQ(lo[1], want[f][1]);
        EXPECT_EQ(hi[0], want[f][2]);
        EXPECT_EQ(hi[1], want[f][3]);
    }
}

TEST_F(NPCEffects, TheBlinkerCullsItselfBeyondTwentyFiveUnits) {
    NPCBlinker b{};
    globals.camera.mat.pos = {0.0f, 0.0f, 0.0f};
    // The limit itself still draws, and anything past it is refused. The return value tells the
    // caller which happened.
    const xVec3 near{0.0f, 0.0f, 25.0f}, far{0.0f, 0.0f, 25.01f};
    EXPECT_TRUE(b.Render(&near, 0.5f, nullptr));
    EXPECT_FALSE(b.Render(&far, 0.5f, nullptr));
}

TEST_F(NPCEffects, ABeamAlongTheCameraUsesTheXAxisAndBlendsItsColoursAsBytes) {
    // The beam runs along the camera's at axis, where beam and view direction are parallel and
    // their cross product vanishes. The strip then needs a fixed side axis, and x is used.
    globals.camera.mat = xMat4x3{};
    globals.camera.mat.right = {1.0f, 0.0f, 0.0f};
    globals.camera.mat.up = {0.0f, 1.0f, 0.0f};
    globals.camera.mat.at = {0.0f, 0.0f, 1.0f};
    NPCLaser laser{};
    laser.Prepare();
    laser.RadiusSet(1.0f, 2.0f);
    const RwRGBA a{10, 200, 0, 255}, b{20, 100, 255, 0};
    laser.ColorSet(&a, &b);
    const xVec3 from{0.0f, 0.0f, 0.0f}, to{0.0f, 0.0f, 6.0f};
    laser.Render(&from, &to);
    // The vertices belong to the class, not to this laser, so they must be read before another
    // beam is drawn. The strip has two vertices for each of 7 stations, so 12 and 13 are the pair
    // at the far end.
    const RwIm3DVertex* v = NPCLaser::LastVerts();
    // The first strip across x, from +radius to -radius.
    EXPECT_FLOAT_EQ(v[0].objVertex.x, 1.0f);
    EXPECT_FLOAT_EQ(v[1].objVertex.x, -1.0f);
    EXPECT_FLOAT_EQ(v[12].objVertex.x, 2.0f);
    EXPECT_FLOAT_EQ(v[13].objVertex.z, 6.0f);
    // Station 1 (t = 1/6): 10 + (int)(10/6) = 11, 200 - 16 = 184, 0 + 42, 255 - 42.
    EXPECT_EQ(red(v[2]), 11);
    EXPECT_EQ(green(v[2]), 184);
    EXPECT_EQ(blue(v[2]), 42);
    EXPECT_EQ(alpha(v[2]), 213);
    // v runs from 1 at the start to 0 at the end; u across the width.
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[12].v, 0.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
}

TEST_F(NPCEffects, TheBeamsScrollWrapsIntoTheUnit) {
    NPCLaser laser{};
    laser.Prepare();
    laser.UVScrollSet(0.75f, -0.75f);
    // The scroll moves by 1.5 and -1.5, and both must end at 0.5. The negative one shows that the
    // wrap goes up into the unit range, where a plain remainder would leave -0.5.
    laser.UVScrollUpdate(2.0f);
    EXPECT_FLOAT_EQ(laser.uv_base[0], 0.5f);
    EXPECT_FLOAT_EQ(laser.uv_base[1], 0.5f);
}

TEST_F(NPCEffects, TheConeIsAFanDownToAHorizontalRing) {
    NPCCone cone{};
    cone.RadiusSet(2.0f);
    cone.ColorSet({255, 255, 255, 200}, {0, 0, 255, 0});
    cone.UVBaseSet(0.1f, 0.2f);
    cone.UVSliceSet(0.3f, 0.4f);
    // The caller provides the storage. It needs ten vertices: the tip, eight around the ring and
    // one that closes the fan.
    RwIm3DVertex v[10];
    const xVec3 tip{0.0f, 5.0f, 0.0f}, ring{1.0f, 0.0f, 1.0f};
    cone.BuildCone(&tip, &ring, v);
    EXPECT_FLOAT_EQ(v[0].objVertex.y, 5.0f);
    // The tip sits in the middle of the slice across its width: 0.1 + 0.3 / 2 = 0.25. Its v is the
    // base, and the ring lies one slice height further on, at 0.2 + 0.4 = 0.6.
    EXPECT_FLOAT_EQ(v[0].u, 0.1f + 0.15f);
    EXPECT_FLOAT_EQ(v[0].v, 0.2f);
    EXPECT_EQ(alpha(v[0]), 200);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(v[1 + k].objVertex.y, 0.0f);
        const float dx = v[1 + k].objVertex.x - 1.0f, dz = v[1 + k].objVertex.z - 1.0f;
        EXPECT_NEAR(dx * dx + dz * dz, 4.0f, 1e-5f);
        // The ring's u starts one slice width past the base, at 0.4, and grows by an eighth per
        // vertex.
        EXPECT_NEAR(v[1 + k].u, 0.1f + 0.3f + 0.125f * float(k), 1e-6f);
        EXPECT_FLOAT_EQ(v[1 + k].v, 0.6f);
    }
    EXPECT_FLOAT_EQ(v[1].objVertex.z, 3.0f);  // angle 0 points along +z
    EXPECT_FLOAT_EQ(v[9].objVertex.x, v[1].objVertex.x);
    // The closing vertex repeats the position of the first ring vertex but not its u, which is 0.7
    // here against 0.4 there.
    EXPECT_FLOAT_EQ(v[9].u, 0.1f + 0.6f);
}

}  // namespace
