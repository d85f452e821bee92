/*
 * Builds clumps in memory, has them read through Loaded or iModelFileNew, and checks what the
 * loader makes of them: enlarged bounding spheres, bone hierarchies for skins, the choice of
 * pipeline, and null for data it cannot read. The atomics of one model form a chain that
 * iModelFile_RWMultiAtomic steps along, ending in null. Figures needed from the authored clump are
 * copied out before it goes to Loaded, and the tests do not use or destroy the clump after that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model_fixture.h"

namespace {

using modeltest::Loaded;

// The offset moves the vertices and not the frame, so it shows up in the centre of the geometry's
// own sphere. That sphere has to be worked out again afterwards, or it would still describe the
// unmoved shape.
RpClump* sphereOf(float diameter, RwV3d offset = {0, 0, 0})
{
    rwshapes::ShapeOptions o;
    o.size = diameter;
    o.segments = 6;
    RpClump* c = rwshapes::makeSphere(o);
    RpMorphTarget* mt = &RpAtomicGetGeometry(c->atomics[0])->morphTargets[0];
    for (RwInt32 i = 0; i < RpAtomicGetGeometry(c->atomics[0])->numVertices; ++i)
        mt->verts[i] = {mt->verts[i].x + offset.x, mt->verts[i].y + offset.y, mt->verts[i].z + offset.z};
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    return c;
}

// Moves the atomics of `from` into `to`, on `to`'s frame.
void absorb(RpClump* to, RpClump* from)
{
    // Loops over a copy of the list, because removing an atomic changes the clump's own list. Each
    // atomic gets its new frame before the old clump is destroyed, so none is left on a frame that
    // goes with it.
    for (RpAtomic* a : std::vector<RpAtomic*>(from->atomics))
    {
        RpClumpRemoveAtomic(from, a);
        RpAtomicSetFrame(a, RpClumpGetFrame(to));
        RpClumpAddAtomic(to, a);
    }
    RpClumpDestroy(from);
}

TEST(ModelLoad, OneAtomicSphereGrowsByFivePercent)
{
    RpClump* c = sphereOf(2.0f);
    // A copy of the sphere, not a pointer, so the authored radius is still there to compare with
    // after loading.
    const RwSphere authored = RpAtomicGetGeometry(c->atomics[0])->morphTargets[0].boundingSphere;
    Loaded m(c);
    ASSERT_NE(m.atomic, nullptr);
    EXPECT_EQ(gLastAtomicCount, 2); // every atomic is listed twice
    const RwSphere* s = RpAtomicGetBoundingSphere(m.atomic);
    EXPECT_FLOAT_EQ(s->radius, 1.05f * authored.radius);
    // With this flag set, RenderWare would compute the sphere again from the geometry at the next
    // query and lose the added five percent.
    EXPECT_EQ(RpAtomicGetInterpolator(m.atomic)->flags & rpINTERPOLATORDIRTYSPHERE, 0);
    EXPECT_EQ(iModelFile_RWMultiAtomic(m.atomic), nullptr);
    EXPECT_EQ(iModelFile_RWMultiAtomic(nullptr), nullptr);
    EXPECT_EQ(iModelNumBones(m.atomic), 0u);
}

// Three atomics share the sphere round the largest that encloses the others.
TEST(ModelLoad, ThreeAtomicsShareOneSphere)
{
    RpClump* c = sphereOf(4.0f);                // radius 2 round the origin
    absorb(c, sphereOf(1.0f, {3, 0, 0}));       // reaches 3.5
    absorb(c, sphereOf(2.0f, {0, -4, 0}));      // reaches 5
    const float r0 = RpAtomicGetGeometry(c->atomics[0])->morphTargets[0].boundingSphere.radius;
    const RwSphere s2 = RpAtomicGetGeometry(c->atomics[2])->morphTargets[0].boundingSphere;
    const RwSphere s0 = RpAtomicGetGeometry(c->atomics[0])->morphTargets[0].boundingSphere;
    // Distance between the centres plus the far sphere's radius: about 4 + 1 = 5. The shared
    // sphere keeps the first atomic's centre and ends up near 1.05 x 5 = 5.25.
    const float reach = std::sqrt((s2.center.x - s0.center.x) * (s2.center.x - s0.center.x) +
                                  (s2.center.y - s0.center.y) * (s2.center.y - s0.center.y) +
                                  (s2.center.z - s0.center.z) * (s2.center.z - s0.center.z)) +
                        s2.radius;
    // Makes sure the third sphere really sticks out of the first; otherwise the shared radius
    // would not have to grow and the test would prove little.
    ASSERT_GT(reach, r0);
    Loaded m(c);
    ASSERT_NE(m.atomic, nullptr);
    RpAtomic* chain[3] = {m.atomic, iModelFile_RWMultiAtomic(m.atomic), nullptr};
    ASSERT_NE(chain[1], nullptr);
    chain[2] = iModelFile_RWMultiAtomic(chain[1]);
    ASSERT_NE(chain[2], nullptr);
    EXPECT_EQ(iModelFile_RWMultiAtomic(chain[2]), nullptr);
    for (RpAtomic* a : chain)
    {
        const RwSphere* s = RpAtomicGetBoundingSphere(a);
        EXPECT_FLOAT_EQ(s->center.x, s0.center.x);
        EXPECT_FLOAT_EQ(s->center.y, s0.center.y);
        EXPECT_NEAR(s->radius, 1.05f * reach, 1e-5f);
    }
}

// A skinned geometry without a hierarchy gets one of its bone count; one
// with a hierarchy keeps it; either way the skin is given it.
TEST(ModelLoad, SkinsGetAHierarchy)
{
    RpClump* c = sphereOf(1.0f);
    RpGeometry* g = RpAtomicGetGeometry(c->atomics[0]);
    RpSkin* skin = rwHostNew<RpSkin>();
    skin->numBones = 3;
    // Every vertex hangs on bone 0 with full weight and the bone matrices are identities: the
    // least that makes a valid three-bone skin. No hierarchy is attached, so the loader has to
    // make one.
    skin->boneIndices.assign(size_t(g->numVertices), 0);
    skin->weights.assign(size_t(g->numVertices), RwMatrixWeights{1, 0, 0, 0});
    skin->skinToBone.resize(3, modeltest::identity());
    RpSkinGeometrySetSkin(g, skin);
    Loaded made(c);
    ASSERT_NE(made.atomic, nullptr);
    RpHAnimHierarchy* h = RpSkinAtomicGetHAnimHierarchy(made.atomic);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->numNodes, 3);
    EXPECT_EQ(h->flags, rpHANIMHIERARCHYLOCALSPACEMATRICES);
    EXPECT_EQ(h->maxKeyFrameSize, 36);
    // The frame and the skin must lead to the same hierarchy, so that code reaching it by either
    // way sees the same bones.
    EXPECT_EQ(RpHAnimFrameGetHierarchy(RpAtomicGetFrame(made.atomic)), h);
    EXPECT_EQ(iModelNumBones(made.atomic), 3u);

    rwshapes::CharacterOptions o;
    o.bones = 20;
    Loaded character(rwshapes::makeCharacter(o));
    ASSERT_NE(character.atomic, nullptr);
    h = RpSkinAtomicGetHAnimHierarchy(character.atomic);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(iModelNumBones(character.atomic), 20u);
    EXPECT_EQ(h->flags, rpHANIMHIERARCHYLOCALSPACEMATRICES);
    EXPECT_EQ(h->nodes[1].flags, rpHANIMPUSHPARENTMATRIX); // the spine has the legs after it
    EXPECT_EQ(h->nodes[4].flags, rpHANIMPOPPARENTMATRIX);  // the head ends its branch
}

// Material effects on any material switch the atomic to the effects
// pipeline, with the effects skin type for a skinned geometry.
TEST(ModelLoad, MaterialEffectsChooseThePipeline)
{
    struct Case
    {
        bool effects, skinned;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& k : cases)
    {
        rwshapes::CharacterOptions o;
        o.bones = 5;
        RpClump* c = k.skinned ? rwshapes::makeCharacter(o) : sphereOf(1.0f);
        RpGeometry* g = RpAtomicGetGeometry(c->atomics[0]);
        // Set on the last material alone, as one such material is enough to switch the whole
        // atomic.
        g->materials.back()->matFXEnabled = k.effects;
        Loaded m(c);
        ASSERT_NE(m.atomic, nullptr);
        EXPECT_EQ(RpMatFXAtomicQueryEffects(m.atomic), k.effects);
        EXPECT_EQ(m.atomic->pipeline, k.effects ? RpMatFXGetConsolePipeline(1) : nullptr);
        // The skin type changes only when effects and a skin come together; effects alone change
        // just the pipeline.
        EXPECT_EQ(m.atomic->skinType, k.effects && k.skinned ? rpSKINTYPEMATFX : rpNASKINTYPE);
    }
}

TEST(ModelLoad, DamagedOrMissingClumpsGiveNull)
{
    EXPECT_EQ(iModelFileNew(nullptr, 0), nullptr);
    uint8_t junk[64] = {1, 2, 3};
    EXPECT_EQ(iModelFileNew(junk, sizeof(junk)), nullptr);
    rwshapes::CharacterOptions o;
    RpClump* c = rwshapes::makeCharacter(o);
    std::vector<RwUInt8> bytes = rwshapes::clumpStream(c);
    RpClumpDestroy(c);
    // The bytes come from a good clump, so each failure is due to the cut alone: after 12 bytes,
    // the length of a RenderWare chunk header, after a third, and one byte short of the end.
    for (size_t cut : {size_t(12), bytes.size() / 3, bytes.size() - 1})
    {
        std::vector<RwUInt8> part(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_EQ(iModelFileNew(part.data(), unsigned(part.size())), nullptr) << cut;
    }
}

// More atomics than the list holds: the ones that fit are listed, the model
// still reads and its chain still walks every atomic.
TEST(ModelLoad, AtomicListOverflowKeepsWhatFits)
{
    RpClump* c = sphereOf(1.0f);
    // With the first sphere this makes 140 atomics, spread over a grid seven wide. As each is
    // listed twice, they would need 280 entries.
    for (int i = 0; i < 139; ++i)
        absorb(c, sphereOf(0.5f, {float(i % 7), float(i / 7), 0}));
    Loaded m(c);
    ASSERT_NE(m.atomic, nullptr);
    EXPECT_EQ(gLastAtomicCount, kModelAtomicListSize);
    int n = 0;
    // Counted along the chain and not from the list, so the full list must not shorten what a
    // caller can reach.
    for (RpAtomic* a = m.atomic; a; a = iModelFile_RWMultiAtomic(a))
        ++n;
    EXPECT_EQ(n, 140);
}

} // namespace
