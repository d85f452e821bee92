// The hazard pool, its life cycle, the kinds' set-up, texture scrolling and
// the player tests, run directly on the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/util/xOrdArray.h"
#include "game/npc/zNPCHazard.h"
#include "game/npc/zNPCHazardInternal.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCUVAnim.h"
#include "game/shell/zGlobals.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_geometry.h"
#include "tests/game/npc/npc_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

// Keeps the notes in the order they came, so a test can compare the whole sequence and also notice
// a note too many.
struct Recorder : HAZNotify {
    std::vector<en_haznote> notes;
    int32_t Notify(en_haznote note, NPCHazard*) override
    {
        notes.push_back(note);
        return 0;
    }
};

// A pool prepared for a scene, model pools of its own inside a heap mark (no
// camera: nothing reaches the screen), and one quad model (with texture
// coordinates) standing in for every effect model.
class Hazards : public ::testing::Test {
protected:
    int32_t mark = 0;
    RpClump* quad = nullptr;
    RpAtomic* atomic = nullptr;
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    // Listeners outlive the hazards the tear-down still ends.
    Recorder cb, killed, ended;

    // Runs in a fixed order: the heap mark, then model pools inside it, then the hazard scene,
    // which is prepared with the pools in place.
    void SetUp() override
    {
        mark = xMemPushBase();
        // A list left from elsewhere would point at memory outside this mark, so it is dropped
        // before new pools are made.
        xModelPoolListSet(nullptr);
        xModelPoolInit(80, 1);
        zNPCHazard_ScenePrepare();
        rwshapes::ShapeOptions o;
        quad = rwshapes::makeQuad(o);
        atomic = quad->atomics[0];
        globals.hurtTimer = 0.0f;
        globals.controlTimer = 1.0f;  // the player takes no real damage
        globals.health = 3;
        globals.sceneCur = nullptr;
        globals.activeCutsceneMgr = nullptr;
        // Far from the hazards, which the tests place near the origin, so no touch happens unless
        // a test moves the player.
        placePlayer({100.0f, 100.0f, 100.0f}, 0.5f);
    }
    // Hazards end first, while their listeners, the quad and the heap still exist. The globals
    // must not keep pointers to the fixture's player model, and the model pool list is dropped
    // before its memory is popped.
    void TearDown() override
    {
        zNPCHazard_SceneFinish();
        RpClumpDestroy(quad);
        globals.controlTimer = 0.0f;
        globals.player.model = nullptr;
        globals.player.bound = xBound{};
        xModelPoolListSet(nullptr);
        xMemPopBase(mark);
    }
    // Writes the place to both the bound and the model's matrix, so hazard code finds the same
    // position whichever of the two it reads.
    void placePlayer(xVec3 at, float radius)
    {
        globals.player.bound = xBound{};
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        globals.player.bound.sph = {at, radius};
        playerMat = xMat4x3{};
        playerMat.pos = at;
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
    }
    // Makes the model of the index available as if the scene had it.
    void load(en_hazmodel m, bool scroll = false)
    {
        g_hazard_rawModel[m] = atomic;
        if (scroll) {
            ASSERT_TRUE(g_haz_uvAnimInfo[m].Init(atomic, 0));
        }
    }
    // Runs the usual sequence of acquire, configure, listen and start. A negative life keeps the
    // kind's own. Gives null when the pool is full or the kind cannot be set up; the record is
    // then handed back, so a failure costs no place.
    NPCHazard* make(en_npchaz kind, const xVec3& at, float life = -1.0f, HAZNotify* cb = nullptr)
    {
        NPCHazard* h = HAZ_Acquire();
        if (!h) return nullptr;
        if (!h->ConfigHelper(kind)) {
            h->Discard();
            return nullptr;
        }
        h->NotifyCBSet(cb);
        h->Start(&at, life);
        return h;
    }
    // Counts the hazards that HAZ_Iterate hands out for the mask. The function passed has no
    // captures, so the count travels through the void pointer; returning true keeps the walk
    // going.
    static int32_t offered(uint32_t mask)
    {
        int32_t n = 0;
        HAZ_Iterate(
            [](NPCHazard&, void* d) {
                ++*static_cast<int32_t*>(d);
                return true;
            },
            &n, mask);
        return n;
    }
};

TEST_F(Hazards, AFullPoolGivesNoneAndADiscardHandsBackTheLowestIndex)
{
    // Comparing with &g_hazards[i] also shows that an empty pool is handed out in index order.
    for (int i = 0; i < kHazardPoolSize; ++i) ASSERT_EQ(make(NPC_HAZ_MUSHROOM, {0, 0, 0}), &g_hazards[i]);
    EXPECT_EQ(HAZ_Acquire(), nullptr);
    EXPECT_EQ(HAZ_AvailablePool(), 0);
    // 40 goes back before 7, yet 7 is given out first.
    g_hazards[40].Discard();
    g_hazards[7].Discard();
    EXPECT_EQ(HAZ_AvailablePool(), 2);
    NPCHazard* h = HAZ_Acquire();
    EXPECT_EQ(h, &g_hazards[7]);
    // Equal to this one bit, so nothing of the record's former use is left in its flags.
    EXPECT_EQ(h->flg_hazard, HAZ_FLG_INUSE);
    EXPECT_EQ(HAZ_Acquire(), &g_hazards[40]);
}

