// NPC cinematic effect kinds driven by cutscene bones: a bone past the
// model's bones names nothing, and a bone function acts only for its model.
#include <gtest/gtest.h>

#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "game/fx/zLightning.h"
#include "game/npc/zNPCFXCinematic.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw.h"
#include "tools/common/rw_shapes.h"

namespace {

// posA[1] carries the model in x and the bone in y, each as an index plus a fraction: 2.1 is model
// 2, 16.1 is bone 16. A matching model and a bone within reach set the rate to 200; a wrong model
// or a bone past the root leaves the 7 the emitter began with.
TEST(CinematicKinds, ABoneBeyondTheModelsBonesIsSkipped) {
    // The goo lever's rate follows its bone's at-axis; a model without a
    // skeleton has its root alone (bone 0).
    struct Case {
        float model, bone;
        uint32_t index;
        float rate;
    } cases[] = {{0.1f, 0.1f, 0, 200}, {0.1f, 16.1f, 0, 7}, {2.1f, 0.1f, 0, 7}, {2.1f, 0.1f, 2, 200}};
    for (const Case& c : cases) {
        xParEmitter emitter{};
        emitter.rate = 7;
        NCINEntry e{};
        e.typ_effect = 51;
        e.posA[1] = {c.model, c.bone, 0};
        e.run[0] = reinterpret_cast<uintptr_t>(&emitter);
        // Just one matrix is given, so using a bone index past the root would read beyond the
        // array.
        RwMatrixTag bones[1] = {};
        bones[0].at.y = -0.5f;
        NCIN_GooLever_AR(nullptr, &e, nullptr, bones, c.index, 0);
        EXPECT_FLOAT_EQ(emitter.rate, c.rate) << c.model << " " << c.bone << " " << c.index;
    }
}

// The last argument of an update is nonzero when the entry is to finish; DONE is set on that call
// and not before.
TEST(CinematicKinds, TheGenericUpdateEndsOnlyWhenFinishing) {
    NCINEntry e{};
    NCIN_Generic_Upd(nullptr, &e, 0);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u);
    NCIN_Generic_Upd(nullptr, &e, 1);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
}

// A hazard pool prepared for a scene, with one quad standing in for every
// effect model, so that every hazard kind configures.
class CinematicHazards : public ::testing::Test {
protected:
    int32_t mark = 0;
    RpClump* quad = nullptr;

    // The heap is marked and the model pool set up before the hazards are prepared. The raw models
    // are filled in afterwards, each slot with the same quad atomic, so a kind that needs a model
    // finds one without loading an asset.
    void SetUp() override {
        mark = xMemPushBase();
        xModelPoolListSet(nullptr);
        xModelPoolInit(80, 1);
        zNPCHazard_ScenePrepare();
        rwshapes::ShapeOptions o;
        quad = rwshapes::makeQuad(o);
        for (int m = 0; m < NPC_HAZMDL_NOMORE; ++m) g_hazard_rawModel[m] = quad->atomics[0];
        globals.sceneCur = nullptr;
        globals.activeCutsceneMgr = nullptr;
    }
    // The hazards are finished while the quad they refer to still exists, and the heap is popped
    // last.
    void TearDown() override {
        zNPCHazard_SceneFinish();
        RpClumpDestroy(quad);
        xModelPoolListSet(nullptr);
        xMemPopBase(mark);
    }
    // An entry as it stands on its first update: FIRST and RUNNING set, run[0] empty, posA[0] the
    // start and posA[1] the target of a shot. A test clears FIRST by hand before it plays a later
    // update.
    static NCINEntry entry(int32_t kind, float beg, float end) {
        NCINEntry e{};
        e.typ_effect = kind;
        e.tym_beg = beg, e.tym_end = end;
        e.posA[0] = {1.0f, 2.0f, 3.0f};
        e.posA[1] = {4.0f, 5.0f, 6.0f};
        e.flg_entry = NCIN_FLG_FIRST | NCIN_FLG_RUNNING;
        return e;
    }
};

