#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

namespace {

using modeltest::Loaded;
using modeltest::Pose;

constexpr float kTol = 1e-4f;

void expectNear(const xVec3& a, const RwV3d& b, float tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct Character
{
    std::vector<rwshapes::CharacterBone> skeleton;
    Loaded model;
    std::vector<RwMatrix> mat; // frame, then one a bone
    explicit Character(int bones = rwshapes::kCharacterFigureBones)
        : skeleton(rwshapes::characterSkeleton(bones)), model(make(bones)), mat(size_t(bones) + 1)
    {
        for (RwMatrix& m : mat)
            m = modeltest::identity();
    }
    static RpClump* make(int bones)
    {
        rwshapes::CharacterOptions o;
        o.bones = bones;
        return rwshapes::makeCharacter(o);
    }
    void pose(Pose& p) { iModelAnimMatrices(model.atomic, p.rot, p.tran, mat.data() + 1); }
    RpGeometry* geometry() { return RpAtomicGetGeometry(model.atomic); }
};

// The bind pose puts every bone at its joint, through the push and pop flags
// of a branching skeleton.
TEST(ModelSkin, BindPosePlacesEveryBoneAtItsJoint)
{
    Character c(24);
    Pose p(c.skeleton);
    c.pose(p);
    for (size_t i = 0; i < c.skeleton.size(); ++i)
    {
        const RwV3d o = rwshapes::characterBoneOrigin(c.skeleton, int(i));
        EXPECT_NEAR(c.mat[i + 1].pos.x, o.x, kTol) << i;
        EXPECT_NEAR(c.mat[i + 1].pos.y, o.y, kTol) << i;
        EXPECT_NEAR(c.mat[i + 1].pos.z, o.z, kTol) << i;
    }
    // Skinned in the bind pose, every vertex stays where it was authored.
    RpGeometry* g = c.geometry();
    std::vector<xVec3> out(size_t(g->numVertices));
    ASSERT_EQ(iModelVertEval(c.model.atomic, 0, unsigned(out.size()), c.mat.data(), nullptr, out.data()),
              out.size());
    for (size_t i = 0; i < out.size(); ++i)
        expectNear(out[i], g->morphTargets[0].verts[i]);
}

// Turning the left upper arm 90 degrees about z swings the hand out
// sideways; the frame matrix then places the result.
TEST(ModelSkin, APoseMovesItsBonesAndVertices)
{
    Character c;
    Pose p(c.skeleton);
    p.turn(5, 0, 0, 1, 90);
    c.pose(p);
    const RwV3d shoulder = c.skeleton[5].joint;
    const RwV3d hand = c.skeleton[7].joint;
    const float reach = shoulder.y - hand.y;
    // x' = x cos - y sin for a counter-clockwise turn about z: down becomes +x.
    EXPECT_NEAR(c.mat[8].pos.x, shoulder.x + reach, kTol);
    EXPECT_NEAR(c.mat[8].pos.y, shoulder.y, kTol);
    c.mat[0] = modeltest::at(10, 0, 0);
    RpGeometry* g = c.geometry();
    const RpSkin* skin = RpSkinGeometryGetSkin(g);
    for (RwInt32 i = 0; i < g->numVertices; ++i)
    {
        if (skin->boneIndices[size_t(i)] != 7 || skin->weights[size_t(i)].w0 != 1.0f)
            continue;
        const RwV3d v = g->morphTargets[0].verts[i];
        xVec3 out;
        ASSERT_EQ(iModelVertEval(c.model.atomic, unsigned(i), 1, c.mat.data(), nullptr, &out), 1u);
        // Relative to the shoulder, (dx, dy) turns into (-dy, dx).
        const float dx = v.x - shoulder.x, dy = v.y - shoulder.y;
        expectNear(out, {10 + shoulder.x - dy, shoulder.y + dx, v.z});
        break;
    }
}

// Counts are cut to the vertices that exist; an input array is skinned with
// the weights of the vertices it stands for.
TEST(ModelSkin, VertexRangesAndInputArrays)
{
    Character c;
    Pose p(c.skeleton);
    c.pose(p);
    const unsigned n = iModelVertCount(c.model.atomic);
    std::vector<xVec3> out(n + 8);
    EXPECT_EQ(iModelVertEval(c.model.atomic, n - 3, 10, c.mat.data(), nullptr, out.data()), 3u);
    EXPECT_EQ(iModelVertEval(c.model.atomic, n, 10, c.mat.data(), nullptr, out.data()), 0u);
    EXPECT_EQ(iModelVertEval(c.model.atomic, 0, 0, c.mat.data(), nullptr, out.data()), 0u);
    xVec3 in[2] = {{1, 2, 3}, {4, 5, 6}};
    c.mat[0] = modeltest::at(0, 1, 0);
    ASSERT_EQ(iModelVertEval(c.model.atomic, 0, 2, c.mat.data(), in, out.data()), 2u);
    expectNear(out[0], {1, 3, 3});
    expectNear(out[1], {4, 6, 6});
}

// Bone indices past the skin's bones (or the matrices the hierarchy has)
// are left out instead of reading beyond them.
TEST(ModelSkin, BonesBeyondTheSkinAreLeftOut)
{
    Character c(5);
    Pose p(c.skeleton);
    c.pose(p);
    RpSkin* skin = RpSkinGeometryGetSkin(c.geometry());
    skin->boneIndices[0] = 200 | (1u << 8);
    skin->weights[0] = {0.5f, 0.5f, 0, 0};
    xVec3 out;
    ASSERT_EQ(iModelVertEval(c.model.atomic, 0, 1, c.mat.data(), nullptr, &out), 1u);
    const RwV3d v = c.geometry()->morphTargets[0].verts[0];
    expectNear(out, {v.x * 0.5f, v.y * 0.5f, v.z * 0.5f});
}

// A skeleton that pushes deeper than the walk's stack still evaluates: the
// pushes that do not fit are dropped.
TEST(ModelSkin, DeepPushesDoNotOverrunTheStack)
{
    const int nodes = 60;
    std::vector<RwUInt32> flags(nodes, rpHANIMPUSHPARENTMATRIX);
    RpHAnimHierarchy* h = RpHAnimHierarchyCreate(nodes, flags.data(), nullptr, 0, 36);
    RpAtomic* a = RpAtomicCreate();
    RpSkinAtomicSetHAnimHierarchy(a, h);
    Pose p(rwshapes::characterSkeleton(1));
    for (int i = 0; i < nodes; ++i)
        p.rot[i] = xQuat{{0, 0, 0}, 1}, p.tran[i] = xVec3{1, 0, 0};
    std::vector<RwMatrix> out(nodes);
    iModelAnimMatrices(a, p.rot, p.tran, out.data());
    // Nothing pops, so each node is its parent's child: a line along x.
    EXPECT_FLOAT_EQ(out[nodes - 1].pos.x, float(nodes));
    RpSkinAtomicSetHAnimHierarchy(a, nullptr);
    RpAtomicDestroy(a);
    RpHAnimHierarchyDestroy(h);
}

// Normals turn with the bones and the frame but are not moved.
TEST(ModelSkin, NormalsTurnWithoutMoving)
{
    Character c;
    Pose p(c.skeleton);
    p.turn(5, 0, 0, 1, 90);
    c.pose(p);
    c.mat[0] = modeltest::at(5, 5, 5);
    RpGeometry* g = c.geometry();
    const RpSkin* skin = RpSkinGeometryGetSkin(g);
    // Every vertex bound to the turned bone alone (its first index, in the
    // lowest byte, with all but a rounding of the weight): its normal turns a
    // quarter about z, and the model's place does not move it.
    int checked = 0;
    for (RwInt32 i = 0; i < g->numVertices; ++i)
    {
        if ((skin->boneIndices[size_t(i)] & 0xFF) != 5 || skin->weights[size_t(i)].w0 < 0.9999f)
            continue;
        const RwV3d n = g->morphTargets[0].normals[i];
        xVec3 out;
        iModelNormalEval(&out, *c.model.atomic, c.mat.data(), unsigned(i), 1, nullptr);
        expectNear(out, {-n.y, n.x, n.z});
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(ModelTag, BindsToTheNearestVertexAndFollowsItsBones)
{
    Character c;
    RpGeometry* g = c.geometry();
    const RwV3d target = g->morphTargets[0].verts[77];
    xModelTag tag;
    const unsigned i = iModelTagSetup(&tag, c.model.atomic, target.x + 1e-3f, target.y, target.z);
    EXPECT_EQ(i, 77u);
    EXPECT_FLOAT_EQ(tag.v.x, target.x + 1e-3f); // keeps the point given
    const RpSkin* skin = RpSkinGeometryGetSkin(g);
    EXPECT_EQ(tag.matidx, skin->boneIndices[77]);
    EXPECT_EQ(tag.wt[0], skin->weights[77].w0);
    // The internal form with an index takes that vertex's own position.
    EXPECT_EQ(iModelTagInternal(&tag, c.model.atomic, 0, 0, 0, 12), 12u);
    expectNear(tag.v, g->morphTargets[0].verts[12]);

    Pose p(c.skeleton);
    p.turn(5, 0, 0, 1, 90);
    c.pose(p);
    xModelTagWithNormal tn;
    iModelTagSetup(&tn, c.model.atomic, target.x, target.y, target.z);
    xVec3 tagOut, vertOut, normalOut, normalWant;
    iModelTagEval(c.model.atomic, &tn, c.mat.data(), &tagOut, &normalOut);
    iModelVertEval(c.model.atomic, i, 1, c.mat.data(), nullptr, &vertOut);
    iModelNormalEval(&normalWant, *c.model.atomic, c.mat.data(), i, 1, nullptr);
    expectNear(tagOut, {vertOut.x, vertOut.y, vertOut.z});
    expectNear(normalOut, {normalWant.x, normalWant.y, normalWant.z});
}

// A tag without weights is a point of the frame; its normal turns with the
// frame and is not moved by the frame's position.
TEST(ModelTag, UnweightedTagsFollowTheFrame)
{
    Character c;
    xModelTagWithNormal t = {};
    t.tag.v = {1, 0, 0};
    t.normal = {0, 1, 0};
    RwMatrix frame = modeltest::at(0, 0, 7);
    RwV3d z = {0, 0, 1};
    RwMatrixRotate(&frame, &z, 90, rwCOMBINEPRECONCAT);
    c.mat[0] = frame;
    xVec3 p, n;
    iModelTagEval(c.model.atomic, &t, c.mat.data(), &p, &n);
    expectNear(p, {0, 1, 7});
    expectNear(n, {-1, 0, 0});
}

// A geometry without vertices binds to its authored tags (the nearest one,
// copied whole); without those the tag is all zero.
TEST(ModelTag, AuthoredTagsStandInForVertices)
{
    RpClump* clump = RpClumpCreate();
    RwFrame* f = RwFrameCreate();
    RpClumpSetFrame(clump, f);
    RpGeometry* g = RpGeometryCreate(0, 0, rpGEOMETRYPOSITIONS);
    const float recs[2][8] = {{1, 2, 3, 0, 1, 0, 0, 0}, {5, 5, 5, 0, 0.5f, 0.5f, 0, 0}};
    RwInt32 words[17];
    words[0] = 2;
    std::memcpy(&words[1], recs, sizeof(recs));
    words[4] = 3;          // bone 3
    words[12] = 1 | 2 << 8; // bones 1 and 2
    RwInt32 k = RpGeometryAddUserDataArray(g, "BW_Tags", rpINTUSERDATA, 17);
    std::memcpy(RpUserDataArrayGetData(RpGeometryGetUserDataArray(g, k)), words, sizeof(words));
    RpAtomic* a = RpAtomicCreate();
    RpAtomicSetGeometry(a, g, 0);
    RpGeometryDestroy(g);
    RpAtomicSetFrame(a, f);
    RpClumpAddAtomic(clump, a);
    Loaded m(clump);
    ASSERT_NE(m.atomic, nullptr);
    xModelTag tag;
    EXPECT_EQ(iModelTagSetup(&tag, m.atomic, 4, 4, 4), 1u);
    EXPECT_FLOAT_EQ(tag.v.x, 5);
    EXPECT_EQ(tag.matidx, 1u | 2u << 8);
    EXPECT_FLOAT_EQ(tag.wt[1], 0.5f);
    EXPECT_EQ(iModelTagSetup(&tag, m.atomic, 0, 0, 0), 0u);
    EXPECT_EQ(tag.matidx, 3u);

    RpUserDataArray* arr = rpGeometryFindUserDataArray(RpAtomicGetGeometry(m.atomic), "BW_Tags");
    ASSERT_NE(arr, nullptr);
    arr->ints[0] = 1000; // a count past the array keeps to the records there are
    EXPECT_EQ(iModelTagSetup(&tag, m.atomic, 5, 5, 5), 1u);
    arr->name = "other";
    iModelTagSetup(&tag, m.atomic, 5, 5, 5);
    EXPECT_EQ(tag.v.x, 0);
    EXPECT_EQ(tag.matidx, 0u);
    EXPECT_EQ(tag.wt[0], 0);
}

} // namespace
