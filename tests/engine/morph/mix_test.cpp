#include <gtest/gtest.h>

#include <algorithm>

#include "morph_fixture.h"

namespace {

using namespace morphtest;

TEST(MorphMix, UnpackAndWeightRoutines)
{
    std::vector<short> a = quantised({1, -2, 300, 32767, -32768});
    std::vector<short> b = quantised({10, 20, -30, 0, 2});
    float out[5];
    FastS16unpack(out, a.data(), 5, 0.5f);
    EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{0.5f, -1, 150, 16383.5f, -16384}));
    short* two[2] = {a.data(), b.data()};
    short w2[2] = {2, 1};
    FastS16weight2(out, two, w2, 5, 0.25f);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{3, 4, 142.5f}));
    short* four[4] = {a.data(), b.data(), b.data(), nullptr};
    short w4[4] = {1, 1, 2, 100}; // the missing fourth counts as 0
    FastS16weight4(out, four, w4, 5, 1.0f);
    EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{31, 58, 210, 32767, -32762}));
}

struct Mixer : ::testing::Test
{
    Model m{quad()};
    std::vector<short> t0, t1;
    void SetUp() override
    {
        draws().clear();
        // Whole-number targets: x, y, z per vertex, then the normals.
        const int n = m.geometry()->numVertices;
        std::vector<int> a, b;
        for (int i = 0; i < n * 3; ++i)
            a.push_back(i + 1), b.push_back(-3 * i);
        while (a.size() % 8) // positions are padded to eight values
            a.push_back(0), b.push_back(0);
        for (int i = 0; i < n * 3; ++i)
            a.push_back(i % 3 == 2 ? 1 : 0), b.push_back(i % 3 == 0 ? 1 : 0);
        t0 = quantised(a);
        t1 = quantised(b);
    }
    const Draw& render(short w0, short w1, float scale, unsigned normals = 0)
    {
        short* targets[4] = {t0.data(), t1.data(), nullptr, nullptr};
        short weights[4] = {w0, w1, 0, 0};
        RwMatrix mat;
        RwMatrixSetIdentity(&mat);
        iMorphRender(m.atomic, &mat, targets, weights, normals, scale);
        return draws().back();
    }
};

// Weights (16384, 0) with scale 1/16384 reproduce target 0 exactly; the
// geometry's own arrays are back after the draw.
TEST_F(Mixer, AWholeWeightReproducesTheTarget)
{
    const std::vector<RwV3d> own = m.own();
    for (bool cached : {false, true})
    {
        if (cached)
            iMorphOptimize(m.atomic, 1);
        const Draw& d = render(16384, 0, 1.0f / 16384);
        for (size_t i = 0; i < d.verts.size(); ++i)
        {
            EXPECT_EQ(d.verts[i].x, float(3 * i + 1)) << cached;
            EXPECT_EQ(d.verts[i].y, float(3 * i + 2)) << cached;
            EXPECT_EQ(d.verts[i].z, float(3 * i + 3)) << cached;
        }
        EXPECT_EQ(m.own().front().x, own.front().x);
        EXPECT_EQ(m.geometry()->morphTargets[0].verts, m.geometry()->morphTargets[0].vertexStore.data());
    }
}

TEST_F(Mixer, HalfAndHalfAndNormals)
{
    iMorphOptimize(m.atomic, 1);
    const Draw& d = render(8192, 8192, 1.0f / 16384, 1);
    EXPECT_EQ(d.verts[1].x, 0.5f * (4 + -9));
    EXPECT_EQ(d.normals[0].x, 0.5f);
    EXPECT_EQ(d.normals[0].z, 0.5f);
    // Without the normals flag the geometry's own normals are drawn.
    const Draw& e = render(8192, 8192, 1.0f / 16384, 0);
    EXPECT_EQ(e.normals[0].x, m.geometry()->morphTargets[0].normalStore[0].x);
}

// Nothing weighted: drawn as it is.
TEST_F(Mixer, NoWeightDrawsUnmorphed)
{
    const Draw& d = render(0, 0, 1.0f);
    EXPECT_EQ(d.verts[2].x, m.own()[2].x);
}

// Two models sharing one geometry and drawing the same mix compute it once:
// the second draw shows the cache even though the target changed since.
TEST_F(Mixer, SharedGeometryMixesOnce)
{
    RpAtomic* twin = RpAtomicCreate();
    RpAtomicSetGeometry(twin, m.geometry(), 0);
    RpAtomicSetFrame(twin, RwFrameCreate());
    RpAtomicSetRenderCallBack(twin, recordDraw);
    iMorphOptimize(m.atomic, 0);
    iMorphOptimize(twin, 0); // the cache is the geometry's: already there
    EXPECT_EQ(RpGeometryGetUserDataArrayCount(m.geometry()), 1);
    const float first = render(16384, 0, 1.0f / 16384).verts[0].x;
    const std::vector<short> nines = quantised(std::vector<int>(t0.size(), 99));
    std::copy(nines.begin(), nines.end(), t0.begin()); // the same target, new values
    short* targets[4] = {t0.data(), t1.data(), nullptr, nullptr};
    short weights[4] = {16384, 0, 0, 0};
    RwMatrix mat;
    RwMatrixSetIdentity(&mat);
    iMorphRender(twin, &mat, targets, weights, 0, 1.0f / 16384);
    EXPECT_EQ(draws().back().atomic, twin);
    EXPECT_EQ(draws().back().verts[0].x, first);
    // A different mix is computed afresh.
    EXPECT_EQ(render(16384, 1, 1.0f / 16384).verts[0].x, 99.0f);
    RwFrame* f = RpAtomicGetFrame(twin);
    RpAtomicDestroy(twin);
    RwFrameDestroy(f);
}

} // namespace
