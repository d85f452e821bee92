#pragma once
// Camera effects: shakes and zooms laid on the camera's frame for one frame
// at a time (begin, update, render, end) and taken off again, so they never
// feed into the camera's own motion.

#include <cstdint>

#include "engine/math/xMath3.h"

struct xCamera;

enum : int32_t { XCAMFX_NONE = 0, XCAMFX_ZOOM = 1, XCAMFX_SHAKE = 2 };
enum : uint32_t { XCAMFX_LIVE = 0x1, XCAMFX_FINISH = 0x2 };
enum : int32_t { XCAMFX_ZOOM_IN = 0, XCAMFX_ZOOM_OUT = 1, XCAMFX_ZOOM_HOLD = 2, XCAMFX_ZOOM_DONE = 3 };

constexpr int XCAMFX_SLOTS = 10;

struct cameraFXShake {
    float magnitude;
    xVec2 dir;         // signs of the right and up offsets
    float cycleTime;   // time inside the current half-cycle
    float cycleMax;    // length of a half-cycle
    float spare;
    float dampen;      // 1 / duration
    float rotate_magnitude;
    float radius;      // fall-off radius; 0 or less for none
    const xVec3* epicenter;
    xVec3 epicenter_copy;  // copied at start
    const xVec3* player;  // where the fall-off is measured from
};

struct cameraFXZoom {
    float holdTime;
    float vel;
    float accel;
    float distance;
    int32_t mode;
    float velCur;
    float distanceCur;
    float holdTimeCur;
};

struct cameraFX {
    int32_t type;
    uint32_t flags;
    float elapsed;
    float maxTime;  // 0 or less: no limit
    union {
        cameraFXShake shake;
        cameraFXZoom zoom;
    };
};

struct cameraFXTableEntry {
    int32_t type;
    void (*func)(cameraFX* f, float dt, const xMat4x3* clean, xMat4x3* m);
    void (*funcKill)(cameraFX* f, float maxTime);
};

extern cameraFX sCameraFX[XCAMFX_SLOTS];
extern cameraFXTableEntry sCameraFXTable[3];
// The clean camera matrix kept by xCameraFXBegin.
extern xMat4x3 sCameraFXMatOld;

void xCameraFXInit();
// A live slot, or null when all are in use.
cameraFX* xCameraFXAlloc();
void xCameraFXShake(float maxTime, float magnitude, float cycleMax, float rotate_magnitude, float radius,
                    const xVec3* epicenter, const xVec3* player);
void xCameraFXBegin(xCamera* cam);
void xCameraFXUpdate(xCamera* cam, float dt);
void xCameraFXEnd(xCamera* cam);
void xCameraFXShakeUpdate(cameraFX* f, float dt, const xMat4x3* clean, xMat4x3* m);
void xCameraFXZoomUpdate(cameraFX* f, float dt, const xMat4x3* clean, xMat4x3* m);
