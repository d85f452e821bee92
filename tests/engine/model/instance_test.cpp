#include <gtest/gtest.h>

#include <vector>

#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "tests/platform/model/model_fixture.h"

namespace {

using modeltest::Loaded;

int sDraws = 0;
RpAtomic* countDraw(RpAtomic* a)
{
    ++sDraws;
    return a;
}

// Pools of 64, 8 and 1 matrices inside a heap mark of the test's own.
struct Pools : ::testing::Test
{
    int32_t mark = 0;
    void SetUp() override
    {
        mark = xMemPushBase();
        xModelInit();
        xModelPoolInit(2, 64);
        xModelPoolInit(3, 8);
        xModelPoolInit(4, 0); // counts as 1
        sDraws = 0;
    }
    void TearDown() override
    {
        xModelInstStaticAlloc = 0;
        xModelLookupList = nullptr;
        xModelLookupCount = 0;
        xMemPopBase(mark);
    }
};

RpClump* character(int bones)
{
    rwshapes::CharacterOptions o;
    o.bones = bones;
    o.rings = 2;
    o.sides = 3;
    return rwshapes::makeCharacter(o);
}

// A sphere skinned to `bones` bones: the loader gives it a hierarchy of them.
RpClump* skinnedBall(int bones)
{
    rwshapes::ShapeOptions o;
    o.segments = 4;
    RpClump* c = rwshapes::makeSphere(o);
    RpGeometry* g = RpAtomicGetGeometry(c->atomics[0]);
    RpSkin* skin = rwHostNew<RpSkin>();
    skin->numBones = RwUInt32(bones);
    skin->boneIndices.assign(size_t(g->numVertices), 0);
    skin->weights.assign(size_t(g->numVertices), RwMatrixWeights{1, 0, 0, 0});
    skin->skinToBone.assign(size_t(bones), modeltest::identity());
    RpSkinGeometrySetSkin(g, skin);
    return c;
}

// Best fit by matrix count; the next larger pool when that is used up; null
// when no pool is large enough.
TEST_F(Pools, ChosenByBoneCount)
{
    Loaded five(character(5)), seventy(skinnedBall(70)), none(skinnedBall(1));
    ASSERT_EQ(iModelNumBones(seventy.atomic), 70u);
    std::vector<uint32_t> got;
    for (int i = 0; i < 5; ++i)
    {
        xModelInstance* m = xModelInstanceAlloc(five.atomic, nullptr, 0, 0, nullptr);
        ASSERT_NE(m, nullptr) << i;
        got.push_back(m->pool->numMatrices);
        EXPECT_EQ(m->boneCount, 5);
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{8, 8, 8, 64, 64}));
    EXPECT_EQ(xModelInstanceAlloc(five.atomic, nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(xModelInstanceAlloc(seventy.atomic, nullptr, 0, 0, nullptr), nullptr);
    // One bone and a local offset: three matrices, so the 8s (all gone) and 64s (gone too).
    EXPECT_EQ(xModelInstanceAlloc(none.atomic, nullptr, kModelLocalOffset, 0, nullptr), nullptr);
    RpAtomic* plain = RpAtomicCreate();
    xModelInstance* single = xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->pool->numMatrices, 1u);
    RpAtomicDestroy(plain);
}

TEST_F(Pools, FreshInstanceDefaults)
{
    rwshapes::ShapeOptions o;
    o.color = {255, 255, 255, 51};
    Loaded box(rwshapes::makeBox(o));
    xModelPipeLookup table[2] = {{nullptr, 0x1234}, {box.atomic, 0x00280000}};
    xModelInstance* m = xModelInstanceAlloc(box.atomic, &table, kModelAnimate, 3, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, kModelAnimate | kModelRender | kModelEvaluate);
    EXPECT_FLOAT_EQ(m->alpha, 0.2f);
    EXPECT_EQ(m->shadowCache, 0xDEADBEEFu);
    EXPECT_EQ(m->boneIndex, 3);
    EXPECT_EQ(m->object, reinterpret_cast<xBase*>(&table));
    EXPECT_EQ(m->pipeFlags, 0x980000u); // no layer named: the default pipe
    EXPECT_FLOAT_EQ(m->fadeEnd, 1e38f);
    EXPECT_FLOAT_EQ(m->mat[0].right.x, 1);
    xModelLookupList = table;
    xModelLookupCount = 2;
    xModelInstance* n = xModelInstanceAlloc(box.atomic, nullptr, 0, 0, nullptr);
    EXPECT_EQ(n->pipeFlags, 0x00280000u); // layer 5 from the pipe table
    EXPECT_EQ(xModelGetPipeFlags(nullptr), 0x1234u);
}

// A pooled instance asked to share copies instead; a static one shares.
TEST_F(Pools, SharingInPoolsBecomesCopying)
{
    Loaded five(character(5));
    xModelInstance* root = xModelInstanceAlloc(five.atomic, nullptr, 0, 0, nullptr);
    xModelInstance* pooled = xModelInstanceAlloc(five.atomic, nullptr, kModelShareParent, 0, nullptr);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pooled->flags & (kModelShareParent | kModelCopyParent), kModelCopyParent);
    xModelInstanceAttach(pooled, root);
    root->mat[3].pos = {1, 2, 3};
    xModelEval(root);
    EXPECT_NE(pooled->mat, root->mat);
    EXPECT_FLOAT_EQ(pooled->mat[3].pos.y, 2);

