#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/xBound.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/env/xEnv.h"
#include "engine/grid/xGrid.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"
#include "engine/shadow/xShadow.h"
#include "platform/memory/iHeapHooks.h"
#include "tests/support/render_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

using renderfixture::chan;

// A world of upward squares (x, z, half-size) at height y, and optionally a wall.
RpWorld* squaresWorld(const std::vector<std::array<float, 3>>& squares, float y, bool wall = false) {
    std::vector<RwV3d> v;
    std::vector<RpPolygon> p;
    auto quad = [&](RwV3d a, RwV3d b, RwV3d c, RwV3d d) {
        const RwUInt32 i = static_cast<RwUInt32>(v.size());
        v.insert(v.end(), {a, b, c, d});
        p.push_back({{i, i + 1, i + 2}, 0, 0});
        p.push_back({{i, i + 2, i + 3}, 0, 0});
    };
    // Corners wound counter-clockwise seen from above: the normal points up.
    for (const auto& s : squares)
        quad({s[0] - s[2], y, s[1] - s[2]}, {s[0] - s[2], y, s[1] + s[2]}, {s[0] + s[2], y, s[1] + s[2]},
             {s[0] + s[2], y, s[1] - s[2]});
    if (wall) quad({-1, -5, 0.5f}, {1, -5, 0.5f}, {1, 5, 0.5f}, {-1, 5, 0.5f});
    return RpWorldCreateFromTriangles(v.data(), static_cast<RwInt32>(v.size()), p.data(), static_cast<RwInt32>(p.size()));
}

struct Level {
    xScene scene = {};
    xEnv env = {};
    explicit Level(RpWorld* world) {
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
        xShadowInit();
    }
    ~Level() {
        for (xShadowSimpleQueue& q : sCollQueue) q = {};  // its entities are gone
        xShadowSimple_Render();
        xGridKill(&colls_grid);
        xGridKill(&colls_oso_grid);
        xGridKill(&npcs_grid);
        g_xSceneCur = nullptr;
        if (env.ienv.world) RpWorldDestroy(env.ienv.world);
    }
};

struct Caster {
    RpClump* clump;
    xMat4x3 mat[1];
    xModelInstance model = {};
    xEnt ent = {};
    Caster(xVec3 pos, uint8_t baseType = 6) {
        rwshapes::ShapeOptions o;
        o.size = 0.5f;
        clump = rwshapes::makeBox(o);
        mat[0] = {};
        mat[0].right = {1, 0, 0}, mat[0].up = {0, 1, 0}, mat[0].at = {0, 0, 1};
        mat[0].pos = pos;
        model.data = clump->atomics[0];
        model.mat = mat;
        model.flags = 0x1;
        model.alpha = 1.0f;
        model.redMultiplier = model.greenMultiplier = model.blueMultiplier = 1.0f;
        model.fadeStart = 9e37f, model.fadeEnd = 1e38f;
        model.pipeFlags = 0x980000;
        model.shadowCache = 0;
        ent.model = &model;
        ent.flags = XENT_VISIBLE;
        ent.base.baseType = baseType;
        ent.bound.type = k_XBOUNDTYPE_SPHERE;
        ent.bound.sph = {pos, 0.4f};
    }
    ~Caster() { RpClumpDestroy(clump); }
};

class Memory : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        xMath3Init();
        ConsoleInitMemorySystem(psGetMemoryFunctions());  // temporary memory for receivers' vertices
    }
};
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new Memory);

struct Projected : ::testing::Test {
    int32_t mark = 0;
    void SetUp() override { mark = xMemPushBase(); }
    void TearDown() override { xMemPopBase(mark); }
};

