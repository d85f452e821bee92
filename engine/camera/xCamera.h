#pragma once
// The engine's camera: one record that owns a platform camera, knows the
// matrix it follows and draws a frame through it.
#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"

struct RwCamera;
struct xScene;

struct xCamera {
    xBase base;
    RwCamera* lo_cam;
    xMat4x3 mat;
    xMat4x3 omat;
    xMat4x3* tgt_mat;
    xMat4x3* tgt_omat;
    xScene* scene;
    float fov;
    uint32_t flags;
};

// Creates the platform camera of that size as the main camera.
void xCameraInit(xCamera* cam, uint32_t width, uint32_t height);
void xCameraExit(xCamera* cam);
void xCameraSetScene(xCamera* cam, xScene* scene);
void xCameraSetTargetMatrix(xCamera* cam, xMat4x3* mat);
// Puts the camera at pos at once (its previous position too).
void xCameraMove(xCamera* cam, const xVec3& pos);
// Starts and ends drawing a frame; `clear` clears it first.
void xCameraBegin(xCamera* cam, int32_t clear);
void xCameraEnd(xCamera* cam, float dt, int32_t updateScreenFx);
void xCameraShowRaster(xCamera* cam);
void xCameraUpdate(xCamera* cam, float dt);

// The camera effects of a frame.
void xCameraFXBegin(xCamera* cam);
void xCameraFXUpdate(xCamera* cam, float dt);
void xCameraFXEnd(xCamera* cam);

// Camera collision tuning read from the settings file; the collision itself
// keeps its fixed values.
extern float xcam_collis_radius;
extern float xcam_collis_stiffness;

// The target's matrix of the last frame.
void xCameraSetTargetOMatrix(xCamera* cam, xMat4x3* mat);
