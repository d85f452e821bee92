/*
 * Draws flat-coloured boxes over the picture and carries the camera hooks of a motion-blur
 * overlay. iScrFxBegin and iScrFxEnd set the render state around such drawing; iScrFxDrawBox sets
 * none itself and depends on what is current. The hooks build a quad the size of the camera's
 * raster when a camera is created, and reset it when one is destroyed. The blur raster stays null,
 * so the hooks at the end of a scene draw and copy nothing.
 */
#include "platform/scrfx/iScrFX.h"

#include <cstdint>

#include "sdk/rw/rw.h"

uint32_t sMotionBlurActive = 0;
uint8_t sMotionBlurAlpha = 0;

namespace {

// RwRenderStateSet takes every value as a pointer, so plain numbers are passed in that form.
void* iv(intptr_t v) { return reinterpret_cast<void*>(v); }

// The overlay quad of the blur pass and the rasters it would draw from.
struct BlurOverlay {
    RwIm2DVertex quad[4];
    RwRaster* raster;  // never opened in this game
    bool prepared;
};
BlurOverlay sBlur = {};

}  // namespace

void iScrFxInit() {}

void iScrFxBegin() {
    RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, iv(rwFILTERNEAREST));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(0));
    // With depth testing and writing off, overlays cover the scene whatever its depth and leave
    // the depth buffer unchanged.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, iv(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(0));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDINVSRCALPHA));
}

// Sets fixed values instead of restoring what iScrFxBegin found. Fog stays off and the nearest
// filter stays set, so later drawing that needs otherwise must set them.
void iScrFxEnd() {
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, iv(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, iv(1));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, iv(0));
    // One and zero make new pixels replace the old ones, which turns blending off in effect.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, iv(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, iv(rwBLENDZERO));
}

void iScrFxScreenSize(float* width, float* height) {
    RwVideoMode mode;
    // If the mode cannot be read, both sizes fall back to 640 by 480, so the outputs are always
    // set.
    if (RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode())) {
        *width = static_cast<float>(mode.width);
        *height = static_cast<float>(mode.height);
    } else {
        *width = 640.0f;
        *height = 480.0f;
    }
}

void iScrFxDrawBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float x1, float y1, float x2, float y2) {
    const float z = RwIm2DGetNearScreenZ();
    // Corners go top left, top right, bottom left, bottom right, the order a strip needs for its
    // two triangles to fill the box.
    const float xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    RwIm2DVertex v[4];
    for (int i = 0; i < 4; ++i) {
        RwIm2DVertexSetScreenX(&v[i], xs[i]);
        RwIm2DVertexSetScreenY(&v[i], ys[i]);
        RwIm2DVertexSetScreenZ(&v[i], z);
        RwIm2DVertexSetRecipCameraZ(&v[i], 1.0f);
        RwIm2DVertexSetU(&v[i], 0, 1);
        RwIm2DVertexSetV(&v[i], 0, 1);
        RwIm2DVertexSetIntRGBA(&v[i], red, green, blue, alpha);
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

void iCameraMotionBlurActivate(uint32_t on) { sMotionBlurActive = on; }

void iCameraSetBlurriness(float strength) {
    // Written as a negated test so that NaN also turns the blur off. The alpha keeps its last
    // value.
    if (!(strength > 0.0f)) {
        sMotionBlurActive = 0;
        return;
    }
    sMotionBlurActive = 1;
    if (strength > 1.0f) strength = 1.0f;
    // Adding 0.5 rounds to nearest: 0.25 gives 63.5, then 64. Full strength gives 254, just short
    // of opaque.
    sMotionBlurAlpha = static_cast<uint8_t>(strength * 254.0f + 0.5f);
}

int32_t iScrFxMotionBlurOpen(RwCamera*) { return 0; }

// Without a blur raster there is nothing to copy the frame into.
void GCMB_SiphonFrameBuffer(RwCamera*) {}
void GCMB_MakeFrameBufferCopy(RwCamera*) {}

void iScrFxCameraCreated(RwCamera* camera) {
    // Used when there is no camera or it has no raster.
    float w = 640.0f, h = 480.0f;
    if (RwRaster* r = camera ? RwCameraGetRaster(camera) : nullptr) {
        w = static_cast<float>(RwRasterGetWidth(r));
        h = static_cast<float>(RwRasterGetHeight(r));
    }
    const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h}, us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        // There is one overlay for all cameras, so the latest camera created sets its size.
        RwIm2DVertex& v = sBlur.quad[i];
        RwIm2DVertexSetScreenX(&v, xs[i]);
        RwIm2DVertexSetScreenY(&v, ys[i]);
        RwIm2DVertexSetScreenZ(&v, RwIm2DGetNearScreenZ());
        RwIm2DVertexSetRecipCameraZ(&v, 1.0f);
        RwIm2DVertexSetU(&v, us[i], 1);
        RwIm2DVertexSetV(&v, vs[i], 1);
        RwIm2DVertexSetIntRGBA(&v, 255, 255, 255, 255);
    }
    sBlur.raster = nullptr;  // iScrFxMotionBlurOpen gives none
    iScrFxMotionBlurOpen(camera);
    sBlur.prepared = true;
}

void iScrFxCameraEndScene(RwCamera* camera) {
    // The previous frame's copy goes over the picture only when a blur raster exists.
    if (!sMotionBlurActive || !sBlur.prepared || !sBlur.raster) return;
    // Set on each draw, because the quad is built opaque and the strength can change between
    // frames.
    for (RwIm2DVertex& v : sBlur.quad) RwIm2DVertexSetIntRGBA(&v, 255, 255, 255, sMotionBlurAlpha);
    iScrFxBegin();
    // Has to follow iScrFxBegin, which clears the texture raster.
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, sBlur.raster);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, sBlur.quad, 4);
    iScrFxEnd();
    GCMB_SiphonFrameBuffer(camera);
}

void iScrFxPostCameraEnd(RwCamera* camera) {
    if (sMotionBlurActive && sBlur.raster) GCMB_MakeFrameBufferCopy(camera);
}

void iScrFxCameraDestroyed(RwCamera*) {
    // The raster must go before the reset below drops the only pointer to it. The reset also
    // clears `prepared`, so nothing is drawn until another camera is created.
    if (sBlur.raster) RwRasterDestroy(sBlur.raster);
    sBlur = {};
}