    xModelInstStaticAlloc = 1;
    xModelInstance* shared = xModelInstanceAlloc(five.atomic, nullptr, kModelShareParent, 0, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->pool, nullptr);
    EXPECT_EQ(shared->mat, nullptr);
    xModelInstanceAttach(shared, root);
    EXPECT_EQ(shared->mat, root->mat);
    xModelInstanceUpgradeBrotherShared(shared, kModelCopyParent);
    EXPECT_NE(shared->mat, root->mat);
    EXPECT_EQ(shared->flags, kModelCopyParent);
}

// Freeing a root frees every descendant back to its pool.
TEST_F(Pools, FreeingARootFreesItsDescendants)
{
    RpAtomic* plain = RpAtomicCreate();
    auto takeAll = [plain] {
        int n = 0;
        while (n < 20 && xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr))
            ++n;
        return n;
    };
    xModelInstance* root = xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr);
    xModelInstance* a = xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr);
    xModelInstance* b = xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr);
    xModelInstance* c = xModelInstanceAlloc(plain, nullptr, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pool->numMatrices, 1u);
    xModelInstanceAttach(a, root);
    xModelInstanceAttach(b, a); // a grandchild
    xModelInstanceAttach(c, root);
    EXPECT_EQ(root->next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    xModelInstanceFree(a); // takes b with it and leaves c chained
    EXPECT_EQ(root->next, c);
    EXPECT_EQ(c->parent, root);
    EXPECT_EQ(takeAll(), 2 + 3 + 2); // a and b back among the 1s, then the 8s and 64s
    xModelInstanceFree(root);
    EXPECT_EQ(takeAll(), 2);
    RpAtomicDestroy(plain);
}

