#include "engine/camera/xCamera.h"

#include "platform/camera/iCamera.h"

void xCameraInit(xCamera* cam, uint32_t width, uint32_t height) {
    cam->lo_cam = iCameraCreate(int32_t(width), int32_t(height), 1);
    cam->fov = 75.0f;
    xMat4x3Identity(&cam->mat);
    cam->omat = cam->mat;
    cam->tgt_mat = nullptr;
    cam->tgt_omat = nullptr;
    cam->scene = nullptr;
}

void xCameraExit(xCamera* cam) {
    if (!cam->lo_cam) return;
    iCameraDestroy(cam->lo_cam);
    cam->lo_cam = nullptr;
}

void xCameraSetScene(xCamera* cam, xScene* scene) { cam->scene = scene; }

void xCameraSetTargetMatrix(xCamera* cam, xMat4x3* mat) { cam->tgt_mat = mat; }

void xCameraBegin(xCamera* cam, int32_t clear) {
    iCameraUpdatePos(cam->lo_cam, &cam->mat);
    iCameraBegin(cam->lo_cam, clear);
}

void xCameraEnd(xCamera* cam, float, int32_t) { iCameraEnd(cam->lo_cam); }

void xCameraShowRaster(xCamera* cam) { iCameraShowRaster(cam->lo_cam); }

void xCameraUpdate(xCamera*, float) {}

void xCameraFXBegin(xCamera*) {}
void xCameraFXUpdate(xCamera*, float) {}
void xCameraFXEnd(xCamera*) {}

float xcam_collis_radius = 0.4f;
float xcam_collis_stiffness = 0.3f;

void xCameraSetTargetOMatrix(xCamera* cam, xMat4x3* mat) { cam->tgt_omat = mat; }
void xCameraMove(xCamera* cam, const xVec3& pos) {
    if (!cam) return;
    cam->mat.pos = pos;
    cam->omat.pos = pos;
    cam->flags &= ~0x3Eu;  // no follow move goes on from here
}
