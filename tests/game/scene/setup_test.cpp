#include "engine/cull/xUpdateCull.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/scrfx/xScrFx.h"
#include "game/grid/zGrid.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr uint8_t kPlatform = 6;
constexpr uint8_t kGroupType = 17;

// A scene whose objects, update list and all-entity list the test fills:
// platforms (managed by update culling) and groups.
class SetupScene {
public:
    SetupScene() : mark_(xMemPushBase()) {
        std::memset(static_cast<void*>(&scene_), 0, sizeof(scene_));
        xSceneInit(&scene_, 8, 16, 16, 8);
        scene_.objects = objects_;
        scene_.updateList = updates_;
        zSceneSetCurrent(&scene_);
        xEntSceneInit();
    }
    ~SetupScene() {
        if (zGridInitted) zGridExit(&scene_);
        globals.updateCullMgr = nullptr;
        zSceneSetCurrent(nullptr);
        xMemPopBase(mark_);
    }

    xEnt* platform(uint32_t id) {
        Ent& e = ents_.emplace_back();
        e.frame.pos = {float(id), 0, 0};
        e.model.mat = &e.frame;
        e.ent.base.id = id;
        e.ent.base.baseType = kPlatform;
        e.ent.base.flags = XBASE_ENABLED | XBASE_ENTITY | XBASE_VALID;
        e.ent.collType = XENT_COLLTYPE_DYN;
        e.ent.model = &e.model;
        xSceneAddEnt(&scene_, &e.ent);
        add(&e.ent.base);
        ++scene_.typeCount[kPlatform];
        return &e.ent;
    }
    // A group of entities; `together` gives it the link that makes its
    // members wake and sleep as one.
    xGroup* group(std::vector<xEnt*> members, bool together) {
        Group& g = groups_.emplace_back();
        g.asset.itemCount = uint16_t(members.size());
        for (xEnt* m : members) g.items.push_back(&m->base);
        g.link.sourceEvent = 87;
        g.link.targetEvent = together ? 376 : 1;
        g.group.base.baseType = kGroupType;
        g.group.base.flags = XBASE_ENABLED | XBASE_VALID;
        g.group.base.linkCount = 1;
        g.group.base.links = &g.link;
        g.group.asset = &g.asset;
        g.group.items = g.items.data();
        g.group.groupFlags = XGROUP_RESOLVED;
        add(&g.group.base);
        return &g.group;
    }
    void onUpdateList(std::vector<xEnt*> order) {
        scene_.updateCount = 0;
        for (xEnt* e : order) updates_[scene_.updateCount++] = &e->base;
    }
    std::vector<uint32_t> updateOrder() const {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < scene_.updateCount; ++i) ids.push_back(updates_[i]->id);
        return ids;
    }
    static void ride(xEnt* rider, xEnt* driver) {
        rider->driver = driver;
        ++driver->drivingCount;
    }

private:
    struct Ent {
        xEnt ent = {};
        xModelInstance model = {};
        xMat4x3 frame = {};
    };
    struct Group {
        xGroupAsset asset = {};
        std::vector<xBase*> items;
        xLinkAsset link = {};
        xGroup group = {};
    };
    void add(xBase* b) { objects_[scene_.objectCount++] = b; }

    int32_t mark_;
    zScene scene_;
    xBase* objects_[32] = {};
    xBase* updates_[32] = {};
    std::deque<Ent> ents_;
    std::deque<Group> groups_;
};

// The member ids of each group the update-cull manager was given.
std::vector<std::vector<uint32_t>> cullGroups() {
    std::vector<std::vector<uint32_t>> out;
    const xUpdateCullMgr* m = globals.updateCullMgr;
    for (uint32_t g = 0; m && g < m->grpCount; ++g) {
        std::vector<uint32_t> ids;
        for (uint32_t k = m->grpList[g].startIndex; k <= m->grpList[g].endIndex; ++k)
            ids.push_back(m->ent[m->mgrList[k].index]->base.id);
        out.push_back(ids);
    }
    return out;
}

