/*
 * Exercises the UV animation settings and the proximity fade, the latter and the animation
 * pipeline by drawing a small quad into the host frame buffer and comparing pixels read back from
 * it. The UV setters write globals that outlive a test, so values set in one test are still there
 * in the next. The drawing tests build camera, raster and texture dictionary first, then stream a
 * clump in, and draw a complete frame for every pixel they read.
 */
#include "engine/fx/xFX.h"
#include "engine/fx/xFXProximityFade.h"
#include "engine/model/xModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/xMath3.h"
#include "sdk/rw/rp_clump.h"
#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw_raster.h"
#include "tools/common/rw_shapes.h"

namespace {

// A clump as the game reads it: written out and streamed back in, so its
// materials find their textures in the current dictionary.
RpClump* readClump(RpClump* made) {
    // This buffer has to outlive the stream, because RwMemory holds a bare pointer to it.
    auto bytes = rwshapes::clumpStream(made);
    RwMemory mem{bytes.data(), static_cast<RwUInt32>(bytes.size())};
    RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RpClump* c = nullptr;
    if (RwStreamFindChunk(st, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(st);
    RwStreamClose(st, nullptr);
    // The clump passed in is used up here, so the caller is left to destroy the one returned,
    // which is null when the stream holds no clump chunk.
    RpClumpDestroy(made);
    return c;
}

// The two rows are (cos a, -sin a) and (sin a, cos a). For 0.5 that is about (0.878, -0.479) and
// (0.479, 0.878), and the negative angle catches a sign on the wrong row.
TEST(XFXanimUV, AngleGivesRotationRows) {
    for (float a : {0.0f, 0.5f, 3.14159265f, -1.0f}) {
        xFXanimUVSetAngle(a);
        EXPECT_FLOAT_EQ(xFXanimUVRotMat0[0], std::cos(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat0[1], -std::sin(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat1[0], std::sin(a));
        EXPECT_FLOAT_EQ(xFXanimUVRotMat1[1], std::cos(a));
    }
}

// The two passes are set alternately with different values, so a global shared between them would
// be overwritten before the checks. The z of 9 matches neither x nor y, which exposes a setter
// that picks the wrong component.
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
    // The global would otherwise keep the address of a local texture after the test returns.
    xFXanimUV2PSetTexture(nullptr);
    EXPECT_EQ(xFXanimUV2PTexture, nullptr);
}

// A quad whose texture is red on its left half and green on its right: the
// animation pipeline shifts the coordinates by half, which swaps the halves.
TEST(XFXanimUV, PipelineDrawsWithTheAnimatedCoordinates) {
    ASSERT_EQ(xFXanimUVCreate(), 1);
    // Clears what earlier drawing left in the host graphics state, so the pixels depend on this
    // test alone.
    gxHostReset();
    rwRenderStateReset();
    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwV3d p = {0, 0, -5};
    RwFrameTranslate(frame, &p, rwCOMBINEREPLACE);
    RwCameraSetFrame(cam, frame);
    RwRaster* raster = RwRasterCreate(64, 64, 32, rwRASTERTYPECAMERA);
    RwCameraSetRaster(cam, raster);
    // At a distance of 5 this window shows 5 units across 64 pixels, or 12.8 pixels a unit. Pixels
    // 24 and 40 therefore lie about 0.6 units on either side of the middle.
    RwV2d vw = {0.5f, 0.5f};
    RwCameraSetViewWindow(cam, &vw);
    RwCameraSetNearClipPlane(cam, 0.1f);
    RwCameraSetFarClipPlane(cam, 100.0f);
    RwTexDictionary* dict = RwTexDictionaryCreate();
    std::vector<RwUInt32> texels(8 * 8);
    // The colours meet after four of eight columns, at u = 0.5, so a shift of one half carries a
    // point into the other colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) texels[size_t(y * 8 + x)] = x < 4 ? 0xFF0000FFu : 0xFF00FF00u;
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("halves", GX_TF_RGBA8, 8, 8, texels));
    RwTexDictionarySetCurrent(dict);
    rwshapes::ShapeOptions o;
    o.texture = "halves";
    o.size = 2.0f;
    RpClump* quad = readClump(rwshapes::makeQuad(o));
    RpAtomic* atomic = quad->atomics[0];
    RpMaterial* mat = RpGeometryGetMaterial(RpAtomicGetGeometry(atomic), 0);
    // Without blending between texels the pixels can be compared exactly.
    RwTextureSetFilterMode(RpMaterialGetTexture(mat), rwFILTERNEAREST);
    // Draws a fresh frame with the animation values set at the time of the call, and drops the top
    // byte of the pixel so that the colour alone is compared.
    auto pixelAt = [&](int x) {
        RwCameraBeginUpdate(cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpAtomicRender(atomic);
        RwCameraEndUpdate(cam);
        return gxHostEfbPixel(x, 32) & 0xFFFFFF;
    };
    const u32 left = pixelAt(24), right = pixelAt(40);
    // If the quad were not drawn, both pixels would show the background and the later comparisons
    // would prove nothing.
    ASSERT_NE(left, right);
    RxPipeline* own = RpAtomicGetPipeline(atomic);
    xFXanimUVAtomicSetup(atomic);
    EXPECT_NE(RpAtomicGetPipeline(atomic), own);
    // With angle 0, scale 1 and no translation the coordinates are unchanged, so the first check
    // expects the same pixel as before the setup.
    const xVec3 none{0, 0, 0}, unit{1, 1, 0}, half{0.5f, 0, 0};
    xFXanimUVSetAngle(0);
    xFXanimUVSetScale(&unit);
    xFXanimUVSetTranslation(&none);
    EXPECT_EQ(pixelAt(24), left);
    // A u of 0.25 becomes 0.75, in the right half. A u of 0.75 becomes 1.25, which has to wrap
    // round to 0.25 for the last check to hold.
    xFXanimUVSetTranslation(&half);
    EXPECT_EQ(pixelAt(24), right);
    EXPECT_EQ(pixelAt(40), left);
    // Puts the shared translation back to zero for whatever draws next.
    xFXanimUVSetTranslation(&none);
    xFXanimUVAtomicSetup(nullptr);  // a null atomic is passed over
    RpClumpDestroy(quad);
    RwCameraDestroy(cam);
    RwFrameDestroy(frame);
    RwRasterDestroy(raster);
}


// The quad 5 in front of the camera between a near of 4 and a far of 6 is
// drawn half faded over the black background; nearer than near it is gone,
// farther than far it is opaque.
TEST(XFXProximityFade, DrawsTheModelFadedByItsDepth) {
    gxHostReset();
    rwRenderStateReset();
    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwV3d p = {0, 0, -5};
    RwFrameTranslate(frame, &p, rwCOMBINEREPLACE);
    RwCameraSetFrame(cam, frame);
    RwRaster* raster = RwRasterCreate(64, 64, 32, rwRASTERTYPECAMERA);
    RwCameraSetRaster(cam, raster);
    RwV2d vw = {0.5f, 0.5f};
    RwCameraSetViewWindow(cam, &vw);
    RwCameraSetNearClipPlane(cam, 0.1f);
    RwCameraSetFarClipPlane(cam, 100.0f);
    RwTexDictionary* dict = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(dict, rwshapes::makeTexture("white", GX_TF_RGBA8, 8, 8, rwshapes::Pattern::Solid,
                                                          {255, 255, 255, 255}));
    RwTexDictionarySetCurrent(dict);
    rwshapes::ShapeOptions o;
    o.texture = "white";
    o.size = 2.0f;
    RpClump* quad = readClump(rwshapes::makeQuad(o));
    // Zeroing the matrix also puts its position at the origin, which keeps the quad 5 units from
    // the camera at z = -5.
    xMat4x3 mat{};
    mat.right = {1, 0, 0};
    mat.up = {0, 1, 0};
    mat.at = {0, 0, 1};
    xModelInstance model{};
    model.data = quad->atomics[0];
    model.mat = &mat;
    auto centre = [&](float near, float far) {
        RwCameraBeginUpdate(cam);
        RwRGBA bg = {0, 0, 0, 255};
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        // With culling off the quad is drawn whichever way it faces.
        RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(rwCULLMODECULLNONE));
        xFXRenderProximityFade(model, near, far);
        RwCameraEndUpdate(cam);
        // White over black gives the same value in each colour channel, so one byte is enough to
        // read the fade.
        return int(gxHostEfbPixel(32, 32) & 0xFF);
    };
    // The fade is (5 - 4) / (6 - 4) = 0.5, and half of 255 is about 128, with some room for
    // rounding.
    EXPECT_NEAR(centre(4.0f, 6.0f), 128, 3);
    EXPECT_EQ(centre(6.0f, 8.0f), 0);
    EXPECT_NEAR(centre(1.0f, 2.0f), 255, 1);
    RpClumpDestroy(quad);
    RwCameraDestroy(cam);
    RwFrameDestroy(frame);
    RwRasterDestroy(raster);
}

}  // namespace
