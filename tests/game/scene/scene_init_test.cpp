#include "engine/entity/xEnt.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xEvent.h"
#include "engine/objects/xGroup.h"
#include "engine/model/xModel.h"
#include "game/event/zEntEvent.h"
#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetTypes.h"
#include "game/scene/zScene.h"
#include "scene_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

uint32_t id(const char* name) { return xStrHash(name); }

struct Heard {
    uint32_t to, event, from;
    float param0;
    void* paramObject;
};
std::vector<Heard>& log() {
    static std::vector<Heard> l;
    return l;
}
int32_t listen(xBase* from, xBase* to, uint32_t ev, const float* p, xBase* w) {
    log().push_back({to->id, ev, from ? from->id : 0, p ? p[0] : -1.0f, w});
    return 1;
}

class FixtureScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenedisc::BuildFixtureDisc("scene_init"); }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("scene_init"); }
    void SetUp() override { scenedisc::EnterScene("TST1"); }
    void TearDown() override { scenedisc::LeaveScene(); }
    zScene* s() { return zSceneGetCurrent(); }
};

TEST_F(FixtureScene, ObjectsCreatedByType) {
    ASSERT_NE(s(), nullptr);
    struct Case {
        uint32_t baseType;
        uint32_t count;
    } cases[] = {{1, 1}, {6, 3}, {22, 3}, {17, 2}, {3, 2}, {30, 2}, {26, 1}, {11, 1}, {63, 1}, {14, 1},
                 {49, 1}, {53, 1}, {42, 1}, {43, 0}};
    for (const Case& c : cases) EXPECT_EQ(s()->typeCount[c.baseType], c.count) << c.baseType;
    EXPECT_EQ(s()->objectCount, 20u);
    EXPECT_EQ(s()->typeObjects[43], nullptr);  // no NPCs
    // Creation order follows the table: the trigger row first, the dynamic types last.
    EXPECT_EQ(s()->objects[0]->id, id("TRIG_A"));
    EXPECT_EQ(s()->objects[s()->objectCount - 1]->baseType, 53);
}

TEST_F(FixtureScene, FindObjectAndGetObject) {
    for (const char* name : {"TRIG_A", "COUNTER_A", "PLAT_C", "GROUP_A", "SURFACE_A", "TELEPORT_A"}) {
        xBase* b = zSceneFindObject(id(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->id, id(name));
    }
    EXPECT_EQ(zSceneFindObject(id("MYSTERY_A")), nullptr);
    EXPECT_EQ(zSceneFindObject(id("NOT_THERE")), nullptr);
    EXPECT_EQ(zSceneGetObject(6, 1), zSceneFindObject(id("PLAT_B")));
    EXPECT_EQ(zSceneGetObject(6, 3), nullptr);
    EXPECT_STREQ(zSceneGetName(id("NOT_THERE")), "");
    EXPECT_STREQ(zSceneGetName(id("PLAT_A")), "<unknown>");  // names are not kept in packages
    EXPECT_STREQ(zSceneGetName(static_cast<xBase*>(nullptr)), "");
    EXPECT_EQ(xSceneResolvID(s(), id("PLAT_A")), zSceneFindObject(id("PLAT_A")));
}

TEST_F(FixtureScene, ForAllBaseInCreationOrderAndStops) {
    static std::vector<uint32_t> seen;
    seen.clear();
    zSceneForAllBase([](xBase* b, zScene*, void*) -> xBase* { seen.push_back(b->id); return b; }, 6, nullptr);
    EXPECT_EQ(seen, (std::vector<uint32_t>{id("PLAT_A"), id("PLAT_B"), id("PLAT_C")}));
    seen.clear();
    zSceneForAllBase([](xBase* b, zScene*, void*) -> xBase* {
        seen.push_back(b->id);
        return nullptr;
    }, nullptr);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FixtureScene, DynamicTypesGetTheirBaseType) {
    xBase* tele = zSceneFindObject(id("TELEPORT_A"));
    ASSERT_NE(tele, nullptr);
    EXPECT_EQ(tele->baseType, 49);
    EXPECT_EQ(zSceneFindObject(id("TASK_A"))->baseType, 53);
    // The teleport box is an entity: it joins the entity list.
    bool listed = false;
    for (uint16_t i = 0; i < s()->entityCount; ++i) listed |= s()->entities[i] == reinterpret_cast<xEnt*>(tele);
    EXPECT_TRUE(listed);
}

TEST_F(FixtureScene, PlayerTakesTheLastAssetsId) {
    xBase* first = zSceneGetObject(3, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zSceneGetObject(3, 1), first);  // both entries are the one player
    EXPECT_EQ(first->id, id("PLAYER_2"));
    int listed = 0;
    for (uint16_t i = 0; i < s()->entityCount; ++i) listed += s()->entities[i] == reinterpret_cast<xEnt*>(first);
    EXPECT_EQ(listed, 1);
}

TEST_F(FixtureScene, LinksCountAndEnable) {
    xBase* platA = zSceneFindObject(id("PLAT_A"));
    _xCounter* counter = reinterpret_cast<_xCounter*>(zSceneFindObject(id("COUNTER_A")));
    xGroup* group = reinterpret_cast<xGroup*>(zSceneFindObject(id("GROUP_A")));
    ASSERT_TRUE(platA && counter && group);
    EXPECT_FALSE(xBaseIsEnabled(platA));
    log().clear();
    zSceneFindObject(id("PLAT_C"))->eventHandler = listen;
    zSceneFindObject(id("COUNTER_B"))->eventHandler = [](xBase* from, xBase* to, uint32_t ev, const float* p,
                                                         xBase* w) -> int32_t {
        if (from != to) listen(from, to, ev, p, w);
        return xCounterEventCB(from, to, ev, p, w);
    };

    zEntEvent(id("GATE"), 5);  // 2 -> 1: Count1 counts up COUNTER_B, which tells PLAT_C
    EXPECT_EQ(counter->count, 1);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[0].to, id("COUNTER_B"));
    EXPECT_EQ(log()[0].event, uint32_t(eEventIncrement));
    EXPECT_EQ(log()[0].from, id("COUNTER_A"));
    EXPECT_FLOAT_EQ(log()[0].param0, 1.5f);
    uint32_t textSize = 0;
    EXPECT_NE(log()[0].paramObject, nullptr);
    EXPECT_EQ(log()[0].paramObject, xSTFindAsset(id("TEXT_A"), &textSize));  // a plain asset
    EXPECT_EQ(log()[1].to, id("PLAT_C"));
    EXPECT_EQ(log()[1].event, 24u);
    EXPECT_EQ(log()[1].from, id("COUNTER_B"));

    zEntEvent(id("GATE"), 5);  // 1 -> 0: Expired enables PLAT_A and reaches the group
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(counter->state, XCOUNTER_EXPIRED);
    EXPECT_TRUE(xBaseIsEnabled(platA));
    EXPECT_EQ(group->lastIndex, 1u);  // the in-turn group passed one event on
    zEntEvent(id("GATE"), 5);  // expired: nothing more
    EXPECT_EQ(counter->count, 0);
}