TEST_F(Hazards, TheActiveCountNeverGoesBelowZero)
{
    NPCHazard* h = HAZ_Acquire();
    h->Discard();
    // The second discard meets a record that is already free and must not count it down again.
    h->Discard();
    // Record 3 was never acquired.
    g_hazards[3].Kill();
    EXPECT_EQ(g_cnt_activehaz, 0);
    EXPECT_EQ(HAZ_AvailablePool(), kHazardPoolSize);
}

struct LifeCase {
    const char* name;
    float lifetime;  // given to Start
    int aliveSteps;  // half-second steps it survives
};

class HazardLife : public Hazards, public ::testing::WithParamInterface<LifeCase> {};

// A life of exactly 0 is not over yet. With 5 s, ten steps of 0.5 s leave 0 and the hazard lives;
// the eleventh takes it below. Halves are exact in binary, so no rounding blurs the border.
TEST_P(HazardLife, ExpiresWhenItsTimeIsBelowZero)
{
    NPCHazard* h = make(NPC_HAZ_MUSHROOM, {0, 0, 0}, GetParam().lifetime);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < GetParam().aliveSteps; ++i) zNPCHazard_Timestep(0.5f);
    EXPECT_EQ(h->flg_hazard & HAZ_FLG_INUSE, HAZ_FLG_INUSE);
    zNPCHazard_Timestep(0.5f);
    // The whole flag word is cleared, not the in-use bit alone.
    EXPECT_EQ(h->flg_hazard, 0u);
    EXPECT_EQ(g_cnt_activehaz, 0);
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, HazardLife,
                         ::testing::Values(LifeCase{"KindsOwnFiveSeconds", -1.0f, 10},
                                           LifeCase{"ThreeSecondsGiven", 3.0f, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hazards, AFreshHazardIsOfferedOnlyAfterOneStep)
{
    make(NPC_HAZ_PATRIOT, {0, 0, 0});
    EXPECT_EQ(offered(HAZ_FLG_POPPABLE), 0);
    zNPCHazard_Timestep(0.01f);
    EXPECT_EQ(offered(HAZ_FLG_POPPABLE), 1);
    // The mask picks by flag: this kind can be popped but does not carry the flight bit.
    EXPECT_EQ(offered(HAZ_FLG_FLIGHT), 0);
    // Marking works at once, without a step between.
    g_hazards[0].MarkForRecycle();
    EXPECT_EQ(offered(HAZ_FLG_POPPABLE), 0);
}

TEST_F(Hazards, AFreshHazardIsDrawnOnlyAfterOneStep)
{
    load(NPC_HAZMDL_CATTLEPROD);
    NPCHazard* h = make(NPC_HAZ_CATTLEPROD, {0, 0, 0}, 1.0f);
    ASSERT_NE(h, nullptr);
    // A marker: the hazard's own draw sets 0.6, so a value still at 0.25 means it was not drawn.
    h->mdl_hazard->alpha = 0.25f;  // the prod draws itself at 0.6
    // Pass 0 would draw it, but the hazard has not had its first step.
    zNPCCommon_Hazards_RenderAll(0);
    EXPECT_FLOAT_EQ(h->mdl_hazard->alpha, 0.25f);
    zNPCHazard_Timestep(0.01f);
    // Translucent: the opaque pass leaves it alone.
    zNPCCommon_Hazards_RenderAll(1);
    EXPECT_FLOAT_EQ(h->mdl_hazard->alpha, 0.25f);
    zNPCCommon_Hazards_RenderAll(0);
    EXPECT_FLOAT_EQ(h->mdl_hazard->alpha, 0.6f);
}

// The function answers true at the count of 1 and false at 2, so the third hazard is not visited.
TEST_F(Hazards, IterateStopsAtTheFirstFalse)
{
    for (int i = 0; i < 3; ++i) make(NPC_HAZ_PATRIOT, {0, 0, 0});
    zNPCHazard_Timestep(0.01f);
    int32_t n = 0;
    HAZ_Iterate(
        [](NPCHazard&, void* d) { return ++*static_cast<int32_t*>(d) < 2; }, &n, HAZ_FLG_POPPABLE);
    EXPECT_EQ(n, 2);
}

// Configured but without Start, the hazard is in use and not running, so its time stands still.
TEST_F(Hazards, AnAcquiredButUnstartedHazardIsNeitherSteppedNorOffered)
{
    NPCHazard* h = HAZ_Acquire();
    ASSERT_TRUE(h->ConfigHelper(NPC_HAZ_PATRIOT));
    const float before = h->tmr_remain;
    zNPCHazard_Timestep(1.0f);
    EXPECT_EQ(h->tmr_remain, before);
    // With all bits set the mask cannot be what keeps the hazard out.
    EXPECT_EQ(offered(0xFFFFFFFFu), 0);
}

// Both start with 0.5 s. The first is killed and has its two notes before any step. The second has
// 0.1 s left after one step of 0.4 s and goes below zero in the next.
TEST_F(Hazards, KillSendsAbortThenDiscardAndANaturalEndOnlyDiscard)
{
    NPCHazard* a = make(NPC_HAZ_MUSHROOM, {0, 0, 0}, 0.5f, &killed);
    make(NPC_HAZ_MUSHROOM, {0, 0, 0}, 0.5f, &ended);
    a->Kill();
    EXPECT_EQ(killed.notes, (std::vector<en_haznote>{HAZ_NOTE_ABORT, HAZ_NOTE_DISCARD}));
    zNPCHazard_Timestep(0.4f);
    EXPECT_TRUE(ended.notes.empty());
    zNPCHazard_Timestep(0.4f);
    EXPECT_EQ(ended.notes, (std::vector<en_haznote>{HAZ_NOTE_DISCARD}));
}

TEST_F(Hazards, SceneResetKillsEveryHazard)
{
    make(NPC_HAZ_MUSHROOM, {0, 0, 0}, -1.0f, &cb);
    // It takes record 1, the lowest free index, which is checked at the end.
    HAZ_Acquire();  // taken, never started
    zNPCHazard_SceneReset();
    EXPECT_EQ(cb.notes, (std::vector<en_haznote>{HAZ_NOTE_ABORT, HAZ_NOTE_DISCARD}));
    EXPECT_EQ(g_cnt_activehaz, 0);
    EXPECT_EQ(g_hazards[1].flg_hazard, 0u);
}

TEST_F(Hazards, ThePlayerTouchIsNotedOncePerHazard)
{
    load(NPC_HAZMDL_OILPUDDLE);
    placePlayer({0, 0, 0}, 0.5f);
    NPCHazard* h = make(NPC_HAZ_OILOOZE, {0, 0, 0}, -1.0f, &cb);
    ASSERT_NE(h, nullptr);
    // One second in contact, 20 steps.
    for (int i = 0; i < 20; ++i) zNPCHazard_Timestep(0.05f);
    // The single note also shows that the puddle is still alive, since its end would add a
    // discard. The touched flag is what marks the hazard as done with the player.
    EXPECT_EQ(cb.notes, (std::vector<en_haznote>{HAZ_NOTE_HITPLAYER}));
    EXPECT_TRUE(h->flg_hazard & HAZ_FLG_TOUCHED);
}

TEST_F(Hazards, ThePlayersCoolDownSkipsTheTouchTest)
{
    load(NPC_HAZMDL_OILPUDDLE);
    placePlayer({0, 0, 0}, 0.5f);
    // Nothing in this test counts the timer down: the steps cover 0.25 s, more than its 0.1 s, and
    // still no touch is noted.
    globals.hurtTimer = 0.1f;
    make(NPC_HAZ_OILOOZE, {0, 0, 0}, -1.0f, &cb);
    for (int i = 0; i < 5; ++i) zNPCHazard_Timestep(0.05f);
    EXPECT_TRUE(cb.notes.empty());
}

// A lifetime of -1 stands for the kind's own.
struct ProdCase {
    const char* name;
    float lifetime;
    bool touched;
};

class ProdLife : public Hazards, public ::testing::WithParamInterface<ProdCase> {};

// The kind's own 0.2 s is over before a quarter second has passed, so the prod ends without a
// touch; one given 0.5 s lives long enough.
TEST_P(ProdLife, OnlyAProdKeptPastAQuarterSecondTouchesThePlayer)
{
    load(NPC_HAZMDL_CATTLEPROD);
    placePlayer({0, 0, 0}, 0.5f);
    make(NPC_HAZ_CATTLEPROD, {0, 0, 0}, GetParam().lifetime, &cb);
    // 40 frames are about 0.67 s, more than either life. The loop stops as soon as the pool is
    // empty.
    for (int i = 0; i < 40 && g_cnt_activehaz; ++i) zNPCHazard_Timestep(1.0f / 60.0f);
    EXPECT_EQ(g_cnt_activehaz, 0);
    EXPECT_EQ(std::count(cb.notes.begin(), cb.notes.end(), HAZ_NOTE_HITPLAYER), GetParam().touched ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Prods, ProdLife,
                         ::testing::Values(ProdCase{"OwnPointTwoSeconds", -1.0f, false},
                                           ProdCase{"KeptHalfASecond", 0.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CylCase {
    const char* name;
    float above;  // bound centre height over the hazard, in heights
    float side;   // sideways distance
    bool hit;
};

class PuddleCylinder : public Hazards, public ::testing::WithParamInterface<CylCase> {};

// With a height of 2 the bound's centre must lie between 1 and 3 above the hazard, both ends
// included.
TEST_P(PuddleCylinder, HitsFromHalfToOneAndAHalfHeights)
{
    const float height = 2.0f;
    placePlayer({GetParam().side, GetParam().above * height, 0.0f}, 0.5f);
    // ColPlyrCyl needs a position and the player's bound, so the record is neither configured nor
    // started.
    NPCHazard* h = HAZ_Acquire();
    h->pos_hazard = {0, 0, 0};
    EXPECT_EQ(h->ColPlyrCyl(3.0f, height), GetParam().hit);
}

// Sideways 3.3 at a height of 1 is a distance of about 3.45, inside the reach; 3.4 gives about
// 3.54, outside. The two misses at 0.4 and 1.6 heights (0.8 and 3.2) are within reach and fail by
// height alone.
INSTANTIATE_TEST_SUITE_P(Heights, PuddleCylinder,
                         ::testing::Values(CylCase{"BelowHalf", 0.4f, 0.0f, false},
                                           CylCase{"AtHalf", 0.5f, 0.0f, true},
                                           CylCase{"AtOneAndAHalf", 1.5f, 0.0f, true},
                                           CylCase{"AboveOneAndAHalf", 1.6f, 0.0f, false},
                                           // 3 + 0.5 reaches 3.5 over all three axes.
                                           CylCase{"JustInReach", 0.5f, 3.3f, true},
                                           CylCase{"OutOfReach", 0.5f, 3.4f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test gives an answer and leaves the hazard as it was; the centre at 1.0 is half of the
// height 2, the lowest that hits.
TEST_F(Hazards, TheCylinderSendsNoNote)
{
    placePlayer({0, 1.0f, 0}, 0.5f);
    NPCHazard* h = HAZ_Acquire();
    h->NotifyCBSet(&cb);
    EXPECT_TRUE(h->ColPlyrCyl(1.0f, 2.0f));
    EXPECT_TRUE(cb.notes.empty());
    EXPECT_FALSE(h->flg_hazard & HAZ_FLG_TOUCHED);
}

TEST_F(Hazards, ALifeRunToNothingCountsAsOver)
{
    NPCHazard* h = make(NPC_HAZ_PATRIOT, {0, 0, 0});
    // Zero, a negative span and one too small to divide by all give full progress.
    for (float life : {0.0f, -1.0f, 1e-7f}) {
        h->tym_lifespan = life;
        h->tmr_remain = 0.0f;
        h->Timestep(0.01f);
        EXPECT_EQ(h->pam_interp, 1.0f) << life;
    }
    h->tym_lifespan = 4.0f;
    h->tmr_remain = 1.0f;
    h->Timestep(0.01f);
    // 1 - 1/4 = 0.75. Timestep reads the remaining time as it stands and does not take off its own
    // 0.01 s first, which would give 0.7525.
    EXPECT_FLOAT_EQ(h->pam_interp, 0.75f);
}

TEST_F(Hazards, TwoHazardsOfOneKindScrollTheirModelOnce)
{
    load(NPC_HAZMDL_STEAM, true);
    // RenderWare numbers the coordinate sets from 1, so this is the first one, texCoords[0] in the
    // geometry.
    RwTexCoords* uv = RpGeometryGetVertexTexCoords(RpAtomicGetGeometry(atomic), 1);
    // Copied before the step, because scrolling rewrites the vertices in place.
    const float v0 = uv[0].v;
    ASSERT_NE(make(NPC_HAZ_VVSTINK, {0, 0, 0}), nullptr);
    ASSERT_NE(make(NPC_HAZ_VVSTINK, {1, 0, 0}), nullptr);
    zNPCHazard_Timestep(0.1f);
    EXPECT_FLOAT_EQ(g_haz_uvAnimInfo[NPC_HAZMDL_STEAM].uv_offset.y, 0.1f);
    EXPECT_FLOAT_EQ(uv[0].v, v0 + 0.1f);
}

TEST_F(Hazards, AKindWithoutAValidRecordDoesNotScroll)
{
    load(NPC_HAZMDL_STEAM);  // no record prepared
    NPCHazard* h = make(NPC_HAZ_VVSTINK, {0, 0, 0});
    ASSERT_NE(h, nullptr);
    // The kind asks for scrolling, but the bit is dropped when there is no valid record, so later
    // steps do not follow a null record.
    EXPECT_FALSE(h->flg_hazard & HAZ_FLG_UVANIM);
    EXPECT_EQ(h->uva_info, nullptr);
}

TEST_F(Hazards, UVScrollMovesByVelocityTimesTime)
{
    UVAModelInfo info;
    // Clear comes before Init here and in the tests below, as the record is a plain local.
    info.Clear();
    ASSERT_TRUE(info.Init(atomic, 0));
    RwTexCoords* uv = RpGeometryGetVertexTexCoords(RpAtomicGetGeometry(atomic), 1);
    const float u0 = uv[1].u, v0 = uv[1].v;
    info.UVVelSet(0.0f, -5.0f);
    info.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(info.uv_offset.x, 0.0f);
    // -5 x 0.1 = -0.5. The vertices get their original coordinates plus the whole offset, so
    // rounding does not build up in them.
    EXPECT_FLOAT_EQ(info.uv_offset.y, -0.5f);
    EXPECT_FLOAT_EQ(uv[1].u, u0);
    EXPECT_FLOAT_EQ(uv[1].v, v0 - 0.5f);
    info.Update(0.1f, nullptr);
    // -1.0 wraps to (minus) zero: the offset stays inside (-1, 1).
    EXPECT_FLOAT_EQ(info.uv_offset.y, 0.0f);
    info.Update(0.15f, nullptr);
    // -5 x 0.15 = -0.75, counted from the wrapped zero.
    EXPECT_FLOAT_EQ(info.uv_offset.y, -0.75f);
}

TEST_F(Hazards, AStillRecordNeverTouchesItsGeometry)
{
    UVAModelInfo info;
    info.Clear();
    ASSERT_TRUE(info.Init(atomic, 0));
    RwTexCoords* uv = RpGeometryGetVertexTexCoords(RpAtomicGetGeometry(atomic), 1);
    uv[0].u = 42.0f;  // not the base: a rewrite would show
    // Without a velocity there is nothing to write, and the marker survives.
    info.Update(0.5f, nullptr);
    EXPECT_EQ(uv[0].u, 42.0f);
    const xVec2 fixed = {0.25f, 0.0f};
    info.Update(0.5f, &fixed);
    // A given offset is applied even to a still record. It is added to the coordinates saved by
    // Init, so the 42 is replaced and not shifted.
    EXPECT_FLOAT_EQ(uv[0].u, info.uv_orig[0] + 0.25f);
}

TEST_F(Hazards, AModelWithoutCoordinatesGivesAnInvalidRecord)
{
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    // The geometry keeps its vertices and loses the coordinates, so Init has nothing to save and
    // must refuse.
    g->texCoords[0].clear();
    UVAModelInfo info;
    info.Clear();
    EXPECT_FALSE(info.Init(atomic, 0));
    EXPECT_FALSE(info.Valid());
    // A null atomic is refused in the same way.
    EXPECT_FALSE(info.Init(nullptr, 0));
}

TEST_F(Hazards, TheWhiteFlagTintsEveryMaterial)
{
    RpGeometry* g = RpAtomicGetGeometry(atomic);
    // Neither white nor opaque, so the check covers the colour and the alpha.
    const RwRGBA red = {255, 0, 0, 128};
    RpMaterialSetColor(RpGeometryGetMaterial(g, 0), &red);
    UVAModelInfo info;
    info.Clear();
    ASSERT_TRUE(info.Init(atomic, 0x1));
    const RwRGBA* c = RpMaterialGetColor(RpGeometryGetMaterial(g, 0));
    EXPECT_EQ((std::vector<int>{c->red, c->green, c->blue, c->alpha}), (std::vector<int>{255, 255, 255, 255}));
    // The material colour takes part in drawing only with this geometry flag, so Init sets it
    // together with the white. Both changes go to the geometry itself and show on all that use it.
    EXPECT_TRUE(RpGeometryGetFlags(g) & rpGEOMETRYMODULATEMATERIALCOLOR);
}

struct ConfigCase {
    const char* name;
    en_npchaz kind;
    en_hazmodel model;  // NPC_HAZMDL_NOMORE: none
    uint32_t flags;
    float life, r0, r1, cur;
};

class KindConfig : public Hazards, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(KindConfig, StoresTheKindsRow)
{
    const ConfigCase& c = GetParam();
    // The model must be there before ConfigHelper; kinds without one need nothing loaded.
    if (c.model != NPC_HAZMDL_NOMORE) load(c.model);
    NPCHazard* h = HAZ_Acquire();
    ASSERT_TRUE(h->ConfigHelper(c.kind));
    // No record was prepared, so no kind keeps its scroll bit.
    EXPECT_EQ(h->flg_hazard & ~HAZ_FLG_SPIN, (HAZ_FLG_INUSE | c.flags) & ~HAZ_FLG_UVANIM);
    // Read before Start, so this is the kind's own life and no step has run.
    EXPECT_FLOAT_EQ(h->tmr_remain, c.life);
    EXPECT_FLOAT_EQ(h->typdata.radStart, c.r0);
    EXPECT_FLOAT_EQ(h->typdata.radEnd, c.r1);
    EXPECT_FLOAT_EQ(h->typdata.radCur, c.cur);
    EXPECT_EQ(h->mdl_hazard != nullptr, c.model != NPC_HAZMDL_NOMORE);
}

// The current radius starts at the start radius in these rows except for VVSpill, which begins at
// its end radius of 1.0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindConfig,
    ::testing::Values(ConfigCase{"FodBomb", NPC_HAZ_FODBOMB, NPC_HAZMDL_FODBOMB, 0x8B180, 0.4f, 0.3f, 2.75f, 0.3f},
                      ConfigCase{"Mushroom", NPC_HAZ_MUSHROOM, NPC_HAZMDL_NOMORE, 0x9180, 5.0f, 0, 0, 0},
                      ConfigCase{"VVFlight", NPC_HAZ_VVFLIGHT, NPC_HAZMDL_VVPROJ, 0x21A380, 0.25f, 0.2f, 0.25f, 0.2f},
                      ConfigCase{"VVSpill", NPC_HAZ_VVSPILL, NPC_HAZMDL_VVSPLAT, 0xB380, 4.0f, 0.2f, 1.0f, 1.0f},
                      ConfigCase{"BoneBlast", NPC_HAZ_BONEBLAST, NPC_HAZMDL_NOMORE, 0xB180, 1.0f, 0.5f, 0.5f, 0.5f},
                      ConfigCase{"MonCloud", NPC_HAZ_MONCLOUD, NPC_HAZMDL_MONCLOUD, 0x9180, 7.5f, 0, 1.0f, 0},
                      ConfigCase{"VisSplash", NPC_HAZ_VISSPLASH, NPC_HAZMDL_VISSPLASH, 0x89980, 0.25f, 0, 1.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hazards, KindsOutsideTheTableOrWithoutTheirModelFail)
{
    for (int kind : {0, 27, -3}) {
        NPCHazard* h = HAZ_Acquire();
        EXPECT_FALSE(h->ConfigHelper(en_npchaz(kind))) << kind;
        // A failed set-up marks the record for recycling but does not free it; the caller still
        // has to discard it.
        EXPECT_TRUE(h->flg_hazard & HAZ_FLG_RECYCLE) << kind;
        h->Discard();
    }
    NPCHazard* h = HAZ_Acquire();
    // A valid kind this time, but its model was not loaded.
    EXPECT_FALSE(h->ConfigHelper(NPC_HAZ_PIPSYBLAST));
    EXPECT_TRUE(h->flg_hazard & HAZ_FLG_RECYCLE);
    EXPECT_EQ(h->mdl_hazard, nullptr);
    // The rest of the row is still set up.
    EXPECT_FLOAT_EQ(h->typdata.radEnd, 7.0f);
    EXPECT_FLOAT_EQ(h->tmr_remain, 1.0f);
}

TEST_F(Hazards, JunkFallsBackToTheBubbleModelOrFails)
{
    NPCHazard* h = HAZ_Acquire();
    // No junk model and no bubble model are there yet.
    EXPECT_FALSE(h->ConfigHelper(NPC_HAZ_FUNFRAG));
    h->Discard();
    load(NPC_HAZMDL_BOOMBUBBLE);
    h = HAZ_Acquire();
    EXPECT_EQ(h->PickFunFrag(), NPC_HAZMDL_BOOMBUBBLE);
    // The record is configured again without a discard; the kind now finds the fallback model.
    EXPECT_TRUE(h->ConfigHelper(NPC_HAZ_FUNFRAG));
    g_hazard_rawModel[NPC_HAZMDL_FRAG_DUCK] = atomic;
    // The duck is the one piece of junk loaded, so the random pick has a single possible answer
    // and the bubble is no longer used.
    EXPECT_EQ(h->PickFunFrag(), NPC_HAZMDL_FRAG_DUCK);
}

TEST_F(Hazards, SplashBlobsLiveBetweenOnePointFourAndOnePointEightSeconds)
{
    load(NPC_HAZMDL_CHUCKSPLISH);
    // The life is drawn at random, so one sample would prove little. Each record is handed back at
    // once, which keeps the pool from running out.
    for (int i = 0; i < 200; ++i) {
        NPCHazard* h = HAZ_Acquire();
        ASSERT_TRUE(h->ConfigHelper(NPC_HAZ_CHUCKBLOOSH));
        EXPECT_GE(h->tmr_remain, 1.4f);
        EXPECT_LE(h->tmr_remain, 1.8f);
        h->Discard();
    }
}

TEST_F(Hazards, ReconfigureKeepsPlaceOwnerAndListener)
{
    load(NPC_HAZMDL_VVPROJ);
    load(NPC_HAZMDL_VVSPLAT);
    NPCHazard* h = make(NPC_HAZ_VVFLIGHT, {1, 2, 3}, -1.0f, &cb);
    // One step first, so that the hazard is running and no longer fresh when it changes its kind.
    zNPCHazard_Timestep(0.01f);
    auto* owner = reinterpret_cast<zNPCCommon*>(&cb);  // only compared, never called
    h->SetNPCOwner(owner);
    h->Reconfigure(NPC_HAZ_VVSPILL);
    EXPECT_EQ(cb.notes, (std::vector<en_haznote>{HAZ_NOTE_RECONFIG}));
    EXPECT_EQ(h->typ_hazard, NPC_HAZ_VVSPILL);
    EXPECT_EQ(h->npc_owner, owner);
    EXPECT_EQ(h->cb_notify, &cb);
    EXPECT_FLOAT_EQ(h->pos_hazard.y, 2.0f);
    // Reconfigure stops the hazard: the running bit is gone and the reconfigured bit is set, so it
    // needs a Start before it is stepped again.
    EXPECT_EQ(h->flg_hazard & (HAZ_FLG_RUNNING | HAZ_FLG_RECONFIG), HAZ_FLG_RECONFIG);
    // The same record goes on; no second one was taken.
    EXPECT_EQ(g_cnt_activehaz, 1);
    // Taken away before the tear-down ends the hazard, because the pointer does not lead to a real
    // NPC.
    h->npc_owner = nullptr;
}

TEST_F(Hazards, AShotLeavesOnAParabolaThatMeetsItsTargetWhenItsLifeRunsOut)
{
    load(NPC_HAZMDL_VVPROJ);
    NPCHazard* h = HAZ_Acquire();
    ASSERT_TRUE(h->ConfigHelper(NPC_HAZ_VVFLIGHT));
    // The target goes in between ConfigHelper and Start, before the first step works out the path.
    h->typdata.proj.dst_target = {2.0f, 0.0f, 0.0f};
    h->Start(&xVec3::m_Null, -1.0f);
    zNPCHazard_Timestep(0.05f);
    // (target - start) / 0.25, lifted by gravity 7.5 x 0.5 x 0.25.
    const xVec3 v = h->typdata.proj.parabinfo.initVel;
    EXPECT_FLOAT_EQ(v.x, 8.0f);
    EXPECT_FLOAT_EQ(v.y, 0.9375f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    // No world: the flight never meets it and has five more seconds.
    EXPECT_FALSE(h->flg_hazard & HAZ_FLG_WILLHIT);
    // The 0.25 s of the shot plus the five more seconds.
    EXPECT_FLOAT_EQ(h->tym_lifespan, 5.25f);
    // Without an impact the normal is straight up.
    EXPECT_FLOAT_EQ(h->typdata.proj.norm_impact.y, 1.0f);
}

TEST_F(Hazards, AShotIntoNothingEndsWithoutASpill)
{
    load(NPC_HAZMDL_VVPROJ);
    // The spill's model is there, so a missing model cannot be the reason why no spill appears.
    load(NPC_HAZMDL_VVSPLAT);
    NPCHazard* h = HAZ_Acquire();
    ASSERT_TRUE(h->ConfigHelper(NPC_HAZ_VVFLIGHT));
    h->NotifyCBSet(&cb);
    h->typdata.proj.dst_target = {2.0f, 0.0f, 0.0f};
    h->Start(&xVec3::m_Null, -1.0f);
    // 400 frames are about 6.7 s, more than the 5.25 s the flight can last.
    for (int i = 0; i < 400 && g_cnt_activehaz; ++i) zNPCHazard_Timestep(1.0f / 60.0f);
    EXPECT_EQ(g_cnt_activehaz, 0);
    // A spill would have come by a reconfigure and left its note before the discard.
    EXPECT_EQ(cb.notes, (std::vector<en_haznote>{HAZ_NOTE_DISCARD}));
}

TEST_F(Hazards, ACloudDriftsTowardAPointAboveThePlayer)
{
    load(NPC_HAZMDL_MONCLOUD);
    placePlayer({10.0f, 0.0f, 0.0f}, 0.5f);
    NPCHazard* h = make(NPC_HAZ_MONCLOUD, {0.0f, 4.0f, 0.0f});
    ASSERT_NE(h, nullptr);
    zNPCHazard_Timestep(0.1f);
    // Speed 3 for 0.1 s along +x.
    EXPECT_FLOAT_EQ(h->pos_hazard.x, 0.3f);
    // The player is at height 0, yet the cloud keeps its height of 4: it makes for the point above
    // the player and not for the player.
    EXPECT_FLOAT_EQ(h->pos_hazard.y, 4.0f);
    // 7.5 s less one step, so the cloud is not fading.
    EXPECT_GT(h->tmr_remain, 7.0f);
}

TEST_F(Hazards, ACloudFadesWithinASecondWhenThePlayerIsDown)
{
    load(NPC_HAZMDL_MONCLOUD);
    globals.health = 0;
    NPCHazard* h = make(NPC_HAZ_MONCLOUD, {0.0f, 4.0f, 0.0f});
    zNPCHazard_Timestep(0.1f);
    // The remaining 7.5 s are cut to 1 s, then the step of 0.1 s is taken off.
    EXPECT_FLOAT_EQ(h->tmr_remain, 0.9f);
    for (int i = 0; i < 10; ++i) zNPCHazard_Timestep(0.1f);
    EXPECT_EQ(g_cnt_activehaz, 0);
}

TEST_F(Hazards, ABombTouchingThePlayerBecomesAWaterBlastInTheSameStep)
{
    load(NPC_HAZMDL_CHUCKMISSILE);
    load(NPC_HAZMDL_CHUCKSPLASH);
    placePlayer({0, 0, 0}, 0.5f);
    Recorder& notes = cb;
    // Built by hand and not with make(), because the target has to be set before Start.
    NPCHazard* h = HAZ_Acquire();
    ASSERT_TRUE(h->ConfigHelper(NPC_HAZ_CHUCKBOMB));
    h->NotifyCBSet(&notes);
    h->typdata.proj.dst_target = {5.0f, 0.0f, 0.0f};
    h->Start(&xVec3::m_Null, -1.0f);
    zNPCHazard_Timestep(1.0f / 60.0f);
    EXPECT_EQ(h->typ_hazard, NPC_HAZ_CHUCKBLAST);
    // The touch is noted while the hazard is still a bomb; the change of kind comes after it.
    EXPECT_EQ(notes.notes, (std::vector<en_haznote>{HAZ_NOTE_HITPLAYER, HAZ_NOTE_RECONFIG}));
    // Started again and still fresh for its own first step.
    EXPECT_EQ(h->flg_hazard & (HAZ_FLG_RUNNING | HAZ_FLG_FRESH), HAZ_FLG_RUNNING | HAZ_FLG_FRESH);
    // Its own second of life, less the step that ran on.
    EXPECT_FLOAT_EQ(h->tmr_remain, 1.0f - 1.0f / 60.0f);
}

struct LandingCase {
    const char* name;
    xVec3 normal;
    int32_t freeBefore;  // free records when the bomb lands
    float radEnd;
    int32_t blobs;
};

class BombLanding : public Hazards, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(BombLanding, WallsHalveTheBlastAndAFullPoolThrowsNoBlobs)
{
    const LandingCase& c = GetParam();
    load(NPC_HAZMDL_CHUCKMISSILE);
    load(NPC_HAZMDL_CHUCKSPLASH);
    load(NPC_HAZMDL_CHUCKSPLISH);
    // Takes one record itself. The loop below then takes more until freeBefore are left, so a full
    // pool can be played out without real hazards.
    NPCHazard* h = make(NPC_HAZ_CHUCKBOMB, {0, 0, 0});
    while (HAZ_AvailablePool() > c.freeBefore) HAZ_Acquire();
    // Counted after the pool was drained, so the difference is the number of blobs alone.
    const int32_t before = g_cnt_activehaz;
    // ReconChuck is called directly, so the normal that a flight would have found is written by
    // hand.
    h->typdata.proj.norm_impact = c.normal;
    h->ReconChuck();
    EXPECT_EQ(h->typ_hazard, NPC_HAZ_CHUCKBLAST);
    EXPECT_FLOAT_EQ(h->typdata.radEnd, c.radEnd);
    EXPECT_EQ(g_cnt_activehaz - before, c.blobs);
    // The blast stands on the surface it hit: its up axis is the normal, sideways on a wall.
    EXPECT_FLOAT_EQ(h->Up()->x, c.normal.x);
    EXPECT_FLOAT_EQ(h->Up()->y, c.normal.y);
}

// Seven blobs are thrown when there is room. Six free records give six, but five give none at all
// and not five. A wall cuts the end radius from 3.0 to 1.5 and leaves the number of blobs as it
// is.
INSTANTIATE_TEST_SUITE_P(Landings, BombLanding,
                         ::testing::Values(LandingCase{"Floor", {0, 1, 0}, 63, 3.0f, 7},
                                           LandingCase{"Wall", {1, 0, 0}, 63, 1.5f, 7},
                                           LandingCase{"FiveFree", {0, 1, 0}, 5, 3.0f, 0},
                                           LandingCase{"SixFree", {0, 1, 0}, 6, 3.0f, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

class CloudOwner : public Hazards {
protected:
    // A member of the fixture, so it outlives the hazards that the tear-down ends while they still
    // name it as owner.
    npctest::Npc robot{npctest::type("NTR0"), 0x100, {0.0f, 0.0f, 0.0f}};
    void SetUp() override
    {
        Hazards::SetUp();
        load(NPC_HAZMDL_MONCLOUD);
        robot.flags |= XENT_VISIBLE;
    }
    void TearDown() override
    {
        // The pointer really leads to the robot, so it is cleared before anything else is torn
        // down.
        globals.activeCutsceneMgr = nullptr;
        Hazards::TearDown();
    }
};

TEST_F(CloudOwner, ACutsceneEndsTheCloudInTheNextStepWithoutFading)
{
    // Five units to the side of the robot.
    NPCHazard* h = make(NPC_HAZ_MONCLOUD, {5.0f, 4.0f, 0.0f});
    h->SetNPCOwner(&robot);
    zNPCHazard_Timestep(0.1f);
    EXPECT_EQ(g_cnt_activehaz, 1);
    globals.activeCutsceneMgr = reinterpret_cast<zCutsceneMgr*>(&robot);  // only tested for null
    zNPCHazard_Timestep(0.1f);
    // A fading cloud would still have most of a second to live; this one is gone after the single
    // step.
    EXPECT_EQ(g_cnt_activehaz, 0);
}

TEST_F(CloudOwner, ACloudBeyondItsLeashFadesWithinASecond)
{
    // Twelve units from the robot at the origin.
    NPCHazard* h = make(NPC_HAZ_MONCLOUD, {12.0f, 0.0f, 0.0f});
    h->SetNPCOwner(&robot);
    zNPCHazard_Timestep(0.1f);
    // The same fade as when the player is down: cut to 1 s, less the step of 0.1 s.
    EXPECT_FLOAT_EQ(h->tmr_remain, 0.9f);
}

TEST_F(CloudOwner, ACloudTooCloseToItsRobotMovesAway)
{
    placePlayer({0.0f, 0.0f, 20.0f}, 0.5f);
    // One unit to the side and four above. The shift of 0.3 fits a distance of 1, so the height
    // does not count in it.
    NPCHazard* h = make(NPC_HAZ_MONCLOUD, {1.0f, 4.0f, 0.0f});
    h->SetNPCOwner(&robot);
    zNPCHazard_Timestep(0.1f);
    // Away along +x by speed x dt / distance: 3 x 0.1 / 1.
    EXPECT_FLOAT_EQ(h->pos_hazard.x, 1.3f);
    // The player stands at z = 20; no move along z means that keeping away from the robot replaces
    // the drift for this step.
    EXPECT_FLOAT_EQ(h->pos_hazard.z, 0.0f);
}

// Hazards beside NPCs in the manager's list.
class HazardsAmongNpcs : public Hazards {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    // A deque, because the manager's list keeps pointers: emplace_back leaves earlier elements
    // where they are, while a vector could move them.
    std::deque<npctest::Npc> npcs;
    void SetUp() override
    {
        Hazards::SetUp();
        // Comes after the base set-up, so what the manager takes from the heap lies above the mark
        // and goes with it.
        zNPCMgr_scenePrepare(8);
    }
    // The list is emptied before the manager finishes its scene, and the heap is popped after that
    // by the base class.
    void TearDown() override
    {
        XOrdReset(zNPCMgr_GetNPCList());  // the tests' NPCs are not the manager's to destroy
        zNPCMgr_sceneFinish();
        Hazards::TearDown();
    }
    // The type is four characters and the closing zero, hence the array of five.
    npctest::Npc* add(const char (&type)[5], uint32_t id, xVec3 pos)
    {
        npcs.emplace_back(npctest::type(type), id, pos);
        XOrdAppend(zNPCMgr_GetNPCList(), &npcs.back());
        return &npcs.back();
    }
};

struct WarnCase {
    const char* name;
    bool owned;
    int32_t warnings;
};

class BlastWarning : public HazardsAmongNpcs, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(BlastWarning, ABombBlastWarnsTheNpcsAroundOnceLateInItsLife)
{
    load(NPC_HAZMDL_FODBOMB);
    npctest::Npc* robot = add("NTR0", 0x10, {0, 0, 0});
    npctest::Npc* villager = add("NT01", 0x20, {1, 0, 0});
    // All bits set, so the villager is open to any sort of damage and a missing message cannot
    // come from its own filter.
    villager->vulnerability = 0xFFFFFFFFu;
    NPCHazard* h = make(NPC_HAZ_FODBOMB, {0, 0, 0});
    ASSERT_NE(h, nullptr);
    if (GetParam().owned) h->SetNPCOwner(robot);
    // 0.05 s steps of a 0.4 s life: progress passes 0.7 in the seventh.
    for (int i = 0; i < 6; ++i) zNPCHazard_Timestep(0.05f);
    EXPECT_EQ(villager->damageMessages(), 0);
    // A step sees the progress made before it: the sixth works with 0.25 / 0.4 = 0.625 and the
    // seventh with 0.3 / 0.4 = 0.75.
    zNPCHazard_Timestep(0.05f);
    EXPECT_EQ(villager->damageMessages(), GetParam().warnings);
    // The warned mark keeps the later steps quiet.
    EXPECT_EQ(h->cnt_scratch, GetParam().warnings);
    while (g_cnt_activehaz) zNPCHazard_Timestep(0.05f);
    EXPECT_EQ(villager->damageMessages(), GetParam().warnings);
    // The robot stands in the middle of the blast and gets no message, whether it owns the bomb or
    // not.
    EXPECT_TRUE(robot->got.empty());
}

// Without an owner there is no warning at all, even for a villager one unit away.
INSTANTIATE_TEST_SUITE_P(Owners, BlastWarning,
                         ::testing::Values(WarnCase{"Owned", true, 1}, WarnCase{"WithoutOwner", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