// Children follow their parent: all matrices, a remapped set, or one bone
// with a local offset.
TEST_F(Pools, ChildrenFollowTheirParent)
{
    Loaded five(character(5)), two(character(2)), one(character(1));
    xModelInstance* root = xModelInstanceAlloc(five.atomic, nullptr, 0, 0, nullptr);
    for (int i = 0; i <= 5; ++i)
        root->mat[i].pos = {float(i), 0, 0};
    root->mat[0].pos = {0, 10, 0};
    uint8_t remap[2] = {4, 9}; // the second names no bone of the parent
    xModelInstance* remapped = xModelInstanceAlloc(two.atomic, nullptr, kModelRemapParent, 0, remap);
    xModelInstance* follower = xModelInstanceAlloc(one.atomic, nullptr, kModelFollowBone | kModelLocalOffset, 3, nullptr);
    ASSERT_NE(follower, nullptr);
    follower->mat[2].pos = {0, 0, 7}; // the local offset, after the bones
    xModelInstanceAttach(remapped, root);
    xModelInstanceAttach(follower, root);
    xModelEval(root);
    EXPECT_FLOAT_EQ(remapped->mat[0].pos.y, 10);
    EXPECT_FLOAT_EQ(remapped->mat[1].pos.x, 5);  // the parent's bone 4 (matrix 5)
    EXPECT_FLOAT_EQ(remapped->mat[2].pos.x, 0);  // left as it was
    EXPECT_FLOAT_EQ(follower->mat[0].pos.x, 3);  // the parent's matrix 3 in world space
    EXPECT_FLOAT_EQ(follower->mat[0].pos.y, 10);
    EXPECT_FLOAT_EQ(follower->mat[0].pos.z, 7);
    const xVec3 bone = xModelGetBoneLocation(*root, 2);
    EXPECT_FLOAT_EQ(bone.x, 2);
    EXPECT_FLOAT_EQ(bone.y, 10);
    EXPECT_FLOAT_EQ(xModelGetBoneLocation(*root, 0).y, 10);
    EXPECT_FLOAT_EQ(xModelGetBoneLocation(*root, 99).x, 0); // past the bones: the frame
}

// A hidden instance is evaluated but never drawn; a culled one is not drawn.
TEST_F(Pools, HiddenInstancesAreEvaluatedNotDrawn)
{
    modeltest::Camera cam;
    Loaded box(rwshapes::makeBox(rwshapes::ShapeOptions()));
    RpAtomicSetRenderCallBack(box.atomic, countDraw);
    xModelInstance* m = xModelInstanceAlloc(box.atomic, nullptr, 0, 0, nullptr);
    m->mat[0].pos = {0, 0, 5};
    cam.begin();
    xModelRender(m);
    EXPECT_EQ(sDraws, 1);
    m->flags |= kModelHidden | kModelAnimCollisionFresh;
    xModelEval(m);
    EXPECT_EQ(m->flags & kModelAnimCollisionFresh, 0); // evaluation ran
    xModelRender(m);
    EXPECT_EQ(sDraws, 1);
    m->flags &= uint16_t(~kModelHidden);
    m->mat[0].pos = {0, 0, -5};
    xModelRender(m);
    EXPECT_EQ(sDraws, 1);
    cam.end();
}

// Colour multipliers and alpha apply for the draw only; the scale applies to
// the frame's axes for the draw only.
TEST_F(Pools, ColourAlphaAndScaleForTheDrawOnly)
{
    modeltest::Camera cam;
    rwshapes::ShapeOptions o;
    o.color = {100, 100, 100, 255};
    Loaded box(rwshapes::makeBox(o));
    static RwRGBA seen;
    static RwMatrix frame;
    RpAtomicSetRenderCallBack(box.atomic, [](RpAtomic* a) {
        seen = RpGeometryGetMaterial(RpAtomicGetGeometry(a), 0)->color;
        frame = *RwFrameGetLTM(RpAtomicGetFrame(a));
        return a;
    });
    xModelInstance* m = xModelInstanceAlloc(box.atomic, nullptr, 0, 0, nullptr);
    m->mat[0].pos = {0, 0, 5};
    m->redMultiplier = 2;
    m->alpha = 0.5f;
    m->scale = {2, 3, 4};
    cam.begin();
    xModelRender(m);
    cam.end();
    EXPECT_EQ(seen.red, 200);
    EXPECT_EQ(seen.green, 100);
    EXPECT_EQ(seen.alpha, 127);
    EXPECT_FLOAT_EQ(frame.up.y, 3);
    EXPECT_FLOAT_EQ(m->mat[0].up.y, 1);
    const RwRGBA after = RpGeometryGetMaterial(RpAtomicGetGeometry(box.atomic), 0)->color;
    EXPECT_EQ(after.red, 100);
    EXPECT_EQ(after.alpha, 255);
}

