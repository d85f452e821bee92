/*
 * Checks how a scene files entities into lists of fixed capacity, walks them and looks them up by
 * id. Each added entity joins the all-entity list and, depending on its collision type, one of the
 * typed lists. The fixture sets up a small scene, so that a few additions are enough to reach the
 * limits.
 */
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/scene/xScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class EntityLists : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemPushBase();
        std::memset(static_cast<void*>(&sc_), 0, sizeof(sc_));
        xSceneInit(&sc_, 1, 2, 1, 1);  // all-entity capacity 5
    }
    void TearDown() override { xMemPopBase(mark_); }

    xEnt* ent(uint8_t collType) {
        // Ids start at 1 and follow the order of creation, so tests can tell entities apart by id.
        // A test can take at most 16.
        xEnt& e = ents_[used_++];
        std::memset(static_cast<void*>(&e), 0, sizeof(e));
        e.base.id = used_;
        e.collType = collType;
        return &e;
    }

    int32_t mark_ = 0;
    xScene sc_;
    xEnt ents_[16];
    uint32_t used_ = 0;
};

TEST_F(EntityLists, FiledByCollisionType) {
    xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_TRIG));
    xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_STAT));
    xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_NPC));
    xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_PLYR));  // the player only joins the all-entity list
    EXPECT_EQ(sc_.triggerCount, 1);
    EXPECT_EQ(sc_.staticCount, 1);
    EXPECT_EQ(sc_.dynamicCount, 0);
    EXPECT_EQ(sc_.npcCount, 1);
    EXPECT_EQ(sc_.entityCount, 4);
    EXPECT_EQ(sc_.entityCapacity, 5);
    EXPECT_EQ(sc_.entities[3]->base.id, 4u);
}

TEST_F(EntityLists, EntriesPastCapacityAreDropped) {
    for (int i = 0; i < 3; ++i) xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_STAT));
    EXPECT_EQ(sc_.staticCount, 2);
    // The third static finds its own list full but still joins the all-entity list. Four more
    // would make 7, and only ids 4 and 5 still fit.
    EXPECT_EQ(sc_.entityCount, 3);
    for (int i = 0; i < 4; ++i) xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_NONE));
    EXPECT_EQ(sc_.entityCount, 5);
    // What was filed stays as it was.
    EXPECT_EQ(sc_.statics[1]->base.id, 2u);
    EXPECT_EQ(sc_.entities[4]->base.id, 5u);
}

TEST_F(EntityLists, ForAllStopsOnNull) {
    for (int i = 0; i < 3; ++i) xSceneAddEnt(&sc_, ent(XENT_COLLTYPE_NONE));
    // Static because a lambda passed as a plain function pointer cannot capture a local; it is
    // cleared in case the test is repeated.
    static std::vector<uint32_t> seen;
    seen.clear();
    xSceneForAllEnts(&sc_, [](xEnt* e, xScene*, void*) -> xEnt* {
        seen.push_back(e->base.id);
        // Returning null ends the walk after entity 2 has been visited, so 3 is not seen.
        return e->base.id == 2 ? nullptr : e;
    }, nullptr);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
}

TEST_F(EntityLists, ResolveWithoutCallbacks) {
    EXPECT_EQ(xSceneResolvID(&sc_, 5), nullptr);
    EXPECT_EQ(xSceneID2Name(&sc_, 5), nullptr);
}

}  // namespace
