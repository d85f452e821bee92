/*
 * Exercises the update-cull manager, which puts entities to sleep and wakes them according to a
 * per-entity range callback. CullWorld owns the entities and groups, hands lists of them to the
 * manager, and lets a test switch each range answer. Create all entities and groups before calling
 * init(), since the lists and their lengths are passed over at that moment. A test then calls
 * update with a percentage of the table to examine and reads the manager's active counts and
 * cursor. The callback counter is static and shared by all tests, so it is zeroed before each
 * measurement.
 */
#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "game/shell/zGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// Entities whose "in range" answer the test sets, and groups of them built in
// place with their members resolved.
class CullWorld {
public:
    // The mark is popped in the destructor, handing back base memory taken since; don't keep a
    // manager pointer beyond its CullWorld.
    CullWorld() : mark_(xMemPushBase()) {}
    ~CullWorld() { xMemPopBase(mark_); }

    xEnt* ent(uint32_t id, uint16_t flags = XBASE_ENABLED) {
        Ent& e = ents_.emplace_back();
        e.ent.base.id = id;
        e.ent.base.flags = uint16_t(flags | XBASE_ENTITY);
        list_.push_back(&e.ent);
        return &e.ent;
    }
    xGroup* group(std::vector<xEnt*> members) {
        Group& g = groups_.emplace_back();
        g.asset.itemCount = uint16_t(members.size());
        for (xEnt* m : members) g.items.push_back(&m->base);
        g.group.asset = &g.asset;
        // Taken only after the last push_back, because growth of the vector would move its buffer
        // and leave the group with a dangling pointer.
        g.group.items = g.items.data();
        g.group.groupFlags = XGROUP_RESOLVED;
        glist_.push_back(&g.group);
        return &g.group;
    }
    // Returns null when there is nothing to manage, so the callbacks are attached only to a real
    // manager.
    xUpdateCullMgr* init() {
        xUpdateCullMgr* m = xUpdateCull_Init(list_.data(), uint32_t(list_.size()), glist_.data(), uint32_t(glist_.size()));
        if (m) {
            // The culled bit is written by these two callbacks, so culled() shows which of them
            // the manager ran last for an entity.
            m->activateCB = [](xEnt* e) { e->base.flags &= uint16_t(~XBASE_CULLED); };
            m->deactivateCB = [](xEnt* e) { e->base.flags |= XBASE_CULLED; };
            // Each entity's callback data is the address of its own inRange flag, so later changes
            // need no new registration.
            for (Ent& e : ents_) xUpdateCull_SetCB(m, &e.ent, inRange, &e.inRange);
        }
        return m;
    }
    // Changes only the answer the callback will give; the entity sleeps or wakes when a later
    // update tests it.
    void setInRange(xEnt* e, bool on) {
        for (Ent& x : ents_)
            if (&x.ent == e) x.inRange = on;
    }
    static int calls;

private:
    struct Ent {
        xEnt ent = {};
        bool inRange = true;
    };
    struct Group {
        xGroupAsset asset = {};
        std::vector<xBase*> items;
        xGroup group = {};
    };
    // Static, so it fits a plain function pointer; everything specific to an entity arrives
    // through data.
    static uint32_t inRange(xEnt*, void* data) {
        ++calls;
        return *static_cast<bool*>(data) ? 1 : 0;
    }
    int32_t mark_;
    // Deques, because adding at the end leaves existing elements in place. The lists, the groups
    // and the callback data all point into them, and a vector would move its elements as it grew.
    std::deque<Ent> ents_;
    std::deque<Group> groups_;
    std::vector<xEnt*> list_;
    std::vector<xGroup*> glist_;
};
int CullWorld::calls = 0;

bool culled(const xEnt* e) { return (e->base.flags & XBASE_CULLED) != 0; }

// The active entities stay at the front of the list.
void expectContiguous(const xUpdateCullMgr* m) {
    // Checks both directions: everything before entActive is awake and everything from it onwards
    // is culled.
    for (uint32_t i = 0; i < m->entCount; ++i) EXPECT_EQ(culled(m->ent[i]), i >= m->entActive) << i;
}

