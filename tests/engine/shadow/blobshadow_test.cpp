#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/shadow/xShadowSimple.h"
#include "sdk/gx/gx_types.h"
#include "tests/support/render_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

class Memory : public ::testing::Environment {
public:
    void SetUp() override { xMemInit(); }
};
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new Memory);

// A world of one upward triangle pair: a floor of the given size at height y,
// tilted about x by `tiltDeg`.
RpWorld* floorWorld(float size, float y, float tiltDeg = 0) {
    rwshapes::ShapeOptions o;
    o.size = size;
    RpWorld* w = rwshapes::makeFloorWorld(o);
    const float c = std::cos(tiltDeg * 3.14159265f / 180), s = std::sin(tiltDeg * 3.14159265f / 180);
    RpGeometry* g = w->geometry;
    RwV3d* v = g->morphTargets[0].verts;
    std::vector<RwV3d> moved(v, v + g->numVertices);
    for (RwV3d& p : moved) p = {p.x, y + p.y * c - p.z * s, p.y * s + p.z * c};
    RpPolygon polys[2] = {};
    for (int i = 0; i < 2 && i < int(g->triangles.size()); ++i)
        polys[i] = {{g->triangles[size_t(i)].vertIndex[0], g->triangles[size_t(i)].vertIndex[1],
                     g->triangles[size_t(i)].vertIndex[2]},
                    0,
                    0};
    RpWorld* out = RpWorldCreateFromTriangles(moved.data(), g->numVertices, polys, 2);
    RpWorldDestroy(w);
    return out;
}

// The scene the search walks: its environment's world and the collision grids.
struct Ground {
    xScene scene = {};
    xEnv env = {};
    explicit Ground(RpWorld* world) {
        env.geom = &env.ienv;
        env.ienv.world = world;
        scene.env = &env;
        g_xSceneCur = &scene;
        xBox box = {{50, 50, 50}, {-50, -50, -50}};
        xQuickCullInit(&box);
        xGridInit(&colls_grid, &box, 4, 4, 1);
        xGridInit(&colls_oso_grid, &box, 1, 1, 2);
        xGridInit(&npcs_grid, &box, 4, 4, 3);
        xShadowSimple_Init();
    }
    ~Ground() {
        for (xShadowSimpleQueue& q : sCollQueue) q = {};  // its entities are gone
        xShadowSimple_Render();  // empties the batch
        xGridKill(&colls_grid);
        xGridKill(&colls_oso_grid);
        xGridKill(&npcs_grid);
        g_xSceneCur = nullptr;
        if (env.ienv.world) RpWorldDestroy(env.ienv.world);
    }
};

// An entity with a model at pos (its frame is the shadow's position).
struct Caster {
    xMat4x3 mat[1];
    xModelInstance model = {};
    xEnt ent = {};
    xShadowSimpleCache cache;
    explicit Caster(xVec3 pos) {
        mat[0] = {};
        mat[0].right = {1, 0, 0}, mat[0].up = {0, 1, 0}, mat[0].at = {0, 0, 1};
        mat[0].pos = pos;
        model.mat = mat;
        model.shadowCache = 0;  // already looked up: no table search
        ent.model = &model;
        ent.base.flags = XBASE_RECSHADOW;
        xShadowSimple_CacheInit(&cache, &ent, 80);
    }
    void moveTo(xVec3 p) { mat[0].pos = p; }
};

TEST(BlobShadow, FirstUseSearchesAtOnceAndLiesOnTheGround) {
    Ground g(floorWorld(20, 0));
    Caster c({1, 3, 2});
    EXPECT_EQ(c.cache.flags & 0x4, 0x4);
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_EQ(c.cache.flags & 0x4, 0);
    EXPECT_NEAR(c.cache.height, 0.0f, 1e-4);
    EXPECT_EQ(c.cache.groundEnt, nullptr);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 6);
    EXPECT_NEAR(c.cache.quad[0].x, 1.5f, 1e-5);   // right corner: the size along x
    EXPECT_NEAR(c.cache.quad[1].z, 2.5f, 1e-5);   // forward corner
    EXPECT_NEAR(c.cache.quad[0].y, 0.02f, 1e-4);  // lifted above the ground
}

