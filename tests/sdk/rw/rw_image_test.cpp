/*
 * Copies rasters of several formats into 32-bit images and reads single pixels back, then checks
 * which images and copies are refused and how a render state holds its value. An image has to be
 * created, given pixels and only then filled from a raster of the same size. Render states are
 * shared by the whole process, so the last test resets them before and after itself.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw.h"
#include "tools/common/rw_shapes.h"

namespace {

// The texels of a raster come back as 32-bit colours whatever the format.
TEST(RwImage, RasterTexelsReadBackAsColours) {
    struct Case {
        RwUInt32 format;
        RwUInt32 texel;  // r | g << 8 | b << 16 | a << 24
        RwRGBA expect;
    } cases[] = {
        {GX_TF_RGBA8, 0x80402010u, {0x10, 0x20, 0x40, 0x80}},
        {GX_TF_IA8, 0x40FFFFFFu, {255, 255, 255, 0x40}},
        {GX_TF_RGB565, 0xFF0000FFu, {255, 0, 0, 255}},
        {GX_TF_C8, 0xFF00FF00u, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        std::vector<RwUInt32> img(8 * 4, 0);
        // Column 5 of row 2 is index 21 of 32. Row 5 does not exist in a raster four high, so
        // swapped coordinates could not find this texel.
        img[2 * 8 + 5] = c.texel;
        RwTexture* t = rwshapes::makeTexture("t", c.format, 8, 4, img);
        ASSERT_NE(t, nullptr) << c.format;
        RwImage* image = RwImageCreate(8, 4, 32);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(RwImageAllocatePixels(image), nullptr);
        ASSERT_NE(RwImageSetFromRaster(image, RwTextureGetRaster(t)), nullptr) << c.format;
        // The stride counts bytes: 8 pixels of 4 bytes each.
        EXPECT_EQ(RwImageGetStride(image), 32);
        const RwRGBA p = RwImageGetPixel(image, 5, 2);
        EXPECT_EQ(p.red, c.expect.red) << c.format;
        EXPECT_EQ(p.green, c.expect.green) << c.format;
        EXPECT_EQ(p.blue, c.expect.blue) << c.format;
        EXPECT_EQ(p.alpha, c.expect.alpha) << c.format;
        // Column 8 is one past the last, and reads as a pixel of alpha 0 instead of wrapping into
        // the next row.
        const RwRGBA outside = RwImageGetPixel(image, 8, 0);
        EXPECT_EQ(outside.alpha, 0);
        RwImageDestroy(image);
        RwTextureDestroy(t);
    }
}

TEST(RwImage, RefusesWhatItCannotHold) {
    EXPECT_EQ(RwImageCreate(0, 4, 32), nullptr);
    EXPECT_EQ(RwImageCreate(4, 4, 8), nullptr);
    RwImage* image = RwImageCreate(4, 4, 32);
    // The raster matches the image's 4x4 size, so size cannot be the reason for either refusal
    // below.
    RwRaster* camera = RwRasterCreate(4, 4, 32, rwRASTERTYPECAMERA);
    EXPECT_EQ(RwImageSetFromRaster(image, camera), nullptr);  // no pixels yet
    RwImageAllocatePixels(image);
    EXPECT_EQ(RwImageSetFromRaster(image, camera), nullptr);  // a camera raster holds no texels
    RwTexture* t = rwshapes::makeTexture("t", GX_TF_RGBA8, 8, 8, rwshapes::Pattern::Solid, {1, 2, 3, 4});
    EXPECT_EQ(RwImageSetFromRaster(image, RwTextureGetRaster(t)), nullptr);  // another size
    RwTextureDestroy(t);
    RwRasterDestroy(camera);
    RwImageDestroy(image);
}

TEST(RwRenderStates, ShadeModeIsKept) {
    rwRenderStateReset();
    RwInt32 v = 0;
    ASSERT_TRUE(RwRenderStateGet(rwRENDERSTATESHADEMODE, &v));
    EXPECT_EQ(v, rwSHADEMODEGOURAUD);
    // Set takes the value itself cast to a pointer, while Get writes through the address it is
    // given.
    EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(rwSHADEMODEFLAT)));
    RwRenderStateGet(rwRENDERSTATESHADEMODE, &v);
    EXPECT_EQ(v, rwSHADEMODEFLAT);
    // A refused value must return false and also leave the flat mode from before in place.
    EXPECT_FALSE(RwRenderStateSet(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(7)));
    RwRenderStateGet(rwRENDERSTATESHADEMODE, &v);
    EXPECT_EQ(v, rwSHADEMODEFLAT);
    rwRenderStateReset();
}

}  // namespace