TEST_F(Projected, SevenCastersSixCaches) {
    Level level(squaresWorld({{0, 0, 30}}, 0));
    renderfixture::View view({0, 3, -20});
    xShadowManager_Init(10);
    std::vector<std::unique_ptr<Caster>> casters;
    // The boulder is the farthest but sorts among the first; the player first of all.
    const float z[7] = {-12, -10, -8, -6, -4, -2, 6};
    for (int i = 0; i < 7; ++i) {
        const uint8_t type = i == 6 ? 47 : i == 5 ? 3 : 6;
        casters.push_back(std::make_unique<Caster>(xVec3{0, 1, z[i]}, type));
        xShadowManager_Add(&casters.back()->ent);
    }
    xShadowManager_Add(&casters[0]->ent);  // once only
    EXPECT_EQ(sMgrCount, 7);
    view.begin();
    xShadowManager_Render();
    EXPECT_EQ(sMgrList[0].ent->base.baseType, 3);
    EXPECT_EQ(sMgrList[1].ent->base.baseType, 47);
    for (int i = 0; i < 6; ++i) EXPECT_NE(sMgrList[i].cache, nullptr) << i;
    EXPECT_EQ(sMgrList[6].cache, nullptr);
    EXPECT_EQ(sMgrList[6].ent, &casters[4]->ent);  // the farthest ordinary caster
    // One cache is filled a frame; the casters still waiting, and the seventh,
    // get blob shadows meanwhile.
    int ready = 0;
    for (int i = 0; i < 7; ++i) ready += sMgrList[i].cacheReady;
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 6 * 6);
    for (int frame = 0; frame < 5; ++frame) {
        xShadowSimple_Render();
        xShadowManager_Render();
    }
    ready = 0;
    for (int i = 0; i < 6; ++i) ready += sMgrList[i].cacheReady;
    EXPECT_EQ(ready, 6);
    // The seventh only: drawn now, or waiting for its ground search.
    int waiting = 0;
    for (const xShadowSimpleQueue& q : sCollQueue) waiting += q.cache != nullptr;
    EXPECT_EQ(xShadowSimple_BatchedVertices() + 6 * waiting, 6);
    view.end();
    xShadowManager_Remove(&casters[6]->ent);
    EXPECT_EQ(sMgrCount, 6);
    xShadowManager_Reset();
    EXPECT_EQ(sMgrCount, 0);
}

// The ground under a cache is the median of its five samples: a hole under
// the centre does not drop the shadow into it.
TEST_F(Projected, CacheFillTakesTheMedianSampleHeight) {
    // Squares under the +x, -x and +z samples (half a radius out), none under the centre.
    Level level(squaresWorld({{1, 0, 0.3f}, {-1, 0, 0.3f}, {0, 1, 0.3f}}, 2, true));
    xShadowCache cache;
    const xVec3 centre = {0, 4, 0};
    xShadowVertical_FillCache(&cache, &centre, 2.0f, 10.0f, 0.0871557f);
    EXPECT_EQ(cache.polyCount, 6u);  // the wall is never stored
    EXPECT_TRUE(cache.hasPolys);
    EXPECT_FLOAT_EQ(cache.height[0], -1e38f);
    EXPECT_FLOAT_EQ(cache.height[1], 2.0f);
    EXPECT_FLOAT_EQ(cache.height[2], 2.0f);
    EXPECT_FLOAT_EQ(cache.height[3], 2.0f);
    EXPECT_FLOAT_EQ(cache.height[4], -1e38f);
    for (uint32_t i = 0; i < cache.polyCount; ++i) EXPECT_GE(cache.poly[i][3].y, 0.0871557f);
}