TEST(BlobShadow, NoGroundWithinReachCastsNoShadow) {
    Ground g(floorWorld(20, 0));
    Caster high({0, 11, 0});  // the search reaches 10 below (from 0.1 above)
    xShadowSimple_Add(&high.cache, &high.ent, 0.5f, 1.0f);
    EXPECT_EQ(high.cache.height, kShadowNoGround);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 0);
    const uint32_t before = high.cache.priority;
    xShadowSimple_Add(&high.cache, &high.ent, 0.5f, 1.0f);
    EXPECT_EQ(high.cache.priority, before + 2);  // still competing for searches
    EXPECT_EQ(sCollQueue[0].cache, &high.cache);
}

TEST(BlobShadow, GroundSteeperThan85DegreesIsIgnored) {
    struct Case {
        float tilt;
        bool ground;
    } cases[] = {{80, true}, {86, false}};
    for (const auto& k : cases) {
        Ground g(floorWorld(40, 0, k.tilt));
        Caster c({0, 0.05f, 0});
        xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
        EXPECT_EQ(c.cache.height != kShadowNoGround, k.ground) << k.tilt;
    }
}

TEST(BlobShadow, StandingStillGainsTwoAFrameAndMovingSix) {
    Ground g(floorWorld(20, 0));
    Caster c({0, 1, 0});
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_EQ(c.cache.priority, 0u);
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_EQ(c.cache.priority, 2u);
    xShadowSimple_Render();  // the queued search resets it
    EXPECT_EQ(c.cache.priority, 0u);
    c.moveTo({0.5f, 1, 0});
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_EQ(c.cache.priority, 6u);
    // Walking off its ground triangle adds 20.
    xShadowSimple_Render();
    c.moveTo({30, 1, 0});
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_EQ(c.cache.priority, 26u);
}

TEST(BlobShadow, The65thShadowIsNotDrawn) {
    Ground g(floorWorld(40, 0));
    std::vector<std::unique_ptr<Caster>> casters;
    for (int i = 0; i < 65; ++i) {
        casters.push_back(std::make_unique<Caster>(xVec3{-15.0f + 0.4f * i, 1, 0}));
        xShadowSimple_Add(&casters.back()->cache, &casters.back()->ent, 0.2f, 1.0f);
    }
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 64 * 6);
}

// Three entities ask for a search in one frame: the two most urgent wait in
// the queue; the least urgent, and one pushed out, are placed with their old ground.
TEST(BlobShadow, QueueKeepsTheTwoMostUrgent) {
    Ground g(floorWorld(20, 0));
    Caster a({-2, 1, 0}), b({0, 1, 0}), c({2, 1, 0});
    for (Caster* k : {&a, &b, &c}) xShadowSimple_Add(&k->cache, &k->ent, 0.5f, 1.0f);
    xShadowSimple_Render();
    a.cache.priority = 10, b.cache.priority = 20, c.cache.priority = 30;
    xShadowSimple_Add(&a.cache, &a.ent, 0.5f, 1.0f);  // 12: takes the first slot
    xShadowSimple_Add(&b.cache, &b.ent, 0.5f, 1.0f);  // 22: displaces a; the last slot was empty
    EXPECT_EQ(sCollQueue[0].cache, &b.cache);
    EXPECT_EQ(sCollQueue[1].cache, &a.cache);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 0);
    xShadowSimple_Add(&c.cache, &c.ent, 0.5f, 1.0f);  // 32: a, in the last slot, is placed now
    EXPECT_EQ(sCollQueue[0].cache, &c.cache);
    EXPECT_EQ(sCollQueue[1].cache, &b.cache);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 6);
    xShadowSimple_Add(&a.cache, &a.ent, 0.5f, 1.0f);  // now below both: placed at once
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 12);
    xShadowSimple_Render();
    EXPECT_EQ(c.cache.priority, 0u);
    EXPECT_EQ(sCollQueue[0].cache, nullptr);
}

