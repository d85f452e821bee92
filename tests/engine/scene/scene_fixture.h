#pragma once
// A small scene for the query tests: a floor slab (top at y = 0 over
// x, z in -10..10, material 1) as a world or a tree level, the three
// collision grids over it and entities filed into them as the game files
// them (NPCs in their grid, others in the fine grid unless too big).
#include <cstring>
#include <memory>
#include <vector>

#include "engine/collision/xBound.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "sdk/rw/rp_clump.h"
#include "tests/engine/collision/world_fixture.h"
#include "tools/common/rw_shapes.h"

inline worldtool::Mesh floorSlab(uint8_t triFlags = 0x4)
{
    worldtool::Mesh m;
    worldtool::addBox(m, {-10, -1, -10}, {10, 0, 10}, 1);
    for (auto& t : m.tris) t.flags = triFlags;
    return m;
}

struct SceneFixture {
    WorldEnv world;
    xScene scene = {};
    std::vector<std::unique_ptr<xEnt>> ents;
    std::vector<RpClump*> clumps;
    std::vector<std::unique_ptr<xModelInstance>> models;
    std::vector<std::unique_ptr<xMat4x3>> frames;

    explicit SceneFixture(bool tree, uint8_t triFlags = 0x4) : world(floorSlab(triFlags), tree)
    {
        scene.env = &world.env;
        xBox all = {{20, 20, 20}, {-20, -5, -20}};
        xQuickCullInit(&all);
        xBox grid = {{10, 10, 10}, {-10, -1, -10}};
        xGridInit(&colls_grid, &grid, 4, 4, 1);      // cells of 5, quarter 1.25
        xGridInit(&colls_oso_grid, &grid, 2, 2, 2);  // cells of 10, quarter 2.5
        xGridInit(&npcs_grid, &grid, 2, 2, 3);
    }
    ~SceneFixture()
    {
        xGridKill(&colls_grid);
        xGridKill(&colls_oso_grid);
        xGridKill(&npcs_grid);
        for (RpClump* c : clumps) RpClumpDestroy(c);
    }
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    xEnt* add(xEnt* e)
    {
        xBoundUpdate(&e->bound);
        xGridBoundInit(&e->gridb, e);
        if (e->collType == XENT_COLLTYPE_NPC)
            xGridAdd(&npcs_grid, e);
        else if (!xGridEntIsTooBig(&colls_grid, e))
            xGridAdd(&colls_grid, e);
        else
            xGridAdd(&colls_oso_grid, e);
        return e;
    }
    xEnt* blank(uint32_t id, uint8_t collType, uint8_t chkby)
    {
        ents.push_back(std::make_unique<xEnt>());
        xEnt* e = ents.back().get();
        e->base.id = id;
        e->collType = collType;
        e->chkby = chkby;
        return e;
    }
    xEnt* sphere(uint32_t id, uint8_t collType, uint8_t chkby, xVec3 c, float r)
    {
        xEnt* e = blank(id, collType, chkby);
        e->bound.type = k_XBOUNDTYPE_SPHERE;
        e->bound.sph = {c, r};
        return add(e);
    }
    xEnt* box(uint32_t id, uint8_t collType, uint8_t chkby, xVec3 lower, xVec3 upper)
    {
        xEnt* e = blank(id, collType, chkby);
        e->bound.type = k_XBOUNDTYPE_BOX;
        e->bound.box.box = {upper, lower};
        return add(e);
    }
    // A per-triangle entity: a 2-unit box model centred at c, in a sphere bound of radius r.
    xEnt* modelBox(uint32_t id, uint8_t chkby, xVec3 c, float r, uint8_t moreFlags)
    {
        rwshapes::ShapeOptions o;
        o.size = 2;
        clumps.push_back(rwshapes::makeBox(o));
        models.push_back(std::make_unique<xModelInstance>());
        frames.push_back(std::make_unique<xMat4x3>());
        xMat4x3* m = frames.back().get();
        xMat4x3Identity(m);
        m->pos = c;
        xModelInstance* model = models.back().get();
        model->data = clumps.back()->atomics[0];
        model->mat = m;
        xEnt* e = blank(id, XENT_COLLTYPE_STAT, chkby);
        e->collLev = 5;
        e->moreFlags = moreFlags;
        e->model = model;
        e->bound.type = k_XBOUNDTYPE_SPHERE;
        e->bound.sph = {c, r};
        return add(e);
    }
};

inline xRay3 segment(xVec3 origin, xVec3 dir, float maxT)
{
    return xRay3{origin, dir, 0.0f, maxT, XRAY3_USE_MIN | XRAY3_USE_MAX};
}
