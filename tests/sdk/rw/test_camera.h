// A square camera for tests that draw geometry through the middleware and
// read the frame back: placed at an eye, looking down +z, destroyed with it.
#pragma once

#include "sdk/rw/rw.h"

struct TestCamera {
    RwCamera* cam;
    RwFrame* frame;
    RwRaster* raster;

    TestCamera(int size, const RwV3d& eye)
        : cam(RwCameraCreate()), frame(RwFrameCreate()), raster(RwRasterCreate(size, size, 32, rwRASTERTYPECAMERA)) {
        RwFrameTranslate(frame, &eye, rwCOMBINEREPLACE);
        RwCameraSetFrame(cam, frame);
        RwCameraSetRaster(cam, raster);
        const RwV2d vw = {0.5f, 0.5f};
        RwCameraSetViewWindow(cam, &vw);
        RwCameraSetNearClipPlane(cam, 0.1f);
        RwCameraSetFarClipPlane(cam, 100.0f);
    }
    ~TestCamera() {
        RwCameraDestroy(cam);
        RwFrameDestroy(frame);
        RwRasterDestroy(raster);
    }
    TestCamera(const TestCamera&) = delete;
    TestCamera& operator=(const TestCamera&) = delete;
};