// A shadow on a moving platform follows it between searches.
TEST(BlobShadow, FollowsAMovingPlatform) {
    Ground g(nullptr);
    RpClump* box = rwshapes::makeBox({});
    Caster platform({0, 0, 0});
    platform.model.data = box->atomics[0];
    platform.ent.bound.type = k_XBOUNDTYPE_SPHERE;
    platform.ent.bound.sph = {{0, 0, 0}, 1};
    xQuickCullForBound(&platform.ent.bound.qcd, &platform.ent.bound);
    xGridBoundInit(&platform.ent.gridb, &platform.ent);
    ASSERT_TRUE(xGridAdd(&colls_grid, &platform.ent));
    Caster rider({0, 1, 0});
    xShadowSimple_Add(&rider.cache, &rider.ent, 0.3f, 1.0f);
    ASSERT_EQ(rider.cache.groundEnt, &platform.ent);
    EXPECT_NEAR(rider.cache.height, 0.5f, 1e-4);  // the box's top
    // The platform rises with its rider; without a new search the shadow goes along.
    platform.moveTo({0, 2, 0});
    rider.moveTo({0, 3, 0});
    xShadowSimple_Add(&rider.cache, &rider.ent, 0.3f, 1.0f);
    EXPECT_NEAR(rider.cache.height, 2.5f, 1e-4);
    xGridRemove(&platform.ent.gridb);
    RpClumpDestroy(box);
}

// A ground entity turned so that the stored normal lies flat: the slopes stay
// finite (the division by the normal's y is guarded).
TEST(BlobShadow, FlatLyingNormalGivesFiniteSlopes) {
    Ground g(nullptr);
    Caster ground({0, 0, 0}), c({0, 1, 0});
    c.cache.flags = 0;
    c.cache.height = 0.5f;
    c.cache.groundEnt = &ground.ent;
    c.cache.groundNormal = {1, 0, 0};
    xShadowSimple_CalcCorners(&c.cache, &c.ent, 0.5f, 1.0f);
    EXPECT_TRUE(std::isfinite(c.cache.slopeX));
    EXPECT_TRUE(std::isfinite(c.cache.slopeZ));
    for (const xVec3& q : c.cache.quad) EXPECT_TRUE(std::isfinite(q.y));
}

// The round spot's texture makes the blob round: its middle darkens the
// ground by the shadow's alpha, while near the square's corners (outside the
// spot's circle) the ground stays as it was; a blob without a texture
// darkens the whole square.
TEST(BlobShadow, RoundSpotDarkensItsMiddleNotTheSquaresCorners) {
    RwTexture* spot = rwshapes::makeTexture("shadow_round", GX_TF_RGBA8, 32, 32, rwshapes::Pattern::Blob,
                                            {255, 255, 255, 255});
    ASSERT_NE(spot, nullptr);
    struct Case {
        const char* name;
        RwRaster* raster;
        int middle, nearCorner;  // red of the floor (200) after the shadow
    };
    const Case cases[] = {
        {"round spot", RwTextureGetRaster(spot), 138, 200},
        {"no texture", nullptr, 137, 137},
    };
    for (const Case& c : cases) {
        Ground g(floorWorld(20, 0));
        // Straight above the origin, looking down: +x is to the left.
        renderfixture::View view({0, 6, 0}, 64);
        RwV3d right = {1, 0, 0};
        RwFrameRotate(view.frame, &right, 90.0f, rwCOMBINEREPLACE);
        RwV3d eye = {0, 6, 0};
        RwFrameTranslate(view.frame, &eye, rwCOMBINEPOSTCONCAT);
        Caster caster({0, 1, 0});
        caster.cache.raster = c.raster;
        view.begin({200, 200, 200, 255});
        xShadowSimple_Add(&caster.cache, &caster.ent, 1.5f, 1.0f);  // corners 1.5 along x and z
        xShadowSimple_Render();
        view.end();
        EXPECT_EQ(renderfixture::chan(view.pixel(33, 33), 0), c.middle) << c.name;
        // 1.25 along x: inside the square, outside the spot's circle.
        EXPECT_EQ(renderfixture::chan(view.pixel(19, 32), 0), c.nearCorner) << c.name;
        EXPECT_EQ(renderfixture::chan(view.pixel(45, 32), 0), c.nearCorner) << c.name;
        EXPECT_EQ(renderfixture::chan(view.pixel(32, 4), 0), 200) << c.name;  // beyond the square
    }
    RwTextureDestroy(spot);
}

}  // namespace
