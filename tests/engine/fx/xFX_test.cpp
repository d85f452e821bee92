#include "engine/fx/xFX.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/xMath3.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_raster.h"

namespace {

TEST(XFXanimUV, AngleGivesRotationRows) {
    for (float a : {0.0f, 0.5f, 3.14159265f, -1.0f}) {
        xFXanimUVSetAngle(a);
        EXPECT_FLOAT_EQ(xFXanimUVRotMat0[0], std::cos(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat0[1], -std::sin(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat1[0], std::sin(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat1[1], std::cos(a));
    }
}

TEST(XFXanimUV, PassesAreKeptApart) {
    xVec3 t{0.25f, 0.5f, 9.0f};
    xVec3 s{2.0f, 3.0f, 9.0f};
    xFXanimUVSetTranslation(&t);
    xFXanimUVSetScale(&s);
    xVec3 t2{-1.0f, -2.0f, 0.0f};
    xFXanimUV2PSetTranslation(&t2);
    xFXanimUV2PSetAngle(1.0f);
    xFXanimUVSetAngle(0.0f);
    EXPECT_FLOAT_EQ(xFXanimUVTrans[0], 0.25f);
    EXPECT_FLOAT_EQ(xFXanimUVTrans[1], 0.5f);
    EXPECT_FLOAT_EQ(xFXanimUVScale[0], 2.0f);
    EXPECT_FLOAT_EQ(xFXanimUVScale[1], 3.0f);
    EXPECT_FLOAT_EQ(xFXanimUV2PTrans[0], -1.0f);
    EXPECT_FLOAT_EQ(xFXanimUV2PTrans[1], -2.0f);
    EXPECT_FLOAT_EQ(xFXanimUV2PRotMat0[0], std::cos(1.0f));
    EXPECT_FLOAT_EQ(xFXanimUVRotMat0[0], 1.0f);
    RwTexture texture{};
    xFXanimUV2PSetTexture(&texture);
    EXPECT_EQ(xFXanimUV2PTexture, &texture);
    xFXanimUV2PSetTexture(nullptr);
    EXPECT_EQ(xFXanimUV2PTexture, nullptr);
}

TEST(XFXanimUV, AtomicKeepsItsPipelineWithoutTheUVPipeline) {
    // The texture-coordinate pipeline is not made yet: setup must leave the
    // atomic drawing as it did.
    EXPECT_EQ(xFXanimUVCreate(), 0);
    RxPipeline own{7};
    RpAtomic atomic{};
    atomic.pipeline = &own;
    xFXanimUVAtomicSetup(&atomic);
    EXPECT_EQ(atomic.pipeline, &own);
    xFXanimUVAtomicSetup(nullptr);  // a null atomic is passed over
}

}  // namespace
