// Animation lists: an idle state and numbered stop and loop states per list.
#include "tests/game/entity/entity_scene.h"

namespace {

using enttest::Data;
using enttest::id;

class AnimLists : public enttest::EntityScene {};

// The position in the list is the number in the state's name: ids[0] is the idle, and ids[3] gives
// "stop3" and "loop3". A zero leaves the position empty.
std::vector<uint8_t> List(std::vector<uint32_t> ids) { return objwrite::animListAsset(ids); }

TEST_F(AnimLists, StatesPerEntryWithAndWithoutIdle) {
    const uint32_t idle = id("idle_anim"), wave = id("wave"), jump = id("jump");
    Load({Data(idle, "ANIM", enttest::Slide(1)), Data(wave, "ANIM", enttest::Slide(2)),
          Data(jump, "ANIM", enttest::Slide(3))},
         {Data(id("ONLY3"), "ALST", List({0, 0, 0, wave})),
          Data(id("FULL"), "ALST", List({idle, jump, id("missing"), wave})),
          Data(id("EMPTY"), "ALST", List({})), Data(id("SHORT"), "ALST", {0, 0, 0})});
    zAnimListInit();
    // Lists that name no animation count as well, so EMPTY and SHORT are among the four.
    ASSERT_EQ(nals, 4);

    // Only entry 3: "stop3" holds its last frame, "loop3" loops; one used.
    xAnimTable* only = zAnimListGetTable(id("ONLY3"));
    ASSERT_NE(only, nullptr);
    // Counts animations, not states: "wave" makes two states and counts once.
    EXPECT_EQ(zAnimListGetNumUsed(id("ONLY3")), 1);
    xAnimState* stop3 = xAnimTableGetState(only, "stop3");
    xAnimState* loop3 = xAnimTableGetState(only, "loop3");
    ASSERT_NE(stop3, nullptr);
    ASSERT_NE(loop3, nullptr);
    EXPECT_EQ(stop3->flags & kAnimStateEndMask, kAnimStateHold);
    EXPECT_EQ(loop3->flags & kAnimStateEndMask, kAnimStateLoop);
    // Both states play the same animation data and differ in what their flags say about its end.
    EXPECT_EQ(stop3->data, loop3->data);
    EXPECT_EQ(stop3->defaultList, nullptr);
    EXPECT_EQ(xAnimTableGetState(only, "idle"), nullptr);

    // With an idle: played once, then back to idle at once; the missing
    // animation makes no states.
    xAnimTable* full = zAnimListGetTable(id("FULL"));
    ASSERT_NE(full, nullptr);
    // "jump" and "wave" count; the idle and the missing animation do not.
    EXPECT_EQ(zAnimListGetNumUsed(id("FULL")), 2);
    xAnimState* idleState = xAnimTableGetState(full, "idle");
    ASSERT_NE(idleState, nullptr);
    EXPECT_EQ(idleState->flags & kAnimStateEndMask, kAnimStateLoop);
    xAnimState* stop1 = xAnimTableGetState(full, "stop1");
    ASSERT_NE(stop1, nullptr);
    EXPECT_EQ(stop1->flags & kAnimStateEndMask, kAnimStateDefault);
    ASSERT_NE(stop1->defaultList, nullptr);
    // The way back to idle is a default transition whose condition holds whatever it is given, so
    // nothing has to ask for it.
    xAnimTransition* back = stop1->defaultList->tran;
    EXPECT_EQ(back->dest, idleState);
    EXPECT_EQ(back->conditional, AlwaysConditional);
    EXPECT_EQ(back->flags & kAnimTranDefault, kAnimTranDefault);
    EXPECT_EQ(AlwaysConditional(nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(xAnimTableGetState(full, "stop2"), nullptr);
    // The missing entry 2 leaves a gap and does not shift the numbers after it.
    EXPECT_NE(xAnimTableGetState(full, "loop3"), nullptr);
    for (const char* never : {"stop0", "loop0"}) EXPECT_EQ(xAnimTableGetState(full, never), nullptr) << never;

    EXPECT_EQ(zAnimListGetNumUsed(id("EMPTY")), 0);
    // A list without animations still has a table, unlike an id that names no list.
    EXPECT_NE(zAnimListGetTable(id("EMPTY")), nullptr);
    EXPECT_EQ(zAnimListGetNumUsed(id("SHORT")), 0);  // three bytes name nothing
    EXPECT_EQ(zAnimListGetTable(id("NONE")), nullptr);

    // TearDown calls zAnimListExit again, so a second call in a row has to work.
    zAnimListExit();
    EXPECT_EQ(nals, 0);
    EXPECT_EQ(zAnimListGetTable(id("FULL")), nullptr);
}

// The eight bytes form no animation. The entry is dropped like a missing one: it is not counted
// and gets no state, while the list itself can still be asked for.
TEST_F(AnimLists, ADamagedAnimationIsLeftOut) {
    Load({Data(id("bad"), "ANIM", {1, 2, 3, 4, 5, 6, 7, 8})}, {Data(id("L"), "ALST", List({0, id("bad")}))});
    zAnimListInit();
    EXPECT_EQ(zAnimListGetNumUsed(id("L")), 0);
    EXPECT_EQ(xAnimTableGetState(zAnimListGetTable(id("L")), "stop1"), nullptr);
}

}  // namespace
