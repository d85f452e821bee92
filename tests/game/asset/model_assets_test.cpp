// Models and morph sequences read through the asset-type table from a package.
#include "engine/asset/xstransvc.h"
#include "engine/morph/xMorph.h"
#include "engine/util/xString.h"
#include "platform/model/iModel.h"
#include "tests/support/scene_assets_fixture.h"
#include "tools/common/morph_writer.h"
#include "tools/common/rw_character.h"
#include "tools/common/rw_shapes.h"

#include <gtest/gtest.h>

namespace {

pkgtool::AssetSpec spec(const char* name, const char* type, std::vector<uint8_t> bytes, uint32_t id = 0) {
    return testpkg::DataAsset(id ? id : xStrHash(name), type, std::move(bytes), 16);
}

std::vector<uint8_t> stream(RpClump* clump) {
    std::vector<uint8_t> b = rwshapes::clumpStream(clump);
    RpClumpDestroy(clump);
    return b;
}

void* findAsset(unsigned int id, char*) { return xSTFindAsset(id, nullptr); }

int sDraws = 0;
float sFirstY = 0;
RpAtomic* recordDraw(RpAtomic* a) {
    ++sDraws;
    sFirstY = RpAtomicGetGeometry(a)->morphTargets[0].verts[0].y;
    return a;
}

class ModelAssets : public testpkg::SceneAssetsTest {
protected:
    ModelAssets() : SceneAssetsTest("modelassets") {}
    // The model lights are made once, outside the memory a test gives back.
    void SetUp() override {
        testpkg::InitMemoryOnce();
        iModelInit();
        SceneAssetsTest::SetUp();
    }
};

// A model asset becomes its first atomic; the hand-set radii replace the
// spheres of their models; a stream that is no model is left missing.
TEST_F(ModelAssets, ModelsBecomeAtomics) {
    rwshapes::CharacterOptions hero;
    hero.bones = 20;
    rwshapes::ShapeOptions box;
    load("MD01", {spec("hero", "MODL", stream(rwshapes::makeCharacter(hero))),
                  spec("", "MODL", stream(rwshapes::makeBox(box)), 0xFA77E6FA),
                  spec("junk", "MODL", std::vector<uint8_t>(64, 7))});
    uint32_t size = 0;
    auto* atomic = static_cast<RpAtomic*>(xSTFindAsset(xStrHash("hero"), &size));
    ASSERT_NE(atomic, nullptr);
    EXPECT_EQ(size, 112u);
    EXPECT_EQ(iModelNumBones(atomic), 20u);
    auto* hacked = static_cast<RpAtomic*>(xSTFindAsset(0xFA77E6FA, nullptr));
    ASSERT_NE(hacked, nullptr);
    EXPECT_FLOAT_EQ(RpAtomicGetBoundingSphere(hacked)->radius, 20.0f);
    EXPECT_FLOAT_EQ(RpAtomicGetBoundingSphere(hacked)->center.y, 0.0f);
    EXPECT_EQ(xSTFindAsset(xStrHash("junk"), nullptr), nullptr);
}

// A sequence set up through the asset service: its models and block are
// found by id and checked against their sizes and types.
TEST_F(ModelAssets, MorphSequencesResolveThroughTheService) {
    rwshapes::ShapeOptions o;
    RpClump* quad = rwshapes::makeQuad(o);
    std::vector<morphtool::Target> targets(2);
    const RpGeometry* g = RpAtomicGetGeometry(quad->atomics[0]);
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwV3d v = g->morphTargets[0].verts[i];
        targets[0].positions.push_back(v);
        targets[1].positions.push_back({v.x, v.y + 2, v.z});
    }
    morphtool::SeqKey k0, k1;
    k0.targets[0] = 0, k0.targets[1] = 1, k0.start[0] = 1, k0.end[1] = 1;
    k1.time = 1, k1.targets[0] = 1, k1.start[0] = k1.end[0] = 1;
    k1.targets[1] = 5; // past the block: drawn unmorphed
    k1.start[1] = 1;
    load("MD02", {spec("face", "MODL", stream(quad)), spec("face.mph", "MPHT", morphtool::WriteTargetBlock(targets)),
                  spec("face.seq", "ANIM", morphtool::WriteSequence({{"face", "face.mph"}}, {k0, k1})),
                  spec("wrong.seq", "ANIM", morphtool::WriteSequence({{"face.mph", "face"}}, {k0}))});
    auto* face = static_cast<RpAtomic*>(xSTFindAsset(xStrHash("face"), nullptr));
    void* seq = xSTFindAsset(xStrHash("face.seq"), nullptr);
    void* wrong = xSTFindAsset(xStrHash("wrong.seq"), nullptr);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(seq, nullptr);
    ASSERT_TRUE(xMorphSeqIsSequence(seq));
    xMorphSeqSetup(seq, findAsset);
    xMorphSeqSetup(wrong, findAsset);
    RpAtomicSetRenderCallBack(face, recordDraw);
    RwMatrix mat;
    RwMatrixSetIdentity(&mat);
    const float own = RpAtomicGetGeometry(face)->morphTargets[0].verts[0].y;
    sDraws = 0;
    xMorphRender(static_cast<xMorphSeqFile*>(seq), &mat, 0.5f);
    EXPECT_EQ(sDraws, 1);
    EXPECT_NEAR(sFirstY, own + 1, 1e-3f);
    xMorphRender(static_cast<xMorphSeqFile*>(seq), &mat, 1.0f);
    EXPECT_EQ(sDraws, 2);
    EXPECT_NEAR(sFirstY, own + 2, 1e-3f); // still the first key, at its end
    xMorphRender(static_cast<xMorphSeqFile*>(wrong), &mat, 0.0f);
    EXPECT_EQ(sDraws, 2);
    EXPECT_TRUE(xMorphSeqIsSequence(seq)); // the set-up bit does not hide the marker
}

}  // namespace
