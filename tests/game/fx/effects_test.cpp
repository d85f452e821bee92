// Goo freezing, pops, lightning and the lasso's guides.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "game/fx/zFX.h"
#include "game/fx/zLasso.h"
#include "sdk/rw/rw.h"

namespace {

// A flat grid mesh of w x h quads on a fresh atomic.
struct Mesh {
    RpAtomic* atomic;
    RpGeometry* geom;
    // Vertices lie row by row, w + 1 to a row and one unit apart, so the area is w x h. A 2 x 2
    // grid has 9 vertices, 8 triangles and an area of 4, which the pop test relies on.
    Mesh(int w, int h) {
        atomic = RpAtomicCreate();
        const int nv = (w + 1) * (h + 1);
        geom = RpGeometryCreate(nv, 2 * w * h, rpGEOMETRYPOSITIONS | rpGEOMETRYTEXTURED | rpGEOMETRYPRELIT);
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x) geom->morphTargets[0].verts[y * (w + 1) + x] = {float(x), 0, float(y)};
        int t = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The corners of one quad: a, its neighbour b in the row, and c and d below them
                // in the next row. With w = 2, the quad at x = 1, y = 1 has a = 4, b = 5, c = 7, d
                // = 8. Both triangles share the edge b-c and wind the same way.
                const RwUInt16 a = RwUInt16(y * (w + 1) + x), b = RwUInt16(a + 1), c = RwUInt16(a + w + 1),
                               d = RwUInt16(c + 1);
                geom->triangles[size_t(t++)] = {{a, b, c}, 0};
                geom->triangles[size_t(t++)] = {{b, d, c}, 0};
            }
        RpAtomicSetGeometry(atomic, geom, 0);
        // Gives up the reference from creation. The atomic holds its own, so geom stays valid
        // until the atomic is destroyed.
        RpGeometryDestroy(geom);
    }
    ~Mesh() { RpAtomicDestroy(atomic); }
};

class GooTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever a test takes from the engine heap after this mark is given back by the pop in
        // TearDown, so the goo's scene exit has to come before that pop.
        mark_ = xMemPushBase();
        zFXGoo_SceneEnter();
    }
    void TearDown() override {
        zFXGoo_SceneExit();
        xMemPopBase(mark_);
    }
    int32_t mark_;
};

TEST_F(GooTest, DefaultFreezeLastsNineteenSecondsAndTheCountdownStartsAt19) {
    Mesh m(2, 2);
    zFXGooEnable(m.atomic, 7);
    const xVec3 at{1, 0, 1};
    zFXGooFreeze(m.atomic, &at, nullptr);
    EXPECT_EQ(zFXGooInstances[0].state, 1u);
    EXPECT_FLOAT_EQ(zFXGooFreezeTimeLeft(), 19.0f);
    char text[6];
    zFXGooCountdownText(zFXGooFreezeTimeLeft(), text);
    EXPECT_STREQ(text, "19");
    float t = 0.0f;
    uint32_t seen[4] = {};
    // Running to 19.5 leaves half a second for rounding in the 0.1 steps and for stage changes
    // that fall a step late.
    while (t < 19.5f) {
        zFXGooUpdate(0.1f);
        t += 0.1f;
        // Marks each state passed through, so a skipped stage fails the test even when the last
        // state is right.
        seen[zFXGooInstances[0].state] = 1;
    }
    EXPECT_EQ(zFXGooInstances[0].state, 0u);
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
}

