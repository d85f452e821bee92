#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model_fixture.h"

namespace {

using modeltest::Loaded;
using modeltest::Pose;

struct Seen
{
    RwMatrix* bones = nullptr;
    RwMatrix frame;
    RwUInt32 geometryFlags = 0;
    int draws = 0;
} sSeen;

RpAtomic* recordDraw(RpAtomic* a)
{
    RpHAnimHierarchy* h = RpSkinAtomicGetHAnimHierarchy(a);
    sSeen.bones = h ? h->pMatrixArray : nullptr;
    sSeen.frame = *RwFrameGetLTM(RpAtomicGetFrame(a));
    sSeen.geometryFlags = RpGeometryGetFlags(RpAtomicGetGeometry(a));
    ++sSeen.draws;
    return a;
}

// The draw sees mat[0] as the frame and mat[1..] as the bones; the
// hierarchy's own array is back afterwards.
TEST(ModelRender, DrawsWithTheGivenMatrices)
{
    rwshapes::CharacterOptions o;
    o.bones = 6;
    Loaded m(rwshapes::makeCharacter(o));
    RpAtomicSetRenderCallBack(m.atomic, recordDraw);
    RpHAnimHierarchy* h = RpSkinAtomicGetHAnimHierarchy(m.atomic);
    RwMatrix* own = h->pMatrixArray;
    std::vector<RwMatrix> mat(7, modeltest::identity());
    mat[0] = modeltest::at(1, 2, 3);
    sSeen = {};
    iModelRender(m.atomic, mat.data());
    EXPECT_EQ(sSeen.draws, 1);
    EXPECT_EQ(sSeen.bones, mat.data() + 1);
    EXPECT_FLOAT_EQ(sSeen.frame.pos.y, 2);
    EXPECT_EQ(h->pMatrixArray, own);
}

// Under a light kit prelighting is off for the draw, and back on after only
// for geometry that has prelight colours.
TEST(ModelRender, PrelightSwitchedOffUnderALightKit)
{
    rwshapes::ShapeOptions o;
    RpClump* withColours = rwshapes::makeBox(o);
    RpGeometry* g = RpAtomicGetGeometry(withColours->atomics[0]);
    g->preLitLum.assign(size_t(g->numVertices), RwRGBA{9, 9, 9, 255});
    RpGeometrySetFlags(g, RpGeometryGetFlags(g) | rpGEOMETRYPRELIT);
    Loaded lit(withColours);
    Loaded plain(rwshapes::makeBox(o));
    RpGeometry* pg = RpAtomicGetGeometry(plain.atomic);
    RpGeometrySetFlags(pg, RpGeometryGetFlags(pg) | rpGEOMETRYPRELIT); // the flag without colours
    RwMatrix mat = modeltest::identity();
    for (int hack : {0, 1})
    {
        iModelHack_DisablePrelight = hack;
        for (Loaded* m : {&lit, &plain})
        {
            RpAtomicSetRenderCallBack(m->atomic, recordDraw);
            iModelRender(m->atomic, &mat);
            EXPECT_EQ((sSeen.geometryFlags & rpGEOMETRYPRELIT) != 0, hack == 0);
            const bool after = (RpGeometryGetFlags(RpAtomicGetGeometry(m->atomic)) & rpGEOMETRYPRELIT) != 0;
            EXPECT_EQ(after, hack == 0 || m == &lit);
        }
    }
    iModelHack_DisablePrelight = 0;
}

// Golden frames: the skinned character drawn in its bind pose and in a pose
// with a raised arm, a bent knee and a turned head. The checksums pin the
// skinning, lighting and rasterising of the whole path.
TEST(ModelRender, SkinnedCharacterInTwoPoses)
{
    modeltest::Camera cam(128);
    rwshapes::CharacterOptions o;
    o.bones = 20;
    o.rings = 5;
    const std::vector<rwshapes::CharacterBone> sk = rwshapes::characterSkeleton(o.bones);
    Loaded m(rwshapes::makeCharacter(o));
    ASSERT_NE(m.atomic, nullptr);
    std::vector<RwMatrix> mat(size_t(o.bones) + 1, modeltest::identity());
    mat[0] = modeltest::at(0, -1.0f, 2.6f);
    RwV3d up = {0, 1, 0};
    RwMatrixRotate(&mat[0], &up, 200, rwCOMBINEPRECONCAT); // three-quarters to the camera

    Pose bind(sk), action(sk);
    action.turn(5, 0, 0, 1, 120);   // left arm up
    action.turn(6, 0, 0, 1, 30);
    action.turn(11, 1, 0, 0, -40);  // left thigh forward
    action.turn(12, 1, 0, 0, 70);   // knee bent back
    action.turn(4, 0, 1, 0, 45);    // head turned
    action.turn(17, 1, 0, 0, 30);   // tail raised
    uint32_t sums[2];
    int covered[2];
    Pose* poses[2] = {&bind, &action};
    for (int i = 0; i < 2; ++i)
    {
        iModelAnimMatrices(m.atomic, poses[i]->rot, poses[i]->tran, mat.data() + 1);
        cam.begin();
        RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLBACK));
        if (!iModelCull(m.atomic, mat.data()))
            iModelRender(m.atomic, mat.data());
        cam.end();
        sums[i] = cam.checksum();
        if (const char* dir = std::getenv("MODEL_TEST_DUMP"))
            cam.dump((std::string(dir) + "/pose" + std::to_string(i) + ".png").c_str());
        covered[i] = cam.pixelsNot(0x280000);
    }
    EXPECT_GT(covered[0], 300);
    EXPECT_NE(covered[0], covered[1]);
    EXPECT_EQ(sums[0], 4260571565u);
    EXPECT_EQ(sums[1], 1664115906u);
}

} // namespace