TEST(UpdateCull, EntriesGroupFirstThenUngroupedWithRings) {
    CullWorld w;
    xEnt* a = w.ent(1);
    xEnt* b = w.ent(2);
    xEnt* never = w.ent(3, XBASE_ENABLED | XBASE_NEVERCULL);
    xEnt* c = w.ent(4);
    // Group members get their entries first, in group order, without the never-culled one: b and c
    // take entries 0 and 1, c again 2, and the ungrouped a comes last at 3.
    w.group({b, never, c});
    w.group({c});
    w.group({never});  // no managed member: no group record
    xUpdateCullMgr* m = w.init();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entCount, 3u);  // the never-culled entity is left out
    EXPECT_EQ(m->entActive, 3u);
    ASSERT_EQ(m->mgrCount, 4u);  // b and c in group 0, c in group 1, a alone
    ASSERT_EQ(m->grpCount, 2u);
    // Both indices are inclusive, so a group with a single entry has equal start and end.
    EXPECT_EQ(m->grpList[0].startIndex, 0u);
    EXPECT_EQ(m->grpList[0].endIndex, 1u);
    EXPECT_EQ(m->grpList[1].startIndex, 2u);
    EXPECT_EQ(m->grpList[1].endIndex, 2u);
    EXPECT_EQ(m->grpList[0].active, 1u);
    const int16_t groups[] = {0, 0, 1, -1};
    xEnt* owners[] = {b, c, c, a};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->mgrList[i].groupIndex, groups[i]) << i;
        // An entry's index is a position in the entity list, not an entity id, so the owner is
        // looked up through it.
        EXPECT_EQ(m->ent[m->mgrList[i].index], owners[i]) << i;
    }
    // c's two entries form a ring; a's and b's entries stand alone; the
    // position of c points at its last entry.
    EXPECT_EQ(m->mgrList[1].nextInGroup, &m->mgrList[2]);
    EXPECT_EQ(m->mgrList[2].nextInGroup, &m->mgrList[1]);
    EXPECT_EQ(m->mgrList[0].nextInGroup, nullptr);
    EXPECT_EQ(m->mgrList[3].nextInGroup, nullptr);
    EXPECT_EQ(m->mgr[m->mgrList[2].index], &m->mgrList[2]);
}

TEST(UpdateCull, FivePercentOfASmallTableTestsOneEntryACall) {
    CullWorld w;
    // Five percent of 19 is 0.95, which would round down to no work at all; the share must be at
    // least one entry.
    for (uint32_t i = 0; i < 19; ++i) w.ent(i + 1);
    xUpdateCullMgr* m = w.init();
    ASSERT_NE(m, nullptr);
    for (uint32_t call = 1; call <= 3; ++call) {
        CullWorld::calls = 0;
        xUpdateCull_Update(m, 5);
        EXPECT_EQ(CullWorld::calls, 1);
        // The cursor carries over between calls, so successive small shares walk through the table
        // instead of testing the same entry again.
        EXPECT_EQ(m->mgrCurr, call);
    }
    CullWorld::calls = 0;
    // The cursor stands at 3 here, so a full share has to wrap past the end of the table to reach
    // all 19 entries.
    xUpdateCull_Update(m, 100);
    EXPECT_EQ(CullWorld::calls, 19);
}

TEST(UpdateCull, AFarEntityIsSwappedBehindTheActiveOnesAndWakesAgain) {
    CullWorld w;
    xEnt* e[4];
    for (uint32_t i = 0; i < 4; ++i) e[i] = w.ent(i + 1);
    xUpdateCullMgr* m = w.init();
    w.setInRange(e[0], false);
    w.setInRange(e[2], false);
    xUpdateCull_Update(m, 100);
    EXPECT_EQ(m->entActive, 2u);
    EXPECT_TRUE(culled(e[0]));
    EXPECT_TRUE(culled(e[2]));
    EXPECT_FALSE(culled(e[1]));
    expectContiguous(m);
    // Every entry still names its entity's position after the swaps.
    for (uint32_t i = 0; i < m->mgrCount; ++i) EXPECT_EQ(m->mgr[m->mgrList[i].index], &m->mgrList[i]);
    // Waking is the reverse swap: the entity must come back in front of the boundary, and the
    // contiguity check proves it.
    w.setInRange(e[2], true);
    xUpdateCull_Update(m, 100);
    EXPECT_FALSE(culled(e[2]));
    EXPECT_EQ(m->entActive, 3u);
    expectContiguous(m);
    // Reset wakes everything whatever the range says: e[0] is still out of range and becomes
    // active all the same.
    xUpdateCull_Reset(m);
    EXPECT_EQ(m->entActive, 4u);
    EXPECT_FALSE(culled(e[0]));
}

TEST(UpdateCull, AGroupSleepsOnlyWhenNoMemberIsInRange) {
    CullWorld w;
    xEnt* a = w.ent(1);
    xEnt* b = w.ent(2);
    xEnt* c = w.ent(3);
    w.group({a, b, c});
    xUpdateCullMgr* m = w.init();
    w.setInRange(a, false);
    w.setInRange(c, false);
    // Five percent of three entries is one entry a call, so six calls go round the group twice.
    // That is enough to find a and c out of range, yet b keeps all three awake.
    for (int frame = 0; frame < 6; ++frame) xUpdateCull_Update(m, 5);
    EXPECT_EQ(m->entActive, 3u);
    EXPECT_EQ(m->grpList[0].active, 1u);
    w.setInRange(b, false);
    for (int frame = 0; frame < 6; ++frame) xUpdateCull_Update(m, 5);
    EXPECT_EQ(m->grpList[0].active, 0u);
    EXPECT_EQ(m->entActive, 0u);
    EXPECT_TRUE(culled(a) && culled(b) && culled(c));
    // One member in range wakes all three.
    w.setInRange(c, true);
    // Three calls at one entry each visit every member, so c is found wherever the cursor stands.
    for (int frame = 0; frame < 3; ++frame) xUpdateCull_Update(m, 5);
    EXPECT_EQ(m->entActive, 3u);
}

