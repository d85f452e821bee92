/*
 * Builds small animation tables and checks how transitions attach to states, in what order the
 * lists come out, and how files, effects and blend rates end up in the records. In the transition
 * tests the states go in first, then the transitions that name them by plain name, digit pattern
 * or captured text. The tests then walk the linked lists of the table and its states. The fixture
 * makes a fresh table for each test, and its helpers fill in the arguments a test does not care
 * about.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

class Table : public animtest::HeapTest {
protected:
    xAnimTable* table = nullptr;
    std::vector<std::string> names;  // kept alive: states keep their names by pointer

    void SetUp() override {
        HeapTest::SetUp();
        table = xAnimTableNew("test", nullptr, 0);
    }
    // The name pointer is passed on as given, so its characters must stay alive as long as the
    // table is used; string literals do.
    xAnimState* State(const char* name, uint32_t flags = kAnimStateLoop) {
        return xAnimTableNewState(table, name, flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    // Blend time and blend offsets are left at zero and null here; the tests of blend rates call
    // the table function directly.
    xAnimTransition* Tran(const char* source, const char* dest, uint32_t flags = 0,
                          xAnimTransitionConditionalCallback cond = nullptr, uint32_t userFlags = 0) {
        return xAnimTableNewTransition(table, source, dest, cond, nullptr, flags, userFlags, 0, 0, 0, 0, 0, nullptr);
    }
    // Flattens a transition list in list order, so that one comparison checks the order and the
    // number of nodes. A null list gives an empty vector.
    static std::vector<xAnimTransition*> List(const xAnimTransitionList* l) {
        std::vector<xAnimTransition*> out;
        for (; l; l = l->next) out.push_back(l->tran);
        return out;
    }
    xAnimState* Get(const char* name) { return xAnimTableGetState(table, name); }
};

// Both conditions answer 1 and differ just in their address, which is enough to make two default
// transitions count as different.
uint32_t Yes(xAnimTransition*, xAnimSingle*, void*) { return 1; }
uint32_t AlsoYes(xAnimTransition*, xAnimSingle*, void*) { return 1; }

TEST_F(Table, FirstStateStaysTheHead) {
    xAnimState* first = State("Idle01");
    for (const char* n : {"Walk01", "Run01", "Jump01", "Land01"}) State(n);
    EXPECT_EQ(table->stateList, first);
    // Land01 was added last, so the whole order is Idle01, Land01, Jump01, Run01, Walk01.
    EXPECT_EQ(table->stateList->next, Get("Land01"));  // later ones go right after the head
    EXPECT_EQ(Get("Nope"), nullptr);
}

TEST_F(Table, PlainNamesAndPatternsAttach) {
    for (const char* n : {"Idle01", "Idle02", "Idle10", "Idle", "Hit01", "Land01", "Run02"}) State(n);
    // Comma, space and tab all separate items. The # needs digits in its place, so Idle# takes
    // Idle01, Idle02 and Idle10 but not Idle. Missing names no state and is passed over without
    // spoiling the other items.
    xAnimTransition* t = Tran("Idle#, Run02\tMissing", "Idle");
    for (const char* n : {"Idle01", "Idle02", "Idle10", "Run02"}) EXPECT_EQ(List(Get(n)->list), std::vector{t}) << n;
    EXPECT_EQ(Get("Idle")->list, nullptr);  // its own destination, and no digits
    EXPECT_EQ(Get("Hit01")->list, nullptr);
    EXPECT_EQ(t->dest, Get("Idle"));
    EXPECT_EQ(table->transitionList, t);
}

TEST_F(Table, NeverToItself) {
    State("Idle01");
    State("Idle02");
    // The pattern matches Idle01 as well, but that is the destination, so Idle02 alone receives
    // the transition.
    xAnimTransition* t = Tran("Idle#", "Idle01");
    EXPECT_EQ(Get("Idle01")->list, nullptr);
    EXPECT_EQ(List(Get("Idle02")->list), std::vector{t});
}

TEST_F(Table, ConditionalsLatestFirstOnce) {
    State("A");
    State("B");
    State("C");
    xAnimTransition* t1 = Tran("A", "B");
    xAnimTransition* t2 = Tran("A", "C");
    // t1 is already on the list of A, so adding it again neither makes a third node nor moves it
    // to the front.
    xAnimTableAddTransition(table, t1, "A");
    EXPECT_EQ(List(Get("A")->list), (std::vector{t2, t1}));
}

TEST_F(Table, DefaultsOnceReplacedInPlaceConditionalFirst) {
    State("A");
    State("B");
    State("C");
    // The default flag sends a transition to defaultList instead of list.
    xAnimTransition* u1 = Tran("A", "B", kAnimTranDefault);
    xAnimTableAddTransition(table, u1, "A");  // the same one again: one node
    EXPECT_EQ(List(Get("A")->defaultList), std::vector{u1});
    xAnimTransition* u2 = Tran("A", "C", kAnimTranDefault, nullptr, 7);  // other user flags: after u1
    xAnimTransition* c1 = Tran("A", "B", kAnimTranDefault, Yes);         // conditional: in front
    EXPECT_EQ(List(Get("A")->defaultList), (std::vector{c1, u1, u2}));
    // Same condition and user flags as u2: takes its place.
    xAnimTransition* u3 = Tran("A", "B", kAnimTranDefault, nullptr, 7);
    // u2 led to C and u3 leads to B, so the destination plays no part in the match. u1 also leads
    // to B but has user flags 0, and therefore stays.
    EXPECT_EQ(List(Get("A")->defaultList), (std::vector{c1, u1, u3}));
    xAnimTransition* c2 = Tran("A", "C", kAnimTranDefault, AlsoYes);
    // c1 and c2 share user flags 0 but have different conditions, so c2 goes in front of c1
    // instead of replacing it.
    EXPECT_EQ(List(Get("A")->defaultList), (std::vector{c2, c1, u1, u3}));
}

TEST_F(Table, CapturedDestinations) {
    for (const char* n : {"Idle01", "Idle02", "IdleTurn", "Run01", "Walk01", "RunStop"}) State(n);
    // The text matched inside the braces is captured and put in place of the @. Idle01 and Idle02
    // both capture Idle, so @Turn becomes IdleTurn for both.
    xAnimTransition* t = Tran("{Idle}0#", "@Turn");
    ASSERT_NE(Get("Idle01")->list, nullptr);
    ASSERT_NE(Get("Idle02")->list, nullptr);
    xAnimTransition* a = Get("Idle01")->list->tran;
    xAnimTransition* b = Get("Idle02")->list->tran;
    EXPECT_EQ(a->dest, Get("IdleTurn"));
    EXPECT_EQ(b->dest, Get("IdleTurn"));
    // The record itself serves one source, a copy the other; only the record
    // is on the table's list.
    EXPECT_TRUE((a == t) != (b == t));
    EXPECT_EQ(table->transitionList, t);
    EXPECT_EQ(table->transitionList->next, nullptr);
    // If present: Run01 has RunStop, Walk01 gets nothing.
    Tran("{*}01", "~Stop");
    // The pattern captures Run, Walk and Idle from the three names ending in 01. Of RunStop,
    // WalkStop and IdleStop just the first is a state.
    ASSERT_NE(Get("Run01")->list, nullptr);
    EXPECT_EQ(Get("Run01")->list->tran->dest, Get("RunStop"));
    EXPECT_EQ(Get("Walk01")->list, nullptr);
}

TEST_F(Table, CapturedSourcesStopAtThirtyTwo) {
    std::vector<std::string> n;
    for (int i = 0; i < 40; ++i) n.push_back("S" + std::to_string(100 + i));
    for (const std::string& s : n) State(s.c_str());
    State("SX");
    names = n;
    // All 40 names, S100 to S139, match and capture S, so each would lead to SX. SX has no digits
    // and is no source itself.
    Tran("{S}#", "@X");
    int given = 0;
    // Counts the sources that received something; which 32 they are is left open.
    for (const std::string& s : n) given += Get(s.c_str())->list != nullptr;
    EXPECT_EQ(given, 32);
}

TEST_F(Table, ComposedNamesAndItemsAreCut) {
    State("A");
    const std::string longItem(3000, 'A');
    Tran(longItem.c_str(), "A");  // cut to 1,019 characters: names nothing, reads nothing past
    const std::string longDest = std::string(200, 'x') + "@";
    Tran("{A}", longDest.c_str());
    // The second source does match and captures A, which makes a destination of 200 x's and an A.
    // No state has that name, so A still has no transition from either call.
    EXPECT_EQ(Get("A")->list, nullptr);
}

TEST_F(Table, FilesMasksAndAlternatives) {
    State("Idle01");
    xAnimState* up = State("Wave01", kAnimStateLoop | 2);
    xAnimFile* f = File(0, 1);
    xAnimTableAddFile(table, f, "Idle01, Wave01");
    EXPECT_EQ(Get("Idle01")->data, f);
    EXPECT_EQ(table->skelMask, 0x5u);
    EXPECT_EQ(xAnimTableAddFileID(table, f, 12345, 0, 0), nullptr);
    // Room for two alternatives: a third is not kept.
    for (uint32_t sub : {11u, 12u, 13u}) xAnimTableAddFileID(table, File(0, sub), up->id, sub, 2);
    // The last argument asks for two places. Sub-ids 11 and 12 fill them in the order given, and
    // 13 leaves both the count and the second entry as they were.
    ASSERT_NE(up->multiFile, nullptr);
    EXPECT_EQ(up->multiFile->count, 2u);
    EXPECT_EQ(up->multiFile->files[1].id, 12u);
    // Entering the state puts one of its alternatives into data. The choice is not fixed, so
    // either file passes.
    xAnimDefaultBeforeEnter(nullptr, up);
    EXPECT_TRUE(up->data == up->multiFile->files[0].file || up->data == up->multiFile->files[1].file);
}

TEST_F(Table, EffectsByStartNewestFirstOnTies) {
    xAnimState* s = State("A");
    xAnimEffect* e1 = xAnimStateNewEffect(s, 1, 0.5f, 0.6f, nullptr, 0);
    xAnimEffect* e2 = xAnimStateNewEffect(s, 1, 0.1f, 0.2f, nullptr, 8);
    // e1 and e3 both start at 0.5 and the later one goes first, which gives e2 at 0.1, then e3,
    // then e1.
    xAnimEffect* e3 = xAnimStateNewEffect(s, 1, 0.5f, 0.7f, nullptr, 0);
    EXPECT_EQ(s->effectList, e2);
    EXPECT_EQ(e2->next, e3);
    EXPECT_EQ(e3->next, e1);
    // The user data begins directly behind the effect record, so its address follows from the
    // record alone.
    EXPECT_EQ(static_cast<uint8_t*>(xAnimEffectUserData(e2)), reinterpret_cast<uint8_t*>(e2 + 1));
}

TEST_F(Table, BlendRates) {
    State("A");
    State("B");
    xAnimTransition* t = xAnimTableNewTransition(table, "A", "B", nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0.25f, nullptr);
    // The stored value is the reciprocal of the blend time: 1 / 0.25 = 4.
    EXPECT_FLOAT_EQ(t->blendRecip, 4.0f);
    // Ends at 0.5 + 1024/2048 = 1 s and 0.25 s: the latest is 1 s.
    uint16_t offsets[] = {512, 2048, 256, 0, 0xFFFF, 0};
    // The offsets are pairs of a start in 1/1024 s and a rate, closed by 0xFFFF: 512 / 1024 = 0.5
    // s for the first start. A rate of 0 adds no time, so the second pair ends at 256 / 1024 =
    // 0.25 s. The latest end replaces the blend time of 0.25 s that is also passed.
    t = xAnimTableNewTransition(table, "A", "B", nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0.25f, offsets);
    EXPECT_FLOAT_EQ(t->blendRecip, 1.0f);
    // Fade times of states follow the same rule: the 9 s give way to the 1 s from the offsets.
    xAnimState* f = xAnimTableNewState(table, "F", 0, 0, 1, nullptr, nullptr, 9.0f, offsets, nullptr, nullptr,
                                       nullptr, nullptr);
    EXPECT_FLOAT_EQ(f->fadeRecip, 1.0f);
    // A blend time of zero gives a rate of zero, not a division by zero.
    EXPECT_EQ(xAnimTableNewTransition(table, "A", "B", nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr)->blendRecip,
              0.0f);
}

TEST_F(Table, GrowAllocatedRecordsStayAligned) {
    // This switch is global, so it is set back at the end to keep the tests that follow on the
    // usual allocation.
    gxAnimUseGrowAlloc = 1;
    xAnimTable* grown = xAnimTableNew("grown", nullptr, 0);
    for (int i = 0; i < 8; ++i) {
        // The user data sizes run 1, 4, 7 up to 22 bytes. Without rounding, such sizes would leave
        // the next record off a pointer boundary.
        xAnimEffect* e = xAnimStateNewEffect(
            xAnimTableNewState(grown, "S", 0, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            0, 0, 0, nullptr, uint32_t(i * 3 + 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(void*), 0u);
    }
    gxAnimUseGrowAlloc = 0;
}

}  // namespace