TEST_F(Pools, RenderIntoARectangle)
{
    modeltest::Camera cam;
    Loaded box(rwshapes::makeBox(rwshapes::ShapeOptions()));
    RpAtomicSetRenderCallBack(box.atomic, countDraw);
    xModelInstance* m = xModelInstanceAlloc(box.atomic, nullptr, 0, 0, nullptr);
    const xVec3 from = {0, 0, -3}, to = {0, 0, 0};
    cam.begin();
    struct Case
    {
        basic_rect<float> r;
        int draws;
    } cases[] = {
        {{0.25f, 0.25f, 0.5f, 0.5f}, 1},
        {{0.25f, 0.25f, 0, 0.5f}, 0},
        {{0.25f, 0.25f, 0.5f, 0}, 0},
        {{1.2f, 0.25f, 0.5f, 0.5f}, 0},
        {{0.25f, -0.9f, 0.5f, 0.5f}, 0},
    };
    for (const Case& c : cases)
    {
        sDraws = 0;
        xModelRender2D(*m, c.r, from, to);
        EXPECT_EQ(sDraws, c.draws) << c.r.x << "," << c.r.y << " " << c.r.w << "x" << c.r.h;
        EXPECT_FLOAT_EQ(m->mat[0].pos.z, 0); // the frame is put back
    }
    cam.end();
}

// Animated collision keeps the skinned positions in model space, and the
// collision tests see them in place of the geometry's own.
TEST_F(Pools, AnimatedCollisionPositions)
{
    Loaded five(character(5));
    xModelInstance* m = xModelInstanceAlloc(five.atomic, nullptr, 0, 0, nullptr);
    m->mat[0].pos = {100, 0, 0}; // the frame does not count
    for (int i = 1; i <= 5; ++i)
        m->mat[i].pos = {0, 1, 0}; // every bone raised by 1
    xModelAnimCollStart(*m);
    ASSERT_NE(m->animCollVerts, nullptr);
    EXPECT_EQ(m->flags & (kModelAnimCollision | kModelAnimCollisionFresh), kModelAnimCollision);
    xModelAnimCollRefresh(*m);
    EXPECT_TRUE(m->flags & kModelAnimCollisionFresh);
    RpGeometry* g = RpAtomicGetGeometry(five.atomic);
    const RwV3d own = g->morphTargets[0].verts[0];
    const RwMatrix& s2b = g->skin->skinToBone[g->skin->boneIndices[0] & 0xFF];
    EXPECT_FLOAT_EQ(m->animCollVerts[0].x, own.x + s2b.pos.x);
    EXPECT_FLOAT_EQ(m->animCollVerts[0].y, own.y + s2b.pos.y + 1);
    EXPECT_FLOAT_EQ(m->mat[0].pos.x, 100);
    xModelAnimCollApply(*m);
    EXPECT_EQ(g->morphTargets[0].verts, reinterpret_cast<RwV3d*>(m->animCollVerts));
    xModelAnimCollRestore(*m);
    EXPECT_EQ(g->morphTargets[0].verts, g->morphTargets[0].vertexStore.data());
}

TEST(ModelCamera, CreateAndDestroy)
{
    RwCamera* cam = CameraCreate(64, 32, 1);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(RwRasterGetWidth(RwCameraGetRaster(cam)), 64);
    EXPECT_NE(RwCameraGetZRaster(cam), nullptr);
    EXPECT_NE(RwCameraGetFrame(cam), nullptr);
    CameraDestroy(cam);
    EXPECT_EQ(CameraCreate(-1, 8, 0), nullptr);
    CameraDestroy(nullptr);
}

} // namespace