TEST_F(GooTest, CountdownNeverShowsMoreThan99) {
    struct Case {
        float t;
        // Whole seconds are cut, not rounded, and padded to two digits: 9.9 gives "09". 99.9 still
        // reaches "99" by cutting, while 250 needs the cap.
        const char* text;
    } cases[] = {{0.5f, "00"}, {9.9f, "09"}, {19.0f, "19"}, {99.9f, "99"}, {250.0f, "99"}};
    for (const Case& c : cases) {
        char text[6];
        zFXGooCountdownText(c.t, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(GooTest, MeltingAFrozenGroupLastsItsTwoSeconds) {
    Mesh m(1, 1);
    zFXGooEnable(m.atomic, 1);
    const xVec3 at{0, 0, 0};
    zFXGooFreeze(m.atomic, &at, nullptr);
    for (int i = 0; i < 30; ++i) zFXGooUpdate(0.1f);  // frozen by now
    ASSERT_EQ(zFXGooInstances[0].state, 2u);
    xEnt ent{};
    xModelInstance model{};
    // The melt event carries an entity, and the goo is found through its model's atomic, the one
    // registered above.
    model.data = m.atomic;
    ent.model = &model;
    zFXGooEventMelt(&ent);
    zFXGooUpdate(0.1f);
    EXPECT_EQ(zFXGooInstances[0].state, 3u);
    // A player on the ice is still on ice a second into the melt.
    for (int i = 0; i < 10; ++i) zFXGooUpdate(0.1f);
    EXPECT_EQ(zFXGooInstances[0].state, 3u);
    // With the 11 steps before, this makes 2.2 s, past the two seconds of melting with a little
    // room for rounding.
    for (int i = 0; i < 11; ++i) zFXGooUpdate(0.1f);
    EXPECT_EQ(zFXGooInstances[0].state, 0u);
}

TEST_F(GooTest, MeltingGooThatIsNotFrozenDoesNothingAndAZeroStateTimeIsSafe) {
    Mesh m(1, 1);
    zFXGooEnable(m.atomic, 1);
    xEnt ent{};
    xModelInstance model{};
    model.data = m.atomic;
    ent.model = &model;
    zFXGooEventMelt(&ent);
    EXPECT_EQ(zFXGooInstances[0].state, 0u);
    zFXGooEventSetFreezeDuration(&ent, 0.0f);
    const xVec3 at{0, 0, 0};
    zFXGooFreeze(m.atomic, &at, nullptr);
    // 45 steps are 4.5 s, half a second more than the 4 s the two remaining stages need.
    for (int i = 0; i < 45; ++i) zFXGooUpdate(0.1f);  // 2 s freezing, no frozen time, 2 s melting
    EXPECT_EQ(zFXGooInstances[0].state, 0u);
    // The stored time is held at a tiny positive floor instead of the 0 asked for, so a division
    // by it stays finite.
    EXPECT_GE(zFXGooInstances[0].state_time[2], 0.00001f);
}

TEST_F(GooTest, ATwentyFifthMeshIsNotRegistered) {
    // A deque leaves its elements in place as it grows. A vector would copy them, and the
    // destructor of each copy would destroy the same atomic again.
    std::deque<Mesh> meshes;
    for (int i = 0; i < 25; ++i) meshes.emplace_back(1, 1);
    for (Mesh& m : meshes) zFXGooEnable(m.atomic, 0);
    int used = 0;
    // A registered but unfrozen goo has state 0, so a free slot is told by kGooFree and not by 0.
    for (const zFXGooInstance& g : zFXGooInstances) used += g.state != kGooFree;
    EXPECT_EQ(used, 24);
    // Registration changes the atomic's render callback. The refused mesh keeps the one it had, so
    // the two differ.
    EXPECT_NE(RpAtomicGetRenderCallBack(meshes[0].atomic), RpAtomicGetRenderCallBack(meshes[24].atomic));
}

class PopTest : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemPushBase();
        init_poppers();
    }
    void TearDown() override {
        // The entities are locals of the test body and are gone by now, so the poppers must let go
        // of their pointers to them.
        init_poppers();
        xMemPopBase(mark_);
    }
    int32_t mark_;
};

struct PopEnt {
    Mesh mesh;
    xModelInstance model{};
    xMat4x3 mat[1] = {};
    xEnt ent{};
    // The entity points to the model and the model to the matrix inside this same object, so a
    // PopEnt must not be copied or moved.
    PopEnt(int w, int h) : mesh(w, h) {
        mat[0].right = {1, 0, 0};
        mat[0].up = {0, 1, 0};
        mat[0].at = {0, 0, 1};
        model.data = mesh.atomic;
        model.mat = mat;
        model.alpha = 1.0f;
        ent.model = &model;
        ent.base.flags = XBASE_ENTITY;
    }
};

TEST_F(PopTest, AModelOf769TrianglesIsNotPopped) {
    PopEnt big(769, 1);  // 1538 triangles
    zFXPopOn(big.ent, 0.0f, 1.0f);
    for (const popper_data& p : poppers) EXPECT_EQ(p.state, 0u);
    // The scale is still the 0 from initialisation. A pop that had started would have set it to
    // 0.001, as the next test shows.
    EXPECT_EQ(big.model.scale.x, 0.0f);
}

TEST_F(PopTest, DurationZeroTakesAQuarterSecondAndEndsAtTheOldScale) {
    PopEnt e(2, 2);
    e.model.scale = {2, 2, 2};
    zFXPopOn(e.ent, 0.0f, 0.0f);
    ASSERT_EQ(poppers[0].state, 2u);
    EXPECT_FLOAT_EQ(poppers[0].duration, 0.25f);
    EXPECT_FLOAT_EQ(poppers[0].density, 200.0f);
    // The pop starts from a tiny scale instead of 0 and keeps the old scale of 2 to grow back to.
    EXPECT_FLOAT_EQ(e.model.scale.x, 0.001f);
    // 0.125 of 0.25 s is half way, where the S-curve gives 0.5, and 0.5 x 2 = 1. The next step
    // brings the time to 0.325 s, past the end, and the scale stops at exactly 2.
    update_poppers(0.125f);
    EXPECT_FLOAT_EQ(e.model.scale.x, 1.0f);  // half way along the S-curve
    update_poppers(0.2f);
    EXPECT_EQ(poppers[0].state, 0u);
    EXPECT_FLOAT_EQ(e.model.scale.x, 2.0f);
    // Popping the same entity again reuses its area table.
    const float area = poppers[0].area;
    zFXPopOn(e.ent, 0.0f, 0.5f);
    EXPECT_EQ(poppers[0].ent, &e.ent);
    EXPECT_FLOAT_EQ(poppers[0].area, area);
    EXPECT_FLOAT_EQ(area, 4.0f);
}

TEST_F(PopTest, APoppedOutObjectEndsHiddenAndOpaque) {
    PopEnt e(1, 1);
    e.ent.flags = 1;  // visible
    zFXPopOff(e.ent, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(e.model.alpha, 0.0f);
    update_poppers(0.6f);
    EXPECT_FALSE(xEntIsVisible(&e.ent));
    // Alpha drops to 0 as soon as the pop starts and is put back once the entity is hidden, so
    // that showing it again does not give a transparent model.
    EXPECT_FLOAT_EQ(e.model.alpha, 1.0f);
}

_tagLightningAdd lineBolt(xVec3* a, xVec3* b, uint32_t flags, float time) {
    _tagLightningAdd add{};
    add.type = 0;
    // The ends are kept as pointers, so the caller's vectors must still exist when the bolt is
    // added.
    add.start = a;
    add.end = b;
    add.total_points = 8;
    add.time = time;
    add.thickness = 0.5f;
    add.color[0] = add.color[1] = add.color[2] = add.color[3] = 255;
    add.flags = flags;
    return add;
}

class LightningTest : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemPushBase();
        zLightningInit();
    }
    void TearDown() override {
        zLightningInit();
        xMemPopBase(mark_);
    }
    int32_t mark_;
};

