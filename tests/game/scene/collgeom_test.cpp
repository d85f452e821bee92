#include "game/collision/zCollGeom.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine/asset/xstransvc.h"
#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "sdk/rw/rp_clump.h"
#include "engine/util/xString.h"
#include "game/grid/zGrid.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zSurface.h"
#include "scene_disc.h"

namespace {

constexpr uint32_t kScene = 0x54535431;  // TST1

uint32_t id(const char* name) { return xStrHash(name); }

RpAtomic* model(const char* name)
{
    uint32_t size = 0;
    return static_cast<RpAtomic*>(xSTFindAsset(id(name), &size));
}

void expectEntry(const zCollGeomEntry& e, const char* base, const char* coll, const char* cam)
{
    EXPECT_EQ(e.baseModel, base ? model(base) : nullptr) << base;
    EXPECT_EQ(e.collModel, coll ? model(coll) : nullptr) << base;
    EXPECT_EQ(e.camcollModel, cam ? model(cam) : nullptr) << base;
}

// The fixture's three tables as every scene init must resolve them, from
// table `first` on.
void expectFixtureTables(uint32_t first = 0)
{
    ASSERT_EQ(zCollGeom_TableCount(), first + 3u);
    const zCollGeomTable* a = zCollGeom_Table(first);
    // Its count says 9, its bytes hold 2 entries.
    ASSERT_EQ(a->num_entries, 2u);
    ASSERT_NE(model("MODEL_A"), nullptr);
    expectEntry(a->entries[0], "MODEL_A", "MODEL_B", nullptr);
    expectEntry(a->entries[1], "MODEL_C", nullptr, "MODEL_B");
    EXPECT_EQ(zCollGeom_Table(first + 1)->num_entries, 0u);
    // A collision id that names a counter gives no model, and the camera id
    // is not looked at beside a collision id.
    ASSERT_EQ(zCollGeom_Table(first + 2)->num_entries, 1u);
    expectEntry(zCollGeom_Table(first + 2)->entries[0], "MODEL_A", nullptr, nullptr);
}

class CollGeomScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scenedisc::BuildFixtureDisc("collgeom"); }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("collgeom"); }
    void SetUp() override { scenedisc::EnterScene("TST1"); }
    void TearDown() override { scenedisc::LeaveScene(); }
};

TEST_F(CollGeomScene, TablesResolveIntoTheScene)
{
    expectFixtureTables();
    // The asset itself is only read: its count is still there, big-endian.
    uint32_t size = 0;
    const uint8_t* raw = static_cast<const uint8_t*>(xSTFindAsset(id("COLL_A"), &size));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[3], 9);
    EXPECT_EQ(size, 4u + 24u);
    // A second resolution over the same packages gives the same tables.
    zCollGeom_Init();
    expectFixtureTables();
}

// Entities without a table entry collide with their visible model; only a
// simple object is seen by the camera too.
TEST_F(CollGeomScene, EntitySetUp)
{
    struct Case {
        uint8_t baseType;
        const char* visible;
        bool cameraSeesIt;
    };
    const Case cases[] = {
        {11, "MODEL_B", true},   // no entry
        {6, "MODEL_B", false},   // no entry, not a simple object
        {11, "MODEL_A", false},  // an entry without models turns it off
    };
    for (const Case& c : cases) {
        xEnt e = {};
        e.base.baseType = c.baseType;
        xModelInstance m = {};
        m.data = model(c.visible);
        e.model = &m;
        // MODEL_A's first entry has a collision model; only the last table's
        // entry, which has none, is left for it here.
        const zCollGeomTable* first = zCollGeom_Table(0);
        zCollGeomEntry saved = first->entries[0];
        first->entries[0].baseModel = nullptr;
        EXPECT_EQ(zCollGeom_EntSetup(&e), 0u);
        first->entries[0] = saved;
        EXPECT_EQ(e.collModel, &m);
        EXPECT_EQ(e.camcollModel, c.cameraSeesIt ? &m : nullptr) << int(c.baseType) << c.visible;
    }
    xEnt bare = {};
    EXPECT_EQ(zCollGeom_EntSetup(&bare), 0u);
    EXPECT_EQ(bare.collModel, nullptr);
    EXPECT_EQ(bare.camcollModel, nullptr);

    xModelInstance m = {}, other = {};
    xEnt e = {};
    e.model = &m;
    zCollGeom_CamEnable(&e);
    EXPECT_EQ(e.camcollModel, &m);
    e.camcollModel = &other;
    zCollGeom_CamEnable(&e);  // never replaces one
    EXPECT_EQ(e.camcollModel, &other);
    zCollGeom_CamDisable(&e);
    EXPECT_EQ(e.camcollModel, nullptr);
}