TEST_F(FixtureScene, BroadcastByTypeReachesDispatchers) {
    static std::vector<uint32_t> heard;
    heard.clear();
    for (int i = 0; i < 2; ++i) {
        xBase* d = zSceneGetObject(30, i);
        ASSERT_NE(d, nullptr);
        d->eventHandler = [](xBase*, xBase* to, uint32_t ev, const float*, xBase*) -> int32_t {
            heard.push_back(to->id ^ ev);
            return 1;
        };
    }
    zEntEventAllOfType(132, 30);
    EXPECT_EQ(heard, (std::vector<uint32_t>{id("DISPATCH_A") ^ 132, id("DISPATCH_B") ^ 132}));
}

TEST_F(FixtureScene, BadAssetsRefusedOrClamped) {
    xBase* timer = zSceneGetObject(14, 0);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->id, 0u);  // refused: an empty record, not found by id
    EXPECT_FALSE(xBaseIsEnabled(timer));
    _xCounter* bad = reinterpret_cast<_xCounter*>(zSceneFindObject(id("COUNTER_BAD")));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->base.linkCount, 1);
}

TEST_F(FixtureScene, UpdateListHoldsTypesThatUpdate) {
    std::vector<uint8_t> types;
    for (uint32_t i = 0; i < s()->updateCount; ++i) types.push_back(s()->updateList[i]->baseType);
    // The trigger, the track, the platforms, the surface, the script and the
    // teleport box; the refused timer is left out.
    EXPECT_EQ(types, (std::vector<uint8_t>{1, 63, 6, 6, 6, 26, 42, 49}));
}

// Models made while the objects are created live with the scene, outside the
// model pools: every object init runs with the static allocation on, and it
// is off again once the scene is built.
std::vector<int32_t>& staticAllocSeen() {
    static std::vector<int32_t> seen;
    return seen;
}
void recordingCounterInit(void* b, void* asset) {
    staticAllocSeen().push_back(xModelInstStaticAlloc);
    xCounterInit(b, asset);
}

TEST_F(FixtureScene, ObjectsAreInitialisedWithTheStaticModelAllocation) {
    scenedisc::LeaveScene();
    zSceneObjectInstanceDesc* row = sInitTable;
    while (row->name && std::string(row->name) != "Counter") ++row;
    ASSERT_NE(row->name, nullptr);
    const zSceneObjectInit original = row->objectInit;
    row->objectInit = recordingCounterInit;
    staticAllocSeen().clear();
    scenedisc::EnterScene("TST1");
    row->objectInit = original;
    // The fixture's counters, each seen with the static allocation on.
    EXPECT_EQ(staticAllocSeen(), std::vector<int32_t>(s()->typeCount[22], 1));
    EXPECT_GT(s()->typeCount[22], 0u);
    EXPECT_EQ(xModelInstStaticAlloc, 0);
}

// The script objects' assets ("SCRP") have their row in the asset-type
// table, which keeps room for more.
TEST(AssetTypeTable, HasARowForScripts) {
    int rows = 0, scripts = 0;
    for (; assetTypeHandlers[rows].typetag != 0; ++rows)
        if (assetTypeHandlers[rows].typetag == 0x53435250) ++scripts;  // 'SCRP'
    EXPECT_EQ(scripts, 1);
    EXPECT_LT(rows, PKR_MAX_TYPES);
}

}  // namespace