// A caster's shadow darkens the floor under it, not beside it, and a
// triangle facing away from the light is never shaded.
TEST_F(Projected, ShadowDarkensTheFloorUnderTheCaster) {
    Level level(squaresWorld({{0, 0, 4}}, 0));
    renderfixture::View view({0, 6, 0}, 64);
    RwV3d right = {1, 0, 0};
    RwFrameRotate(view.frame, &right, 90.0f, rwCOMBINEREPLACE);  // straight down
    RwV3d eye = {0, 6, 0};
    RwFrameTranslate(view.frame, &eye, rwCOMBINEPOSTCONCAT);
    Caster caster({0, 1.5f, 0});
    xShadowCache cache;
    xShadowVertical_FillCache(&cache, &caster.mat[0].pos, 1.0f, 10.0f, 0.0871557f);
    ASSERT_GT(cache.polyCount, 0u);
    // Add a downward-facing triangle over the floor at the same place.
    cache.poly[cache.polyCount][0] = {-1, 0.1f, -1};
    cache.poly[cache.polyCount][1] = {1, 0.1f, -1};
    cache.poly[cache.polyCount][2] = {0, 0.1f, 1};
    cache.poly[cache.polyCount][3] = {0, -1, 0};
    ++cache.polyCount;
    view.begin({200, 200, 200, 255});
    const xVec3 above = {0, 2.5f, 0}, down = {0, -1, 0};
    xShadowSetLight(&above, &down, 1.0f);
    xVec3 centre = caster.mat[0].pos;
    xShadowCameraUpdate(&caster.model, [](void* m) { xModelRender(static_cast<xModelInstance*>(m)); }, &centre, 0.6f, 0);
    // The frame buffer the shadow pass borrowed is back.
    EXPECT_EQ(view.pixel(5, 5) & 0xFFFFFF, 0xC8C8C8u);
    xShadowVertical_DrawCache(&cache, 0.5f, 1.0f, 0, nullptr, nullptr);
    view.end();
    EXPECT_NEAR(chan(view.pixel(32, 32), 0), 100, 1);  // half the light gone under the caster
    EXPECT_EQ(chan(view.pixel(4, 32), 0), 200);   // beside it
}

}  // namespace

