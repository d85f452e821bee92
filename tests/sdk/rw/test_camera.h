// A square camera for tests that draw geometry through the middleware and
// read the frame back: placed at an eye, looking down +z, destroyed with it.
#pragma once

#include <vector>

#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw.h"

struct TestCamera {
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;
    int size;

    TestCamera(int size, const RwV3d& eye)
        : cam(RwCameraCreate()), frame(RwFrameCreate()), raster(RwRasterCreate(size, size, 32, rwRASTERTYPECAMERA)), size(size) {
        RwFrameTranslate(frame, &eye, rwCOMBINEREPLACE);
        RwCameraSetFrame(cam, frame);
        RwCameraSetRaster(cam, raster);
        const RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
    }
    // Clears to bg, draws the clump, and gives each pixel's colour then depth;
    // covered counts the pixels drawn.
    std::vector<u32> draw(RpClump* clump, RwRGBA bg, int& covered) const {
        RwCameraBeginUpdate(cam);
        RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpClumpRender(clump);
        RwCameraEndUpdate(cam);
        std::vector<u32> px;
        covered = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                px.push_back(gxHostEfbPixel(x, y)), px.push_back(gxHostEfbDepth(x, y));
                covered += gxHostEfbDepth(x, y) != 0xFFFFFF;
            }
        return px;
    }
    ~TestCamera() {
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
    TestCamera(const TestCamera&) = delete;
    TestCamera& operator=(const TestCamera&) = delete;
};
