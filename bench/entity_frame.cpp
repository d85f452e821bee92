// One frame of 200 entities moving under gravity over a world of about 50k
// triangles, colliding with it, with 60 still props (20 of them tested by
// their models' triangles) and with each other through the collision grids.
// Prints the frame time as a share of the console's 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "game/grid/zGrid.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/world/rpcollis_tree.h"
#include "sdk/rw/world/rpworld.h"
#include "tools/common/rw_shapes.h"
#include "tools/common/world_writer.h"

namespace {
// Builds one crowded scene and times how long its moving entities take to update for a frame. The
// first call to scene() creates the world, the shapes, the movers and the still objects, then
// registers them all in the collision grids; later calls return the same scene. The benchmark
// updates only the movers, while the still objects are there to be hit. Positions carry on from
// one iteration to the next, so successive frames are not identical, though the starting layout
// is.
constexpr double kFrameNs = 16.7e6;
constexpr int kMovers = 200;
constexpr int kProps = 40;
constexpr int kStatues = 20;
constexpr int kCells = 158;  // 2 * 158^2 = 49928 triangles
constexpr float kDt = 1.0f / 60.0f;

// The entity first, so that its hooks find their owner.
struct Ent {
    xEnt ent = {};
    xEntAsset asset = {};
    xEntFrame frame = {};
    xEntCollis collis = {};
    xModelInstance model = {};
    xMat4x3 mat = {};
    float heading = 0;
};

struct Scene {
    std::vector<uint8_t> worldData;
    xEnv env = {};
    xScene scene = {};
    std::vector<std::unique_ptr<Ent>> ents;
    RpClump* box = nullptr;
    RpClump* statue = nullptr;
    std::vector<xEnt*> npcs;
};

// Each mover walks a circle of its own.
void walk(xEnt* e, xScene*, float dt, xEntFrame* f)
{
    // Valid only while ent stays the first member of Ent, so that both share one address.
    Ent* owner = reinterpret_cast<Ent*>(e);
    // Moving at 4 units a second while turning 0.8 radians a second traces a circle of radius 4 /
    // 0.8 = 5 units when nothing gets in the way. At 1/60 s that is a step of about 0.067 units
    // per frame.
    owner->heading += 0.8f * dt;
    f->mode |= XENT_FRAME_DPOS;
    f->dpos = {4.0f * dt * std::cos(owner->heading), 0.0f, 4.0f * dt * std::sin(owner->heading)};
}

Ent& add(Scene& s, uint32_t id, uint8_t collType, xVec3 pos, RpClump* clump)
{
    // Each Ent has its own allocation because the entity, its frame and its model point at one
    // another's storage, and npcs keeps raw pointers; growth of the vector must not move them.
    s.ents.push_back(std::make_unique<Ent>());
    Ent& t = *s.ents.back();
    t.asset.base = {id, 11, 0, 1};
    t.asset.pos = pos;
    t.asset.scale = {1, 1, 1};
    xEntInit(&t.ent, &t.asset);
    t.ent.collType = collType;
    xEntInitForType(&t.ent);
    xMat4x3Identity(&t.mat);
    t.mat.pos = pos;
    t.model.data = clump->atomics[0];
    t.model.mat = &t.mat;
    t.model.flags = 0x3;
    t.ent.model = &t.model;
    t.ent.frame = &t.frame;
    // The current and previous matrices start equal, so the first update does not see a jump from
    // the origin.
    t.frame.mat = t.mat;
    t.frame.oldmat = t.mat;
    t.ent.bound.type = k_XBOUNDTYPE_SPHERE;
    t.ent.bound.sph = {pos, 0.7f};
    return t;
}

Scene& scene()
{
    static std::unique_ptr<Scene> s;
    // The benchmark function may run several times; the engine set-up and the grids must be done
    // just once.
    if (s) return *s;
    xMemInit();
    xMath3Init();
    s = std::make_unique<Scene>();
    worldtool::Mesh mesh;
    worldtool::addHeightfield(mesh, kCells, 1.0f, 2.0f);
    s->worldData = worldtool::writeWorld(mesh);
    s->env.geom = &s->env.ienv;
    s->env.ienv.world = RpWorldStreamReadMemory(s->worldData.data(), uint32_t(s->worldData.size()));
    s->scene.env = &s->env;
    s->scene.gravity = -50.0f;
    s->scene.physicsFlags = 1;

    rwshapes::ShapeOptions o;
    o.size = 1.0f;
    s->box = rwshapes::makeBox(o);
    o.size = 2.0f;
    o.segments = 12;
    s->statue = rwshapes::makeSphere(o);
    // Only the statue needs this collision data, as only statues are tested by triangles.
    RpCollisionGeometryBuildData(s->statue->atomics[0]->geometry, nullptr);

    xEntSceneInit();
    uint32_t seed = 99;
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    // Movers in a 40 x 40 patch, close enough to meet each other.
    for (int i = 0; i < kMovers; ++i) {
        // Braces evaluate their items left to right, so x is drawn before z and the fixed seed
        // gives the same layout with any compiler.
        Ent& m = add(*s, uint32_t(1000 + i), XENT_COLLTYPE_NPC, {rnd(60, 100), 3.0f, rnd(60, 100)}, s->box);
        // Set after add() returns, so that the type set-up inside it cannot overwrite these
        // values.
        m.ent.chkby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        m.ent.penby = XENT_COLLTYPE_NPC;
        m.ent.pflags = XENT_PHYS_MOVE | XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY;
        m.ent.move = walk;
        m.ent.collis = &m.collis;
        m.collis.checkMask = 0x2E;
        m.collis.penMask = 0x2E;
        m.heading = rnd(0, 6.28f);
        s->npcs.push_back(&m.ent);
    }
    for (int i = 0; i < kProps + kStatues; ++i) {
        // Indices 0 to 39 are box props and 40 to 59 are statues.
        bool statue = i >= kProps;
        Ent& p = add(*s, uint32_t(5000 + i), XENT_COLLTYPE_STAT, {rnd(60, 100), 1.5f, rnd(60, 100)},
                     statue ? s->statue : s->box);
        p.ent.chkby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        p.ent.penby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        // With no hook, the registration loop below falls back to xBoundUpdate for these objects.
        p.ent.bupdate = nullptr;
        if (statue) {
            p.ent.collLev = k_XENT_COLLLEV_TRIANGLES;
            p.ent.bound.sph.r = 1.0f;
        }
    }
    // The quick cull and the grids over the whole world, as the scene set-up builds them.
    xBox all = {{float(kCells), 10, float(kCells)}, {0, -10, 0}};
    xQuickCullInit(&all);
    *xEntGetAllEntsBox() = all;
    zGridInitted = 1;
    // Over 158 units a side, the three grids have cells of about 9.9, 79 and 19.75 units. They
    // must exist before the loop below enters the entities.
    xGridInit(&colls_grid, &all, 16, 16, 1);
    xGridInit(&colls_oso_grid, &all, 2, 2, 2);
    xGridInit(&npcs_grid, &all, 8, 8, 3);
    // Each bound is brought up to date before its entity goes into a grid, as the grid places it
    // from its current state.
    for (auto& e : s->ents) {
        if (e->ent.bupdate)
            e->ent.bupdate(&e->ent, &e->mat.pos);
        else
            xBoundUpdate(&e->ent.bound);
        zGridUpdateEnt(&e->ent);
    }
    return *s;
}

double gFraction = 0;

void BM_EntityFrame(benchmark::State& st)
{
    Scene& s = scene();
    double totalNs = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        for (xEnt* e : s.npcs) e->update(e, &s.scene, kDt);
        totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    int64_t contacts = 0;
    // Leaves out six entries per mover, so only those beyond the first six count. The lists hold
    // the last frame's results alone.
    for (xEnt* e : s.npcs) contacts += e->collis->count - 6;
    benchmark::DoNotOptimize(contacts);
    // Average over the run: 334 ms for 100 frames is 3.34 ms each, or 0.2 of the console's frame.
    // Each run overwrites the value, so main prints the last one.
    gFraction = totalNs / static_cast<double>(st.iterations()) / kFrameNs;
    st.counters["frame_fraction"] = gFraction;
    st.counters["contacts_last_frame"] = double(contacts);
    st.counters["world_triangles"] = RpWorldGetNumTriangles(s.env.ienv.world);
}
BENCHMARK(BM_EntityFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("entity frame time / 16.7 ms = %.3f\n", gFraction);
    return 0;
}
