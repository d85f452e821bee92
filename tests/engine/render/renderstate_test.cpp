/*
 * Checks that the xRenderState setters reach the RenderWare state by reading each value back
 * through RwRenderStateGet. That state is global, so each test ends by resetting it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/render/xRenderState.h"
#include "sdk/rw/rw.h"

namespace {

TEST(XRenderState, BlendModesMapInOrder) {
    const RwBlendFunction expect[11] = {rwBLENDZERO,       rwBLENDONE,          rwBLENDSRCCOLOR,  rwBLENDINVSRCCOLOR,
                                        rwBLENDSRCALPHA,   rwBLENDINVSRCALPHA,  rwBLENDDESTALPHA, rwBLENDINVDESTALPHA,
                                        rwBLENDDESTCOLOR,  rwBLENDINVDESTCOLOR, rwBLENDSRCALPHASAT};
    for (int32_t mode = 0; mode < 11; ++mode) {
        xRenderStateSetSrcBlendMode(mode);
        // The destination runs backwards, so the two modes differ in every round but the one for
        // 5, and a mix-up of source and destination would show.
        xRenderStateSetDstBlendMode(10 - mode);
        RwInt32 src = 0, dst = 0;
        RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
        RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
        EXPECT_EQ(src, expect[mode]);
        EXPECT_EQ(dst, expect[10 - mode]);
    }
    rwRenderStateReset();
}

TEST(XRenderState, TextureBinding) {
    RwRaster* raster = RwRasterCreate(8, 8, 32, rwRASTERTYPETEXTURE);
    RwTexture* tex = RwTextureCreate(raster);
    RwTexture* bare = RwTextureCreate(nullptr);
    RwRaster* bound = nullptr;
    xRenderStateSetTexture(tex);
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &bound);
    EXPECT_EQ(bound, raster);
    xRenderStateSetTexture(bare);  // no raster: unchanged
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &bound);
    EXPECT_EQ(bound, raster);
    // Null does unbind, unlike a texture without a raster. It also means that the raster is no
    // longer bound when its texture is destroyed below.
    xRenderStateSetTexture(nullptr);
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &bound);
    EXPECT_EQ(bound, nullptr);
    RwTextureDestroy(bare);
    RwTextureDestroy(tex);
    rwRenderStateReset();
}

}  // namespace