// Each row plays one entry through three stages: the first update starts a hazard and leaves its
// address in run[0], a later one leaves it be, the finishing one flags it for recycling and sets
// DONE. The life is the window's length with a floor that depends on the kind: 1.0 to 1.2 gives
// 0.5 for kind 17, while 3.0 to 3.0 gives 0.25 for kind 16.
TEST_F(CinematicHazards, EachHazardKindStartsItsHazardAndRecyclesItWhenFinishing) {
    struct Case {
        int32_t kind;
        NCINUpdate update;
        float beg, end;
        en_npchaz hazard;
        xVec3 pos;
        float life;
        float radStart, radEnd, radCur;  // negative: the kind's own
    } cases[] = {
        {17, NCIN_ArfDogBoom, 1.0f, 1.2f, NPC_HAZ_PUPPYNUKE, {1, 2, 3}, 0.5f, -1, 1.24f, -1},
        {17, NCIN_ArfDogBoom, 1.0f, 4.0f, NPC_HAZ_PUPPYNUKE, {1, 2, 3}, 3.0f, -1, 1.24f, -1},
        {32, NCIN_YelvaBoom, 2.0f, 2.25f, NPC_HAZ_PIPSYBLAST, {1, 2, 3}, 0.5f, -1, -1, -1},
        {32, NCIN_YelvaBoom, 2.0f, 3.5f, NPC_HAZ_PIPSYBLAST, {1, 2, 3}, 1.5f, -1, -1, -1},
        {22, NCIN_FodProd_Upd, 0.0f, 1.5f, NPC_HAZ_CATTLEPROD, {1, 2, 3}, 1.5f, 0.01f, 0.15f, 0.01f},
        {22, NCIN_FodProd_Upd, 0.0f, 0.25f, NPC_HAZ_CATTLEPROD, {1, 2, 3}, 0.5f, 0.01f, 0.15f, 0.01f},
        {22, NCIN_FodProdBone_Upd, 0.0f, 2.5f, NPC_HAZ_CATTLEPROD, {1, 2, 3}, 2.5f, 0.15f, 0.15f, 0.15f},
        {15, NCIN_OilHazard, 0.0f, 0.25f, NPC_HAZ_OILOOZE, {1, 2, 3}, 0.5f, -1, -1, -1},
        {15, NCIN_OilHazard, 0.0f, 2.0f, NPC_HAZ_OILOOZE, {1, 2, 3}, 2.0f, -1, -1, -1},
        {16, NCIN_HazVVSteam_Upd, 3.0f, 5.0f, NPC_HAZ_VVSTINK, {0, 1, 0}, 2.0f, -1, -1, -1},
        {16, NCIN_HazVVSteam_Upd, 3.0f, 3.0f, NPC_HAZ_VVSTINK, {0, 1, 0}, 0.25f, -1, -1, -1},
        {10, NCIN_HazProjShoot, 0.0f, 1.25f, NPC_HAZ_VVFLIGHT, {1, 2, 3}, 1.25f, -1, -1, -1},
        {11, NCIN_HazProjShoot, 0.0f, 1.25f, NPC_HAZ_OILBUBBLE, {1, 2, 3}, 1.25f, -1, -1, -1},
        {12, NCIN_HazProjShoot, 0.0f, 0.0f, NPC_HAZ_BONEFLIGHT, {1, 2, 3}, 0.25f, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " window " << c.beg << ".." << c.end);
        NCINEntry e = entry(c.kind, c.beg, c.end);
        c.update(nullptr, &e, 0);
        auto* h = reinterpret_cast<NPCHazard*>(e.run[0]);
        // Each turn ends with Discard, so the first slot is free again for the next row.
        ASSERT_EQ(h, &g_hazards[0]);
        EXPECT_EQ(h->typ_hazard, c.hazard);
        EXPECT_EQ(h->npc_owner, nullptr);
        EXPECT_EQ(h->flg_hazard & (HAZ_FLG_INUSE | HAZ_FLG_RUNNING | HAZ_FLG_RECYCLE),
                  uint32_t(HAZ_FLG_INUSE | HAZ_FLG_RUNNING));
        EXPECT_FLOAT_EQ(h->pos_hazard.x, c.pos.x);
        EXPECT_FLOAT_EQ(h->pos_hazard.y, c.pos.y);
        EXPECT_FLOAT_EQ(h->pos_hazard.z, c.pos.z);
        EXPECT_FLOAT_EQ(h->tym_lifespan, c.life);
        EXPECT_FLOAT_EQ(h->tmr_remain, c.life);
        if (c.radStart >= 0) {
            EXPECT_FLOAT_EQ(h->typdata.radStart, c.radStart);
        }
        if (c.radEnd >= 0) {
            EXPECT_FLOAT_EQ(h->typdata.radEnd, c.radEnd);
        }
        if (c.radCur >= 0) {
            EXPECT_FLOAT_EQ(h->typdata.radCur, c.radCur);
        }
        // Kinds 10 to 12 are shots: their target is posA[1], and their collision classes are
        // empty.
        if (c.kind >= 10 && c.kind <= 12) {
            EXPECT_EQ(h->typdata.proj.colClasses, 0);
            EXPECT_FLOAT_EQ(h->typdata.proj.dst_target.x, 4.0f);
            EXPECT_FLOAT_EQ(h->typdata.proj.dst_target.y, 5.0f);
            EXPECT_FLOAT_EQ(h->typdata.proj.dst_target.z, 6.0f);
        }
        // The ooze model is mirrored on x alone: right.x is -1 while up.y and at.z keep their 1.
        if (c.kind == 15) {
            ASSERT_NE(h->mdl_hazard, nullptr);
            EXPECT_FLOAT_EQ(h->mdl_hazard->mat->right.x, -1.0f);
            EXPECT_FLOAT_EQ(h->mdl_hazard->mat->up.y, 1.0f);
            EXPECT_FLOAT_EQ(h->mdl_hazard->mat->at.z, 1.0f);
        }
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u);
        e.flg_entry &= ~NCIN_FLG_FIRST;
        c.update(nullptr, &e, 0);  // a later update keeps it
        EXPECT_EQ(e.run[0], reinterpret_cast<uintptr_t>(h));
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u);
        c.update(nullptr, &e, 1);
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
        EXPECT_EQ(h->flg_hazard & HAZ_FLG_RECYCLE, uint32_t(HAZ_FLG_RECYCLE));
        // Recycling is just a flag at this point; the test runs no hazard update that could act on
        // it, so the slot is given back by hand.
        h->Discard();
    }
}

