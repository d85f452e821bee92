/*
 * Sends events through small hand-built scenes and checks which objects receive them, in what
 * order and with what parameters. A test adds objects and their links to a MiniScene, sends
 * through a zEntEvent overload or a broadcast, then reads the log returned by receivedLog(). The
 * tests count on an empty log at their start and clear it between sends whose deliveries are
 * counted apart.
 */
#include "engine/objects/xEvent.h"
#include "game/event/zEntEvent.h"
#include "tests/support/event_scene_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reduces the log to the receivers' ids in order of delivery, so one comparison checks both who
// was reached and in what sequence.
std::vector<uint32_t> order() {
    std::vector<uint32_t> out;
    for (const Received& r : receivedLog()) out.push_back(r.to);
    return out;
}

TEST(Events, LinksFireDepthFirstWithTheirParameters) {
    MiniScene s;
    // A -> B (which -> D) then A -> C: D is reached before C.
    s.add(1, 11, {link(24, 50, 2, 1.5f), link(24, 60, 3, 2.5f)});
    // Answers event 50, which object 1's first link sends, so this whole branch has to finish
    // before 1's second link fires.
    s.add(2, 11, {link(50, 70, 4, 3.5f)});
    s.add(3, 11);
    s.add(4, 11);
    zEntEvent(zSceneFindObject(1), 24);
    ASSERT_EQ(order(), (std::vector<uint32_t>{1, 2, 4, 3}));
    const auto& log = receivedLog();
    // Entry 0 is the test's own send. A later entry names as sender the object whose link fired,
    // not the start of the chain: entry 2 comes from 2, not from 1.
    EXPECT_EQ(log[1].event, 50u);
    EXPECT_EQ(log[1].from, 1u);
    EXPECT_FLOAT_EQ(log[1].param0, 1.5f);
    EXPECT_EQ(log[2].event, 70u);
    EXPECT_EQ(log[2].from, 2u);
    EXPECT_FLOAT_EQ(log[2].param0, 3.5f);
    EXPECT_EQ(log[3].event, 60u);
    EXPECT_FLOAT_EQ(log[3].param0, 2.5f);
}

TEST(Events, RequiredSender) {
    MiniScene s;
    s.add(1, 11, {link(24, 50, 2, 0, /*sender*/ 9)});
    s.add(2, 11);
    xBase* nine = s.add(9, 11);
    xBase* eight = s.add(8, 11);
    struct Case {
        xBase* from;
        bool fires;
    } cases[] = {{nullptr, false}, {eight, false}, {nine, true}};
    for (const Case& c : cases) {
        receivedLog().clear();
        zEntEvent(c.from, zSceneFindObject(1), 24);
        // Object 1 logs event 24 in each case, so a refused link leaves one entry and a fired one
        // adds object 2's. A null sender does not match the required 9.
        EXPECT_EQ(receivedLog().size(), c.fires ? 2u : 1u) << (c.from ? c.from->id : 0);
    }
    // A broadcast has no sender either.
    receivedLog().clear();
    zEntEventAll(nullptr, 0, 24, nullptr);
    // The broadcast itself fills the log, so this looks for the link's event 50 instead of
    // counting entries.
    for (const Received& r : receivedLog()) EXPECT_NE(r.event, 50u);
}

TEST(Events, EnableAndDisableComeFirst) {
    MiniScene s;
    xBase* a = s.add(1, 11, {link(eEventDisable, 50, 2), link(eEventEnable, 60, 2)});
    s.add(2, 11);

    zEntEvent(a, eEventDisable);
    EXPECT_FALSE(xBaseIsEnabled(a));
    EXPECT_TRUE(receivedLog().empty());  // neither its handler nor its links

    zEntEvent(a, eEventEnable);
    EXPECT_TRUE(xBaseIsEnabled(a));
    // The object is enabled before delivery, so the same event already reaches its handler and
    // then its link to 2.
    ASSERT_EQ(receivedLog().size(), 2u);
    EXPECT_EQ(receivedLog()[0].event, uint32_t(eEventEnable));
    EXPECT_EQ(receivedLog()[1].event, 60u);
}