// A table's collision or camera model becomes an instance sharing the
// visible model's matrices.
TEST_F(CollGeomScene, CollisionModelsShareTheVisibleMatrices)
{
    xModelInstStaticAlloc = 1;
    xMat4x3 mats[2] = {};
    xModelInstance visible = {};
    visible.mat = mats;
    visible.data = model("MODEL_A");
    xEnt e = {};
    e.base.baseType = 11;
    e.model = &visible;
    ASSERT_EQ(zCollGeom_EntSetup(&e), 1u);
    ASSERT_NE(e.collModel, nullptr);
    EXPECT_NE(e.collModel, &visible);
    EXPECT_EQ(e.collModel->data, model("MODEL_B"));
    EXPECT_EQ(e.collModel->mat, mats);
    EXPECT_EQ(e.collModel->object, &e.base);
    // A later entry for the same model without either turns the camera off.
    EXPECT_EQ(e.camcollModel, nullptr);

    visible.data = model("MODEL_C");
    EXPECT_EQ(zCollGeom_EntSetup(&e), 0u);
    EXPECT_EQ(e.collModel, &visible);
    ASSERT_NE(e.camcollModel, nullptr);
    EXPECT_EQ(e.camcollModel->data, model("MODEL_B"));
    EXPECT_EQ(e.camcollModel->mat, mats);
    xModelInstStaticAlloc = 0;
}

// Outside the scene's build, instances come from the pools; a shared
// collision model must not be one of them, or freeing it would put the
// entity's matrices in the pool for the next instance to reset.
TEST_F(CollGeomScene, FreeingASharedCollisionModelLeavesThePoolsTheirOwnMatrices)
{
    xModelPool* const pools = xModelPoolListGet();
    xModelPoolListSet(nullptr);
    xModelPoolInit(4, 8);
    xMat4x3 mats[2] = {};
    mats[0].pos = {1.0f, 2.0f, 3.0f};
    xModelInstance visible = {};
    visible.mat = mats;
    visible.data = model("MODEL_A");
    xEnt e = {};
    e.model = &visible;
    ASSERT_EQ(zCollGeom_EntSetup(&e), 1u);
    EXPECT_EQ(e.collModel->mat, mats);
    EXPECT_EQ(e.collModel->pool, nullptr);
    xModelInstanceFree(e.collModel);
    for (int i = 0; i < 4; ++i) {
        xModelInstance* m = xModelInstanceAlloc(model("MODEL_A"), nullptr, 0, 0, nullptr);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_NE(m->mat, mats) << i;
    }
    EXPECT_EQ(mats[0].pos.x, 1.0f);
    EXPECT_EQ(mats[0].pos.z, 3.0f);
    xModelPoolListSet(pools);
}

// The stand-on hook asks the surface of the model a contact was made with.
TEST_F(CollGeomScene, StandOnAsksTheSurface)
{
    ASSERT_NE(xCollideStandOnQuery, nullptr);
    uint8_t surfAsset[0x20] = {};
    zSurfaceProps props = {};
    props.asset = surfAsset;
    xSurface surf = {};
    surf.props = &props;
    xModelInstance m = {};
    m.surf = &surf;
    xEnt e = {};
    e.base.flags = XBASE_ENTITY;
    e.model = &m;
    xCollis c = {};
    c.object = &e.base;
    xVec3 down = {0, -1, 0};
    xMat3x3 frame;
    xMat3x3Identity(&frame);
    EXPECT_EQ(xCollideGetCollsIdx(&c, &down, &frame), k_XCOLLIS_FLOOR);
    surfAsset[0x0F] = 0x08;  // cannot be stood on
    EXPECT_NE(xCollideGetCollsIdx(&c, &down, &frame), k_XCOLLIS_FLOOR);
    c.object = nullptr;  // the world
    EXPECT_EQ(xCollideGetCollsIdx(&c, &down, &frame), k_XCOLLIS_FLOOR);
}

