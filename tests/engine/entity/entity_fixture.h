#pragma once
// Entities for the entity tests: each with its own asset, model instance and
// frame matrix, initialised through the entity code, in a scene with a floor
// slab world and the three collision grids set up over it.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/grid/zGrid.h"
#include "sdk/rw/rp_clump.h"
#include "tests/engine/collision/world_fixture.h"
#include "tools/common/rw_shapes.h"

struct TestEnt {
    explicit TestEnt(xEnt* into) : ent(into ? *into : own) {}
    xEntAsset asset = {};
    xEnt own = {};
    xEnt& ent;  // own, or a record of a larger object that begins with it
    xEntFrame frame = {};
    xEntCollis collis = {};
    xModelInstance model = {};
    xMat4x3 mat[2] = {};  // frame and one bone
};

struct EntityWorld {
    std::unique_ptr<WorldEnv> world;
    xScene scene = {};
    std::vector<std::unique_ptr<TestEnt>> ents;
    std::vector<RpClump*> clumps;
    std::vector<xEnt*> statics, dynamics, npcs;

    // A world mesh (none: no world), grids over (-20..20) in x and z.
    explicit EntityWorld(const worldtool::Mesh* mesh = nullptr, bool tree = false)
    {
        if (mesh) {
            world = std::make_unique<WorldEnv>(*mesh, tree);
            scene.env = &world->env;
        }
        scene.gravity = -50.0f;
        xBox all = {{40, 40, 40}, {-40, -40, -40}};
        xQuickCullInit(&all);
        xEntSceneInit();
    }
    ~EntityWorld()
    {
        if (zGridInitted) zGridExit(nullptr);
        for (RpClump* c : clumps) RpClumpDestroy(c);
    }
    EntityWorld(const EntityWorld&) = delete;
    EntityWorld& operator=(const EntityWorld&) = delete;

    // The grids over the box of all entities so far (as the scene set-up builds them).
    void buildGrids()
    {
        xBox* all = xEntGetAllEntsBox();
        all->lower = {std::min(all->lower.x, -20.0f), all->lower.y, std::min(all->lower.z, -20.0f)};
        all->upper = {std::max(all->upper.x, 20.0f), all->upper.y, std::max(all->upper.z, 20.0f)};
        if (zGridInitted) zGridExit(nullptr);
        gGridIterActive = 0;
        zGridInitted = 1;
        xGridInit(&colls_grid, all, 8, 8, 1);
        xGridInit(&colls_oso_grid, all, 2, 2, 2);
        xGridInit(&npcs_grid, all, 4, 4, 3);
        for (auto& t : ents) place(t->ent);
    }

    // Bound and grid from the model's position.
    void place(xEnt& e)
    {
        if (e.bupdate && e.model) e.bupdate(&e, &e.model->mat[0].pos);
        zGridUpdateEnt(&e);
    }

    // An entity at pos with a model (a box of the given size, per-triangle
    // when collLev is 5) and a frame; sphere bound of radius r when r > 0,
    // else an axis-aligned box bound of the model's box.
    TestEnt& make(uint32_t id, uint8_t baseType, uint8_t collType, xVec3 pos, float r, float size = 1.0f,
                  xEnt* into = nullptr)
    {
        ents.push_back(std::make_unique<TestEnt>(into));
        TestEnt& t = *ents.back();
        t.asset.base = {id, baseType, 0, 0x1};
        t.asset.flags = XENT_VISIBLE;
        t.asset.pos = pos;
        t.asset.scale = {1, 1, 1};
        t.asset.redMult = t.asset.greenMult = t.asset.blueMult = 1;
        t.asset.seeThru = 1;
        xEntInit(&t.ent, &t.asset);
        t.ent.collType = collType;
        xEntInitForType(&t.ent);
        rwshapes::ShapeOptions o;
        o.size = size;
        clumps.push_back(rwshapes::makeBox(o));
        xMat4x3Identity(&t.mat[0]);
        xMat4x3Identity(&t.mat[1]);
        t.mat[0].pos = pos;
        t.model.data = clumps.back()->atomics[0];
        t.model.mat = t.mat;
        t.model.flags = 0x3;
        t.model.redMultiplier = t.model.greenMultiplier = t.model.blueMultiplier = t.model.alpha = 1;
        t.ent.model = &t.model;
        t.ent.frame = &t.frame;
        t.frame.mat = t.mat[0];
        t.frame.oldmat = t.mat[0];
        if (r > 0) {
            t.ent.bound.type = k_XBOUNDTYPE_SPHERE;
            t.ent.bound.sph = {pos, r};
            t.ent.bupdate = nullptr;  // keep the given sphere where it is placed
            t.ent.bound.sph.center = pos;
        } else {
            t.ent.bound.type = k_XBOUNDTYPE_BOX;
            float h = size / 2;
            t.ent.bound.box.box = {pos + xVec3{h, h, h}, pos - xVec3{h, h, h}};
        }
        xBoundUpdate(&t.ent.bound);
        if (collType == XENT_COLLTYPE_STAT) statics.push_back(&t.ent);
        if (collType == XENT_COLLTYPE_DYN) dynamics.push_back(&t.ent);
        if (collType == XENT_COLLTYPE_NPC) npcs.push_back(&t.ent);
        return t;
    }

    // The entity checks everything and is pushed by everything, through the
    // record given to it.
    void giveCollis(TestEnt& t, uint8_t check = 0x2E, uint8_t pen = 0x2E)
    {
        t.ent.collis = &t.collis;
        t.collis.checkMask = check;
        t.collis.penMask = pen;
    }

    // Lists for the list searches.
    void fillLists()
    {
        scene.statics = statics.data();
        scene.staticCount = uint16_t(statics.size());
        scene.dynamics = dynamics.data();
        scene.dynamicCount = uint16_t(dynamics.size());
        scene.npcs = npcs.data();
        scene.npcCount = uint16_t(npcs.size());
    }
};

inline worldtool::Mesh floorMesh(float top = 0.0f)
{
    worldtool::Mesh m;
    worldtool::addBox(m, {-20, top - 1, -20}, {20, top, 20}, 1);
    for (auto& t : m.tris) t.flags = 0x4;
    return m;
}
