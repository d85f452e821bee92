#pragma once
// A 64x64 middleware camera in a world for drawing tests: it stands at `eye`
// looking along +z, with a 0.5 view window (the right half-width at depth d
// is 0.5 d). Drawing goes straight into the frame buffer the tests read.
#include <cstdint>

#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw.h"

namespace renderfixture {

inline int chan(uint32_t p, int i) { return static_cast<int>((p >> (8 * i)) & 255); }

struct View {
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;
    RpWorld* world;
    explicit View(RwV3d eye = {0, 0, -5}, int size = 64) {
        gxHostReset();
        rwRenderStateReset();
        cam = RwCameraCreate();
        frame = RwFrameCreate();
        RwFrameTranslate(frame, &eye, rwCOMBINEREPLACE);
        RwCameraSetFrame(cam, frame);
        raster = RwRasterCreate(size, size, 32, rwRASTERTYPECAMERA);
        RwCameraSetRaster(cam, raster);
        RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
        world = RpWorldCreate(nullptr);
        RpWorldAddCamera(world, cam);
    }
    ~View() {
        RwCameraEndUpdate(cam);
        RpWorldRemoveCamera(world, cam);
        RpWorldDestroy(world);
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
    // Begins the camera and clears it to the colour.
    void begin(RwRGBA clear = {0, 0, 0, 255}) {
        RwCameraBeginUpdate(cam);
        RwCameraClear(cam, &clear, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    }
    void end() { RwCameraEndUpdate(cam); }
    uint32_t pixel(int x, int y) const { return gxHostEfbPixel(x, y); }
};

}  // namespace renderfixture
