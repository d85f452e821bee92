// The title character's animation table: every state with its play mode and
// flags, the transitions each state offers in the order they are tried, and
// which one wins when several hold.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/memory/xMemMgr.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerAnim.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/worldobj/zEntTeleportBox.h"

namespace {

// One row holds what the test expects of a state; play is compared with the whole flags word of
// the state, so an additional flag there fails as well. The two counts catch a transition added or
// lost in states that kExpectedLists does not spell out.
struct ExpectedState {
    const char* name;
    uint32_t play;
    uint32_t userFlags;
    int conditional;  // transitions tried every frame
    int defaults;     // transitions tried when a play-once animation ends
};

// The character's 90 states in creation order, with the numbers of
// transitions the attachment rules give each (the missile's aim from the
// states that start it and the bungee's mount from the airborne ones among
// them).
const ExpectedState kExpectedStates[] = {
    {"Idle01", kAnimStateLoop, 0x1, 54, 0},
    {"Idle02", kAnimStateLoop, 0x1, 31, 0},
    {"Idle03", kAnimStateLoop, 0x1, 31, 0},
    {"Idle04", kAnimStateLoop, 0x1, 31, 0},
    {"Idle05", kAnimStateLoop, 0x1, 31, 0},
    {"Idle06", kAnimStateLoop, 0x1, 31, 0},
    {"Idle07", kAnimStateLoop, 0x1, 31, 0},
    {"Idle08", kAnimStateLoop, 0x1, 31, 0},
    {"Idle09", kAnimStateLoop, 0x1, 31, 0},
    {"Idle10", kAnimStateLoop, 0x1, 31, 0},
    {"Idle11", kAnimStateLoop, 0x1, 31, 0},
    {"Idle12", kAnimStateLoop, 0x1, 31, 0},
    {"Idle13", kAnimStateLoop, 0x1, 31, 0},
    {"SlipIdle01", kAnimStateLoop, 0x1, 32, 0},
    {"Inactive01", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive02", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive03", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive04", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive05", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive06", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive07", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive08", kAnimStateDefault, 0x1, 28, 1},
    {"Inactive09", kAnimStateDefault, 0x1, 30, 1},
    {"Inactive10", kAnimStateDefault, 0x1, 30, 1},
    {"Walk01", kAnimStateLoop, 0x44, 28, 0},
    {"Run01", kAnimStateLoop, 0x46, 28, 0},
    {"Run02", kAnimStateLoop, 0x46, 29, 0},
    {"Run03", kAnimStateLoop, 0x46, 29, 0},
    {"RunOutOfWorld01", kAnimStateLoop, 0x46, 11, 0},
    {"SlipRun01", kAnimStateLoop, 0x46, 26, 0},
    {"JumpStart01", kAnimStateDefault, 0xA, 17, 2},
    {"JumpLift01", kAnimStateLoop, 0xA, 6, 1},
    {"JumpApex01", kAnimStateDefault, 0xA, 22, 2},
    {"Fall01", kAnimStateLoop, 0xA, 22, 1},
    {"Land01", kAnimStateDefault, 0, 27, 1},
    {"LandRun01", kAnimStateDefault, 0x6, 25, 6},
    {"BounceStart01", kAnimStateDefault, 0xA, 14, 1},
    {"BounceLift01", kAnimStateLoop, 0xA, 15, 0},
    {"BounceApex01", kAnimStateDefault, 0xA, 14, 1},
    {"DJumpStart01", kAnimStateDefault, 0xA, 16, 2},
    {"DJumpLift01", kAnimStateLoop, 0xA, 21, 1},
    {"FallHigh01", kAnimStateDefault, 0, 0, 1},
    {"LandHigh01", kAnimStateDefault, 0, 24, 1},
    {"Bspin01", kAnimStateDefault, 0x80A, 11, 9},
    {"BbashAttack01", kAnimStateLoop, 0x4000, 13, 0},
    {"BbashStart01", kAnimStateDefault, 0, 12, 1},
    {"BbashStrike01", kAnimStateDefault, 0x4000, 11, 1},
    {"BbashMiss01", kAnimStateDefault, 0, 7, 1},
    {"BbounceAttack01", kAnimStateLoop, 0x4000, 14, 0},
    {"BbounceStart01", kAnimStateDefault, 0, 12, 1},
    {"BbounceStrike01", kAnimStateDefault, 0, 11, 8},
    {"Bbowl01", kAnimStateDefault, 0, 11, 0},
    {"BbowlStart01", kAnimStateDefault, 0, 11, 1},
    {"BbowlWindup01", kAnimStateLoop, 0, 12, 0},
    {"BbowlToss01", kAnimStateDefault, 0, 11, 1},
    {"BbowlRecover01", kAnimStateDefault, 0x80, 17, 1},
    {"LedgeGrab01", kAnimStateDefault, 0x80, 0, 1},
    {"Hit01", kAnimStateDefault, 0x80, 1, 1},
    {"Hit02", kAnimStateDefault, 0x80, 1, 1},
    {"Hit03", kAnimStateDefault, 0x80, 1, 1},
    {"Hit04", kAnimStateDefault, 0x80, 1, 1},
    {"Hit05", kAnimStateDefault, 0x80, 1, 1},
    {"Defeated01", kAnimStateHold, 0x480, 0, 0},
    {"Defeated02", kAnimStateHold, 0x480, 0, 0},
    {"Defeated03", kAnimStateHold, 0x480, 0, 0},
    {"Defeated04", kAnimStateHold, 0x480, 0, 0},
    {"Defeated05", kAnimStateHold, 0x480, 0, 0},
    {"TongueSlide01", kAnimStateLoop, 0x1840, 14, 0},
    {"TongueStart01", kAnimStateDefault, 0xA, 12, 1},
    {"TongueJump01", kAnimStateDefault, 0xA, 18, 1},
    {"TongueJumpXtra01", kAnimStateDefault, 0xA, 17, 1},
    {"TongueDJumpApex01", kAnimStateDefault, 0xA, 17, 1},
    {"TongueFall01", kAnimStateLoop, 0xA, 8, 0},
    {"TongueLand01", kAnimStateDefault, 0x1800, 13, 1},
    {"TongueTumble01", kAnimStateDefault, 0x1800, 0, 0},
    {"Goo01", kAnimStateLoop, 0, 1, 0},
    {"Goo02", kAnimStateDefault, 0, 0, 0},
    {"GooDefeated", kAnimStateHold, 0x480, 0, 0},
    {"WallLaunch01", kAnimStateDefault, 0x8A, 11, 1},
    {"WallFlight01", kAnimStateDefault, 0xA, 18, 1},
    {"WallFlight02", kAnimStateLoop, 0xA, 18, 0},
    {"WallLand01", kAnimStateDefault, 0xA, 19, 1},
    {"WallFall01", kAnimStateLoop, 0xA, 17, 0},
    {"BoulderRoll01", kAnimStateDefault, 0xA, 0, 1},
    {"BoulderRoll02", kAnimStateLoop, 0xA, 9, 0},
    {"Talk04", kAnimStateLoop, 0x1, 1, 0},
    {"Talk03", kAnimStateLoop, 0x1, 1, 0},
    {"Talk02", kAnimStateLoop, 0x1, 1, 0},
    {"Talk01", kAnimStateLoop, 0x1, 1, 0},
    {"SpatulaGrab01", kAnimStateDefault, 0x80, 0, 1},
};

// A null condition means the transition needs none, such as the return from an inactivity to the
// resting idle once its animation has ended.
struct ExpectedTran {
    const char* dest;
    xAnimTransitionConditionalCallback condition;
    // The highest priority among the transitions that hold wins. The values form a ladder: defeats
    // at 30, hits and talk at 20, the bounce at 15, the jump and most attacks at 10, and changes
    // of locomotion below that.
    uint16_t priority;
};

// The order inside both lists is part of the expectation, because among equal priorities the
// transition tried first wins. Attaching transitions in another order can therefore change
// behaviour even when the set stays the same.
struct ExpectedLists {
    const char* state;
    std::vector<ExpectedTran> conditional;  // newest first, as they are tried
    std::vector<ExpectedTran> defaults;     // conditional ones first
};

// A sample of states with different attachment rules, written out in full. The lengths must agree
// with the counts in kExpectedStates: "Fall01" has 22 conditional entries and one default here and
// 22 and 1 there. A change to a transition of these states has to be made in both tables.
const ExpectedLists kExpectedLists[] = {
    {"Fall01", {{"LedgeGrab01", LedgeGrabCheck, 11}, {"BbounceStart01", BubbleBounceCheck, 10},
     {"Bspin01", BubbleSpinCheck, 10}, {"SlipIdle01", LandSlipIdleCheck, 4}, {"SlipRun01", LandSlipRunCheck, 4},
     {"LandRun01", LandRunCheck, 3}, {"LandHigh01", LandHighCheck, 2}, {"Land01", LandCheck, 1},
     {"WallLaunch01", WallJumpLaunchCheck, 10}, {"DJumpStart01", DblJumpCheck, 10}, {"GooDefeated", GooCheck, 30},
     {"Defeated05", Defeated05Check, 30}, {"Defeated04", Defeated04Check, 30}, {"Defeated03", Defeated03Check, 30},
     {"Defeated02", Defeated02Check, 30}, {"Defeated01", Defeated01Check, 30}, {"Hit05", Hit05Check, 20},
     {"Hit04", Hit04Check, 20}, {"Hit03", Hit03Check, 20}, {"Hit02", Hit02Check, 20}, {"Hit01", Hit01Check, 20},
     {"BounceStart01", BounceCheck, 15}}, {{"bungee_cycle_0", bungee_state::check_anim_start, 0}}},
    {"LandRun01", {{"cruise_bubble_aim", cruise_bubble::check_anim_aim, 0}, {"BbowlStart01", BbowlCheck, 10}, {"Bspin01", BubbleSpinCheck, 10},
     {"BoulderRoll01", BoulderRollCheck, 10}, {"TongueStart01", SlideTrackCheck, 9}, {"GooDefeated", GooCheck, 30},
     {"Defeated05", Defeated05Check, 30}, {"Defeated04", Defeated04Check, 30}, {"Defeated03", Defeated03Check, 30},
     {"Defeated02", Defeated02Check, 30}, {"Defeated01", Defeated01Check, 30}, {"Hit05", Hit05Check, 20},
     {"Hit04", Hit04Check, 20}, {"Hit03", Hit03Check, 20}, {"Hit02", Hit02Check, 20}, {"Hit01", Hit01Check, 20},
     {"BounceStart01", BounceCheck, 15}, {"JumpStart01", JumpCheck, 10}, {"BbashStart01", BubbleBashCheck, 10},
     {"Fall01", FallCheck, 1}, {"RunOutOfWorld01", RunOutOfWorldCheck, 2}, {"SlipRun01", RunSlipCheck, 2},
     {"Idle01", IdleCheck, 1}, {"SlipIdle01", IdleSlipCheck, 1}, {"SpatulaGrab01", SpatulaGrabCheck, 2}},
     {{"SlipRun01", RunSlipCheck, 2}, {"RunOutOfWorld01", RunOutOfWorldCheck, 3}, {"Run03", RunScaredCheck, 2},
     {"Run02", RunVictoryCheck, 3}, {"Run01", RunStoicCheck, 1}, {"Walk01", WalkCheck, 1}}},
    {"Bspin01", {{"GooDefeated", GooCheck, 30}, {"Defeated05", Defeated05Check, 30},
     {"Defeated04", Defeated04Check, 30}, {"Defeated03", Defeated03Check, 30}, {"Defeated02", Defeated02Check, 30},
     {"Defeated01", Defeated01Check, 30}, {"Hit05", Hit05Check, 20}, {"Hit04", Hit04Check, 20},
     {"Hit03", Hit03Check, 20}, {"Hit02", Hit02Check, 20}, {"Hit01", Hit01Check, 20}},
     {{"SlipRun01", RunSlipCheck, 4}, {"RunOutOfWorld01", RunOutOfWorldCheck, 3}, {"Run02", RunVictoryCheck, 3},
     {"Run03", RunScaredCheck, 2}, {"Run01", RunStoicCheck, 1}, {"Walk01", WalkCheck, 1}, {"Idle01", IdleCheck, 1},
     {"SlipIdle01", IdleSlipCheck, 1}, {"Fall01", nullptr, 1}}},
    {"BbowlRecover01", {{"SlipRun01", BbowlRecoverRunSlipCheck, 4},
     {"RunOutOfWorld01", BbowlRecoverRunOutOfWorldCheck, 3}, {"Run02", BbowlRecoverRunVictoryCheck, 3},
     {"Run03", BbowlRecoverRunScaredCheck, 2}, {"Run01", BbowlRecoverRunCheck, 1},
     {"Walk01", BbowlRecoverWalkCheck, 1}, {"GooDefeated", GooCheck, 30}, {"Defeated05", Defeated05Check, 30},
     {"Defeated04", Defeated04Check, 30}, {"Defeated03", Defeated03Check, 30}, {"Defeated02", Defeated02Check, 30},
     {"Defeated01", Defeated01Check, 30}, {"Hit05", Hit05Check, 20}, {"Hit04", Hit04Check, 20},
     {"Hit03", Hit03Check, 20}, {"Hit02", Hit02Check, 20}, {"Hit01", Hit01Check, 20}}, {{"Idle01", nullptr, 1}}},
    {"RunOutOfWorld01", {{"BoulderRoll01", BoulderRollCheck, 10}, {"TongueStart01", SlideTrackCheck, 9},
     {"BounceStart01", BounceCheck, 15}, {"JumpStart01", JumpCheck, 10}, {"Fall01", FallCheck, 1},
     {"SlipRun01", RunSlipCheck, 2}, {"Run03", RunScaredCheck, 2}, {"Run02", RunVictoryCheck, 3},
     {"Run01", RunStoicCheck, 1}, {"Walk01", WalkCheck, 1}, {"SlipIdle01", IdleSlipCheck, 1}}, {}},
    {"Goo01", {{"JumpStart01", JumpCheck, 10}}, {}},
    {"Talk03", {{"Idle01", TalkDoneCheck, 20}}, {}},
    {"Inactive08", {{"Talk04", TalkCheck, 20}, {"Talk03", TalkCheck, 20}, {"Talk02", TalkCheck, 20},
     {"Talk01", TalkCheck, 20}, {"cruise_bubble_aim", cruise_bubble::check_anim_aim, 0}, {"BoulderRoll01", BoulderRollCheck, 10}, {"TongueStart01", SlideTrackCheck, 9},
     {"GooDefeated", GooCheck, 30}, {"Defeated05", Defeated05Check, 30}, {"Defeated04", Defeated04Check, 30},
     {"Defeated03", Defeated03Check, 30}, {"Defeated02", Defeated02Check, 30}, {"Defeated01", Defeated01Check, 30},
     {"Hit05", Hit05Check, 20}, {"Hit04", Hit04Check, 20}, {"Hit03", Hit03Check, 20}, {"Hit02", Hit02Check, 20},
     {"Hit01", Hit01Check, 20}, {"JumpStart01", JumpCheck, 10}, {"BbashStart01", BubbleBashCheck, 10},
     {"Fall01", FallCheck, 1}, {"RunOutOfWorld01", RunOutOfWorldCheck, 2}, {"SlipRun01", RunSlipCheck, 2},
     {"Run03", RunScaredCheck, 2}, {"Run02", RunVictoryCheck, 3}, {"Run01", RunStoicCheck, 1},
     {"Walk01", WalkCheck, 1}, {"SpatulaGrab01", SpatulaGrabCheck, 2}}, {{"Idle01", nullptr, 0}}},
};

// Builds the real table afresh for each test and offers helpers to read it. Nothing is played
// here, so these tests examine structure only; WexleyChoice below adds the playing.
class WexleyTable : public ::testing::Test {
protected:
    int32_t mark = 0;
    xAnimTable* table = nullptr;

    void SetUp() override
    {
        // The mark has to be read before the push, because TearDown() passes it to xMemPopBase()
        // to give back what was allocated after it. Pointers into the table must not be kept
        // beyond a test.
        mark = xMemGetBase();
        xMemPushBase();
        xAnimInit();
        table = zEntPlayer_AnimTable();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override { xMemPopBase(mark); }

    xAnimState* state(const char* name) { return xAnimTableGetState(table, name); }

    // Follows the links in order, so index 0 is the transition tried first, and a null list gives
    // an empty vector. Links and transitions are separate objects because states share
    // transitions: "Idle02" to "Idle13" alone hold 12 times 31, or 372, links, while the table has
    // 206 transitions.
    static std::vector<xAnimTransition*> list(const xAnimTransitionList* l)
    {
        std::vector<xAnimTransition*> out;
        for (; l; l = l->next) out.push_back(l->tran);
        return out;
    }

    // The states with a transition into dest, conditional or default.
    std::set<std::string> sourcesOf(const char* dest)
    {
        // A set names a source once even if it reaches dest by both lists, as "LandRun01" does for
        // "SlipRun01". It also makes the result independent of the order in which the states were
        // created.
        std::set<std::string> out;
        for (xAnimState* s = table->stateList; s; s = s->next) {
            for (xAnimTransition* t : list(s->list))
                if (zEntPlayer_StateIs(t->dest, dest)) out.insert(s->name);
            for (xAnimTransition* t : list(s->defaultList))
                if (zEntPlayer_StateIs(t->dest, dest)) out.insert(s->name);
        }
        return out;
    }
};

// Compares the table with kExpectedStates row by row. The rows cover the character's own 90
// states; the ten inserted by the bungee and the missile enter only through the total, so a change
// inside those ten is not noticed here unless their number changes.
TEST_F(WexleyTable, HasEveryStateWithItsModeAndFlags)
{
    EXPECT_STREQ(table->name, "WX");
    EXPECT_EQ(table->userFlags, 0u);
    ASSERT_NE(table->stateList, nullptr);
    EXPECT_STREQ(table->stateList->name, "Idle01");  // the initial state
    int count = 0;
    for (xAnimState* s = table->stateList; s; s = s->next) ++count;
    // The title character's 90 and the bungee's seven and the missile's three
    // inserted among them.
    EXPECT_EQ(count, 100);
    for (const ExpectedState& e : kExpectedStates) {
        SCOPED_TRACE(e.name);
        xAnimState* s = state(e.name);
        // Stops the test on a missing state, since the lines below would follow a null pointer.
        // SCOPED_TRACE adds the name of the state to the message.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->flags, e.play);
        EXPECT_EQ(s->userFlags, e.userFlags);
        EXPECT_EQ(s->speed, 1.0f);
        EXPECT_EQ(s->beforeEnter, xAnimDefaultBeforeEnter);
        EXPECT_EQ(s->stateCallback, nullptr);
        EXPECT_EQ(s->fadeRecip, 0.0f);
        EXPECT_EQ(int(list(s->list).size()), e.conditional);
        EXPECT_EQ(int(list(s->defaultList).size()), e.defaults);
    }
}

// Looks at each transition once through the table's own list, whereas the lists of the states
// would meet a shared transition many times.
TEST_F(WexleyTable, MakesItsTransitionsWithTheirTimesAndBlends)
{
    int count = 0;
    // Gathers the distinct values, so the test pins which blend times occur but not which
    // transition uses which. A wrong choice among the known times would pass here.
    std::set<float> blends;
    for (xAnimTransition* t = table->transitionList; t; t = t->next) {
        ++count;
        EXPECT_NE(t->dest, nullptr);
        EXPECT_EQ(t->srcTime, 0.0f);
        EXPECT_EQ(t->destTime, 0.0f);
        EXPECT_EQ(t->queuePriority, 0);
        EXPECT_EQ(t->blendOffset, nullptr);
        blends.insert(t->blendRecip);
    }
    // The character's 188, the bungee's 14 and the missile's four.
    EXPECT_EQ(count, 206);
    // The reciprocal of the blend time is stored, so 0.05 seconds appears as about 20, and 0
    // stands for no blend. The set compares floats exactly, so the values are written as the same
    // divisions and not as rounded decimals.
    const std::set<float> want = {0.0f, 1.0f / 0.05f, 1.0f / 0.08f, 1.0f / 0.1f, 1.0f / 0.15f, 1.0f / 0.2f,
                                  1.0f / 0.25f, 1.0f / 0.5f};
    EXPECT_EQ(blends, want);
}

// Checks destination, condition and priority at each position, because the position settles ties.
// In "Fall01" the wall launch, the double jump, the spin and the bounce attack all have priority
// 10, so when two of them hold, the one nearer the front wins.
TEST_F(WexleyTable, StatesTryTheirTransitionsNewestFirst)
{
    for (const ExpectedLists& e : kExpectedLists) {
        SCOPED_TRACE(e.state);
        xAnimState* s = state(e.state);
        ASSERT_NE(s, nullptr);
        const std::vector<xAnimTransition*> got = list(s->list);
        // The sizes must agree before the loop, which uses one index for both vectors.
        ASSERT_EQ(got.size(), e.conditional.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(zEntPlayer_StateIs(got[i]->dest, e.conditional[i].dest)) << got[i]->dest->name;
            EXPECT_EQ(got[i]->conditional, e.conditional[i].condition);
            EXPECT_EQ(got[i]->priority, e.conditional[i].priority);
        }
        const std::vector<xAnimTransition*> def = list(s->defaultList);
        ASSERT_EQ(def.size(), e.defaults.size());
        for (size_t i = 0; i < def.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(zEntPlayer_StateIs(def[i]->dest, e.defaults[i].dest)) << def[i]->dest->name;
            EXPECT_EQ(def[i]->conditional, e.defaults[i].condition);
            EXPECT_EQ(def[i]->priority, e.defaults[i].priority);
            // The flag must match the list the transition hangs in, so that it waits for the end
            // of a play-once animation.
            EXPECT_TRUE(def[i]->flags & kAnimTranDefault);
        }
    }
}

// The states listed share the standard moves, and the out-of-world run is the single exception for
// the bash. Listing the others as well guards against the opposite mistake, an exception that
// spreads to its neighbours.
TEST_F(WexleyTable, TheOutOfWorldRunStartsNoBash)
{
    static const char* const kStandard[] = {
        "Idle01", "Walk01", "Run01", "Run02", "Run03", "RunOutOfWorld01", "SlipRun01", "SlipIdle01",
        "Land01", "LandHigh01", "Idle02", "Idle03", "Idle04", "Idle05", "Idle06", "Idle07",
        "Idle08", "Idle09", "Idle10", "Idle11", "Idle12", "Idle13", "Inactive01", "Inactive02",
        "Inactive03", "Inactive04", "Inactive05", "Inactive06", "Inactive07", "Inactive08", "Inactive09", "Inactive10",
    };
    for (const char* name : kStandard) {
        SCOPED_TRACE(name);
        bool bash = false;
        for (xAnimTransition* t : list(state(name)->list))
            bash = bash || zEntPlayer_StateIs(t->dest, "BbashStart01");
        // The expectation is true for 31 of the 32 names and false for "RunOutOfWorld01", so both
        // a missing bash and an unwanted one fail.
        EXPECT_EQ(bash, std::strcmp(name, "RunOutOfWorld01") != 0);
    }
}

// The two missing moves are why kExpectedStates gives "Inactive08" 28 conditional transitions and
// the other inactivities 30. A change to this exception must be made there and in kExpectedLists
// too.
TEST_F(WexleyTable, TheEighthInactivityStartsNeitherSpinNorBowl)
{
    static const char* const kInactive[] = {"Inactive01", "Inactive02", "Inactive03", "Inactive04", "Inactive05",
                                            "Inactive06", "Inactive07", "Inactive08", "Inactive09", "Inactive10"};
    for (const char* name : kInactive) {
        SCOPED_TRACE(name);
        bool spin = false, bowl = false;
        for (xAnimTransition* t : list(state(name)->list)) {
            spin = spin || zEntPlayer_StateIs(t->dest, "Bspin01");
            bowl = bowl || zEntPlayer_StateIs(t->dest, "BbowlStart01");
        }
        const bool eighth = std::strcmp(name, "Inactive08") == 0;
        EXPECT_EQ(spin, !eighth);
        EXPECT_EQ(bowl, !eighth);
    }
}

// Compares complete sets of sources, so a new way into one of these idles fails the test just as a
// lost one does. "Idle10" goes with the victory run and "Idle13" with the scared run, while
// "Idle05" is a plain variant and has the resting idle as its one source.
TEST_F(WexleyTable, TheMoodIdlesAreEnteredFromTheRestingIdleAndTheirRunOnly)
{
    EXPECT_EQ(sourcesOf("Idle10"), (std::set<std::string>{"Idle01", "Run02"}));
    EXPECT_EQ(sourcesOf("Idle13"), (std::set<std::string>{"Idle01", "Run03"}));
    EXPECT_EQ(sourcesOf("Idle05"), (std::set<std::string>{"Idle01"}));
}

TEST_F(WexleyTable, SomeStatesAreNeverEnteredAndDefeatsNeverLeft)
{
    // No transition leads into these states, although some of them have transitions out: "Goo01"
    // offers a jump and "Bbowl01" has eleven. Having a way out is thus no sign that the table ever
    // reaches a state.
    for (const char* name : {"Bbowl01", "FallHigh01", "TongueTumble01", "Goo01", "Goo02"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sourcesOf(name).empty());
    }
    for (const char* name : {"Defeated01", "Defeated02", "Defeated03", "Defeated04", "Defeated05", "GooDefeated"}) {
        SCOPED_TRACE(name);
        // Both lists must be empty. A conditional transition could pull a defeated player away at
        // any frame, and a default one could do so at the end of the animation.
        EXPECT_EQ(state(name)->list, nullptr);
        EXPECT_EQ(state(name)->defaultList, nullptr);
    }
}

// Each variant carries the count 20 in the upper half of its flags and its own place in the lower
// half, the layout that InactiveCheck reads. A gap would leave a turn in which no variant plays,
// and a repeated place would make two of them compete.
TEST_F(WexleyTable, IdleVariantsTakeTheirTurn)
{
    // The resting idle offers the twenty variants, each with its place in
    // the turn of twenty.
    std::set<uint32_t> turns;
    for (xAnimTransition* t : list(state("Idle01")->list))
        if (t->conditional == InactiveCheck) turns.insert(t->userFlags);
    // The size and the two ends together prove that no place is missing or doubled: twenty
    // different whole numbers between 20 << 16 and that plus 19 must be all of them. Two variants
    // with the same place would merge in the set and leave fewer than twenty.
    ASSERT_EQ(turns.size(), 20u);
    EXPECT_EQ(*turns.begin(), (20u << 16) | 0);
    EXPECT_EQ(*turns.rbegin(), (20u << 16) | 19);
}

// The count of 5 is the divisor that the defeat conditions use on player_dead_anim, so it has to
// equal the number of defeat animations. With 4 the fifth would never be chosen, and with 6 one
// remainder would match no animation.
TEST_F(WexleyTable, DefeatTransitionsCountFiveAnimations)
{
    int defeats = 0;
    for (xAnimTransition* t : list(state("Walk01")->list)) {
        // Samples the first and the last of the five. The total after the loop makes sure both
        // were found, since a list without them would otherwise pass with nothing checked.
        if (t->conditional != Defeated01Check && t->conditional != Defeated05Check) continue;
        EXPECT_EQ(t->userFlags, 5u);
        ++defeats;
    }
    EXPECT_EQ(defeats, 2);
}

TEST_F(WexleyTable, TheTongueDoubleJumpKeepsItsTime)
{
    for (xAnimTransition* t : list(state("TongueJump01")->list)) {
        if (!zEntPlayer_StateIs(t->dest, "TongueJumpXtra01")) continue;
        // Compares the whole flags word, so the transition must keep its time and carry no other
        // flag, the default flag included.
        EXPECT_EQ(t->flags, kAnimTranKeepTime);
        EXPECT_EQ(t->callback, TongueDblJumpCB);
        return;
    }
    // Reached only when the loop found no such transition; without this line the test would pass
    // while checking nothing.
    ADD_FAILURE() << "no tongue double jump";
}

// The table run by the engine from the resting idle, with the game state
// set so that several transitions hold at once.
class WexleyChoice : public WexleyTable {
protected:
    xMemPool pool = {};
    xAnimPlay* play = nullptr;
    _tagxPad pad = {};

    // The base class builds the table first, since the play allocated at the end needs it. The
    // clearing of globals comes before the settings, the pad and the health, which it would
    // otherwise wipe.
    void SetUp() override
    {
        WexleyTable::SetUp();
        std::memset(static_cast<void*>(&globals), 0, sizeof globals);
        // The current player is kept outside globals, so the memset does not set it.
        gCurrentPlayer = ePlayer_Wexley;
        globals.playerSettings = &globals.characterSettings[0];
        globals.activePad = &pad;
        globals.health = 3;
        player_hit = 0;
        player_dead_anim = 0;
        in_goo = 0;
        idle_tmr = 0.0f;
        xAnimPoolInit(&pool, 1, 1, 1, 4);
        play = xAnimPoolAlloc(&pool, &globals.player, table, nullptr);
        ASSERT_NE(play, nullptr);
    }
    void TearDown() override
    {
        // These variables lie outside globals and outlive the fixture, so they are put back for
        // the tests that follow. The base class comes last, because it releases the table that the
        // play still refers to.
        in_goo = 0;
        player_hit = 0;
        surfSlickRatio = 0.0f;
        globals.activePad = nullptr;
        WexleyTable::TearDown();
    }

    // Puts the play into the given state at time 0 and lets the engine choose once, so a test sees
    // a single decision and no passing of time. If no transition holds, the name of the starting
    // state comes back. The winner's callback runs as in the game and may use up a request, so a
    // test has to set its inputs again before the next call.
    std::string chooseFrom(const char* from)
    {
        xAnimPlaySetState(play->single, state(from), 0.0f);
        xAnimPlayChooseTransition(play);
        return play->single->state ? play->single->state->name : "";
    }

    // The talk transitions as though a line were being spoken with each.
    void talkEverywhere()
    {
        // Replaces the condition in the table itself, because TalkCheck does not hold while nobody
        // is talking. SetUp() builds a new table for each test, so the change does not reach the
        // next one. The lambda captures nothing, which lets it convert to the plain function
        // pointer the transition stores.
        for (xAnimTransition* t = table->transitionList; t; t = t->next)
            if (t->conditional == TalkCheck) t->conditional = [](xAnimTransition*, xAnimSingle*, void*) -> uint32_t {
                return 1;
            };
    }
};

// Takes away the strongest reason step by step and looks at what wins next. The jump at 10 and the
// bounce at 15 are requested from the start but stay below the talk at 20, as that in turn stays
// below the defeats at 30.
TEST_F(WexleyChoice, PrioritiesAndTiesFromTheRestingIdle)
{
    // Everything at once: jump, bounce, hit, talk, defeat in goo.
    pad.pressed = kPadJump;
    globals.canJump = 1;
    globals.bounceRequest = 1;
    player_hit = 1;
    player_hit_anim = 1;
    talkEverywhere();
    globals.health = 0;
    in_goo = 1;
    // Of the defeats (priority 30) the goo defeat is the newest.
    EXPECT_EQ(chooseFrom("Idle01"), "GooDefeated");
    // Without the goo the plain defeats compete among themselves. The mask and the number are
    // written again because the choice before may have changed them, and 0 mod 5 picks the first
    // animation.
    in_goo = 0;
    globals.health = 0;
    globals.controlOffMask = 0;
    player_dead_anim = 0;
    EXPECT_EQ(chooseFrom("Idle01"), "Defeated01");
    // Alive: the talk transitions (20), made after the hits (20), win the tie.
    globals.health = 3;
    globals.controlOffMask = 0;
    const std::string talk = chooseFrom("Idle01");
    EXPECT_EQ(talk.compare(0, 4, "Talk"), 0) << talk;
    EXPECT_EQ(talk, "Talk04");  // the newest of the four
}

// Three decisions from the same state show the order of the priorities 20, 15 and 10. Each
// winner's callback consumes its own request, which is what lets the next lower one win in the
// following call; a callback that left its request standing would start the same move again.
TEST_F(WexleyChoice, AHitBeatsABounceAndABounceBeatsAJump)
{
    pad.pressed = kPadJump;
    globals.canJump = 1;
    globals.bounceRequest = 1;
    player_hit = 1;
    player_hit_anim = 3;
    EXPECT_EQ(chooseFrom("Idle01"), "Hit03");
    EXPECT_EQ(player_hit, 0);  // the hit callback took it
    EXPECT_EQ(player_hit_anim, 4);
    // Asked for again, as the call before may have touched these values. The button stays pressed
    // throughout, so the jump is ready to compete in all three calls.
    globals.bounceRequest = 1;
    globals.canJump = 1;
    EXPECT_EQ(chooseFrom("Idle01"), "BounceStart01");
    EXPECT_EQ(globals.bounceRequest, 0);
    globals.canJump = 1;
    EXPECT_EQ(chooseFrom("Idle01"), "JumpStart01");
    EXPECT_EQ(globals.canJump, 0);
}

// With both timers running the victory run wins, by its priority of 3 against 2 and because the
// scared condition itself refuses while the victory timer runs. Switching off one mood after the
// other leads from "Run02" to "Run03" and then to "Run01".
TEST_F(WexleyChoice, VictoryWinsOverFearWhenRunning)
{
    globals.moveMode = 2;
    globals.villainDefeatedTimer = 1.0f;
    globals.villainNearTimer = 1.0f;
    EXPECT_EQ(chooseFrom("Idle01"), "Run02");
    globals.villainDefeatedTimer = 0.0f;
    EXPECT_EQ(chooseFrom("Idle01"), "Run03");
    globals.villainNearTimer = 0.0f;
    EXPECT_EQ(chooseFrom("Idle01"), "Run01");
}

// The slick and the plain conditions exclude each other, so the slip does not depend on priority:
// "SlipIdle01" and "Idle01" both have 1 in the lists above. The last step shows the way back once
// the floor is normal again.
TEST_F(WexleyChoice, ASlickFloorSlipsInsteadOfIdlingOrRunning)
{
    surfSlickRatio = 0.5f;
    globals.moveMode = 0;
    EXPECT_EQ(chooseFrom("Walk01"), "SlipIdle01");
    globals.moveMode = 2;
    EXPECT_EQ(chooseFrom("Idle01"), "SlipRun01");
    surfSlickRatio = 0.0f;
    globals.moveMode = 0;
    EXPECT_EQ(chooseFrom("SlipIdle01"), "Idle01");
}

// Follows the turn through table, condition and callback together. Places 0 and up begin with
// "Idle02", place 10 is "Inactive01" and place 19 is "Inactive10", so the order in which the
// variants are numbered is fixed here as well.
TEST_F(WexleyChoice, TheIdleVariantsPlayInTurnAfterFiveSeconds)
{
    // Just below the limit nothing holds, so the name of the starting state comes back.
    idle_tmr = 4.9f;
    player_idle_anim = 0;
    EXPECT_EQ(chooseFrom("Idle01"), "Idle01");
    idle_tmr = 5.0f;
    EXPECT_EQ(chooseFrom("Idle01"), "Idle02");
    // Entering a variant moves the number on by one and restarts the timer. That is why the timer
    // is set to 5 again before each further choice.
    EXPECT_EQ(player_idle_anim, 1);
    EXPECT_EQ(idle_tmr, 0.0f);
    idle_tmr = 5.0f;
    player_idle_anim = 10;
    EXPECT_EQ(chooseFrom("Idle01"), "Inactive01");
    idle_tmr = 5.0f;
    // The number need not stay below the count: 39 mod 20 is 19, the last place.
    player_idle_anim = 39;  // 39 mod 20
    EXPECT_EQ(chooseFrom("Idle01"), "Inactive10");
}

// Here the real talk conditions are in force, since talkEverywhere() is not called. Each talk
// state loops and has a single transition, the one back to the resting idle, so a condition that
// failed to hold would leave the player talking for good.
TEST_F(WexleyChoice, TalkingStatesEndAsSoonAsTheTalkStops)
{
    // Nobody is talking: every talk state goes back to the resting idle.
    for (const char* talk : {"Talk01", "Talk02", "Talk03", "Talk04"}) EXPECT_EQ(chooseFrom(talk), "Idle01") << talk;
}

}  // namespace