TEST(SceneSetup, DriversGoBeforeWhatTheyCarry) {
    struct Case {
        // Positions in the chain a (id 1) rides b rides c, and with four
        // listed c rides d (id 4).
        std::vector<int> listed;
        std::vector<uint32_t> expect;
    } cases[] = {
        {{0, 1, 2}, {3, 2, 1}},
        {{2, 1, 0}, {3, 2, 1}},
        {{0, 2, 1}, {3, 2, 1}},
        {{0, 1, 2, 3}, {4, 3, 2, 1}},
        {{3, 0, 1, 2}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SetupScene sc;
        xEnt* chain[4];
        for (uint32_t i = 0; i < 4; ++i) chain[i] = sc.platform(i + 1);
        SetupScene::ride(chain[0], chain[1]);
        SetupScene::ride(chain[1], chain[2]);
        if (c.listed.size() == 4) SetupScene::ride(chain[2], chain[3]);
        std::vector<xEnt*> order;
        for (int k : c.listed) order.push_back(chain[k]);
        sc.onUpdateList(order);
        zSceneSetup();
        EXPECT_EQ(sc.updateOrder(), c.expect);
    }
}

TEST(SceneSetup, RidersWakeWithTheirRootAndTogetherGroupsKeepTheirOwn) {
    SetupScene sc;
    xEnt* root = sc.platform(1);
    xEnt* rider = sc.platform(2);
    xEnt* onRider = sc.platform(3);
    xEnt* lonely = sc.platform(4);  // carries one that an authored group holds
    xEnt* held = sc.platform(5);
    xEnt* alone = sc.platform(6);
    SetupScene::ride(rider, root);
    SetupScene::ride(onRider, rider);
    SetupScene::ride(held, lonely);
    sc.group({held, alone}, true);
    sc.group({root, alone}, false);  // no together link: not handed over
    zSceneSetup();
    ASSERT_NE(globals.updateCullMgr, nullptr);
    EXPECT_EQ(cullGroups(), (std::vector<std::vector<uint32_t>>{{5, 6}, {1, 2, 3}}));
    // The temporary tags are gone again.
    for (xEnt* e : {root, rider, onRider, lonely, held, alone}) EXPECT_EQ(e->isCulled, 0u) << e->base.id;
}

// Level data whose drivers go round in a circle has no top to any of its
// chains: the pass still ends, makes no riding group of them and leaves
// every tag cleared; the driver sort stops after its passes.
TEST(SceneSetup, DriversInACircleMakeNoRidingGroup) {
    struct Case {
        int circle;  // entities 1..circle drive each other round
        bool rider;  // and entity 9 rides the first of them
    } cases[] = {{1, false}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        SetupScene sc;
        std::vector<xEnt*> ring;
        for (int i = 0; i < c.circle; ++i) ring.push_back(sc.platform(uint32_t(i + 1)));
        for (int i = 0; i < c.circle; ++i) SetupScene::ride(ring[i], ring[(i + 1) % c.circle]);
        xEnt* rider = c.rider ? sc.platform(9) : nullptr;
        if (rider) SetupScene::ride(rider, ring[0]);
        xEnt* free = sc.platform(20);
        std::vector<xEnt*> all = ring;
        if (rider) all.push_back(rider);
        all.push_back(free);
        sc.onUpdateList(all);
        zSceneSetup();
        ASSERT_NE(globals.updateCullMgr, nullptr) << c.circle;
        EXPECT_EQ(cullGroups(), (std::vector<std::vector<uint32_t>>{})) << c.circle;
        EXPECT_EQ(globals.updateCullMgr->mgrCount, all.size()) << c.circle;
        for (xEnt* e : all) EXPECT_EQ(e->isCulled, 0u) << c.circle << " " << e->base.id;
    }
}

TEST(SceneSetup, FarEntitiesSleepBeyondSeventyUnitsAndTheScreenFadesIn) {
    SetupScene sc;
    xEnt* near = sc.platform(1);
    xEnt* far = sc.platform(100);  // at x = 100
    xEnt* edge = sc.platform(69);
    globals.camera.mat.pos = {0, 0, 0};
    zSceneSetup();
    xUpdateCullMgr* m = globals.updateCullMgr;
    ASSERT_NE(m, nullptr);
    for (uint32_t i = 0; i < m->mgrCount; ++i)
        EXPECT_FLOAT_EQ(xUpdateCull_DataFloat(m->mgrList[i].cbdata), 4900.0f);
    xUpdateCull_Update(m, 100);
    EXPECT_EQ(far->base.flags & XBASE_CULLED, XBASE_CULLED);
    EXPECT_EQ(near->base.flags & XBASE_CULLED, 0);
    EXPECT_EQ(edge->base.flags & XBASE_CULLED, 0);
    globals.camera.mat.pos = {60, 0, 0};
    xUpdateCull_Update(m, 100);
    EXPECT_EQ(far->base.flags & XBASE_CULLED, 0);
    // Black to clear over one second.
    EXPECT_FLOAT_EQ(mFade.duration, 1.0f);
    EXPECT_EQ(mFade.dest.a, 0);
    EXPECT_EQ(mFade.base.a, 255);
}

}  // namespace