// The set-up pass files the scene's entities with models in the grids.
TEST_F(CollGeomScene, SetUpFillsTheGrids)
{
    zScene* s = zSceneGetCurrent();
    ASSERT_NE(s, nullptr);
    struct Placed {
        const char* name;
        uint8_t collType;
        xVec3 pos;
        uint8_t ingrid;
    };
    const Placed placed[] = {
        {"PLAT_A", XENT_COLLTYPE_DYN, {0, 0, 0}, 1},
        {"PLAT_B", XENT_COLLTYPE_DYN, {100, 0, 40}, 1},
        {"PLAT_C", XENT_COLLTYPE_DYN, {50, 0, 20}, 2},  // a big one
        {"TRIG_A", XENT_COLLTYPE_TRIG, {10, 0, 10}, 0},
    };
    static xModelInstance models[4];
    static xMat4x3 mats[4];
    xEntSceneInit();
    for (int i = 0; i < 4; ++i) {
        xEnt* e = reinterpret_cast<xEnt*>(zSceneFindObject(id(placed[i].name)));
        ASSERT_NE(e, nullptr);
        uint32_t size = 0;
        xEntAsset* a = static_cast<xEntAsset*>(xSTFindAsset(id(placed[i].name), &size));
        a->pos = placed[i].pos;
        xEntInit(e, a);
        e->collType = placed[i].collType;
        xEntInitForType(e);
        xMat4x3Identity(&mats[i]);
        mats[i].pos = placed[i].pos;
        models[i] = {};
        models[i].mat = &mats[i];
        e->model = &models[i];
        e->bound.type = k_XBOUNDTYPE_SPHERE;
        if (i == 2) e->bupdate = [](xEnt* ent, xVec3* p) {
            ent->bound.sph = {*p, 20.0f};
            xBoundUpdate(&ent->bound);
            zGridUpdateEnt(ent);
        };
    }
    zSceneSetup();
    EXPECT_EQ(s->gravity, -50.0f);
    EXPECT_EQ(s->physicsFlags, 5);
    EXPECT_EQ(zGridInitted, 1);
    EXPECT_EQ(colls_grid.nx, 10);
    EXPECT_EQ(colls_grid.nz, 4);
    for (const Placed& p : placed) {
        xEnt* e = reinterpret_cast<xEnt*>(zSceneFindObject(id(p.name)));
        EXPECT_EQ(e->gridb.ingrid, p.ingrid) << p.name;
    }
    xEnt* platB = reinterpret_cast<xEnt*>(zSceneFindObject(id("PLAT_B")));
    EXPECT_EQ(platB->gridb.gx, 9);
    EXPECT_EQ(platB->gridb.gz, 3);
    // The next scene's init takes the grids down with the old scene.
    scenedisc::LeaveScene();
    scenedisc::EnterScene("TST1");
    EXPECT_EQ(zGridInitted, 0);
}

// A table in a companion package kept over a reload resolves again, into
// the models of the reloaded main package.
TEST(CollGeomReload, CompanionTableResolvesAgain)
{
    scenedisc::BuildFixtureDisc("collgeom_reload", 0xA000F);
    zSceneSetCompanionPackages(1);
    scenedisc::EnterScene("TST1");
    auto companionEntry = [] {
        for (uint32_t i = 0; i < zCollGeom_TableCount(); ++i) {
            const zCollGeomTable* t = zCollGeom_Table(i);
            if (t->num_entries == 1 && t->entries[0].baseModel == model("MODEL_C")) return t->entries[0];
        }
        return zCollGeomEntry{};
    };
    ASSERT_EQ(zCollGeom_TableCount(), 4u);
    zCollGeomEntry before = companionEntry();
    EXPECT_EQ(before.collModel, model("MODEL_A"));

    xSTUnLoadScene(kScene, 1);
    zSceneObjHashtableExit();
    xMemPopBase(sMemDepthJustQAVStart);
    zSceneInit(kScene, 1);

    ASSERT_EQ(zCollGeom_TableCount(), 4u);
    zCollGeomEntry after = companionEntry();
    ASSERT_NE(after.baseModel, nullptr);
    EXPECT_EQ(after.collModel, model("MODEL_A"));
    // The companion package's table comes first, as its package was opened first.
    EXPECT_EQ(zCollGeom_Table(0)->entries[0].baseModel, model("MODEL_C"));
    expectFixtureTables(1);
    scenedisc::LeaveScene();
    zSceneSetCompanionPackages(0);
    scenedisc::RemoveFixtureDisc("collgeom_reload");
}

}  // namespace
