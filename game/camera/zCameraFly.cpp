#include "game/camera/zCameraFly.h"

#include "engine/camera/xCamera.h"
#include "engine/objects/xDynAsset.h"
#include "engine/serial/xserializer.h"
#include "game/shell/zGlobals.h"

uint32_t zcam_flyasset_current = 0;

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraFly_Setup(zCameraFly* fly) { fly->base.flags |= XBASE_PERSISTENT; }

void zCameraFly_Update(xBase*, xScene*, float) {}

int32_t zCameraFlyUpdate(xCamera*, float) { return 0; }

int32_t zCameraFlyProcessStopEvent() { return 0; }

void zCameraFlyRestoreBackup(const xCamera* backup) {
    xCamera& cam = globals.camera;
    const xCamera keep = cam;
    cam = *backup;
    cam.base = keep.base;
    cam.lo_cam = keep.lo_cam;
    cam.tgt_mat = keep.tgt_mat;
    cam.tgt_omat = keep.tgt_omat;
    cam.tgt_bound = keep.tgt_bound;
    cam.scene = keep.scene;
    cam.tran_accum = keep.tran_accum;
    cam.fov = keep.fov;
    for (int i = 0; i < 12; ++i) cam.frustplane[i] = keep.frustplane[i];
}

void zCameraFly_Save(zCameraFly* fly, xSerial* s) { xBaseSave(&fly->base, s); }
void zCameraFly_Load(zCameraFly* fly, xSerial* s) { xBaseLoad(&fly->base, s); }
