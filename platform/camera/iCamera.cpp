/*
 * Wraps the RenderWare camera: creation and teardown, the begin and end of a scene, placement,
 * clip planes and fog. The clip distances and fog state are global, shared by the cameras used
 * here. A scene runs iCameraBegin, drawing, then iCameraEnd. iCameraSetFogParams only records the
 * wanted fog, iCameraUpdateFog advances a running fade, and iCameraSetFogRenderStates passes the
 * result to the renderer and the current camera.
 */
#include "platform/camera/iCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/shadow/xShadow.h"
#include "platform/env/iEnv.h"
#include "platform/scrfx/iScrFX.h"
#include "platform/system/iTime.h"
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/rw_renderstate.h"

float sCameraNearClip = ICAMERA_NEAR_CLIP;
float sCameraFarClip = ICAMERA_FAR_CLIP;
RwCamera* sMainGameCamera = nullptr;
RwCamera* globalCamera = nullptr;
// Here fog is the value in use, fogA the start of a fade and fogB its target. A fog_t0 of 0 means
// that no fade is running.
iFogState gFogState;

namespace {

// The frustum planes in the groups the engine tests spheres against: the four
// sides, then far, near, left and top, then the sides again.
constexpr int kPlaneGroups[3][4] = {{2, 4, 5, 3}, {1, 0, 2, 4}, {2, 4, 5, 3}};

// A raw byte copy, which relies on both matrix types having the same layout over the size of
// xMat4x3.
void copyMatrix(RwMatrix* out, const xMat4x3* m) { std::memcpy(static_cast<void*>(out), m, sizeof(*m)); }

// The fraction is cut off, not rounded: from 10 to 20 at 0.25 gives 12.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(float(a) + (float(b) - float(a)) * t); }

iColor_tag lerpColor(iColor_tag a, iColor_tag b, float t) {
    return {lerpByte(a.r, b.r, t), lerpByte(a.g, b.g, t), lerpByte(a.b, b.b, t), lerpByte(a.a, b.a, t)};
}

}  // namespace

// The camera gets its own frame, colour raster and depth raster, which iCameraDestroy releases. A
// main camera is also announced to the screen effects and remembered globally.
RwCamera* iCameraCreate(int32_t width, int32_t height, int32_t isMain) {
    RwCamera* camera = RwCameraCreate();
    if (!camera) return nullptr;
    RwCameraSetFrame(camera, RwFrameCreate());
    RwCameraSetRaster(camera, RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA));
    RwCameraSetZRaster(camera, RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER));
    RwCameraSetFarClipPlane(camera, sCameraFarClip);
    RwCameraSetNearClipPlane(camera, sCameraNearClip);
    const RwV2d window = {1.0f, 1.0f};
    RwCameraSetViewWindow(camera, &window);
    if (isMain) {
        iScrFxCameraCreated(camera);
        sMainGameCamera = camera;
    }
    return camera;
}

void iCameraDestroy(RwCamera* camera) {
    if (!camera) return;
    // Pending frame changes are settled while the camera and its frame still exist. The camera
    // then leaves its world, and the globals that name it are cleared so they do not dangle.
    _rwFrameSyncDirty();
    if (RpWorld* world = RpCameraGetWorld(camera)) RpWorldRemoveCamera(world, camera);
    if (camera == sMainGameCamera) {
        iScrFxCameraDestroyed(camera);
        sMainGameCamera = nullptr;
    }
    if (camera == globalCamera) globalCamera = nullptr;
    // RwCameraDestroy frees neither the frame nor the rasters, so they are detached and destroyed
    // first.
    if (RwFrame* frame = RwCameraGetFrame(camera)) {
        RwCameraSetFrame(camera, nullptr);
        RwFrameDestroy(frame);
    }
    if (RwRaster* raster = RwCameraGetRaster(camera)) {
        RwCameraSetRaster(camera, nullptr);
        RwRasterDestroy(raster);
    }
    if (RwRaster* depth = RwCameraGetZRaster(camera)) {
        RwCameraSetZRaster(camera, nullptr);
        RwRasterDestroy(depth);
    }
    RwCameraDestroy(camera);
}

