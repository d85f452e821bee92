// The second and third characters' animation tables and the three small
// tables: their sizes, a few states' modes, and the transitions that shape
// the characters' own moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerInternal.h"

namespace {

// One row of the size test: the builder to call and what its result must hold. The field what
// appears only in failure messages; it is needed beside name because two of the rows expect the
// same table name, WX.
struct TableCase {
    const char* what;
    xAnimTable* (*build)();
    const char* name;
    int states;
    int transitions;
};

// Gives each test its own memory base level with the animation system initialised inside it. The
// tests then build their tables from that state.
class Tables : public ::testing::TestWithParam<TableCase> {
protected:
    int32_t mark = 0;
    void SetUp() override
    {
        // Read before the push, so that TearDown can pop back to the level that was current before
        // the test.
        mark = xMemGetBase();
        xMemPushBase();
        xAnimInit();
    }
    // Runs even when a failed ASSERT leaves the test body early, so the push in SetUp is still
    // matched.
    void TearDown() override { xMemPopBase(mark); }
};

int CountStates(const xAnimTable* t)
{
    int n = 0;
    for (xAnimState* s = t->stateList; s; s = s->next) ++n;
    return n;
}
// Counts the table's own transition list. The lists held by the states are separate and are not
// added in.
int CountTransitions(const xAnimTable* t)
{
    int n = 0;
    for (xAnimTransition* tr = t->transitionList; tr; tr = tr->next) ++n;
    return n;
}

TEST_P(Tables, HaveTheirStatesAndTransitions)
{
    const TableCase& c = GetParam();
    xAnimTable* t = c.build();
    // An ASSERT, because the lines below dereference the table.
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_STREQ(t->name, c.name);
    EXPECT_EQ(t->userFlags, 0u);
    EXPECT_EQ(CountStates(t), c.states) << c.what;
    EXPECT_EQ(CountTransitions(t), c.transitions) << c.what;
    for (xAnimState* s = t->stateList; s; s = s->next) {
        EXPECT_EQ(s->speed, 1.0f) << s->name;
        EXPECT_EQ(s->beforeEnter, xAnimDefaultBeforeEnter) << s->name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, Tables,
    ::testing::Values(// The title character's 90 and 188 with the bungee's 7 and 14 and the
                      // missile's 3 and 4.
                      TableCase{"title", zEntPlayer_AnimTable, "WX", 100, 206},
                      TableCase{"second", zOrlup_AnimTable, "Orlup", 56, 87},
                      TableCase{"third", zKessra_AnimTable, "Kessra", 61, 127},
                      TableCase{"tongue", zWexleyTongue_AnimTable, "WXTongue", 7, 0},
                      TableCase{"ball", zEntPlayer_BoulderVehicleAnimTable, "BoulderVehicleTable", 2, 2},
                      TableCase{"dome", zEntPlayer_AirholtWXAnimTable, "WX", 90, 0}));

// Adds lookup by state name to the memory set-up of Tables. Its tests are plain TEST_F cases with
// no parameter, so they must not call GetParam.
class CharacterTable : public Tables {
protected:
    // Each test assigns this before calling state or find, which both search it.
    xAnimTable* table = nullptr;
    xAnimState* state(const char* n) { return xAnimTableGetState(table, n); }
    // Names the destinations in list order and keeps duplicates. A transition without a
    // destination appears as a question mark.
    static std::vector<std::string> dests(const xAnimTransitionList* l)
    {
        std::vector<std::string> out;
        for (; l; l = l->next) out.push_back(l->tran->dest ? l->tran->dest->name : "?");
        return out;
    }
    // Returns the first transition between the two states, searching either the state's ordinary
    // list or, with defaults set, its default list, never both. The result is nullptr when the
    // list has no such entry and also when the from state does not exist.
    const xAnimTransition* find(const char* from, const char* to, bool defaults = false)
    {
        xAnimState* s = state(from);
        if (!s) return nullptr;
        for (const xAnimTransitionList* l = defaults ? s->defaultList : s->list; l; l = l->next)
            if (zEntPlayer_StateIs(l->tran->dest, to)) return l->tran;
        return nullptr;
    }
};

TEST_F(CharacterTable, TheSecondCarriesAndThrows)
{
    table = zOrlup_AnimTable();
    ASSERT_NE(table, nullptr);
    const xAnimTransition* pick = find("Idle01", "Carry_Pickup");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->conditional, OrlupGrabCheck);
    EXPECT_EQ(pick->callback, OrlupGrabCB);
    // The pick-up leads to the idle carry through the default list, so a search of the ordinary
    // list would not answer this.
    ASSERT_NE(find("Carry_Pickup", "Carry_Idle", true), nullptr);
    const xAnimTransition* walk = find("Carry_Idle", "Carry_Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->conditional, AnyMoveCheck);
    const xAnimTransition* thr = find("Carry_Walk", "Carry_Throw");
    ASSERT_NE(thr, nullptr);
    EXPECT_EQ(thr->callback, OrlupGrabThrowCB);
    ASSERT_NE(find("Carry_Throw", "Idle01", true), nullptr);
    // The carry states are left only by the throw, the collectible, a slide
    // track, a defeat and the drop.
    std::vector<std::string> want = {"Defeated01", "Defeated02", "DefeatedGoo01", "ButtSlide01",
                                     "Idle01", "Carry_Throw", "Carry_Walk", "SpatulaGrab01"};
    std::vector<std::string> got = dests(state("Carry_Idle")->list);
    // Both sides are sorted, so the order of the state's list does not matter, but an extra,
    // missing or repeated destination still fails.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    // The stun slam starts only in the air.
    EXPECT_EQ(find("Idle01", "StunJump"), nullptr);
    const xAnimTransition* stun = find("Fall01", "StunJump");
    ASSERT_NE(stun, nullptr);
    EXPECT_EQ(stun->conditional, OrlupStunCheck);
    EXPECT_EQ(find("StunFall", "StunLand")->callback, StunRadiusCB);
    // No transition of this table leads to a hit.
    for (xAnimState* s = table->stateList; s; s = s->next)
        for (const std::string& d : dests(s->list)) EXPECT_NE(d.rfind("Hit0", 0), 0u) << s->name;
}

TEST_F(CharacterTable, TheSecondsDefeatsReachTheCarryAndAirStates)
{
    table = zOrlup_AnimTable();
    // A sample of carry, air, slide and hit states; each must reach Defeated01 with the same flags
    // and priority.
    for (const char* from : {"Carry_Walk", "StunFall", "ButtSlide01", "Carry_ThrowItem", "Hit02"}) {
        const xAnimTransition* d = find(from, "Defeated01");
        ASSERT_NE(d, nullptr) << from;
        EXPECT_EQ(d->userFlags, 2u);
        EXPECT_EQ(d->priority, 15);
    }
}

TEST_F(CharacterTable, TheThirdsLassoAndHelicopter)
{
    table = zKessra_AnimTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(find("Idle01", "LassoWindup")->callback, LassoStartCB);
    // The throw and the flight follow through default transitions, while the wind-up before them
    // and the destroy after them are in the ordinary lists.
    EXPECT_EQ(find("LassoWindup", "LassoThrow", true)->callback, LassoThrowCB);
    EXPECT_EQ(find("LassoThrow", "LassoFly", true)->callback, LassoFlyCB);
    EXPECT_EQ(find("LassoFly", "LassoDestroy")->conditional, LassoStraightToDestroyCheck);
    // The destroy state never offers itself.
    EXPECT_EQ(find("LassoDestroy", "LassoDestroy"), nullptr);
    EXPECT_EQ(find("Fall01", "LassoSwingCatch01")->callback, LassoSwingBeginCB);
    // The same catch state is entered from the ground and from the air, and only the callback
    // tells the two apart.
    EXPECT_EQ(find("Idle01", "LassoSwingCatch01")->callback, LassoSwingGroundedBeginCB);
    EXPECT_EQ(find("LassoSwing", "Fall01")->callback, LassoSwingReleaseCB);
    EXPECT_EQ(find("Fall01", "LCopterHeadUp01")->callback, LCopterCB);
    EXPECT_EQ(find("LCopter01", "Fall01")->callback, StopLCopterCB);
    EXPECT_EQ(find("DJumpApex01", "JumpMelee01")->priority, 2);
    // Every landing re-arms the double jump.
    for (const char* to : {"Land01", "SlipIdle01", "LandRun01", "Walk01", "SlipRun01"})
        EXPECT_EQ(find("Fall01", to)->callback, KessraLandCB) << to;
    EXPECT_EQ(find("Fall01", "Defeat03")->userFlags, 4u);
    EXPECT_EQ(find("Idle01", "Inactive_sleep")->userFlags, 0x80005u);
}

TEST_F(CharacterTable, TheBallRestsAndRolls)
{
    table = zEntPlayer_BoulderVehicleAnimTable();
    const xAnimTransition* move = find("Idle01", "Move01");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->conditional, BoulderRollMoveCheck);
    // The field holds the reciprocal of the blend time: 0.45 is stored as about 2.22.
    EXPECT_FLOAT_EQ(move->blendRecip, 1.0f / 0.45f);
    EXPECT_EQ(find("Move01", "Idle01")->conditional, BoulderRollIdleCheck);
}

TEST_F(CharacterTable, TheDomeVariantHasTheTitleStatesAndNoTransitions)
{
    // Both tables are alive at once, so that their state lists can be walked side by side.
    xAnimTable* wx = zEntPlayer_AnimTable();
    table = zEntPlayer_AirholtWXAnimTable();
    // The bungee and the missile add their states to the title table alone.
    const auto modeState = [](const xAnimState* s) {
        // The lengths 7 and 14 cover the whole prefixes with their last underscore. A null state
        // gives false, which ends the loop in skipModes at the end of the list.
        return s && (std::strncmp(s->name, "bungee_", 7) == 0 || std::strncmp(s->name, "cruise_bubble_", 14) == 0);
    };
    const auto skipModes = [&](xAnimState* s) {
        while (modeState(s)) s = s->next;
        return s;
    };
    xAnimState* a = skipModes(wx->stateList);
    xAnimState* b = table->stateList;
    // Only the title list is filtered, at the start and after each step, so the pairs stay
    // aligned: its 100 states less 7 and 3 leave the dome's 90. This also requires the same order
    // in both tables.
    for (; a && b; a = skipModes(a->next), b = b->next) {
        EXPECT_STREQ(a->name, b->name);
        EXPECT_EQ(a->flags, b->flags) << a->name;
        EXPECT_EQ(a->userFlags, b->userFlags) << a->name;
        EXPECT_EQ(b->list, nullptr) << b->name;
        EXPECT_EQ(b->defaultList, nullptr) << b->name;
    }
    // The loop stops at the shorter list, so both pointers must be null to show that neither table
    // has states left over.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}
}  // namespace
