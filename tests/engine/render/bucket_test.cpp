/*
 * Takes model buckets from set-up to drawing: models are counted, storage is allocated, buckets
 * are inserted and initialised, and each frame then queues instances and draws the opaque ones
 * before the alpha list. The Buckets fixture keeps that order. Each Model installs recordDraw as
 * its render callback, which notes the draw in the shared sDraws instead of drawing, so the tests
 * judge order and render states rather than pixels. Since sDraws gathers across frames, a test
 * that runs a second frame clears it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "sdk/gx/gx_state.h"
#include "tests/support/render_fixture.h"
#include "tools/common/rw_shapes.h"

namespace {

// Sets up the memory manager once for the whole program; the fixture then marks and releases its
// own stretch for each test.
class Memory : public ::testing::Environment {
public:
    void SetUp() override { xMemInit(); }
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new Memory);

// What each draw saw: the atomic, where it stood and the render states.
struct Draw {
    RpAtomic* atomic;
    float x;
    RwInt32 src, dst, zwrite, cull, fog;
    bool colourWrites;
};
std::vector<Draw> sDraws;

// The states have to be read inside the callback, because the bucket code puts its defaults back
// after the alpha pass. Instances of one model share the atomic, so the x position is what tells
// their draws apart.
RpAtomic* recordDraw(RpAtomic* a) {
    Draw d{a, RwFrameGetLTM(RpAtomicGetFrame(a))->pos.x, 0, 0, 0, 0, 0, gxi::state().colorUpdate};
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &d.src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &d.dst);
    RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &d.zwrite);
    RwRenderStateGet(rwRENDERSTATECULLMODE, &d.cull);
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &d.fog);
    sDraws.push_back(d);
    return a;
}

// A model of one small box that records its draws.
struct Model {
    RpClump* clump;
    explicit Model() {
        rwshapes::ShapeOptions o;
        o.size = 0.1f;
        clump = rwshapes::makeBox(o);
        RpAtomicSetRenderCallBack(atomic(), recordDraw);
    }
    ~Model() { RpClumpDestroy(clump); }
    RpAtomic* atomic() const { return clump->atomics[0]; }
};

// An instance of a model at (x, 0, z), taking the bucket the model has.
struct Instance {
    // m.mat points at this member, so an Instance must not be copied or moved: the copy would
    // still use the matrix of the original.
    xMat4x3 mat[1];
    xModelInstance m = {};
    Instance(const Model& model, float x, float z, uint32_t pipeFlags = 0x980000) {
        mat[0] = {};
        mat[0].right = {1, 0, 0}, mat[0].up = {0, 1, 0}, mat[0].at = {0, 0, 1};
        mat[0].pos = {x, 0, z};
        m.data = model.atomic();
        m.mat = mat;
        m.flags = 0x1;
        // This value lasts only if the atomic has no bucket; otherwise the bucket's flags replace
        // it below. Tests that want special flags therefore set m.pipeFlags after construction.
        m.pipeFlags = pipeFlags;
        m.alpha = 1.0f;
        m.redMultiplier = m.greenMultiplier = m.blueMultiplier = 1.0f;
        // Fade distances this large keep the instance from fading at any depth used here.
        m.fadeStart = 9e37f;
        m.fadeEnd = 1e38f;
        // The lookup happens once, here, so the buckets must be built before the instance is made.
        m.bucket = xModelBucket_GetBuckets(model.atomic());
        // As instances are made: the bucket's flags, and the default layer.
        if (m.bucket) m.pipeFlags = m.bucket[0]->PipeFlags;
        // The layer sits in bits 19 to 23, and a value below 0x80000 means that none is set.
        // Bucket flags of 2 become 0x980002, and 0x980000 / 0x80000 gives layer 19.
        if ((m.pipeFlags & 0xFFFFFF) < 0x80000) m.pipeFlags += 0x980000;
    }
};

// Buckets for the models, as the scene's set-up builds them; the camera at
// (0, 0, -5) looks along +z.
struct Buckets : ::testing::Test {
    std::unique_ptr<renderfixture::View> view;
    int32_t mark = 0;
    // The counting pass and the inserting pass must go over the same models with the same flags
    // and mask, as the storage is allocated between them from the counts. A mask of 1 picks the
    // first atomic.
    void build(const std::vector<std::pair<const Model*, uint32_t>>& models) {
        xModelBucket_PreCountReset();
        for (auto& [m, flags] : models) xModelBucket_PreCountBucket(m->atomic(), flags, 1);
        xModelBucket_PreCountAlloc(kModelBucketAlphaCapacity);
        for (auto& [m, flags] : models) xModelBucket_InsertBucket(m->atomic(), flags, 1);
        xModelBucket_Init();
    }
    void SetUp() override {
        mark = xMemPushBase();
        view = std::make_unique<renderfixture::View>();
        sDraws.clear();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the buckets and the view go before the memory taken since the
        // mark is released.
        xModelBucket_Deinit();
        view.reset();
        xMemPopBase(mark);
    }
    void frame(const std::vector<Instance*>& instances) {
        view->begin();
        xModelBucket_Begin();
        for (Instance* i : instances) xModelRender(&i->m);
        xModelBucket_RenderOpaque();
        xModelBucket_RenderAlpha();
        view->end();
    }
};

TEST_F(Buckets, OpaqueDrawnByBucketLastAddedFirst) {
    Model a, b;
    build({{&a, 0}, {&b, 0x20}});
    ASSERT_NE(xModelBucket_GetBuckets(a.atomic()), nullptr);
    EXPECT_EQ(xModelBucket_GetBuckets(a.atomic())[0], xModelBucket_GetBuckets(a.atomic())[1]);
    // Insertion adds bit 2 to the flags it is given: 0 becomes 2 here, and 0x100 becomes 0x102 in
    // the chain test.
    EXPECT_EQ(xModelBucket_GetBuckets(a.atomic())[0]->PipeFlags, 2u);
    Instance b1(b, 0.1f, 0), a1(a, 0.2f, 0), a2(a, 0.3f, 0), b2(b, 0.4f, 0);
    frame({&b1, &a1, &a2, &b2});
    ASSERT_EQ(sDraws.size(), 4u);
    const float order[4] = {0.3f, 0.2f, 0.4f, 0.1f};  // bucket a first, then b, newest first in each
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(sDraws[size_t(i)].x, order[i]);
    EXPECT_EQ(sDraws[2].cull, rwCULLMODECULLBACK);  // b's culling bits
    EXPECT_EQ(sDraws[0].cull, rwCULLMODECULLNONE);
    sDraws.clear();
    frame({});  // the lists were emptied
    EXPECT_TRUE(sDraws.empty());
}

// The camera is at z -5 and the boxes at z 5, so the distance is 10. The range 5 to 15 gives (15 -
// 10) / (15 - 5) = 0.5 and sends the instance to the alpha list; the range 5 to 9 is already over,
// so that instance lands in neither list.
TEST_F(Buckets, FadeDistances) {
    Model a;
    build({{&a, 0}});
    Instance past(a, 0, 5), fading(a, 0, 5), near(a, 0, 5);
    past.m.fadeStart = 5, past.m.fadeEnd = 9;      // the box is 10 away: past its end
    fading.m.fadeStart = 5, fading.m.fadeEnd = 15;  // half way
    xModelBucket_Begin();
    view->begin();
    // Added directly, without frame(), so that the alpha list can be inspected before it is drawn.
    for (Instance* i : {&past, &fading, &near}) xModelBucket_Add(&i->m);
    ASSERT_EQ(xModelBucket_AlphaCount(), 1u);
    EXPECT_EQ(xModelBucket_AlphaList()[0].MInst, &fading.m);
    EXPECT_NEAR(xModelBucket_AlphaList()[0].AlphaFade, 0.5f, 1e-4);
    xModelBucket_RenderOpaque();
    EXPECT_EQ(sDraws.size(), 1u);  // the near one
    xModelBucket_RenderAlpha();
    view->end();
    EXPECT_EQ(sDraws.size(), 2u);
    EXPECT_EQ(fading.m.alpha, 1.0f);  // the fade is only for the draw
}

TEST_F(Buckets, AlphaDrawnByLayerThenFarFirst) {
    Model a;
    build({{&a, 0}});
    // Layer 19 (the default), layer 3, at depths 2 and 6 from the camera.
    Instance l19near(a, 0.1f, -3), l3near(a, 0.2f, -3), l3far(a, 0.3f, 1), l19far(a, 0.4f, 1);
    for (Instance* i : {&l19near, &l3near, &l3far, &l19far}) i->m.alpha = 0.5f;
    // 0x180000 / 0x80000 is layer 3. Layers are drawn in rising order, so even the near instance
    // of layer 3 comes before the far one of layer 19.
    l3near.m.pipeFlags = l3far.m.pipeFlags = 0x180000;
    frame({&l19near, &l3near, &l3far, &l19far});
    ASSERT_EQ(sDraws.size(), 4u);
    const float order[4] = {0.3f, 0.2f, 0.4f, 0.1f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(sDraws[size_t(i)].x, order[i]) << i;
    // Both blend nibbles 0: source alpha over inverse source alpha.
    EXPECT_EQ(sDraws[0].src, rwBLENDSRCALPHA);
    EXPECT_EQ(sDraws[0].dst, rwBLENDINVSRCALPHA);
}

TEST_F(Buckets, AlphaPipeFlagsSetTheirStates) {
    Model a;
    build({{&a, 0}});
    // Fog is switched on first so that both effects can be seen: the draw that turns it off, and
    // its return afterwards.
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(1));
    Instance additive(a, 0.1f, 0), twoSided(a, 0.2f, 0), depthFirst(a, 0.3f, 0);
    additive.m.pipeFlags = 0x982200 | 0x4;       // one over one, no depth write
    twoSided.m.pipeFlags = 0x980030;             // culled front, then back
    depthFirst.m.pipeFlags = 0x980008 | 0x10000;  // depth only first; no fog
    for (Instance* i : {&additive, &twoSided, &depthFirst}) i->m.alpha = 0.5f;
    // The depths 3, 2 and 0 fix the order, far first, and with it the indices below: draw 0 is the
    // additive one, 1 and 2 are the two culling passes, 3 and 4 the depth pass and the colour
    // pass.
    additive.m.mat[0].pos.z = 3;  // farthest: drawn first
    twoSided.m.mat[0].pos.z = 2;
    frame({&additive, &twoSided, &depthFirst});
    ASSERT_EQ(sDraws.size(), 5u);
    EXPECT_EQ(sDraws[0].src, rwBLENDONE);
    EXPECT_EQ(sDraws[0].dst, rwBLENDONE);
    EXPECT_EQ(sDraws[0].zwrite, 0);
    EXPECT_EQ(sDraws[1].cull, rwCULLMODECULLFRONT);
    EXPECT_EQ(sDraws[2].cull, rwCULLMODECULLBACK);
    EXPECT_EQ(sDraws[1].src, rwBLENDSRCALPHA);
    EXPECT_EQ(sDraws[1].zwrite, 1);
    EXPECT_FALSE(sDraws[3].colourWrites);
    EXPECT_TRUE(sDraws[4].colourWrites);
    EXPECT_EQ(sDraws[3].fog, 0);
    // Afterwards the defaults are back.
    RwInt32 fog = 0, cull = 0, src = 0;
    RwRenderStateGet(rwRENDERSTATEFOGENABLE, &fog);
    RwRenderStateGet(rwRENDERSTATECULLMODE, &cull);
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
    EXPECT_EQ(fog, 1);
    EXPECT_EQ(cull, rwCULLMODECULLNONE);
    EXPECT_EQ(src, rwBLENDSRCALPHA);
    // Render state outlives the test, so fog is turned off again for the ones that follow.
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(0));
}

TEST_F(Buckets, The257thAlphaInstanceIsDropped) {
    Model a;
    build({{&a, 0}});
    // Held by pointer because a growing vector would move the instances and leave m.mat pointing
    // at their old places.
    std::vector<std::unique_ptr<Instance>> many;
    std::vector<Instance*> list;
    for (int i = 0; i < 257; ++i) {
        many.push_back(std::make_unique<Instance>(a, 0.001f * i, 0));
        many.back()->m.alpha = 0.5f;
        list.push_back(many.back().get());
    }
    frame(list);
    EXPECT_EQ(sDraws.size(), 256u);
    // The exact comparison works because multiplying by 256 only changes the exponent: 0.001f *
    // 256 is exactly 0.256f, the position of the last instance added.
    for (const Draw& d : sDraws) EXPECT_NE(d.x, 0.256f);
}

// An atomic that got no bucket at set-up (made afterwards) is drawn at once.
TEST_F(Buckets, AnAtomicWithoutABucketIsDrawnDirectly) {
    Model a, late;
    build({{&a, 0}});
    Instance lone(late, 0.5f, 0), seeThrough(late, 0.6f, 0);
    EXPECT_EQ(lone.m.bucket, nullptr);
    seeThrough.m.alpha = 0.5f;
    view->begin();
    xModelBucket_Begin();
    xModelRender(&lone.m);
    EXPECT_EQ(sDraws.size(), 1u);
    // The total is checked only after both passes, so the test asks that the see-through instance
    // be drawn once, not at which moment.
    xModelRender(&seeThrough.m);
    xModelBucket_RenderOpaque();
    xModelBucket_RenderAlpha();
    view->end();
    ASSERT_EQ(sDraws.size(), 2u);
    EXPECT_FLOAT_EQ(sDraws[1].x, 0.6f);
}

TEST_F(Buckets, ChainsAndMasks) {
    // A clump of three atomics; the mask picks the first and the third.
    RpClump* three = rwshapes::makeBox({});
    RpAtomic* chain[3] = {three->atomics[0], RpAtomicCreate(), RpAtomicCreate()};
    for (int i = 1; i < 3; ++i) {
        RpAtomicSetGeometry(chain[i], RpAtomicGetGeometry(chain[0]), 0);
        RpAtomicSetFrame(chain[i], RpClumpGetFrame(three));
        RpClumpAddAtomic(three, chain[i]);
    }
    xModelBucket_PreCountReset();
    // Only the head of the chain is passed, and bit n of the mask stands for atomic n: 0b101 takes
    // 0 and 2 and leaves 1 without a bucket.
    xModelBucket_PreCountBucket(chain[0], 0x100, 0b101);
    xModelBucket_PreCountAlloc(4);
    xModelBucket_InsertBucket(chain[0], 0x100, 0b101);
    xModelBucket_Init();
    EXPECT_NE(xModelBucket_GetBuckets(chain[0]), nullptr);
    EXPECT_EQ(xModelBucket_GetBuckets(chain[1]), nullptr);
    ASSERT_NE(xModelBucket_GetBuckets(chain[2]), nullptr);
    EXPECT_EQ(xModelBucket_GetBuckets(chain[2])[0]->PipeFlags, 0x102u);
    // The lookup must forget the atomics before their clump is destroyed. TearDown calls Deinit
    // again, so a second call has to be harmless.
    xModelBucket_Deinit();
    EXPECT_EQ(xModelBucket_GetBuckets(chain[0]), nullptr);
    RpClumpDestroy(three);
}

}  // namespace