TEST_F(LightningTest, The49thLiveBoltIsRefused) {
    xVec3 a{0, 0, 0}, b{0, 0, 4};
    const _tagLightningAdd add = lineBolt(&a, &b, 0, 1.0f);
    zLightning* first = nullptr;
    for (int i = 0; i < kLightningSlots; ++i) {
        zLightning* z = zLightningAdd(&add);
        ASSERT_NE(z, nullptr);
        if (!first) first = z;
    }
    EXPECT_EQ(zLightningAdd(&add), nullptr);
    zLightningKill(first);
    // With every other slot taken, the killed bolt's slot is the one that can be handed out again.
    EXPECT_EQ(zLightningAdd(&add), first);
}

TEST_F(LightningTest, PersistentBoltsNeverExpireAndHeldBoltsHide) {
    xVec3 a{0, 0, 0}, b{0, 0, 4};
    _tagLightningAdd add = lineBolt(&a, &b, ZLIGHTNING_PERSIST, 0.2f);
    zLightning* p = zLightningAdd(&add);
    add = lineBolt(&a, &b, ZLIGHTNING_HOLD, 0.2f);
    zLightning* h = zLightningAdd(&add);
    add = lineBolt(&a, &b, 0, 0.2f);
    zLightning* o = zLightningAdd(&add);
    for (int i = 0; i < 10; ++i) zLightningUpdate(0.1f);
    EXPECT_TRUE(p->flags & ZLIGHTNING_LIVE);
    // Ten steps are 1 s, five times the bolt's life, yet its time settles at 0.1 instead of
    // running out. The held bolt does reach 0 but keeps its slot, hidden until it is shown again.
    EXPECT_FLOAT_EQ(p->time_left, 0.1f);
    EXPECT_TRUE(h->flags & ZLIGHTNING_LIVE);
    EXPECT_FALSE(h->flags & ZLIGHTNING_VISIBLE);
    EXPECT_FLOAT_EQ(h->time_left, 0.0f);
    EXPECT_FALSE(o->flags & ZLIGHTNING_LIVE);
    zLightningShow(h, 1);
    EXPECT_TRUE(h->flags & ZLIGHTNING_VISIBLE);
}

