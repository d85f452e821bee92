// Baked prelight of simple models: the lit side bright, the far side at the
// ambient level, grey so the material colour tints it, and kept through the
// stream.
#include <gtest/gtest.h>

#include "sdk/rw/rw.h"
#include "tools/common/rw_shapes.h"

namespace {

TEST(Prelight, ALightFromAboveBrightensTheTopAndLeavesTheBottomAtTheAmbient) {
    rwshapes::ShapeOptions o;
    o.segments = 6;
    o.color = {255, 200, 32, 255};
    RpClump* c = rwshapes::makeSphere(o);
    ASSERT_NE(c, nullptr);
    // The direction is two units long, yet the values expected below are those of a unit vector,
    // so its length must not scale the light.
    rwshapes::bakePrelight(c, {0, -2, 0}, 0.45f);
    RpGeometry* g = c->atomics[0]->geometry;
    ASSERT_TRUE(g->flags & rpGEOMETRYPRELIT);
    // Fatal on purpose: the loop and the front and back checks below index this array by vertex
    // number.
    ASSERT_EQ(g->preLitLum.size(), size_t(g->numVertices));
    const RpMorphTarget& mt = g->morphTargets[0];
    for (RwInt32 i = 0; i < g->numVertices; ++i) {
        const RwRGBA& p = g->preLitLum[size_t(i)];
        EXPECT_EQ(p.red, p.green);
        EXPECT_EQ(p.red, p.blue);
        EXPECT_EQ(p.alpha, 255);
        const RwReal up = mt.normals[i].y;
        // Ambient plus the rest of the range scaled by how far the normal points up, rounded to a
        // byte. With up = 1 that is 1.0 * 255 + 0.5, so 255; with up at 0 or below it is 114.75 +
        // 0.5, so 115.
        const int want = int((0.45f + 0.55f * (up > 0 ? up : 0)) * 255.0f + 0.5f);
        EXPECT_NEAR(p.red, want, 1) << "vertex " << i;
    }
    EXPECT_EQ(g->preLitLum[0].red, 255) << "the pole faces the light";
    EXPECT_EQ(g->preLitLum.back().red, 115) << "the far pole: the ambient 0.45";

    // Through the stream and back.
    std::vector<RwUInt8> bytes = rwshapes::clumpStream(c);
    RpClumpDestroy(c);
    // The memory stream reads out of bytes, so that vector has to outlive the read.
    RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr));
    RpClump* back = RpClumpStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(back, nullptr);
    RpGeometry* bg = back->atomics[0]->geometry;
    EXPECT_TRUE(bg->flags & rpGEOMETRYPRELIT);
    ASSERT_EQ(bg->preLitLum.size(), size_t(bg->numVertices));
    EXPECT_EQ(bg->preLitLum[0].red, 255);
    EXPECT_EQ(bg->preLitLum.back().red, 115);
    RpClumpDestroy(back);
}

}  // namespace