// The later update clears WILLHIT and STOPPED as long as the hazard is still a flight or a bubble.
// Once it is a spill, both flags stay.
TEST_F(CinematicHazards, AShotNeverLandsAsASpill) {
    struct Case {
        en_npchaz now;  // what the shot has become by the later update
        uint32_t kept;  // of its landing and stopped flags
    } cases[] = {{NPC_HAZ_VVFLIGHT, 0}, {NPC_HAZ_OILBUBBLE, 0}, {NPC_HAZ_VVSPILL, HAZ_FLG_WILLHIT | HAZ_FLG_STOPPED}};
    for (const Case& c : cases) {
        NCINEntry e = entry(10, 0.0f, 1.0f);
        NCIN_HazProjShoot(nullptr, &e, 0);
        auto* h = reinterpret_cast<NPCHazard*>(e.run[0]);
        ASSERT_NE(h, nullptr);
        // Type and flags are set by hand to play a shot that has changed or landed since its
        // start.
        h->typ_hazard = c.now;
        h->flg_hazard |= HAZ_FLG_WILLHIT | HAZ_FLG_STOPPED;
        e.flg_entry &= ~NCIN_FLG_FIRST;
        NCIN_HazProjShoot(nullptr, &e, 0);
        EXPECT_EQ(h->flg_hazard & (HAZ_FLG_WILLHIT | HAZ_FLG_STOPPED), c.kept) << c.now;
        h->Discard();
    }
}

// With no slot to be had, the first update leaves run[0] at 0 and does not end the entry. From the
// second update the kinds part ways: shots and steam set DONE, the others wait for the finishing
// call. Later updates therefore have to cope with an entry that has no hazard.
TEST_F(CinematicHazards, WithThePoolFullOnlyShotsAndSteamEndOnTheNextUpdate) {
    std::vector<NPCHazard*> taken;
    while (NPCHazard* h = HAZ_Acquire()) taken.push_back(h);
    struct Case {
        int32_t kind;
        NCINUpdate update;
        uint32_t doneLater;
    } cases[] = {{10, NCIN_HazProjShoot, NCIN_FLG_DONE}, {16, NCIN_HazVVSteam_Upd, NCIN_FLG_DONE},
                 {17, NCIN_ArfDogBoom, 0},                {22, NCIN_FodProd_Upd, 0},
                 {32, NCIN_YelvaBoom, 0},                 {15, NCIN_OilHazard, 0}};
    for (const Case& c : cases) {
        NCINEntry e = entry(c.kind, 0.0f, 1.0f);
        c.update(nullptr, &e, 0);
        EXPECT_EQ(e.run[0], 0u) << c.kind;
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u) << c.kind;
        e.flg_entry &= ~NCIN_FLG_FIRST;
        c.update(nullptr, &e, 0);
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, c.doneLater) << c.kind;
        c.update(nullptr, &e, 1);
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE)) << c.kind;
    }
    for (NPCHazard* h : taken) h->Discard();
}

