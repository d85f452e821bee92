/*
 * Tests the animation player: choosing and starting transitions, stepping time, fading, layering
 * singles and calling effects. A test builds its states and transitions in a table, calls Start to
 * take a player from the pool, then steps it and looks at the current state, its time or the
 * evaluated pose. Each state's file holds bone 1 at one fixed x, so the x that comes out tells
 * which states were mixed and by how much. Poses and effect calls reach the tests through globals,
 * which CapturePose and Record fill.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/model/xModel.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

uint32_t Yes(xAnimTransition*, xAnimSingle*, void*) { return 1; }
// A transition refused by its condition. Where a test passes a null condition instead, the
// transition counts as allowed.
uint32_t No(xAnimTransition*, xAnimSingle*, void*) { return 0; }

// Bone 1's x of the last evaluated pose, and how often the matrix callbacks ran.
float gX = 0;
int gMatrixCalls = 0;
int gLastCount = -1;
xQuat gRoot;
// Start hooks this into the player, so it runs inside xAnimPlayEval. The count is checked because
// a pose of one bone has no tran[1] to read.
void CapturePose(xAnimPlay*, xQuat* quat, xVec3* tran, int count) {
    gX = count > 1 ? tran[1].x : 0;
    gRoot = quat[0];
    gLastCount = count;
    ++gMatrixCalls;
}

std::vector<std::pair<uint32_t, float>> gCalls;
// In the expected lists, what is 1 when an effect starts, 2 while it runs and 3 when it ends. The
// single's time is stored beside it, and the return value differs from call to call.
uint32_t Record(uint32_t what, xAnimActiveEffect*, xAnimSingle* single, void*) {
    gCalls.push_back({what, single->time});
    return 100 + uint32_t(gCalls.size());
}

class Play : public animtest::HeapTest {
protected:
    xMemPool pool{};
    xAnimTable* table = nullptr;
    xModelInstance model{};
    xAnimPlay* play = nullptr;

    // The base set-up must come first: it marks the heap and starts the animation system, and the
    // table allocated after it is released when the mark is popped. The call list and the matrix
    // counter are cleared because globals outlive a test.
    void SetUp() override {
        HeapTest::SetUp();
        table = xAnimTableNew("play", nullptr, 0);
        // Matches the files from Slide, which hold the root and one more bone.
        model.boneCount = 2;
        gCalls.clear();
        gMatrixCalls = 0;
    }
    // A state whose file holds bone 1 at x = value for `length` seconds.
    xAnimState* State(const char* name, uint32_t flags, float value, float length = 1.0f, float speed = 1.0f,
                      float fadeRecip = 0.0f) {
        xAnimState* s = xAnimTableNewState(table, name, flags, 0, speed, nullptr, nullptr, fadeRecip, nullptr,
                                           nullptr, nullptr, nullptr, nullptr);
        xAnimTableAddFileID(table, File(value, value, length), s->id, 0, 0);
        return s;
    }
    // The entry time into the destination is fixed at 0 here; a test that needs another one calls
    // xAnimTableNewTransition itself.
    xAnimTransition* Tran(const char* from, const char* to, xAnimTransitionConditionalCallback cond,
                          uint16_t priority = 0, float srcTime = 0, float blend = 0, uint16_t queue = 0,
                          uint32_t flags = 0) {
        return xAnimTableNewTransition(table, from, to, cond, nullptr, flags, 0, srcTime, 0, priority, queue, blend,
                                       nullptr);
    }
    // Call it after the first state is added, since the player starts in that state. Bit i of
    // blendFlags gives single i a blend slot for cross fades, so the default 1 serves single 0
    // only. The pool begins with room for two players.
    void Start(uint32_t singles = 1, uint32_t blendFlags = 1, uint32_t effects = 4) {
        xAnimPoolInit(&pool, 2, singles, blendFlags, effects);
        play = xAnimPoolAlloc(&pool, nullptr, table, &model);
        ASSERT_NE(play, nullptr);
        play->beforeAnimMatrices = CapturePose;
    }
    xAnimSingle& S(int i = 0) { return play->single[i]; }
    // An emptied single has no state, and the placeholder lets tests compare that case as a string
    // too.
    const char* Name(int i = 0) { return S(i).state ? S(i).state->name : "(empty)"; }
    float EvalX() {
        xAnimPlayEval(play);
        return gX;
    }
};

TEST_F(Play, SetUpPutsTheFirstStateAndFlagsTheModel) {
    State("Idle", kAnimStateLoop, 1);
    State("Walk", kAnimStateLoop, 2);
    Start();
    EXPECT_STREQ(Name(), "Idle");
    EXPECT_EQ(model.anim, play);
    EXPECT_EQ(model.flags & 0x104, 0x104);
    EXPECT_EQ(play->boneCount, 2);
    EXPECT_NEAR(EvalX(), 1.0f, 1e-3f);
}

TEST_F(Play, EqualPrioritiesTheOneAttachedLastWins) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    State("C", kAnimStateLoop, 2);
    State("D", kAnimStateLoop, 3);
    Tran("A", "B", Yes, 1);
    Tran("A", "C", Yes, 1);
    Start();
    xAnimPlayChooseTransition(play);
    EXPECT_STREQ(Name(), "C");
}

TEST_F(Play, HigherPriorityWins) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    State("C", kAnimStateLoop, 2);
    Tran("A", "B", Yes, 3);
    Tran("A", "C", Yes, 2);
    // Has the highest priority but its condition refuses, so the choice is between 3 and 2.
    Tran("A", "C", No, 9);
    Start();
    xAnimPlayChooseTransition(play);
    EXPECT_STREQ(Name(), "B");
}

TEST_F(Play, WaitingTransitionYieldsOnlyToHigherPriority) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    State("C", kAnimStateLoop, 2);
    // Its own priority is 1, but while it waits for the source time of 0.5 s a rival has to beat
    // the queue priority of 5.
    xAnimTransition* wait = Tran("A", "B", Yes, 1, 0.5f, 0, 5);
    Start();
    xAnimPlayChooseTransition(play);
    EXPECT_EQ(S().tran, wait);
    Tran("A", "C", Yes, 5);  // equal to the queue priority: no
    xAnimPlayChooseTransition(play);
    EXPECT_EQ(S().tran, wait);
    EXPECT_STREQ(Name(), "A");
    // 6 beats the queue priority, and with a source time of 0 this transition fires at once in
    // place of the waiting one.
    Tran("A", "C", Yes, 6);
    xAnimPlayChooseTransition(play);
    EXPECT_STREQ(Name(), "C");
}

TEST_F(Play, StepCrossingTheSourceTimeRunsTheRestInTheDestination) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1, 1.0f, 2.0f);
    xAnimTransition* t = Tran("A", "B", nullptr, 0, 0.5f);
    Start();
    S().time = 0.3f;
    xAnimPlayStartTransition(play, t);
    EXPECT_EQ(S().tran, t);
    xAnimPlayUpdate(play, 0.5f);  // crosses 0.5 s at 0.2 s into the step
    EXPECT_STREQ(Name(), "B");
    EXPECT_NEAR(S().time, 0.6f, 1e-5f);  // 0.3 s at speed 2
}

TEST_F(Play, LoopingSourceTimeFiresInTheNextLoop) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    xAnimTransition* t = Tran("A", "B", nullptr, 0, 0.2f);
    Start();
    S().time = 0.6f;
    xAnimPlayStartTransition(play, t);
    // Time 0.6 is already past the source time of 0.2, so reaching 0.9 must not fire the
    // transition.
    xAnimPlayUpdate(play, 0.3f);
    EXPECT_STREQ(Name(), "A");
    xAnimPlayUpdate(play, 0.25f);  // wraps to 0.15
    EXPECT_STREQ(Name(), "A");
    EXPECT_NEAR(S().time, 0.15f, 1e-5f);
    xAnimPlayUpdate(play, 0.25f);  // passes 0.2
    EXPECT_STREQ(Name(), "B");
    // From 0.15 it takes 0.05 s to reach 0.2, and the other 0.2 s of the step are played in B.
    EXPECT_NEAR(S().time, 0.2f, 1e-5f);
}

TEST_F(Play, PlayOnceHoldsItsLastFrame) {
    State("A", kAnimStateHold, 0);
    Start();
    xAnimPlayUpdate(play, 1.5f);
    EXPECT_FLOAT_EQ(S().time, 1.0f);
    // The speed drops to 0 as well, so the state stays on its last frame.
    EXPECT_EQ(S().currentSpeed, 0.0f);
    EXPECT_STREQ(Name(), "A");
}

TEST_F(Play, DefaultTransitionAtTheEnd) {
    State("A", kAnimStateDefault, 0);
    State("B", kAnimStateLoop, 1);
    State("C", kAnimStateLoop, 2);
    // Attached first but refused, so the search has to go on to the unconditional transition to B.
    Tran("A", "C", No, 0, 0, 0, 0, kAnimTranDefault);
    Tran("A", "B", nullptr, 0, 0, 0, 0, kAnimTranDefault);
    Start();
    xAnimPlayUpdate(play, 1.25f);
    EXPECT_STREQ(Name(), "B");
    // A ends 1 s into the step, and the remaining 0.25 s pass in B.
    EXPECT_NEAR(S().time, 0.25f, 1e-5f);
}

TEST_F(Play, NoDefaultConditionTrueTakesTheFirst) {
    State("A", kAnimStateDefault, 0);
    State("B", kAnimStateLoop, 1);
    Tran("A", "B", No, 0, 0, 0, 0, kAnimTranDefault);
    Start();
    xAnimPlayUpdate(play, 1.0f);
    // The only default transition is refused by its condition and is still taken, so that a
    // finished state has somewhere to go.
    EXPECT_STREQ(Name(), "B");
}

TEST_F(Play, DestinationSingleBeyondTheSinglesIsIgnored) {
    State("A", kAnimStateLoop, 0);
    // The low bits of the flags name the single a state plays on: 5 here, while the player gets
    // singles 0 and 1.
    State("Far", kAnimStateLoop | 5, 1);
    xAnimTransition* t = Tran("A", "Far", Yes, 1);
    xAnimTransition* d = Tran("A", "Far", nullptr, 0, 0, 0, 0, kAnimTranDefault);
    Start(2, 1);
    // The destination is tried by choosing, by a direct start and by a default transition. None
    // may switch state or leave the transition waiting, since there is no single 5 to write to.
    xAnimPlayChooseTransition(play);
    xAnimPlayStartTransition(play, t);
    xAnimPlayStartTransition(play, d);
    xAnimPlayUpdate(play, 2.0f);
    EXPECT_STREQ(Name(), "A");
    EXPECT_EQ(S().tran, nullptr);
}

TEST_F(Play, CrossFadeWeightsTheOldPoseDown) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 4);
    xAnimTransition* t = Tran("A", "B", nullptr, 0, 0, 0.5f);
    Start();
    xAnimPlayStartTransition(play, t);
    EXPECT_STREQ(Name(), "B");
    // B takes over the single at once, while A moves to the blend slot and fades from there.
    ASSERT_NE(S().blend->state, nullptr);
    EXPECT_STREQ(S().blend->state->name, "A");
    EXPECT_NEAR(EvalX(), 0.0f, 1e-3f);
    xAnimPlayUpdate(play, 0.25f);
    // Half of the 0.5 s blend has passed, so x is half way from 0 to 4.
    EXPECT_NEAR(EvalX(), 2.0f, 1e-3f);
    xAnimPlayUpdate(play, 0.3f);  // the blend ends inside the step
    // 0.25 + 0.3 passes the 0.5 s blend, so the slot is emptied and the factor returns to 0.
    EXPECT_EQ(S().blend->state, nullptr);
    EXPECT_EQ(S().blendFactor, 0.0f);
    EXPECT_NEAR(EvalX(), 4.0f, 1e-3f);
}

TEST_F(Play, CrossFadeAcrossTheSourceTimeCountsTheRestOfTheStep) {
    State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 4);
    xAnimTransition* t = Tran("A", "B", nullptr, 0, 0.5f, 0.4f);
    Start();
    S().time = 0.3f;
    xAnimPlayStartTransition(play, t);
    xAnimPlayUpdate(play, 0.5f);  // fires 0.2 s in; 0.3 s of the 0.4 s blend remain in the step
    EXPECT_STREQ(Name(), "B");
    // The factor counts seconds: 0.3 of 0.4 s is a weight of 0.75, and 0.75 * 4 gives the x of 3
    // below.
    EXPECT_NEAR(S().blendFactor, 0.3f, 1e-5f);
    EXPECT_NEAR(EvalX(), 3.0f, 1e-3f);
}

TEST_F(Play, UpperSingleFadesOutAndTheLowerPoseShows) {
    State("Base", kAnimStateLoop, 5);
    // The fade is given as a reciprocal, 1 / 0.5 s = 2. The | 1 puts the state on single 1.
    xAnimState* up = State("Up", kAnimStateFadeOut | 1, 9, 1.0f, 1.0f, 2.0f);  // 0.5 s fade
    Start(2, 1);
    xAnimPlaySetState(&S(1), up, 0);
    EXPECT_NEAR(EvalX(), 9.0f, 1e-3f);
    xAnimPlayUpdate(play, 0.5f);
    EXPECT_EQ(S(1).blendFactor, 0.0f);  // not yet: 0.5 s left
    xAnimPlayUpdate(play, 0.1f);
    EXPECT_NE(S(1).blendFactor, 0.0f);  // begun early enough to end with the file
    xAnimPlayUpdate(play, 0.25f);
    // Only this step of 0.25 s counts, not the one that began the fade: 0.25 of 0.5 s is half, and
    // half way from 9 to 5 is 7.
    EXPECT_NEAR(EvalX(), 7.0f, 1e-3f);  // half faded
    xAnimPlayUpdate(play, 0.3f);
    EXPECT_STREQ(Name(1), "(empty)");
    EXPECT_NEAR(EvalX(), 5.0f, 1e-3f);
}

TEST_F(Play, FadeAtEndWaitsForTheEnd) {
    State("Base", kAnimStateLoop, 5);
    xAnimState* up = State("Up", kAnimStateFadeOut | kAnimStateFadeAtEnd | 1, 9, 1.0f, 1.0f, 2.0f);
    Start(2, 1);
    xAnimPlaySetState(&S(1), up, 0);
    xAnimPlayUpdate(play, 0.9f);
    // Without the fade-at-end flag the 0.5 s fade would have begun by now, as only 0.1 s of the
    // file is left.
    EXPECT_EQ(S(1).blendFactor, 0.0f);
    xAnimPlayUpdate(play, 0.2f);
    EXPECT_NE(S(1).blendFactor, 0.0f);
}

TEST_F(Play, LayerModes) {
    State("Base", kAnimStateLoop, 5);
    xAnimState* up = State("Up", kAnimStateLoop | 1, 9);
    // The first weight belongs to bone 1, not to the root: 5 + 0.5 * (9 - 5) = 7. The other
    // entries are 0, so reading the wrong one would give 5. It is static because the state keeps
    // only a pointer.
    static float half[64] = {0.5f};
    up->boneBlend = half;
    Start(2, 1);
    xAnimPlaySetState(&S(1), up, 0);
    EXPECT_NEAR(EvalX(), 7.0f, 1e-3f);  // blended by the bone's weight
    S(1).singleFlags = kAnimSingleAdd;
    // The full 9 is added to 5; the bone weight of 0.5 plays no part in this mode.
    EXPECT_NEAR(EvalX(), 14.0f, 1e-3f);  // added
    S(1).singleFlags = kAnimSingleMorph;
    EXPECT_NEAR(EvalX(), 5.0f, 1e-3f);  // morph singles take no part
}

TEST_F(Play, OneBoneModelStillCallsTheMatrixCallbacks) {
    State("A", kAnimStateLoop, 3);
    // Set before Start, because the player is allocated for this model.
    model.boneCount = 1;
    Start();
    xAnimPlayEval(play);
    EXPECT_EQ(gMatrixCalls, 1);
    EXPECT_EQ(gLastCount, 1);
    EXPECT_EQ(gRoot.s, 0.0f);  // the root's zero record
    EXPECT_EQ(gRoot.v.x, 0.0f);
}

TEST_F(Play, RandomStartStaysInsideTheFile) {
    xAnimState* r = State("R", kAnimStateLoop | kAnimStateRandomStart, 0, 2.0f);
    Start();
    for (int i = 0; i < 20; ++i) {
        xAnimPlaySetState(&S(), r, 0);
        EXPECT_GE(S().time, 0.0f);
        EXPECT_LT(S().time, 2.0f);
    }
    // A start time other than 0 is taken as given, even for a state with a random start.
    xAnimPlaySetState(&S(), r, 0.5f);
    EXPECT_EQ(S().time, 0.5f);
}

// Effects over steps of 1/16 s (exact in binary).
class Effects : public Play {
protected:
    // Drops the recorded times, so that tests compare just the kind and order of the calls.
    std::vector<uint32_t> Whats() {
        std::vector<uint32_t> w;
        for (auto& c : gCalls) w.push_back(c.first);
        return w;
    }
};

TEST_F(Effects, StartDuringEnd) {
    xAnimState* a = State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    xAnimStateNewEffect(a, kAnimEffectEnabled | kAnimEffectHasEnd, 0.125f, 0.375f, Record, 0);
    Start();
    // Update 2 reaches 0.125 s and both starts and runs the effect. Updates 3 to 5 run it, and
    // update 6 reaches 0.375 s and ends it without another running call.
    const std::vector<std::vector<uint32_t>> expect = {{}, {1, 2}, {2}, {2}, {2}, {3}, {}};
    for (size_t i = 0; i < expect.size(); ++i) {
        gCalls.clear();
        xAnimPlayUpdate(play, 0.0625f);
        EXPECT_EQ(Whats(), expect[i]) << "update " << i + 1;
    }
}

TEST_F(Effects, LeavingEarlyEndsIt) {
    xAnimState* a = State("A", kAnimStateLoop, 0);
    State("B", kAnimStateLoop, 1);
    xAnimStateNewEffect(a, kAnimEffectEnabled | kAnimEffectHasEnd, 0.125f, 0.375f, Record, 0);
    xAnimTransition* t = Tran("A", "B", nullptr);
    Start();
    xAnimPlayUpdate(play, 0.25f);
    gCalls.clear();
    xAnimPlayStartTransition(play, t);
    // At 0.25 s the effect still had 0.125 s to go. Leaving A must end it, or its start would have
    // no matching end.
    EXPECT_EQ(Whats(), std::vector<uint32_t>{3});
}

TEST_F(Effects, FullSlotsStartButDoNotTrack) {
    xAnimState* a = State("A", kAnimStateLoop, 0);
    for (int i = 0; i < 3; ++i)
        xAnimStateNewEffect(a, kAnimEffectEnabled | kAnimEffectHasEnd, 0.125f, 0.5f, Record, 0);
    Start(1, 1, 2);
    xAnimPlayUpdate(play, 0.125f);
    // All three effects start, but the player has two slots, so only two go on running and only
    // those two are ended later.
    EXPECT_EQ(Whats(), (std::vector<uint32_t>{1, 1, 1, 2, 2}));
    gCalls.clear();
    xAnimPlayUpdate(play, 0.5f);
    EXPECT_EQ(Whats(), (std::vector<uint32_t>{3, 3}));
}

TEST_F(Effects, LateEntryAndStopRules) {
    xAnimState* a = State("A", kAnimStateLoop, 0);
    xAnimState* b = State("B", kAnimStateLoop, 1);
    // Entered at 0.5: a late starter without an end starts once; a
    // not-late effect is skipped; one that ends behind the entry time ends at once.
    xAnimStateNewEffect(b, kAnimEffectEnabled | kAnimEffectStartLate, 0.25f, 0.0f, Record, 0);
    xAnimStateNewEffect(b, kAnimEffectEnabled | kAnimEffectHasEnd | kAnimEffectNotLate, 0.25f, 0.75f, Record, 0);
    xAnimStateNewEffect(b, kAnimEffectEnabled | kAnimEffectHasEnd | kAnimEffectStartLate, 0.125f, 0.25f, Record, 0);
    // Still to come when B is left: started and ended then.
    xAnimStateNewEffect(b, kAnimEffectEnabled | kAnimEffectHasEnd | kAnimEffectOnStop, 0.875f, 0.9f, Record, 0);
    // Built without Tran because B has to be entered at 0.5 s.
    xAnimTransition* toB = xAnimTableNewTransition(table, "A", "B", nullptr, nullptr, 0, 0, 0, 0.5f, 0, 0, 0, nullptr);
    xAnimTransition* toA = Tran("B", "A", nullptr);
    Start();
    (void)a;
    xAnimPlayStartTransition(play, toB);
    // The effect from 0.125 to 0.25 s comes first with its start and end, then the one without an
    // end starts, although they were attached the other way round.
    EXPECT_EQ(Whats(), (std::vector<uint32_t>{1, 3, 1}));
    gCalls.clear();
    xAnimPlayStartTransition(play, toA);
    // The skipped effect never started, so it gets no end call although B is left before its end
    // time of 0.75 s.
    EXPECT_EQ(Whats(), (std::vector<uint32_t>{1, 3}));
}

TEST_F(Effects, FreeingThePlayerEndsItsEffects) {
    xAnimState* a = State("A", kAnimStateLoop, 0);
    xAnimStateNewEffect(a, kAnimEffectEnabled | kAnimEffectHasEnd, 0.0f, 0.5f, Record, 0);
    Start();
    xAnimPlayUpdate(play, 0.125f);
    gCalls.clear();
    xAnimPoolFree(play);
    // The effect runs until 0.5 s, so at 0.125 s it is still active and freeing the player has to
    // end it.
    EXPECT_EQ(Whats(), std::vector<uint32_t>{3});
    // The element goes back and comes out again laid out the same way.
    xAnimPlay* again = xAnimPoolAlloc(&pool, nullptr, table, &model);
    EXPECT_EQ(again, play);
    // This is the number of effect slots, not of running effects: it is 4 again although nothing
    // is running.
    EXPECT_EQ(again->single[0].activeCount, 4u);
}

TEST_F(Effects, PoolGrowsWithTheSameLayout) {
    State("A", kAnimStateLoop, 0);
    // blendFlags 2 has only bit 1 set, so single 1 gets a blend slot and single 0 none.
    Start(2, 2, 3);
    std::vector<xAnimPlay*> plays{play};
    // Five players are taken from a pool set up for two, so the later ones come from added memory
    // and must have the same layout and back pointers.
    for (int i = 0; i < 4; ++i) plays.push_back(xAnimPoolAlloc(&pool, nullptr, table, &model));
    for (xAnimPlay* p : plays) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->numSingle, 2);
        EXPECT_EQ(p->single[0].blend, nullptr);
        ASSERT_NE(p->single[1].blend, nullptr);
        EXPECT_EQ(p->single[1].activeCount, 4u);  // three rounded up to even
        EXPECT_EQ(p->single[1].play, p);
        EXPECT_EQ(p->pool, &pool);
    }
}

}  // namespace
