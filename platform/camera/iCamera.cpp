#include "platform/camera/iCamera.h"

#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_frame.h"
#include "sdk/rw/rw_raster.h"

namespace {
constexpr float kNearClip = 0.05f;
constexpr float kFarClip = 400.0f;
}  // namespace

RwCamera* iCameraCreate(int32_t width, int32_t height, int32_t) {
    RwCamera* cam = RwCameraCreate();
    if (!cam) return nullptr;
    RwCameraSetFrame(cam, RwFrameCreate());
    RwCameraSetRaster(cam, RwRasterCreate(width, height, 32, rwRASTERTYPECAMERA));
    RwCameraSetZRaster(cam, RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER));
    RwCameraSetFarClipPlane(cam, kFarClip);
    RwCameraSetNearClipPlane(cam, kNearClip);
    const RwV2d window = {1.0f, 1.0f};
    RwCameraSetViewWindow(cam, &window);
    return cam;
}

void iCameraDestroy(RwCamera* cam) {
    if (!cam) return;
    RwFrame* frame = RwCameraGetFrame(cam);
    RwRaster* raster = RwCameraGetRaster(cam);
    RwRaster* zraster = RwCameraGetZRaster(cam);
    RwCameraSetFrame(cam, nullptr);
    RwCameraSetRaster(cam, nullptr);
    RwCameraSetZRaster(cam, nullptr);
    if (frame) RwFrameDestroy(frame);
    if (raster) RwRasterDestroy(raster);
    if (zraster) RwRasterDestroy(zraster);
    RwCameraDestroy(cam);
}

void iCameraBegin(RwCamera* cam, int32_t clear) {
    if (!cam) return;
    if (clear) {
        RwRGBA black = {0, 0, 0, 255};
        RwCameraClear(cam, &black, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    }
    RwCameraSetNearClipPlane(cam, kNearClip);
    RwCameraBeginUpdate(cam);
}

void iCameraEnd(RwCamera* cam) {
    if (cam) RwCameraEndUpdate(cam);
}

void iCameraShowRaster(RwCamera* cam) {
    if (cam) RwCameraShowRaster(cam, nullptr, 0);
}

void iCameraUpdatePos(RwCamera* cam, const xMat4x3* mat) {
    if (!cam || !mat) return;
    RwFrame* frame = RwCameraGetFrame(cam);
    if (!frame) return;
    RwMatrix* m = RwFrameGetMatrix(frame);
    m->right = {mat->right.x, mat->right.y, mat->right.z};
    m->up = {mat->up.x, mat->up.y, mat->up.z};
    m->at = {mat->at.x, mat->at.y, mat->at.z};
    m->pos = {mat->pos.x, mat->pos.y, mat->pos.z};
    RwFrameUpdateObjects(frame);
}

namespace {
uint8_t sMinRetraceCount = 0;
}  // namespace

void iCameraSetMinRetraceCount(uint8_t count) { sMinRetraceCount = count; }