// The splash is started and left to itself: the entry is over after one update, while the hazard
// stays in slot 0.
TEST_F(CinematicHazards, TheSplashIsASplashHazardAtP0AndEndsAtOnce) {
    NCINEntry e = entry(9, 0.0f, 1.0f);
    NCIN_WaterSplash(nullptr, &e, 0);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
    EXPECT_EQ(g_hazards[0].typ_hazard, NPC_HAZ_VISSPLASH);
    EXPECT_FLOAT_EQ(g_hazards[0].pos_hazard.x, 1.0f);
    EXPECT_FLOAT_EQ(g_hazards[0].pos_hazard.y, 2.0f);
    EXPECT_FLOAT_EQ(g_hazards[0].pos_hazard.z, 3.0f);
}

// The bone function places the entry's offset in the bone's frame: offset (1, 2, 3) at the root
// (10, 0, 0) gives (11, 2, 3). The call for model 1 comes first and must leave the start position,
// whose y is 1.
TEST_F(CinematicHazards, BoneFunctionsCarryTheHazardToTheirBone) {
    // Root at (10, 0, 0); bone 5 at (0, 1, 0) with the identity frame.
    RwMatrixTag bones[6] = {};
    for (RwMatrixTag& b : bones) b.right = {1, 0, 0}, b.up = {0, 1, 0}, b.at = {0, 0, 1};
    bones[0].pos = {10, 0, 0};
    bones[5].pos = {0, 1, 0};
    RpAtomic* model = quad->atomics[0];  // a model without bones: the root alone

    NCINEntry steam = entry(16, 0.0f, 1.0f);
    steam.posA[1] = {0.1f, 0.1f, 0};  // model 0, its root
    steam.posA[0] = {1, 2, 3};
    NCIN_HazVVSteam_Upd(nullptr, &steam, 0);
    auto* h = reinterpret_cast<NPCHazard*>(steam.run[0]);
    ASSERT_NE(h, nullptr);
    NCIN_HazVVSteam_AR(nullptr, &steam, model, bones, 1, 2);  // another model: left alone
    EXPECT_FLOAT_EQ(h->pos_hazard.y, 1.0f);
    NCIN_HazVVSteam_AR(nullptr, &steam, model, bones, 0, 2);
    EXPECT_FLOAT_EQ(h->pos_hazard.x, 11.0f);
    EXPECT_FLOAT_EQ(h->pos_hazard.y, 2.0f);
    EXPECT_FLOAT_EQ(h->pos_hazard.z, 3.0f);
    h->Discard();

    // The prod's bone 5 is beyond a model without bones: left where it started.
    NCINEntry prod = entry(22, 0.0f, 1.0f);
    NCIN_FodProd_Upd(nullptr, &prod, 0);
    h = reinterpret_cast<NPCHazard*>(prod.run[0]);
    ASSERT_NE(h, nullptr);
    // The array does hold a matrix for bone 5, but the model has no skeleton to reach it, so the
    // hazard keeps x = 1.
    NCIN_FodProd_AR(nullptr, &prod, model, bones, 0, 1);
    EXPECT_FLOAT_EQ(h->pos_hazard.x, 1.0f);
    h->Discard();
}

// Fixture for the lightning kinds. zLightningInit runs after the mark and again before the pop, so
// both calls come while the heap is still held.
class CinematicBolts : public ::testing::Test {
protected:
    int32_t mark = 0;
    void SetUp() override {
        mark = xMemPushBase();
        zLightningInit();
    }
    void TearDown() override {
        zLightningInit();
        xMemPopBase(mark);
    }
    static NCINEntry entry(int32_t kind) {
        NCINEntry e{};
        e.typ_effect = kind;
        e.tym_beg = 1.0f, e.tym_end = 3.0f;
        e.flg_entry = NCIN_FLG_FIRST | NCIN_FLG_RUNNING;
        return e;
    }
};

