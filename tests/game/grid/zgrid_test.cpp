/*
 * Builds small scenes of bare entities and checks how zGridInit sizes the collision grids, which
 * grid an entity joins, and what later takes it out or keeps it in. Entities are added first;
 * GridScene::init then hands their array to the scene, sets up the quick cull from the box of all
 * entities and builds the grids last. The grids are globals shared by the tests, so the fixture's
 * destructor takes them down unless the test has already done so.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/grid/zGrid.h"
#include "game/scene/zScene.h"

namespace {

// A scene of bare entities, each with a model frame and its own asset.
struct GridScene {
    zScene scene = {};
    struct Ent {
        xEntAsset asset = {};
        xEnt ent = {};
        xModelInstance model = {};
        xMat4x3 mat = {};
    };
    // Held by pointer, because the entity, its asset, model and matrix point at one another and
    // must not move when the vector grows.
    std::vector<std::unique_ptr<Ent>> ents;
    std::vector<xBase*> objects;

    GridScene() { xEntSceneInit(); }
    ~GridScene()
    {
        if (zGridInitted) zGridExit(&scene);
    }

    xEnt* add(uint8_t baseType, uint8_t collType, xVec3 pos, float r = 0.5f)
    {
        ents.push_back(std::make_unique<Ent>());
        Ent& e = *ents.back();
        // The id is the count after the push, so ids start at 1; failed expectations print it to
        // tell the entities apart.
        e.asset.base = {uint32_t(ents.size()), baseType, 0, 1};
        e.asset.pos = pos;
        xEntInit(&e.ent, &e.asset);
        // Set between the two init calls, so that the test's collision type is in place when
        // xEntInitForType runs.
        e.ent.collType = collType;
        xEntInitForType(&e.ent);
        xMat4x3Identity(&e.mat);
        e.mat.pos = pos;
        e.model.mat = &e.mat;
        e.ent.model = &e.model;
        e.ent.bound.type = k_XBOUNDTYPE_SPHERE;
        e.ent.bound.sph = {pos, r};
        // Moving goes through here: the sphere's centre and the bound are brought up to date
        // before zGridUpdateEnt looks for the new cell.
        e.ent.bupdate = [](xEnt* ent, xVec3* p) {
            ent->bound.sph.center = *p;
            xBoundUpdate(&ent->bound);
            zGridUpdateEnt(ent);
        };
        objects.push_back(&e.ent.base);
        return &e.ent;
    }
    void init()
    {
        // The scene borrows the vector's storage, so an add() after init() could reallocate it and
        // leave the scene with a stale pointer.
        scene.objects = objects.data();
        scene.objectCount = uint32_t(objects.size());
        xQuickCullInit(xEntGetAllEntsBox());
        zGridInit(&scene);
    }
};

struct SizeCase {
    xVec3 lower, upper;  // the box of all entities
    uint16_t nx, nz, osoNx, osoNz, npcNx, npcNz;
    float cellX, cellZ, maxr;
};

class GridSizes : public ::testing::TestWithParam<SizeCase> {};

// In the first row 250 / 25 gives cells 10 wide and 5 / 1 gives 5 deep; maxr is a quarter of the
// shorter side, 1.25. In the second, 1000 / 32 = 31.25 and a quarter is 7.8125. A box without
// extent still gets one cell, of size 0.
TEST_P(GridSizes, FromTheBoxOfAllEntities)
{
    const SizeCase& c = GetParam();
    GridScene g;
    g.add(11, XENT_COLLTYPE_STAT, c.lower);
    g.add(11, XENT_COLLTYPE_STAT, c.upper);
    g.init();
    EXPECT_EQ(colls_grid.nx, c.nx);
    EXPECT_EQ(colls_grid.nz, c.nz);
    EXPECT_FLOAT_EQ(colls_grid.csizex, c.cellX);
    EXPECT_FLOAT_EQ(colls_grid.csizez, c.cellZ);
    EXPECT_FLOAT_EQ(colls_grid.maxr, c.maxr);
    EXPECT_EQ(colls_oso_grid.nx, c.osoNx);
    EXPECT_EQ(colls_oso_grid.nz, c.osoNz);
    EXPECT_FLOAT_EQ(colls_oso_grid.minx, c.lower.x - 1.0f);
    EXPECT_FLOAT_EQ(colls_oso_grid.maxz, c.upper.z + 3.4567f);
    EXPECT_EQ(npcs_grid.nx, c.npcNx);
    EXPECT_EQ(npcs_grid.nz, c.npcNz);
    // The entities have radius 0.5, yet this edge is at the position itself: the box is made of
    // centres, without radii.
    EXPECT_FLOAT_EQ(npcs_grid.minx, c.lower.x);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridSizes,
    ::testing::Values(SizeCase{{0, 0, 0}, {250, 1, 5}, 25, 1, 4, 1, 12, 1, 10, 5, 1.25f},
                      SizeCase{{-500, 0, -500}, {500, 1, 500}, 32, 32, 8, 8, 16, 16, 31.25f, 31.25f, 7.8125f},
                      SizeCase{{0, 0, 0}, {0, 0, 0}, 1, 1, 1, 1, 1, 1, 0, 0, 0}));

// The first two entities span the same 250 by 5 box as the first size case, so the fine cells are
// 10 by 5 and maxr is 1.25. An oversize of 1 still has a cell for edge, in the second grid, but
// none for bigNpc.
TEST(ZGrid, EachEntityJoinsItsGrid)
{
    GridScene g;
    g.add(11, XENT_COLLTYPE_STAT, {0, 0, 0});
    g.add(11, XENT_COLLTYPE_STAT, {250, 0, 5});
    xEnt* small = g.add(11, XENT_COLLTYPE_STAT, {10, 0, 2}, 1.2f);
    xEnt* edge = g.add(11, XENT_COLLTYPE_STAT, {20, 0, 2}, 1.25f);  // maxr: too big for the fine grid
    xEnt* huge = g.add(11, XENT_COLLTYPE_STAT, {30, 0, 2}, 40.0f);
    xEnt* npc = g.add(43, XENT_COLLTYPE_NPC, {40, 0, 2});
    xEnt* bigNpc = g.add(43, XENT_COLLTYPE_NPC, {40, 0, 2}, 10.0f);
    xEnt* trigger = g.add(1, XENT_COLLTYPE_TRIG, {50, 0, 2});
    xEnt* ui = g.add(32, XENT_COLLTYPE_STAT, {50, 0, 2});
    xEnt* pickup = g.add(4, XENT_COLLTYPE_NONE, {60, 0, 2});
    xEnt* unseen = g.add(11, XENT_COLLTYPE_NONE, {60, 0, 2});
    g.init();
    struct Want {
        xEnt* e;
        uint8_t ingrid, oversize;
        bool inCell;
    };
    const Want wants[] = {
        {small, 1, 0, true},  {edge, 2, 1, true},     {huge, 2, 2, false},   {npc, 3, 0, true},
        {bigNpc, 3, 1, false}, {trigger, 0, 0, false}, {ui, 0, 0, false},     {pickup, 1, 0, true},
        {unseen, 0, 0, false},
    };
    for (const Want& w : wants) {
        EXPECT_EQ(w.e->gridb.ingrid, w.ingrid) << w.e->base.id;
        if (w.ingrid) {
            EXPECT_EQ(w.e->gridb.oversize, w.oversize) << w.e->base.id;
        }
        // A gx of 0xFFFF marks an entity without a cell, which holds both outside the grids and
        // for one too big for any cell.
        EXPECT_EQ(w.e->gridb.gx != 0xFFFF, w.inCell) << w.e->base.id;
    }
    // Moving changes the cell within its grid; a later change of size does not change the grid.
    small->bound.sph.r = 30;
    xVec3 p = {200, 0, 2};
    // 200 / 10 puts it in column 20. Its radius of 30 is now far above maxr, but the update keeps
    // it in grid 1.
    small->bupdate(small, &p);
    EXPECT_EQ(small->gridb.ingrid, 1);
    EXPECT_EQ(small->gridb.gx, 20);
    // Nothing needs to find it any more: it leaves the grid.
    small->chkby = 0;
    zGridUpdateEnt(small);
    EXPECT_EQ(small->gridb.ingrid, 0);

    // Exit must clear the entities' own marks too, not just the global flag; the fixture's
    // destructor then sees the flag at 0 and does not exit twice.
    zGridExit(&g.scene);
    EXPECT_EQ(zGridInitted, 0);
    EXPECT_EQ(pickup->gridb.ingrid, 0);
    zGridUpdateEnt(pickup);  // after exit: nothing
    EXPECT_EQ(pickup->gridb.ingrid, 0);
}

TEST(ZGrid, ShadowModelsStayInTheGrids)
{
    GridScene g;
    xEnt* sheet = g.add(11, XENT_COLLTYPE_NONE, {0, 0, 0});
    // Must be set before init(), which decides on the shadow flags. The asset itself is not const,
    // so writing through the cast is well defined.
    const_cast<xEntAsset*>(sheet->asset)->modelInfoID = xStrHash("metal_sheets");
    // Same types as the sheet but no model name, so it shows that the name alone makes the
    // difference.
    xEnt* plain = g.add(11, XENT_COLLTYPE_NONE, {5, 0, 0});
    g.init();
    EXPECT_TRUE(sheet->chkby & XENT_CHKBY_KEEP_IN_GRID);
    EXPECT_TRUE(sheet->base.flags & XBASE_RECSHADOW);
    EXPECT_TRUE(sheet->asset->base.flags & XBASE_RECSHADOW);
    EXPECT_NE(sheet->gridb.ingrid, 0);
    EXPECT_EQ(plain->gridb.ingrid, 0);
}

}  // namespace
