// The totems: stacks settle at set-up and fall onto what is left when a
// member breaks; a thunder totem bursts some time after a touch and breaks
// those near it after a delay by their distance; the stone totem takes only
// some attacks; the goal creator's table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/behave/xBehaveMgr.h"
#include "engine/behave/xPsyche.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/util/xOrdArray.h"
#include "game/enemies/zNPCTiki.h"
#include "game/npc/zNPCMgr.h"
#include "game/shell/zGlobals.h"

namespace {

// A four-character id from a string held at run time.
int32_t id4(const char* s) {
    // Each character goes through uint8_t first, since a signed char above 127 would spread its
    // sign over the higher bytes. The first character lands in the top byte, so "NTT0" gives
    // 0x4E545430. The string needs at least four characters.
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
                   uint32_t(uint8_t(s[3])));
}

// Times below are counted in frames of this length, so a second is 60 calls of frame().
constexpr float kDt = 1.0f / 60.0f;

TEST(TikiFamily, TheGoalCreatorMakesEachGoalAndIdleForAnyOther) {
    const int32_t mark = xMemPushBase();
    struct Row {
        int32_t id;
        bool (*is)(xGoal*);
    };
    // The last row is an id outside the table: it gets an idle goal, yet GetID must still return
    // the id that was asked for.
    const Row rows[] = {
        {NPC_GOAL_TIKIIDLE, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiIdle*>(g) != nullptr; }},
        {NPC_GOAL_TIKIPATROL, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiPatrol*>(g) != nullptr; }},
        {NPC_GOAL_TIKIHIDE, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiHide*>(g) != nullptr; }},
        {NPC_GOAL_TIKICOUNT, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiCount*>(g) != nullptr; }},
        {NPC_GOAL_TIKIDYING, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiDying*>(g) != nullptr; }},
        {NPC_GOAL_TIKIDEAD, [](xGoal* g) { return dynamic_cast<zNPCGoalTikiDead*>(g) != nullptr; }},
        {zNPCGoalId('T', 9), [](xGoal* g) { return dynamic_cast<zNPCGoalTikiIdle*>(g) != nullptr; }},
    };
    for (const Row& r : rows) {
        auto* g = static_cast<xGoal*>(GOALCreate_Tiki(r.id, nullptr, nullptr));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(r.is(g)) << std::hex << r.id;
        EXPECT_EQ(g->GetFlags(), 0u);
        EXPECT_EQ(g->GetID(), r.id);
    }
    for (const char* t : {"NTT0", "NTT1", "NTT2", "NTT3", "NTT4"})
        EXPECT_NE(ZNPC_Create_Tiki(id4(t), nullptr, nullptr), nullptr) << t;
    // Unlike the goal creator, the totem creator has no fallback: an unknown type gives null.
    EXPECT_EQ(ZNPC_Create_Tiki(xFactoryTypeId("NTT5"), nullptr, nullptr), nullptr);
    xMemPopBase(mark);
}