// The flags are compared whole: HOLD for the one-bone kinds, PERSIST for the two-bone kind, plus
// LIVE and VISIBLE and nothing more. The finishing call takes LIVE away and clears run[0], so the
// entry keeps no pointer to a bolt that is over.
TEST_F(CinematicBolts, TheBoneBoltsAreGreyAndEndKilled) {
    struct Case {
        int32_t kind;
        NCINUpdate update;
        uint32_t flags;
        float lifeMin, lifeMax;  // the bolt's life on starting
    } cases[] = {
        {40, NCIN_LightninBone_Upd, ZLIGHTNING_HOLD, 0.05f, 0.30f},
        {46, NCIN_LightninBone_Upd, ZLIGHTNING_HOLD, 0.05f, 0.30f},
        {42, NCIN_Lightnin2Bones_Upd, ZLIGHTNING_PERSIST, 0.1f, 0.1f},  // a persistent bolt's own life
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        NCINEntry e = entry(c.kind);
        c.update(nullptr, &e, 0);
        auto* bolt = reinterpret_cast<zLightning*>(e.run[0]);
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(bolt->type, 3u);
        EXPECT_EQ(bolt->flags, c.flags | ZLIGHTNING_LIVE | ZLIGHTNING_VISIBLE);
        EXPECT_EQ(bolt->color.r, 200);
        EXPECT_EQ(bolt->color.g, 200);
        EXPECT_EQ(bolt->color.b, 200);
        EXPECT_EQ(bolt->color.a, 255);
        EXPECT_GE(bolt->time_left, c.lifeMin);
        EXPECT_LE(bolt->time_left, c.lifeMax);
        c.update(nullptr, &e, 1);
        EXPECT_EQ(bolt->flags & ZLIGHTNING_LIVE, 0u);
        EXPECT_EQ(e.run[0], 0u);
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
    }
}

TEST_F(CinematicBolts, AFlickeringBoltComesBackWithANewLifeWhenItGoesDark) {
    NCINEntry e = entry(41);
    e.posB[0] = {0, 0, 0};  // no random part: the far end is Q1
    e.posB[1] = {0, 0, 4};
    NCIN_LightninBone_Upd(nullptr, &e, 0);
    auto* bolt = reinterpret_cast<zLightning*>(e.run[0]);
    ASSERT_NE(bolt, nullptr);
    e.flg_entry &= ~NCIN_FLG_FIRST;
    // Below 0.05, the least a new life can be, so a bolt started anew would show.
    bolt->time_left = 0.01f;
    NCIN_LightninBone_Upd(nullptr, &e, 0);  // still lit: left alone
    EXPECT_FLOAT_EQ(bolt->time_left, 0.01f);
    // Plays the bolt's light going out; the next update must answer with a fresh life, and
    // time_total is set to it as well.
    bolt->flags &= ~ZLIGHTNING_VISIBLE;
    NCIN_LightninBone_Upd(nullptr, &e, 0);
    EXPECT_NE(bolt->flags & ZLIGHTNING_VISIBLE, 0u);
    EXPECT_GE(bolt->time_left, 0.05f);
    EXPECT_LE(bolt->time_left, 0.30f);
    EXPECT_FLOAT_EQ(bolt->time_total, bolt->time_left);

    // Model 0's root at (1, 2, 3) turned a quarter about y: the far end
    // turns with the bone.
    RwMatrixTag bones[1] = {};
    // In this frame a step along the bone's z goes along world x. The near end is the root plus
    // posA[0], (1, 3, 3); the far end lies posB[1] away from it, and 4 along z turned to x gives
    // (5, 3, 3).
    bones[0].right = {0, 0, -1}, bones[0].up = {0, 1, 0}, bones[0].at = {1, 0, 0};
    bones[0].pos = {1, 2, 3};
    e.posA[0] = {0, 1, 0};
    e.posA[1] = {0.1f, 0.1f, 0};
    NCIN_LightninBone_AR(nullptr, &e, nullptr, bones, 1, 2);  // another model
    NCIN_LightninBone_AR(nullptr, &e, nullptr, bones, 0, 2);
    EXPECT_FLOAT_EQ(bolt->func.start.x, 1.0f);
    EXPECT_FLOAT_EQ(bolt->func.start.y, 3.0f);
    EXPECT_FLOAT_EQ(bolt->func.start.z, 3.0f);
    EXPECT_FLOAT_EQ(bolt->func.end.x, 5.0f);
    EXPECT_FLOAT_EQ(bolt->func.end.y, 3.0f);
    EXPECT_FLOAT_EQ(bolt->func.end.z, 3.0f);
}