TEST(Events, ForcedSendReachesDisabledHandlerButNoLinks) {
    MiniScene s;
    xBase* a = s.add(1, 11, {link(eEventReset, 50, 2)}, 0);
    s.add(2, 11);
    // The last argument forces the send: with 0 the disabled object hears nothing, with 1 its
    // handler runs but its link's event 50 still does not reach 2.
    zEntEvent(nullptr, 0, a, eEventReset, nullptr, nullptr, 0);
    EXPECT_TRUE(receivedLog().empty());
    zEntEvent(nullptr, 0, a, eEventReset, nullptr, nullptr, 1);
    ASSERT_EQ(receivedLog().size(), 1u);
    EXPECT_EQ(receivedLog()[0].to, 1u);
}

TEST(Events, HandlerThatDisablesItselfStopsItsLinks) {
    MiniScene s;
    xBase* a = s.add(1, 11, {link(24, 50, 2)});
    s.add(2, 11);
    // This handler replaces the logging one, so an entry could come just from object 2. None may
    // appear: the enabled state has to be looked at again between the handler and the links.
    a->eventHandler = [](xBase*, xBase* to, uint32_t, const float*, xBase*) -> int32_t {
        xBaseDisable(to);
        return 1;
    };
    zEntEvent(a, 24);
    EXPECT_TRUE(receivedLog().empty());
}

TEST(Events, MissingTargetsAndUnknownIdsAreSkipped) {
    MiniScene s;
    // The dead link stands first, to show that the walk goes on to the next link instead of ending
    // there.
    s.add(1, 11, {link(24, 50, 777), link(24, 60, 2)});
    s.add(2, 11);
    zEntEvent(1u, 24);
    EXPECT_EQ(order(), (std::vector<uint32_t>{1, 2}));
    receivedLog().clear();
    zEntEvent(12345u, 24);
    zEntEvent("NO SUCH OBJECT", 24);
    EXPECT_TRUE(receivedLog().empty());
}

TEST(Events, LinkCycleIsCutOff) {
    MiniScene s;
    s.add(1, 11, {link(24, 24, 1)});  // links to itself on the same event
    zEntEvent(1u, 24);
    EXPECT_EQ(receivedLog().size(), 257u);  // the first send and 256 nested ones
    receivedLog().clear();
    s.add(2, 11);
    zEntEvent(2u, 24);  // and sending goes on as before
    EXPECT_EQ(receivedLog().size(), 1u);
}

TEST(Events, ParameterObjectFromTheScene) {
    MiniScene s;
    s.add(1, 11, {link(24, 50, 2, 0, 0, /*param object*/ 3)});
    s.add(2, 11);
    xBase* three = s.add(3, 11);
    zEntEvent(1u, 24);
    ASSERT_EQ(receivedLog().size(), 2u);
    EXPECT_EQ(receivedLog()[1].paramObject, three);
}

TEST(Events, IdOverloadPassesFourFloats) {
    MiniScene s;
    s.add(5, 11);
    zEntEvent(5u, 24, 7.0f, 0, 0, 0);
    ASSERT_EQ(receivedLog().size(), 1u);
    EXPECT_FLOAT_EQ(receivedLog()[0].param0, 7.0f);
    // A send by id has no sending object, which the log shows as 0.
    EXPECT_EQ(receivedLog()[0].from, 0u);
}

TEST(Events, BroadcastByType) {
    MiniScene s;
    s.add(1, 30);
    s.add(2, 11);
    s.add(3, 30);
    zEntEventAllOfType(132, 30);
    EXPECT_EQ(order(), (std::vector<uint32_t>{1, 3}));
    receivedLog().clear();
    zEntEventAll(nullptr, 0, 132, nullptr);
    EXPECT_EQ(order(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(Events, BroadcastWithoutSceneDoesNothing) {
    MiniScene s;
    s.add(1, 30);
    s.add(2, 11);
    // The objects still exist, but no scene is current: nobody hears a broadcast.
    zSceneSetCurrent(nullptr);
    zEntEventAllOfType(132, 30);
    zEntEventAll(nullptr, 0, 132, nullptr);
    EXPECT_TRUE(receivedLog().empty());
}

}  // namespace