TEST_F(LightningTest, ANearlyVerticalBoltUsesXAsItsUpVectorAndTwoPointsStayStraight) {
    xVec3 a{0, 0, 0}, b{0, 5, 0};
    _tagLightningAdd add = lineBolt(&a, &b, 0, 1.0f);
    add.total_points = 2;
    // A radius of 10 would throw an inner point far off the line. With two points there are just
    // the ends, which must stay exact.
    add.rand_radius = 10.0f;
    zLightning* z = zLightningAdd(&add);
    EXPECT_FLOAT_EQ(z->arc_normal.x, 1.0f);
    zLightningUpdate(0.1f);
    EXPECT_FLOAT_EQ(z->point[0].y, 0.0f);
    EXPECT_FLOAT_EQ(z->point[1].y, 5.0f);
    xVec3 c{0, 0, 0}, d{4, 0, 0};
    zLightningModifyEndpoints(z, &c, &d);
    EXPECT_FLOAT_EQ(z->base_point[1].x, 4.0f);
}

TEST(Lasso, WithoutAGuideListThereIsNoGuide) {
    zLasso_scenePrepare();
    xEnt ent{};
    // Serves as a non-null state pointer and nothing more: no xAnimState lies behind it, so it
    // must not be read.
    xAnimState* state = reinterpret_cast<xAnimState*>(&ent);
    zLasso_SetGuide(&ent, state);
    EXPECT_EQ(zLasso_CurrentGuide(), nullptr);
    zLasso_SetGuide(nullptr, state);
    EXPECT_EQ(zLasso_CurrentGuide(), nullptr);
}

TEST(Lasso, TheVertexWalkOfAnOpenBandEnds) {
    int32_t mark = xMemPushBase();
    Mesh open(4, 1);  // a strip of quads: its edge never comes back round
    uint16_t map[64];
    const uint32_t n = zLasso_InitVertMap(open.geom, map, 64);
    // A strip of 4 x 1 quads has 5 x 2 = 10 vertices. A walk that waited to return to its start
    // would pass that number.
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, uint32_t(open.geom->numVertices));
    xMemPopBase(mark);
}

}  // namespace