// A bone call moves the end that names its model. The three steps work on the same bolt, so each
// starts from what the last one left: model 1 sets the start to (10, 1, 0), model 2 matches
// neither end and changes nothing, and model 4 sets the end's z to 20 + 2 = 22 and leaves the
// start.
TEST_F(CinematicBolts, ATwoBoneBoltMovesEachEndWithItsModel) {
    NCINEntry e = entry(43);
    e.posA[0] = {0, 1, 0};
    e.posA[1] = {1.1f, 0.1f, 0};  // the first end: model 1's root
    e.posB[0] = {0, 0, 2};
    e.posB[1] = {4.1f, 0.1f, 0};  // the second: model 4's root
    NCIN_Lightnin2Bones_Upd(nullptr, &e, 0);
    auto* bolt = reinterpret_cast<zLightning*>(e.run[0]);
    ASSERT_NE(bolt, nullptr);
    RwMatrixTag bones[1] = {};
    bones[0].right = {1, 0, 0}, bones[0].up = {0, 1, 0}, bones[0].at = {0, 0, 1};
    struct Step {
        uint32_t model;
        xVec3 root;
        xVec3 start, end;
    } steps[] = {
        {1, {10, 0, 0}, {10, 1, 0}, {0, 0, 2}},
        {2, {50, 0, 0}, {10, 1, 0}, {0, 0, 2}},
        {4, {0, 0, 20}, {10, 1, 0}, {0, 0, 22}},
    };
    for (const Step& st : steps) {
        bones[0].pos = {st.root.x, st.root.y, st.root.z};
        NCIN_Lightnin2Bones_AR(nullptr, &e, nullptr, bones, st.model, 5);
        EXPECT_FLOAT_EQ(bolt->func.start.x, st.start.x) << st.model;
        EXPECT_FLOAT_EQ(bolt->func.start.y, st.start.y) << st.model;
        EXPECT_FLOAT_EQ(bolt->func.end.z, st.end.z) << st.model;
    }
}

// An entry that could start nothing is marked DONE on its first update, with run[0] left at 0. The
// hazard kinds differ: on a full pool they stay open at least until the next update.
TEST(CinematicKinds, KindsWhoseStartFindsNothingEndAtOnce) {
    // No debris asset or raster in a test: the debris and the cones end
    // on their first update; the boss kinds are inert.
    struct Case {
        int32_t kind;
        NCINUpdate update;
    } cases[] = {{31, NCIN_GloveShrapnel_Upd}, {35, NCIN_SleepyLamp_Upd}, {36, NCIN_SleepyDRay_Upd},
                 {48, NCIN_FreezeBreath_Upd},  {52, NCIN_OrlBossShrapnel_Upd}, {53, NCIN_WXBNode_Upd}};
    for (const Case& c : cases) {
        NCINEntry e{};
        e.typ_effect = c.kind;
        e.flg_entry = NCIN_FLG_FIRST | NCIN_FLG_RUNNING;
        c.update(nullptr, &e, 0);
        EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE)) << c.kind;
        EXPECT_EQ(e.run[0], 0u) << c.kind;
    }
}

// The first update leaves the entry open; DONE waits for the finishing call.
TEST(CinematicKinds, TheSpiralEndsOnlyWhenFinishing) {
    NCINEntry e{};
    e.typ_effect = 34;
    e.flg_entry = NCIN_FLG_FIRST | NCIN_FLG_RUNNING;
    NCIN_FireSpiral_Upd(nullptr, &e, 0);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u);
    NCIN_FireSpiral_Upd(nullptr, &e, 1);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
}

}  // namespace
