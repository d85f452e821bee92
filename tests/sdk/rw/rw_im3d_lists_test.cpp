// Indexed triangle lists, whose pairs that make quads go to the graphics
// processor as quads, draw what their triangles drawn one by one draw, in the
// same order; and a particle tank draws every particle in one batch.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/rw/rp_ptank.h"
#include "sdk/rw/rw.h"
#include "tests/support/render_fixture.h"

namespace {

// Twelve corners over the view, overlapping, each of its own colour and half
// see-through, so the order of drawing shows in the blend.
std::vector<RwIm3DVertex> corners() {
    std::vector<RwIm3DVertex> v(12);
    for (int i = 0; i < 12; ++i) {
        const float x = -2.0f + 0.37f * static_cast<float>(i % 4) + 0.21f * static_cast<float>(i / 4);
        const float y = -1.5f + 0.9f * static_cast<float>((i * 5) % 4) - 0.3f * static_cast<float>(i / 4);
        RwIm3DVertexSetPos(&v[size_t(i)], x, y, 0.1f * static_cast<float>(i % 3));
        RwIm3DVertexSetRGBA(&v[size_t(i)], static_cast<RwUInt8>(40 + i * 17), static_cast<RwUInt8>(250 - i * 13),
                            static_cast<RwUInt8>(i * 29), 128);
        RwIm3DVertexSetU(&v[size_t(i)], 0.1f * static_cast<float>(i));
        RwIm3DVertexSetV(&v[size_t(i)], 1.0f - 0.05f * static_cast<float>(i));
    }
    return v;
}

uint64_t frameSum() {
    uint64_t sum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) sum = sum * 1000003u + gxHostEfbPixel(x, y) + gxHostEfbDepth(x, y);
    return sum;
}

void blendedStates() {
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
}

// The list in one call, or each whole triangle by itself (no index: no quads).
uint64_t drawList(const std::vector<RwImVertexIndex>& indices, bool oneByOne, RwInt32 cull) {
    renderfixture::View view;
    view.begin();
    blendedStates();
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(cull)));
    std::vector<RwIm3DVertex> v = corners();
    const RwUInt32 flags = rwIM3D_VERTEXUV | rwIM3D_VERTEXRGBA | rwIM3D_VERTEXXYZ;
    if (!oneByOne) {
        std::vector<RwImVertexIndex> idx = indices;
        EXPECT_NE(RwIm3DTransform(v.data(), static_cast<RwUInt32>(v.size()), nullptr, flags), nullptr);
        EXPECT_TRUE(RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, idx.data(), static_cast<RwInt32>(idx.size())));
        RwIm3DEnd();
    } else {
        for (size_t t = 0; t + 3 <= indices.size(); t += 3) {
            RwIm3DVertex tri[3];
            // An index past the vertices stands for the first, as the list takes it.
            for (int k = 0; k < 3; ++k) tri[k] = v[indices[t + size_t(k)] < v.size() ? indices[t + size_t(k)] : 0];
            EXPECT_NE(RwIm3DTransform(tri, 3, nullptr, flags), nullptr);
            EXPECT_TRUE(RwIm3DRenderPrimitive(rwPRIMTYPETRILIST));
            RwIm3DEnd();
        }
    }
    view.end();
    return frameSum();
}

struct ListCase {
    const char* what;
    std::vector<RwImVertexIndex> indices;
};

TEST(RwIm3DLists, IndexedListsDrawAsTheirTrianglesInOrder) {
    const ListCase cases[] = {
        {"quads (a, b, c) (a, c, d)", {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}},
        {"pairs on one diagonal (a, b, c) (d, a, b)", {0, 1, 2, 3, 0, 1, 4, 5, 6, 7, 4, 5}},
        {"quads and lone triangles mixed", {0, 1, 2, 5, 6, 7, 1, 3, 9, 1, 9, 4, 11, 2, 8, 0, 2, 3, 10, 6, 7}},
        {"an index past the vertices", {0, 1, 2, 0, 2, 40, 3, 7, 9}},
        {"a last triangle left incomplete", {0, 1, 2, 0, 2, 3, 5, 6}},
        {"a quad's first half alone at the end", {8, 9, 10, 8, 10, 11, 0, 1, 2}},
    };
    for (const ListCase& c : cases)
        for (RwInt32 cull : {rwCULLMODECULLNONE, rwCULLMODECULLBACK})
            EXPECT_EQ(drawList(c.indices, false, cull), drawList(c.indices, true, cull)) << c.what << " " << cull;
}

TEST(RwIm3DLists, ATankDrawsEveryParticleInOneBatch) {
    renderfixture::View view;
    RpAtomic* tank = RpPTankAtomicCreate(300, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGARRAY, 0);
    ASSERT_NE(tank, nullptr);
    const RwV2d size = {0.2f, 0.2f};
    RpPTankAtomicSetConstantSize(tank, &size);
    RpPTankLockStruct pos, col;
    ASSERT_TRUE(RpPTankAtomicLock(tank, &pos, rpPTANKDFLAGPOSITION, rpPTANKLOCKWRITE));
    ASSERT_TRUE(RpPTankAtomicLock(tank, &col, rpPTANKDFLAGCOLOR, rpPTANKLOCKWRITE));
    // A grid of 15 x 20 sprites, each over a pixel of its own (the view spans 5 units on 64 pixels).
    for (int i = 0; i < 300; ++i) {
        RwV3d* p = reinterpret_cast<RwV3d*>(pos.data + i * pos.stride);
        *p = {-2.2f + 0.3f * static_cast<float>(i % 15), -2.2f + 0.22f * static_cast<float>(i / 15), 0};
        *reinterpret_cast<RwRGBA*>(col.data + i * col.stride) = {255, static_cast<RwUInt8>(i), static_cast<RwUInt8>(i >> 8), 255};
    }
    RpPTankAtomicUnlock(tank);
    RpPTankAtomicSetActiveParticlesCount(tank, 300);
    const RwUInt32 drawnBefore = RpPTankDrawCount();
    view.begin();
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(0));
    RpAtomicRender(tank);
    view.end();
    EXPECT_EQ(RpPTankDrawCount(), drawnBefore + 1);
    // Each particle's colour at its centre: the camera at z = -5 sees 64 / 5 pixels a unit.
    for (int i = 0; i < 300; ++i) {
        const float x = -2.2f + 0.3f * static_cast<float>(i % 15), y = -2.2f + 0.22f * static_cast<float>(i / 15);
        const int px = static_cast<int>(32.0f - x * 12.8f), py = static_cast<int>(32.0f - y * 12.8f);
        EXPECT_EQ(view.pixel(px, py) & 0xFFFFFF, 0x0000FFu | uint32_t(i) << 8) << i;  // green the low byte, blue the high
    }
    RpAtomicDestroy(tank);
}

}  // namespace