TEST(UpdateCull, AnEntityInTwoGroupsStaysAwakeWhileEitherIs) {
    CullWorld w;
    xEnt* a = w.ent(1);
    xEnt* shared = w.ent(2);
    xEnt* b = w.ent(3);
    w.group({a, shared});
    w.group({shared, b});
    // The shared entity has one entry in each group, and may sleep only when both groups are
    // asleep.
    xUpdateCullMgr* m = w.init();
    w.setInRange(a, false);
    w.setInRange(shared, false);
    // Group 0 has nobody in range and sleeps, taking a with it, while b holds group 1 and
    // therefore the shared entity awake.
    xUpdateCull_Update(m, 100);
    EXPECT_EQ(m->grpList[0].active, 0u);
    EXPECT_EQ(m->grpList[1].active, 1u);  // b is in range
    EXPECT_TRUE(culled(a));
    EXPECT_FALSE(culled(shared));
    EXPECT_FALSE(culled(b));
    w.setInRange(b, false);
    xUpdateCull_Update(m, 100);
    EXPECT_TRUE(culled(shared));
    EXPECT_TRUE(culled(b));
}

// A group met in range skips its other members; with only one entry left
// of the frame's share the count must stop at 0, not wrap around.
TEST(UpdateCull, AGroupJumpLongerThanTheShareEndsTheFrame) {
    CullWorld w;
    std::vector<xEnt*> members;
    for (uint32_t i = 0; i < 8; ++i) members.push_back(w.ent(i + 1));
    w.ent(9);
    w.ent(10);
    w.group(members);
    xUpdateCullMgr* m = w.init();
    CullWorld::calls = 0;
    xUpdateCull_Update(m, 5);  // 10 entries at 5%: one
    EXPECT_EQ(CullWorld::calls, 1);
    // The first member is in range, which settles the whole group, so the cursor leaps from 0 to
    // 8, the first entry after it.
    EXPECT_EQ(m->mgrCurr, 8u);
    // Starting inside the group: the jump is to its end.
    m->mgrCurr = 3;
    CullWorld::calls = 0;
    // Twenty percent of ten entries is two, but the jump from 3 to 8 uses five. An unsigned 2 - 5
    // would become a huge count and keep the loop running, which a second callback call would
    // reveal.
    xUpdateCull_Update(m, 20);  // two entries' share, a jump of five
    EXPECT_EQ(CullWorld::calls, 1);
    EXPECT_EQ(m->mgrCurr, 8u);
}

TEST(UpdateCull, NeverCulledEntitiesAreNotManagedAndPassTheDistanceTest) {
    CullWorld w;
    xEnt* never = w.ent(1, XBASE_ENABLED | XBASE_NEVERCULL);
    xEnt* far = w.ent(2);
    xModelInstance model = {};
    // Both entities share this frame through one model, so moving it moves both, and only their
    // flags can make the answers differ.
    xMat4x3 frame = {};
    frame.pos = {100, 0, 0};
    model.mat = &frame;
    far->model = &model;
    never->model = &model;
    // The camera is global state, so its position is set here rather than assumed.
    globals.camera.mat.pos = {0, 0, 0};
    // The limit is a squared distance carried in the callback's data pointer: 4900 is 70 squared.
    // At 100 the square is 10000, out of range; at 69.9 it is about 4886, in range.
    void* near70 = xUpdateCull_FloatData(4900.0f);
    EXPECT_FLOAT_EQ(xUpdateCull_DataFloat(near70), 4900.0f);
    EXPECT_EQ(xUpdateCull_DistanceSquaredCB(far, near70), 0u);
    EXPECT_EQ(xUpdateCull_DistanceSquaredCB(never, near70), 1u);
    frame.pos = {69.9f, 0, 0};
    EXPECT_EQ(xUpdateCull_DistanceSquaredCB(far, near70), 1u);
    xUpdateCullMgr* m = w.init();
    EXPECT_EQ(m->entCount, 1u);
    EXPECT_EQ(m->ent[0], far);
}

TEST(UpdateCull, NothingToManageMakesNoManager) {
    CullWorld w;
    w.ent(1, XBASE_ENABLED | XBASE_NEVERCULL);
    EXPECT_EQ(w.init(), nullptr);
    // Init may return null, so update and reset must accept a null manager and do nothing.
    xUpdateCull_Update(nullptr, 100);
    xUpdateCull_Reset(nullptr);
}

}  // namespace