class Tikis : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zNPCMgr_Startup(); }
    // Started once a suite, so that a later suite's start-up and shut-down pair is whole.
    static void TearDownTestSuite() { zNPCMgr_Shutdown(); }
    void SetUp() override {
        mark = xMemPushBase();
        zNPCMgr_scenePrepare(16);
        zNPCCommon::ConfigSceneDone();
        keptModel = globals.player.model;
        keptCarried = globals.carried;
        playerMat = xMat4x3{};
        playerMat.right = {1, 0, 0};
        playerMat.up = {0, 1, 0};
        playerMat.at = {0, 0, 1};
        // Sixty units off, the player touches no totem until a test moves playerMat.pos close.
        playerMat.pos = {0.0f, 0.0f, 60.0f};
        playerModel = xModelInstance{};
        playerModel.mat = &playerMat;
        globals.player.model = &playerModel;
        globals.player.bound.type = k_XBOUNDTYPE_SPHERE;
        globals.player.bound.sph.r = 0.5f;
        scene = xScene{};
        tikis.clear();
        slots.clear();
        // Totems keep pointers into their slots, so the vector must not grow past this reserve: a
        // reallocation would move the matrices and models from under them. Sixteen is also the
        // count the scene is prepared for, and the largest test makes eleven.
        slots.reserve(16);
    }
    void TearDown() override {
        // These globals may point at the fixture's model or at a totem of this scene, so they are
        // restored before the scene and its memory go.
        globals.player.model = keptModel;
        globals.carried = keptCarried;
        zNPCMgr_sceneFinish();
        xMemPopBase(mark);
    }
    struct Slot {
        xEntAsset entity{};
        zNPCAssetPart part{};
        xMat4x3 mat{};
        xModelInstance model{};
    };
    // A unit cube of a totem, its base at pos.
    zNPCTiki* make(const char* type, xVec3 pos) {
        Slot& s = slots.emplace_back();
        s.entity.base.id = 0x7100 + uint32_t(slots.size());
        s.entity.base.baseType = 43;
        s.entity.flags = XENT_VISIBLE;
        s.entity.pos = pos;
        s.entity.modelInfoID = id4(type);  // one configuration a kind
        auto* t = static_cast<zNPCTiki*>(zNPCMgrSelf()->npcFactory->CreateItem(id4(type), nullptr, nullptr));
        s.mat.right = {1, 0, 0};
        s.mat.up = {0, 1, 0};
        s.mat.at = {0, 0, 1};
        s.mat.pos = pos;
        s.model.mat = &s.mat;
        t->model = &s.model;
        t->Init(&s.entity);
        // The model is set again after Init so that the totem ends up with the slot's model
        // whatever Init did to the field.
        t->model = &s.model;
        // The box is one unit high with its base at pos, so totems placed one unit apart in y just
        // touch. The offsets are written after Init and before Setup.
        t->lowerOff = {-0.5f, 0.0f, -0.5f};
        t->upperOff = {0.5f, 1.0f, 0.5f};
        t->centreOff = {0.0f, 0.5f, 0.0f};
        t->Setup();
        XOrdAppend(&zNPCMgrSelf()->npcList, t);
        tikis.push_back(t);
        return t;
    }
    void frame() {
        // The family step runs once a frame, ahead of the updates, which then go in the order the
        // totems were made.
        zNPCTiki_Timestep(&scene, kDt);
        for (zNPCTiki* t : tikis) t->update(t, &scene, kDt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static bool dead(const zNPCTiki* t) { return (t->tikiFlags & TIKI_LIFE_MASK) != 0; }

    int32_t mark = 0;
    std::vector<Slot> slots;
    std::vector<zNPCTiki*> tikis;
    xMat4x3 playerMat{};
    xModelInstance playerModel{};
    xModelInstance* keptModel = nullptr;
    xEnt* keptCarried = nullptr;
    xScene scene{};
};

TEST_F(Tikis, AStackOfThreeSettlesAndTheTopFallsOntoTheBottomWhenTheMiddleBreaks) {
    zNPCTiki* bottom = make("NTT0", {0.0f, 0.0f, 0.0f});
    zNPCTiki* middle = make("NTT0", {0.0f, 1.0f, 0.0f});
    zNPCTiki* top = make("NTT0", {0.1f, 2.0f, 0.0f});
    // Links are made between totems that already exist, so this comes after the last make().
    zNPCTiki_InitStacking(&scene);
    EXPECT_EQ(bottom->numParents, 0);
    EXPECT_EQ(bottom->numChildren, 1);
    ASSERT_EQ(middle->numParents, 1);
    EXPECT_EQ(middle->parents[0], bottom);
    ASSERT_EQ(top->numParents, 1);
    EXPECT_EQ(top->parents[0], middle);
    frames(3);
    EXPECT_FLOAT_EQ(top->Bottom(), 2.0f);
    EXPECT_EQ(middle->IsHealthy(), 1);  // the player collides with it
    // Damage does not finish the break by itself; the state is checked after a few frames have
    // run.
    middle->Damage(DMGTYP_SIDE, nullptr, nullptr);
    frames(3);
    EXPECT_TRUE(dead(middle));
    EXPECT_EQ(middle->IsHealthy(), 0);
    EXPECT_FALSE(xEntIsVisible(middle));
    EXPECT_EQ(middle->numChildren, 0);
    // The top one falls (10 a second squared) a whole unit onto the bottom one.
    int landedAt = -1;
    for (int i = 0; i < 60 && landedAt < 0; ++i) {
        frame();
        // A single parent is not enough to call it landed, as the falling flag must be clear too.
        // If it never lands, landedAt stays -1 and the assertion below stops the test.
        if (top->numParents == 1 && !(top->tikiFlags & TIKI_FALLING)) landedAt = i;
    }
    // The time is sqrt(2 * 1 / 10) = 0.447 s, or about 27 frames. Up to three of them may have
    // passed in frames(3) above, hence the wide window.
    ASSERT_GE(landedAt, 20);  // a fall of 1 takes about 0.45 s
    EXPECT_LE(landedAt, 32);
    EXPECT_EQ(top->parents[top->mainParent], bottom);
    EXPECT_FLOAT_EQ(top->fallSpeed, 0.0f);
    frames(2);
    EXPECT_NEAR(top->Bottom(), 1.0f, 1e-4f);
    EXPECT_NEAR(xModelGetFrame(top->model)->pos.x, 0.1f, 1e-5f);
}

TEST_F(Tikis, OnTwoSupportsItKeepsStandingWhenOneBreaksAndFollowsTheHigher) {
    zNPCTiki* low = make("NTT0", {-0.45f, 0.0f, 0.0f});
    zNPCTiki* high = make("NTT0", {0.45f, 0.2f, 0.0f});
    zNPCTiki* top = make("NTT0", {0.0f, 1.2f, 0.0f});
    zNPCTiki_InitStacking(&scene);
    // In x the top box spans -0.5 to 0.5 and overlaps each support by 0.55. The low one ends at
    // 1.0, a gap of 0.2 under the top's base at 1.2, and still counts as a parent.
    ASSERT_EQ(top->numParents, 2);
    frames(2);
    EXPECT_EQ(top->parents[top->mainParent], high);
    low->Damage(DMGTYP_SIDE, nullptr, nullptr);
    // Ten frames of free fall would drop it about 0.14, far more than the tolerance below, so a
    // wrongly started fall would show.
    frames(10);
    EXPECT_TRUE(dead(low));
    EXPECT_EQ(top->numParents, 1);
    EXPECT_FALSE(top->tikiFlags & TIKI_FALLING);
    EXPECT_NEAR(top->Bottom(), 1.2f, 1e-4f);
}

TEST_F(Tikis, TheStoneKindTakesOnlyItsAttacks) {
    struct Row {
        uint32_t kind;
        bool breaks;
    };
    const Row rows[] = {{DMGTYP_ABOVE, false},        {DMGTYP_BELOW, false},       {DMGTYP_SIDE, false},
                        {DMGTYP_INSTAKILL, true},     {DMGTYP_KILLEVENT, true},    {DMGTYP_HITBYTOSS, false},
                        {DMGTYP_CRUISEBUBBLE, true},  {DMGTYP_BOULDER, false},     {DMGTYP_THUNDER_TIKI_EXPLOSION, true},
                        {DMGTYP_DAMAGE_SURFACE, true}, {DMGTYP_BUNGEED, false}};
    float x = 0.0f;
    for (const Row& r : rows) {
        // A broken totem cannot serve again, so each attack gets a new one, three units along to
        // keep the boxes apart.
        zNPCTiki* stone = make("NTT4", {x, 0.0f, 0.0f});
        x += 3.0f;
        frame();
        stone->Damage(r.kind, nullptr, nullptr);
        frames(3);
        EXPECT_EQ(dead(stone), r.breaks) << r.kind;
        // A refused attack must leave vulnerability at 1, and one that breaks the totem takes it
        // to 0.
        EXPECT_EQ(stone->vulnerability, r.breaks ? 0u : 1u) << r.kind;
    }
}

TEST_F(Tikis, AThunderTotemBurstsAfterItsCountAndAWoodenOneFourAwayAfterTheDelay) {
    struct Row {
        bool carried;
        float count;
    };
    for (const Row r : {Row{false, 3.0f}, Row{true, 6.0f}}) {
        // Each row needs unbroken totems, so the scene is closed and prepared afresh. The old
        // scene is finished before the slots its totems point into are cleared, and clear() keeps
        // the reserved capacity, so addresses stay stable.
        zNPCMgr_sceneFinish();
        zNPCMgr_scenePrepare(16);
        zNPCCommon::ConfigSceneDone();
        tikis.clear();
        slots.clear();
        zNPCTiki* thunder = make("NTT3", {0.0f, 0.0f, 0.0f});
        zNPCTiki* wood = make("NTT0", {4.0f, 0.0f, 0.0f});
        zNPCTiki* far = make("NTT0", {6.0f, 0.0f, 0.0f});
        frames(10);
        // The player touches it.
        playerMat.pos = {0.0f, 0.0f, 1.0f};
        int counting = -1, thunderBurst = -1, woodBurst = -1;
        // Five hundred frames are about 8.3 s, enough for the longer count of 6 s and the delay
        // that follows.
        for (int i = 0; i < 500; ++i) {
            frame();
            if (counting < 0 && thunder->brain->GIDOfActive() == NPC_GOAL_TIKICOUNT) {
                counting = i;
                // Once the count has begun it runs on without the touch, so the player is moved
                // away. The carried pointer is also set only now, which makes the six seconds
                // apply to a count already under way.
                playerMat.pos = {0.0f, 0.0f, 60.0f};
                if (r.carried) globals.carried = thunder;
            }
            if (thunderBurst < 0 && dead(thunder)) thunderBurst = i;
            if (woodBurst < 0 && dead(wood)) woodBurst = i;
        }
        globals.carried = nullptr;
        ASSERT_GE(counting, 0);
        ASSERT_GE(thunderBurst, 0);
        ASSERT_GE(woodBurst, 0);
        EXPECT_NEAR((thunderBurst - counting) * kDt, r.count, 3 * kDt) << r.carried;
        // The delay grows with the square of the distance: 0.012 * 4 * 4 = 0.192 s, about 11.5
        // frames. The totem at 6 is out of reach and must stay whole.
        EXPECT_NEAR((woodBurst - thunderBurst) * kDt, 0.192f, 3 * kDt) << r.carried;
        EXPECT_FALSE(dead(far));
        // The field still holds the full delay after the totem has burst, so it is not itself
        // counted down.
        EXPECT_FLOAT_EQ(wood->tmr_explode, 0.012f * 16.0f);
    }
}

TEST_F(Tikis, TheCarryStatesOfAWoodenTotem) {
    zNPCTiki* bottom = make("NTT0", {0.0f, 0.0f, 0.0f});
    zNPCTiki* top = make("NTT0", {0.0f, 1.0f, 0.0f});
    zNPCTiki* lovey = make("NTT1", {5.0f, 0.0f, 0.0f});
    zNPCTiki_InitStacking(&scene);
    EXPECT_EQ(bottom->SetCarryState(3), 0);  // a totem rests on it
    // State 3 asks whether the totem could be picked up and changes nothing: the release below is
    // still refused as not carried.
    EXPECT_EQ(top->SetCarryState(3), 1);
    EXPECT_EQ(lovey->SetCarryState(1), 0);
    EXPECT_EQ(top->SetCarryState(2), 0);
    EXPECT_EQ(top->SetCarryState(0), 0);  // not carried
    // Picking up cuts the link on both sides, so the bottom one has no child left, and the landing
    // height goes to its no-ground marker.
    EXPECT_EQ(top->SetCarryState(1), 1);
    EXPECT_TRUE(top->tikiFlags & TIKI_CARRIED);
    EXPECT_EQ(top->numParents, 0);
    EXPECT_EQ(bottom->numChildren, 0);
    EXPECT_EQ(top->landingY, kTikiNoGround);
    // The same call was refused a few lines up; it succeeds now because the totem is carried. The
    // break itself shows after the next frames.
    EXPECT_EQ(top->SetCarryState(0), 1);  // thrown: it breaks
    frames(3);
    EXPECT_TRUE(dead(top));
}

}  // namespace
