/*
 * Lays temporary shakes and zooms over the camera's matrix. xCameraFXBegin saves the clean matrix,
 * xCameraFXUpdate lets the live slots change cam->mat one after another through the function their
 * type selects, and xCameraFXEnd puts the saved matrix back. They must run in that order, as the
 * end step restores whatever was saved last. Effects live in a fixed pool in which zero flags mark
 * a free slot.
 */
#include "engine/camera/xCameraFX.h"

#include <cmath>
#include <cstring>

#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "platform/camera/iCamera.h"

cameraFX sCameraFX[XCAMFX_SLOTS];
// Indexed directly by effect type, so the rows must stay in the order of the XCAMFX_ type values.
cameraFXTableEntry sCameraFXTable[3] = {
    {XCAMFX_NONE, nullptr, nullptr},
    {XCAMFX_ZOOM, xCameraFXZoomUpdate, nullptr},
    {XCAMFX_SHAKE, xCameraFXShakeUpdate, nullptr},
};
xMat4x3 sCameraFXMatOld;

namespace {

constexpr float kPi = 3.1415927f;

}  // namespace

void xCameraFXInit() { std::memset(static_cast<void*>(sCameraFX), 0, sizeof sCameraFX); }

// Resets only the times; the type and the effect's own fields keep the slot's previous contents
// until the caller sets them.
cameraFX* xCameraFXAlloc() {
    for (cameraFX& f : sCameraFX) {
        if (f.flags) continue;
        f.flags = XCAMFX_LIVE;
        f.elapsed = 0.0f;
        f.maxTime = 0.0f;
        return &f;
    }
    return nullptr;
}

void xCameraFXShake(float maxTime, float magnitude, float cycleMax, float rotate_magnitude, float radius,
                    const xVec3* epicenter, const xVec3* player) {
    // With the pool full the shake is dropped silently.
    cameraFX* f = xCameraFXAlloc();
    if (!f) return;
    f->type = XCAMFX_SHAKE;
    f->maxTime = maxTime;
    cameraFXShake& s = f->shake;
    s.magnitude = magnitude;
    s.dir.assign(1.0f, 1.0f);
    s.cycleMax = cycleMax;
    s.cycleTime = 0.0f;
    s.spare = 0.0f;
    // A shake without a lifetime (level data may give one) stays still
    // rather than filling the camera with infinities.
    s.dampen = maxTime > 0.0f ? 1.0f / maxTime : 0.0f;
    s.rotate_magnitude = rotate_magnitude;
    s.radius = radius;
    s.epicenter = epicenter;
    if (epicenter) s.epicenter_copy = *epicenter;
    // Kept as a pointer and read on later updates, so the vector must outlive the shake; the
    // epicenter is copied instead.
    s.player = player;
}

void xCameraFXBegin(xCamera* cam) {
    xMat4x3Identity(&sCameraFXMatOld);
    sCameraFXMatOld = cam->mat;
}

void xCameraFXUpdate(xCamera* cam, float dt) {
    for (cameraFX& f : sCameraFX) {
        if (!(f.flags & XCAMFX_LIVE)) continue;
        f.elapsed += dt;
        // A type outside the table falls back to the empty first row: the slot still ages and
        // expires but changes nothing.
        const cameraFXTableEntry& row = sCameraFXTable[f.type >= 0 && f.type < 3 ? f.type : 0];
        if ((f.maxTime > 0.0f && f.elapsed > f.maxTime) || (f.flags & XCAMFX_FINISH)) {
            // The slot is freed before the kill callback runs, and an expiring effect no longer
            // touches the matrix in this update.
            f.flags = 0;
            if (row.funcKill) row.funcKill(&f, f.maxTime);
        } else if (row.func) {
            row.func(&f, dt, &sCameraFXMatOld, &cam->mat);
        }
    }
    iCameraUpdatePos(cam->lo_cam, &cam->mat);
}

void xCameraFXEnd(xCamera* cam) {
    cam->mat = sCameraFXMatOld;
    iCameraUpdatePos(cam->lo_cam, &cam->mat);
}

void xCameraFXShakeUpdate(cameraFX* f, float dt, const xMat4x3*, xMat4x3* m) {
    cameraFXShake& s = f->shake;
    s.cycleTime += dt;
    // One long step can span several half-cycles: with cycleMax 0.1 and cycleTime 0.25 the signs
    // flip twice and 0.05 remains. The test for a positive cycleMax also keeps the loop from
    // running forever on zero.
    while (s.cycleMax > 0.0f && s.cycleTime > s.cycleMax) {
        s.dir.x = -s.dir.x;
        s.dir.y = -s.dir.y;
        s.cycleTime -= s.cycleMax;
    }
    // Fades linearly from 1 to 0 over the lifetime: 0.5 s into a 2 s shake it is 0.5 * 1.5 = 0.75.
    // Within the radius a cosine lowers it further, to about 0.53 at half the radius and to 0 at
    // the edge.
    float strength = s.dampen * (f->maxTime - f->elapsed);
    if (s.radius > 0.0f && s.player) {
        const float d = xVec3Dist(s.player, &s.epicenter_copy);
        strength = d > s.radius ? 0.0f : strength * std::cos(0.5f * kPi * d / s.radius);
    }
    const float u = s.cycleMax > 0.0f ? s.cycleTime / s.cycleMax : 0.0f;
    // The sine is zero at both ends of a half-cycle, so the sign flip causes no jump in the
    // offset.
    const float wave = u * strength * std::sin(kPi * u);
    const float r1 = xurand(), r2 = xurand();
    xMat4x3MoveLocalRight(m, wave * s.dir.x * (s.magnitude + 0.1f * (r1 - 0.5f)));
    xMat4x3MoveLocalUp(m, wave * s.dir.y * (s.magnitude + 0.1f * (r2 - 0.5f)));
    xVec3 ypr;
    xMat3x3GetEuler(m, &ypr);
    ypr.z += s.rotate_magnitude * strength * 0.1f * (2.0f / kPi) * u;
    xMat3x3Euler(m, &ypr);
}

// Runs in, hold and out as a small state machine. The way out starts again from vel with the same
// acceleration, and both ends are clamped so that a long step cannot overshoot.
void xCameraFXZoomUpdate(cameraFX* f, float dt, const xMat4x3*, xMat4x3* m) {
    cameraFXZoom& z = f->zoom;
    switch (z.mode) {
    case XCAMFX_ZOOM_IN:
        z.velCur += z.accel * dt;
        z.distanceCur += z.velCur * dt;
        if (z.distanceCur >= z.distance) {
            z.distanceCur = z.distance;
            z.mode = XCAMFX_ZOOM_HOLD;
            z.holdTimeCur = 0.0f;
        }
        break;
    case XCAMFX_ZOOM_HOLD:
        z.holdTimeCur += dt;
        if (z.holdTimeCur > z.holdTime) {
            z.mode = XCAMFX_ZOOM_OUT;
            z.distanceCur = z.distance;
            z.velCur = z.vel;
        }
        break;
    case XCAMFX_ZOOM_OUT:
        z.velCur += z.accel * dt;
        z.distanceCur -= z.velCur * dt;
        if (z.distanceCur <= 0.0f) {
            z.distanceCur = 0.0f;
            z.mode = XCAMFX_ZOOM_DONE;
            // The slot is released by the next xCameraFXUpdate, which tests this bit.
            f->flags |= XCAMFX_FINISH;
        }
        break;
    default:
        return;
    }
    // distanceCur is the whole offset, not this frame's step, because the matrix is restored after
    // each frame.
    xMat4x3MoveLocalAt(m, z.distanceCur);
}