void iCameraBegin(RwCamera* camera, int32_t clear) {
    if (clear) {
        if (gFogState.fog.type) {
            const iColor_tag& c = gFogState.fog.bgcolor;
            RwRGBA colour = {c.r, c.g, c.b, c.a};
            RwCameraClear(camera, &colour, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        } else {
            // Without fog the colour buffer keeps the last frame: the sky
            // covers it.
            RwCameraClear(camera, nullptr, rwCAMERACLEARZ);
        }
    }
    // Applied at each begin, so a new near distance takes effect with the next scene. The far
    // plane is set with the fog states because it depends on them.
    RwCameraSetNearClipPlane(camera, sCameraNearClip);
    RwCameraBeginUpdate(camera);
}

void iCameraEnd(RwCamera* camera) {
    // The first effects call runs while the camera update is still open, the second only after it
    // has closed.
    iScrFxCameraEndScene(camera);
    RwCameraEndUpdate(camera);
    iScrFxPostCameraEnd(camera);
}

void iCameraShowRaster(RwCamera* camera) { RwCameraShowRaster(camera, nullptr, rwRASTERFLIPWAITVSYNC); }

// Writes twelve vectors, four to a group: the x, y and z normal components and then the distances
// of four planes. One component across the four vectors describes one plane, so a sphere can be
// tested against four planes at once.
void iCameraFrustumPlanes(RwCamera* camera, xVec4* planes) {
    const RwPlane* p = camera->frustumPlanes;
    for (int g = 0; g < 3; ++g) {
        xVec4* out = planes + 4 * g;
        const int* n = kPlaneGroups[g];
        out[0] = {p[n[0]].normal.x, p[n[1]].normal.x, p[n[2]].normal.x, p[n[3]].normal.x};
        out[1] = {p[n[0]].normal.y, p[n[1]].normal.y, p[n[2]].normal.y, p[n[3]].normal.y};
        out[2] = {p[n[0]].normal.z, p[n[1]].normal.z, p[n[2]].normal.z, p[n[3]].normal.z};
        out[3] = {p[n[0]].distance, p[n[1]].distance, p[n[2]].distance, p[n[3]].distance};
    }
}

void iCameraUpdatePos(RwCamera* camera, const xMat4x3* mat) {
    RwFrame* frame = RwCameraGetFrame(camera);
    if (!frame) return;
    RwMatrix* m = RwFrameGetMatrix(frame);
    copyMatrix(m, mat);
    // The world matrix is written directly as well, so a reader sees the new position before the
    // frame is next synchronised. Only the local matrix is orthonormalised, and the last call
    // marks the frame as changed.
    copyMatrix(&frame->ltm, mat);
    RwMatrixOrthoNormalize(m, m);
    RwFrameUpdateObjects(frame);
}

void iCameraSetFOV(RwCamera* camera, float degrees) {
    // The angle is the full horizontal field of view and the window holds half extents. At 90
    // degrees w is 1 and the window is 1 by 0.75, a 4:3 picture.
    const float w = std::tan(degrees * 0.5f * 3.1415927f / 180.0f);
    const RwV2d window = {w, 0.75f * w};
    RwCameraSetViewWindow(camera, &window);
}

void iCameraAssignEnv(RwCamera* camera, iEnv* env) {
    globalCamera = camera;
    if (env && env->world) RpWorldAddCamera(env->world, camera);
    xShadowSetWorld(env ? env->world : nullptr);
}

void iCamGetViewMatrix(RwCamera* camera, xMat4x3* out) {
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    std::memcpy(static_cast<void*>(out), RwCameraGetViewMatrix(camera), sizeof(*out));
}

void iCameraSetNearFarClip(float nearPlane, float farPlane) {
    // Zero or a negative distance restores the default.
    sCameraNearClip = nearPlane > 0.0f ? nearPlane : ICAMERA_NEAR_CLIP;
    sCameraFarClip = farPlane > 0.0f ? farPlane : ICAMERA_FAR_CLIP;
}

void iCameraSetFogParams(const iFogParams* params, float time) {
    iFogState& s = gFogState;
    if (!params || params->type == 0) {
        s.fog.type = 0;
        // Clearing fogA's type too makes the next fog fail the type match below, so it applies at
        // once instead of fading from stale values.
        s.fogA.type = 0;
        return;
    }
    if (time != 0.0f && params->type == s.fogA.type) {
        // The fade starts from the fog as it is now, so a change made in the middle of another
        // fade does not jump.
        s.fogA = s.fog;
        s.fogB = *params;
        s.fog_t0 = std::max<int64_t>(iTimeGet(), 1);  // 0 would mean no fade
        s.fog_t1 = s.fog_t0 + int64_t(double(time) * OS_TIMER_CLOCK);
        return;
    }
    s.fog = *params;
    s.fogA = *params;
    s.fog_t0 = 0;
}

void iCameraUpdateFog(RwCamera*, int64_t) {
    iFogState& s = gFogState;
    if (!s.fog.type || !s.fog_t0) return;
    const float span = iTimeDiffSec(s.fog_t0, s.fog_t1);
    // A span of zero or less counts as finished. Half a second into a two-second fade t is 0.25,
    // and a start moving from 10 to 30 reads 15.
    float t = span > 0.0f ? iTimeDiffSec(s.fog_t0, iTimeGet()) / span : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const iFogParams& a = s.fogA;
    const iFogParams& b = s.fogB;
    // Type and table cannot be blended, so they take the target's values from the first step.
    s.fog.type = b.type;
    s.fog.table = b.table;
    s.fog.start = a.start + (b.start - a.start) * t;
    s.fog.stop = a.stop + (b.stop - a.stop) * t;
    s.fog.density = a.density + (b.density - a.density) * t;
    s.fog.fogcolor = lerpColor(a.fogcolor, b.fogcolor, t);
    s.fog.bgcolor = lerpColor(a.bgcolor, b.bgcolor, t);
    if (t == 1.0f) {
        // Ends the fade and makes the target the base against which the next request's type is
        // compared.
        s.fog_t0 = 0;
        s.fogA = s.fogB;
    }
}

void iCameraSetFogRenderStates() {
    RwCamera* camera = RwCameraGetCurrentCamera();
    const iFogParams& f = gFogState.fog;
    if (!f.type) {
        RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(0));
        if (camera) RwCameraSetFarClipPlane(camera, sCameraFarClip);
        return;
    }
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATEFOGTYPE, reinterpret_cast<void*>(uintptr_t(f.type)));
    // Packed as alpha, red, green, blue from the top byte down: alpha 255 with 16, 32, 48 gives
    // 0xFF102030.
    const uint32_t colour =
        uint32_t(f.fogcolor.a) << 24 | uint32_t(f.fogcolor.r) << 16 | uint32_t(f.fogcolor.g) << 8 | f.fogcolor.b;
    RwRenderStateSet(rwRENDERSTATEFOGCOLOR, reinterpret_cast<void*>(uintptr_t(colour)));
    float density = f.density;
    // Density is a float, and this render state takes its address, not the value in the pointer.
    RwRenderStateSet(rwRENDERSTATEFOGDENSITY, &density);
    if (camera) {
        RwCameraSetFogDistance(camera, f.start);
        // With fog on, the far plane moves to the distance where the fog ends; the branch without
        // fog restores the normal far distance. Outside a camera update there may be no current
        // camera, and then only the render states are set.
        RwCameraSetFarClipPlane(camera, f.stop);
    }
}

namespace {
uint8_t sMinRetraceCount = 0;
}  // namespace

void iCameraSetMinRetraceCount(uint8_t count) { sMinRetraceCount = count; }