namespace {

// A camera straight above the origin, looking down at the floor.
struct TopView {
    renderfixture::View view{{0, 6, 0}, 64};
    TopView() {
        RwV3d right = {1, 0, 0};
        RwFrameRotate(view.frame, &right, 90.0f, rwCOMBINEREPLACE);
        RwV3d eye = {0, 6, 0};
        RwFrameTranslate(view.frame, &eye, rwCOMBINEPOSTCONCAT);
    }
    // Centroid of the pixels whose red is not `floor`; their count.
    int centroid(int floor, float* cx, float* cy) const {
        int n = 0;
        float sx = 0, sy = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (chan(view.pixel(x, y), 0) != floor) ++n, sx += float(x), sy += float(y);
        *cx = n ? sx / float(n) : 0, *cy = n ? sy / float(n) : 0;
        return n;
    }
};

// A figure put on the shadow list by its render gets its shadow drawn on the
// floor in the same frame, under the figure and not mirrored: the model lies
// off the shadow's centre, towards +x and +z.
TEST_F(Projected, ListedFigureDarkensTheFloorUnderIt) {
    Level level(squaresWorld({{0, 0, 4}}, 0));
    TopView top;
    Caster caster({0.6f, 1.5f, 0.3f}, 3);
    caster.ent.bound.sph.center = {0, 1.5f, 0};
    // Where the figure itself is seen from above.
    top.view.begin({200, 200, 200, 255});
    xModelRender(&caster.model);
    float mx, my;
    ASSERT_GT(top.centroid(200, &mx, &my), 0);
    top.view.end();

    xShadowManager_Init(4);
    xShadow_ListAdd(&caster.ent);
    top.view.begin({200, 200, 200, 255});
    xShadowManager_Render();
    top.view.end();
    ASSERT_EQ(sMgrCount, 1);
    EXPECT_EQ(sMgrList[0].cacheReady, 1);
    EXPECT_EQ(xShadowSimple_BatchedVertices(), 0);  // a projected shadow, no blob
    float sx, sy;
    EXPECT_EQ(top.centroid(200, &sx, &sy), 30);
    // The floor loses 0.3 of its light under the figure's silhouette.
    EXPECT_EQ(chan(top.view.pixel(int(sx), int(sy)), 0), 141);
    EXPECT_EQ(chan(top.view.pixel(63 - int(sx), 63 - int(sy)), 0), 200);
    // The shadow lies on the figure's side of the centre on both axes.
    EXPECT_EQ(sx < 32, mx < 32) << sx << " " << mx;
    EXPECT_EQ(sy < 32, my < 32) << sy << " " << my;
    EXPECT_NE(std::abs(sx - 32) > 2, false);
    EXPECT_NE(std::abs(sy - 32) > 1, false);
    xShadowManager_Reset();
}

// See-through models leave the alpha test at alpha >= 1 for the frames after
// them; the silhouette's inside must still shade the floor, not its edge alone.
TEST_F(Projected, FigureShadowIsWholeUnderTheSeeThroughAlphaTest) {
    Level level(squaresWorld({{0, 0, 4}}, 0));
    TopView top;
    Caster caster({0.6f, 1.5f, 0.3f}, 3);
    caster.ent.bound.sph.center = {0, 1.5f, 0};
    xShadowManager_Init(4);
    xShadow_ListAdd(&caster.ent);
    RwConsoleSetAlphaCompare(GX_GEQUAL, 1, GX_AOP_AND, GX_ALWAYS, 0);
    top.view.begin({200, 200, 200, 255});
    xShadowManager_Render();
    top.view.end();
    RwRenderStateSet(rwRENDERSTATEALPHATESTFUNCTION, reinterpret_cast<void*>(rwALPHATESTFUNCTIONGREATEREQUAL));
    ASSERT_EQ(sMgrCount, 1);
    float sx, sy;
    EXPECT_EQ(top.centroid(200, &sx, &sy), 30);
    EXPECT_EQ(chan(top.view.pixel(int(sx), int(sy)), 0), 141);
    xShadowManager_Reset();
}

// An entity under the caster is a receiver when it takes shadows (base flag
// 0x10) and its bound meets the cache's box: a sphere, an axis box, or an
// oriented box placed (and scaled) by its matrix, as a platform's is.
TEST_F(Projected, CacheListsTheReceiversUnderTheCaster) {
    struct Case {
        const char* name;
        uint8_t boundType;
        xVec3 at;  // bound centre
        uint16_t flags;
        bool listed;
    };
    const Case cases[] = {
        {"sphere below", k_XBOUNDTYPE_SPHERE, {10, 0.5f, 10}, XBASE_RECSHADOW, true},
        {"sphere below, no receive flag", k_XBOUNDTYPE_SPHERE, {10, 0.5f, 10}, 0, false},
        {"sphere off to the side", k_XBOUNDTYPE_SPHERE, {16, 0.5f, 10}, XBASE_RECSHADOW, false},
        {"axis box below", k_XBOUNDTYPE_BOX, {10, 0.5f, 10}, XBASE_RECSHADOW, true},
        {"oriented box below", k_XBOUNDTYPE_OBB, {10, 0.5f, 10}, XBASE_RECSHADOW, true},
        {"oriented box off to the side", k_XBOUNDTYPE_OBB, {16, 0.5f, 10}, XBASE_RECSHADOW, false},
        {"oriented box below, no receive flag", k_XBOUNDTYPE_OBB, {10, 0.5f, 10}, 0, false},
    };
    for (const Case& c : cases) {
        Level level(squaresWorld({{10, 10, 8}}, 0));
        Caster receiver(c.at, 6);
        receiver.ent.base.flags = c.flags;
        xBound& b = receiver.ent.bound;
        b.type = c.boundType;
        // A slab 2.4 x 0.4 x 2 around the centre.
        xMat4x3 slab = {};
        slab.right = {2.4f, 0, 0}, slab.up = {0, 0.4f, 0}, slab.at = {0, 0, 2};
        slab.pos = c.at;
        if (c.boundType == k_XBOUNDTYPE_SPHERE) {
            b.sph = {c.at, 0.5f};
        } else if (c.boundType == k_XBOUNDTYPE_BOX) {
            b.box.box = {{c.at.x + 1.2f, c.at.y + 0.2f, c.at.z + 1}, {c.at.x - 1.2f, c.at.y - 0.2f, c.at.z - 1}};
        } else {
            b.box.box = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
            b.mat = &slab;
        }
        if (c.boundType != k_XBOUNDTYPE_OBB) b.mat = nullptr;
        xBoundUpdate(&b);
        xQuickCullForBound(&b.qcd, &b);
        xGridBoundInit(&receiver.ent.gridb, &receiver.ent);
        ASSERT_TRUE(xGridAdd(&colls_grid, &receiver.ent)) << c.name;
        xShadowCache cache;
        const xVec3 centre = {10, 2, 10};
        xShadowVertical_FillCache(&cache, &centre, 1.0f, 10.0f, 0.0871557f);
        EXPECT_EQ(cache.entCount, c.listed ? 1u : 0u) << c.name;
        EXPECT_EQ(cache.hasEnts, c.listed ? 1 : 0) << c.name;
        if (c.listed && cache.entCount) {
            EXPECT_EQ(cache.ent[0], &receiver.ent) << c.name;
        }
        xGridRemove(&receiver.ent.gridb);
    }
}

// The figure's shadow falls on the platform it stands on, and the figure
// never receives its own shadow.
TEST_F(Projected, FigureShadowsThePlatformUnderIt) {
    Level level(squaresWorld({{0, 0, 4}}, 0));
    TopView top;
    // A platform 2 wide whose top is at 1, and the figure above it.
    Caster platform({0, 0.5f, 0}, 6);
    platform.mat[0].right = {4, 0, 0}, platform.mat[0].up = {0, 2, 0}, platform.mat[0].at = {0, 0, 4};
    platform.ent.base.flags = XBASE_RECSHADOW;
    rwshapes::bakePrelight(platform.clump, {0, -1, 0}, 1.0f);
    platform.ent.bound.sph = {{0, 0.5f, 0}, 1.0f};
    xQuickCullForBound(&platform.ent.bound.qcd, &platform.ent.bound);
    xGridBoundInit(&platform.ent.gridb, &platform.ent);
    ASSERT_TRUE(xGridAdd(&colls_grid, &platform.ent));
    Caster figure({0, 2, 0}, 3);
    figure.ent.base.flags = XBASE_RECSHADOW;
    xQuickCullForBound(&figure.ent.bound.qcd, &figure.ent.bound);
    xGridBoundInit(&figure.ent.gridb, &figure.ent);
    ASSERT_TRUE(xGridAdd(&npcs_grid, &figure.ent));
    // The platform seen alone, then with the shadow on it.
    top.view.begin({200, 200, 200, 255});
    xModelRender(&platform.model);
    const int lit = chan(top.view.pixel(32, 32), 0);
    top.view.end();
    xShadowManager_Init(4);
    xShadow_ListAdd(&figure.ent);
    top.view.begin({200, 200, 200, 255});
    xModelRender(&platform.model);
    xShadowManager_Render();
    top.view.end();
    ASSERT_EQ(sMgrCount, 1);
    ASSERT_EQ(sMgrList[0].cache->entCount, 1u);
    EXPECT_EQ(sMgrList[0].cache->ent[0], &platform.ent);
    ASSERT_EQ(lit, 255);
    EXPECT_EQ(chan(top.view.pixel(32, 32), 0), 180);  // 0.3 of its light gone
    EXPECT_EQ(chan(top.view.pixel(32, 22), 0), lit);  // on the platform, beside the shadow
    xShadowManager_Reset();
    xGridRemove(&figure.ent.gridb);
    xGridRemove(&platform.ent.gridb);
}

}  // namespace
