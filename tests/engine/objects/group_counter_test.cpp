/*
 * Drives groups and counters with events in a small scene and compares what reaches the other
 * objects. Each asset is written as disc bytes, prepared in place and handed to an init call; the
 * object is then adopted by the scene so that ids and links resolve. Events go in through
 * zEntEvent, and the handlers that record them fill one shared log, which the expectations read in
 * order of arrival. The save test leaves the scene's events aside and sends a counter through the
 * serializer.
 */
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xObjAsset.h"
#include "game/event/zEntEvent.h"
#include "engine/serial/xserializer.h"
#include "tests/support/event_scene_fixture.h"
#include "tools/common/objasset_writer.h"

#include <gtest/gtest.h>

namespace {

// Disc bytes brought to host order, kept alive for the objects that point in.
struct Asset {
    std::vector<uint8_t> bytes;
    Asset(std::vector<uint8_t> b, const char (&type)[5]) : bytes(std::move(b)) {
        // Packs the four letters with the first in the highest byte, so "GRUP" becomes 0x47525550.
        // The array size of 5 leaves room for just four letters and the terminator.
        uint32_t code = (uint32_t(type[0]) << 24) | (uint32_t(type[1]) << 16) | (uint32_t(type[2]) << 8) | type[3];
        ok = xObjAssetPrepare(code, bytes.data(), uint32_t(bytes.size()));
    }
    int32_t ok;
    template <typename T>
    T* as() {
        // The pointer leads into bytes, so the Asset has to outlive every object initialised from
        // it.
        return reinterpret_cast<T*>(bytes.data());
    }
};

std::vector<uint32_t> receivers() {
    std::vector<uint32_t> out;
    for (const Received& r : receivedLog()) out.push_back(r.to);
    return out;
}

struct GroupCase {
    const char* name;
    uint16_t groupFlags;
    int sends;
    std::vector<uint32_t> expect;
};

TEST(Group, PassesEventsToMembers) {
    const GroupCase cases[] = {
        {"all", 0, 1, {1, 2, 3}},
        {"in turn", XGROUP_INTURN, 5, {1, 2, 3, 1, 2}},
    };
    for (const GroupCase& c : cases) {
        // A new scene for each case keeps members and log entries of one case out of the next.
        MiniScene s;
        s.add(1, 11);
        s.add(2, 11);
        s.add(3, 11);
        Asset a(objwrite::groupAsset(100, XBASE_ENABLED, c.groupFlags, {1, 2, 3}, {}), "GRUP");
        ASSERT_TRUE(a.ok);
        xGroup g{};
        xGroupInit(&g, a.as<xGroupAsset>());
        s.adopt(&g.base);
        // With three members, five sends in turn wrap round after the third, giving 1, 2, 3, 1, 2.
        // Without a choosing flag a single send reaches all three.
        for (int i = 0; i < c.sends; ++i) zEntEvent(&g.base, 24);
        EXPECT_EQ(receivers(), c.expect) << c.name;
        // Forwarded events carry no sender: members see id 0, not the group's own 100.
        for (const Received& r : receivedLog()) EXPECT_EQ(r.from, 0u) << c.name;
    }
}

TEST(Group, RandomPicksOneMemberByTheNextDraw) {
    MiniScene s;
    s.add(1, 11);
    s.add(2, 11);
    s.add(3, 11);
    Asset a(objwrite::groupAsset(100, XBASE_ENABLED, XGROUP_RANDOM, {1, 2, 3}, {}), "GRUP");
    xGroup g{};
    xGroupInit(&g, a.as<xGroupAsset>());
    s.adopt(&g.base);
    // From seed 1 the draws mod 3 are 0, 2, 1, 0, 0, 2, 1, 2.
    xsrand(1);
    for (int i = 0; i < 8; ++i) zEntEvent(&g.base, 24);
    EXPECT_EQ(receivers(), (std::vector<uint32_t>{1, 3, 2, 1, 1, 3, 2, 3}));
}

TEST(Group, EmptyChoosingGroupForwardsNothing) {
    for (uint16_t flags : {uint16_t(XGROUP_RANDOM), uint16_t(XGROUP_INTURN)}) {
        MiniScene s;
        s.add(5, 11);
        // The group has no members but one link: on event 24 it sends event 60 to object 5.
        Asset a(objwrite::groupAsset(100, XBASE_ENABLED, flags, {}, {{24, 60, 5}}), "GRUP");
        xGroup g{};
        xGroupInit(&g, a.as<xGroupAsset>());
        s.adopt(&g.base);
        EXPECT_EQ(g.items, nullptr);
        zEntEvent(&g.base, 24);
        // Only the group's own link reaches object 5.
        EXPECT_EQ(receivers(), (std::vector<uint32_t>{5})) << flags;
        // With nothing to choose from, the answer is id 0.
        EXPECT_EQ(g.get_any(), 0u);
    }
}

TEST(Group, DisableContentsKeepsGroupEnabled) {
    MiniScene s;
    xBase* m = s.add(1, 11);
    Asset a(objwrite::groupAsset(100, XBASE_ENABLED, 0, {1}, {}), "GRUP");
    xGroup g{};
    xGroupInit(&g, a.as<xGroupAsset>());
    s.adopt(&g.base);
    // The group turns this event into a disable for its members and does not apply it to itself.
    zEntEvent(&g.base, eEventDisableGroupContents);
    EXPECT_FALSE(xBaseIsEnabled(m));
    EXPECT_TRUE(xBaseIsEnabled(&g.base));
}

TEST(Group, FastInvisibleHidesEntityWithoutEvent) {
    MiniScene s;
    xEnt ent{};
    // XBASE_ENTITY marks this member as the start of a whole xEnt, whose visible flag the group
    // can change directly. The plain member has no such flag to change and is sent the event
    // instead.
    xBaseAsset ea{7, 11, 0, XBASE_ENABLED | XBASE_ENTITY};
    xBaseInit(&ent.base, &ea);
    ent.base.eventHandler = recordEvent;
    ent.flags = XENT_VISIBLE;
    s.adopt(&ent.base);
    xBase* plain = s.add(8, 11);
    Asset a(objwrite::groupAsset(100, XBASE_ENABLED, 0, {7, 8}, {}), "GRUP");
    xGroup g{};
    xGroupInit(&g, a.as<xGroupAsset>());
    s.adopt(&g.base);

    zEntEvent(&g.base, eEventFastInvisible);
    EXPECT_FALSE(ent.flags & XENT_VISIBLE);
    EXPECT_EQ(receivers(), (std::vector<uint32_t>{8}));  // only the non-entity hears it
    receivedLog().clear();
    zEntEvent(&g.base, eEventFastVisible);
    EXPECT_TRUE(ent.flags & XENT_VISIBLE);
    (void)plain;
}

TEST(Group, ItemsAndLinksAfterThem) {
    MiniScene s;
    s.add(9, 11);
    // The item ids start at byte 12, so three of them end at byte 24 and the link is read from
    // there. A wrong item count would make the link fields come out of the ids.
    Asset a(objwrite::groupAsset(100, XBASE_ENABLED, 0, {4, 5, 6}, {{24, 61, 9, {2.0f}}}), "GRUP");
    xGroup g{};
    xGroupInit(&g, a.as<xGroupAsset>());
    EXPECT_EQ(xGroupGetCount(&g), 3u);
    EXPECT_EQ(xGroupGetItem(&g, 2), 6u);
    ASSERT_NE(g.base.links, nullptr);
    EXPECT_EQ(g.base.links[0].targetId, 9u);
    EXPECT_FLOAT_EQ(g.base.links[0].params[0], 2.0f);
    EXPECT_EQ(xGroupGetItemPtr(&g, 0), nullptr);  // id 4 is not in the scene
}

struct CounterStep {
    uint32_t event;
    // The count once the event and whatever the counter sent itself have been handled.
    int16_t countAfter;
    std::vector<uint32_t> announced;  // events the counter sent itself
};

struct CounterCase {
    const char* name;
    int16_t initial;
    std::vector<CounterStep> steps;
};

TEST(Counter, CountsAndAnnounces) {
    // The table shows the numbering: reaching 2 announces 403, reaching 3 announces 404, and 410
    // sets 9, so the event is 401 plus the count. Reaching 21 announces nothing. Once expired, the
    // counter ignores further steps until a reset brings back the asset's count.
    const CounterCase cases[] = {
        {"decrement to zero", 1, {{eEventDecrement, 0, {eEventExpired}}, {eEventDecrement, 0, {}}}},
        {"increment to zero", -1, {{eEventIncrement, 0, {eEventExpired}}}},
        {"increment to 21", 20, {{eEventIncrement, 21, {}}}},
        {"counts announced", 2, {{eEventIncrement, 3, {404}}, {eEventDecrement, 2, {403}}}},
        {"count event sets", 5, {{410, 9, {}}}},
        {"reset after expiry", 1,
         {{eEventDecrement, 0, {eEventExpired}}, {eEventReset, 1, {}}, {eEventIncrement, 2, {403}}}},
        {"expired event stops counting", 4, {{eEventExpired, 0, {}}, {eEventIncrement, 0, {}}}},
    };
    for (const CounterCase& c : cases) {
        MiniScene s;
        Asset a(objwrite::counterAsset(200, XBASE_ENABLED, c.initial, {}), "CNTR");
        ASSERT_TRUE(a.ok);
        _xCounter k{};
        xCounterInit(&k, a.as<xCounterAsset>());
        s.adopt(&k.base);
        // Watch what the counter sends itself.
        k.base.eventHandler = [](xBase* from, xBase* to, uint32_t ev, const float* p, xBase* w) -> int32_t {
            // Only events from the counter to itself are logged; those sent by the test have
            // another sender. Each one is still passed on, or the counter would stop counting.
            if (from == to) recordEvent(from, to, ev, p, w);
            return xCounterEventCB(from, to, ev, p, w);
        };
        for (const CounterStep& step : c.steps) {
            // Cleared before each step, so that a step is compared with its own announcements
            // alone.
            receivedLog().clear();
            zEntEvent(&k.base, step.event);
            EXPECT_EQ(k.count, step.countAfter) << c.name << " event " << step.event;
            std::vector<uint32_t> sent;
            for (const Received& r : receivedLog()) sent.push_back(r.event);
            EXPECT_EQ(sent, step.announced) << c.name << " event " << step.event;
        }
    }
}

TEST(Counter, HeldAtTwo) {
    MiniScene s;
    Asset a(objwrite::counterAsset(200, XBASE_ENABLED, 2, {}), "CNTR");
    _xCounter k{};
    xCounterInit(&k, a.as<xCounterAsset>());
    s.adopt(&k.base);
    // The hold blocks a decrement, an expiry and a direct set (405 would mean 4), yet an increment
    // still moves the count on to 3.
    k.counterFlags = XCOUNTER_HOLD_AT_2;
    for (uint32_t ev : {uint32_t(eEventDecrement), uint32_t(eEventExpired), 405u}) {
        zEntEvent(&k.base, ev);
        EXPECT_EQ(k.count, 2) << ev;
    }
    zEntEvent(&k.base, eEventIncrement);
    EXPECT_EQ(k.count, 3);
}

TEST(Counter, LinksAnnounceToOthers) {
    MiniScene s;
    s.add(9, 11);
    // Reaching 0 makes the counter send itself eEventExpired, and this link turns that into event
    // 77 for object 9. Events sent by a link do carry the owner's id, here 200.
    Asset a(objwrite::counterAsset(200, XBASE_ENABLED, 1, {{eEventExpired, 77, 9}}), "CNTR");
    _xCounter k{};
    xCounterInit(&k, a.as<xCounterAsset>());
    s.adopt(&k.base);
    zEntEvent(&k.base, eEventDecrement);
    ASSERT_EQ(receivedLog().size(), 1u);
    EXPECT_EQ(receivedLog()[0].event, 77u);
    EXPECT_EQ(receivedLog()[0].from, 200u);
}

TEST(Counter, SaveAndLoad) {
    const st_SERIAL_PERCID_SIZE none[] = {{0, 0}};
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(4, none);
    MiniScene s;
    Asset a(objwrite::counterAsset(200, XBASE_ENABLED, 7, {}), "CNTR");
    _xCounter k{};
    xCounterInit(&k, a.as<xCounterAsset>());
    // Both values differ from what the asset gives, so a load that did nothing would show. The
    // negative count also checks that the sign survives.
    k.count = -3;
    k.state = XCOUNTER_EXPIRED;
    xSerial w;
    w.setClient(0x53415645);
    xCounterSave(&k, &w);
    // One bit for the enabled flag, eight for the state and sixteen for the count: 25 in all.
    // Loading has to read the same widths in the same order.
    EXPECT_EQ(w.bitsUsed, 1 + 8 + 16);
    // Puts the asset's 7 back first, so that the -3 seen later can only come from the stream.
    xCounterReset(&k.base);
    EXPECT_EQ(k.count, 7);
    xSerial r;
    r.setClient(0x53415645);
    xCounterLoad(&k, &r);
    EXPECT_EQ(k.count, -3);
    EXPECT_EQ(k.state, XCOUNTER_EXPIRED);
    xSerialShutdown();
}

}  // namespace
