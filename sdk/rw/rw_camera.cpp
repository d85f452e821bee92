/*
 * Turns a camera's frame, window and clip planes into the view matrix, frustum planes and
 * projection used for drawing, and handles clearing, showing and copying the frame buffer.
 * Beginning an update makes a camera current and loads its projection; model matrices loaded after
 * that are combined with its view, and ending the update drops it. Setters just store values,
 * which reach the graphics processor at the next begin. Depth-only clears are held in shared
 * state, so code about to use depth must have the waiting one applied first.
 */
#include "sdk/rw/rw_camera.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw_renderstate.h"
#include "sdk/vi/vi.h"

namespace {

RwCamera* sCurrent = nullptr;
// What the graphics processor was last given by the current camera: its
// projection and the model matrix of the object being drawn.
Mtx44 sProj;
Mtx sModel;
// Vouches for the projection alone. The model matrix stays from the last load, so load one after
// beginning an update and before asking for the clip matrix.
bool sProjLoaded = false;

// A depth-only clear waits until something tests or writes depth, reads the
// frame buffer, or another clear takes it over: a clear that nothing uses
// before the next frame's clear never costs a pass over the buffer, nor a
// wait for the drawing queued before it.
struct PendingDepthClear {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
};
PendingDepthClear sPendingDepth;

// True when the new area holds the whole waiting one: 640x480 at (0, 0) covers 64x64 at (100,
// 100), since 640 and 480 are both at least 164.
bool covers(int x, int y, int w, int h, const PendingDepthClear& p) {
    return x <= p.x && y <= p.y && x + w >= p.x + p.w && y + h >= p.y + p.h;
}

// Two display buffers in turn, sized for the largest frame.
std::vector<u16> sXfb[2];
// Flips between 0 and 1 on each show, so the buffer just handed to the display is not the next one
// written.
int sXfbNext = 0;

// Without a raster, or with a size that is not positive, the area falls back to 640 by 480.
void rasterArea(const RwCamera* cam, int* x, int* y, int* w, int* h) {
    const RwRaster* r = cam->frameBuffer;
    *x = r ? r->originX : 0;
    *y = r ? r->originY : 0;
    *w = r && r->width > 0 ? r->width : 640;
    *h = r && r->height > 0 ? r->height : 480;
}

// Works from the frame's current matrix, or identity without a frame, so it must run again after
// the frame moves or the window or clip planes change.
void updateView(RwCamera* cam) {
    RwMatrix ltm;
    if (cam->object.parent) RwMatrixCopy(&ltm, RwFrameGetLTM(cam->object.parent));
    else RwMatrixSetIdentity(&ltm);
    RwMatrixInvert(&cam->viewMatrix, &ltm);
    // Frustum planes in world space, normals pointing out of the volume.
    const RwV3d& pos = ltm.pos;
    // Unit axes keep the near and far distances in world units even when the frame's matrix is
    // scaled.
    RwV3d right, up, at;
    RwV3dNormalize(&right, &ltm.right);
    RwV3dNormalize(&up, &ltm.up);
    RwV3dNormalize(&at, &ltm.at);
    // A plane stores n . through as its distance, so n . p - distance is positive for a point
    // outside. The normal must have length 1 for that to be a true distance, which the sphere test
    // compares with a radius.
    auto plane = [&](RwPlane& p, RwV3d n, const RwV3d& through) {
        RwV3dNormalize(&n, &n);
        p.normal = n;
        p.distance = RwV3dDotProduct(&n, &through);
    };
    RwV3d nearPt, farPt;
    RwV3dScale(&nearPt, &at, cam->nearPlane);
    RwV3dAdd(&nearPt, &nearPt, &pos);
    RwV3dScale(&farPt, &at, cam->farPlane);
    RwV3dAdd(&farPt, &farPt, &pos);
    plane(cam->frustumPlanes[0], {-at.x, -at.y, -at.z}, nearPt);
    plane(cam->frustumPlanes[1], at, farPt);
    const RwReal wx = cam->viewWindow.x, wy = cam->viewWindow.y;
    // In parallel projection the window is half the width and height in world units, the same at
    // every depth, so the side planes stand that far from the eye along right and up.
    if (cam->projection == rwPARALLEL) {
        RwV3d o;
        RwV3dScale(&o, &right, wx);
        RwV3d l = {pos.x + o.x, pos.y + o.y, pos.z + o.z}, r = {pos.x - o.x, pos.y - o.y, pos.z - o.z};
        plane(cam->frustumPlanes[2], right, l);
        plane(cam->frustumPlanes[3], {-right.x, -right.y, -right.z}, r);
        RwV3dScale(&o, &up, wy);
        RwV3d t = {pos.x + o.x, pos.y + o.y, pos.z + o.z}, b = {pos.x - o.x, pos.y - o.y, pos.z - o.z};
        plane(cam->frustumPlanes[4], up, t);
        plane(cam->frustumPlanes[5], {-up.x, -up.y, -up.z}, b);
        return;
    }
    // Side planes through the eye: normal = side direction minus the window slope along at.
    plane(cam->frustumPlanes[2], {right.x - at.x * wx, right.y - at.y * wx, right.z - at.z * wx}, pos);
    // With a window of 1, the plane on the right axis's side has normal (right - at) / 1.414. A
    // point 10 ahead and 12 along right gives 2 / 1.414 = 1.41, outside; one 8 along right gives
    // -1.41, inside.
    plane(cam->frustumPlanes[3], {-right.x - at.x * wx, -right.y - at.y * wx, -right.z - at.z * wx}, pos);
    plane(cam->frustumPlanes[4], {up.x - at.x * wy, up.y - at.y * wy, up.z - at.z * wy}, pos);
    plane(cam->frustumPlanes[5], {-up.x - at.x * wy, -up.y - at.y * wy, -up.z - at.z * wy}, pos);
}

}  // namespace

RwCamera* RwCameraCreate() {
    RwCamera* c = rwHostNew<RwCamera>();
    if (!c) return nullptr;
    // Zeroing first leaves the rasters, view offset and frame empty; the defaults that follow must
    // come after it.
    std::memset(c, 0, sizeof(*c));
    c->object.type = rwOBJECTTYPECAMERA;
    c->projection = rwPERSPECTIVE;
    c->viewWindow = {1.0f, 1.0f};
    c->nearPlane = 0.05f;
    c->farPlane = 10.0f;
    c->fogPlane = 5.0f;
    RwMatrixSetIdentity(&c->viewMatrix);
    updateView(c);
    return c;
}

RwBool RwCameraDestroy(RwCamera* camera) {
    if (!camera) return 0;
    // Destroying the current camera must also clear this pointer, since model matrix loads read
    // the view through it.
    if (sCurrent == camera) sCurrent = nullptr;
    rwFrameDetach(&camera->object);
    rwHostDelete(camera);
    return 1;
}

RwCamera* RwCameraSetFrame(RwCamera* c, RwFrame* f) {
    rwFrameAttach(f, &c->object);
    return c;
}
RwFrame* RwCameraGetFrame(const RwCamera* c) { return c->object.parent; }
RwCamera* RwCameraSetRaster(RwCamera* c, RwRaster* r) {
    c->frameBuffer = r;
    return c;
}
RwRaster* RwCameraGetRaster(const RwCamera* c) { return c->frameBuffer; }
RwCamera* RwCameraSetZRaster(RwCamera* c, RwRaster* r) {
    c->zBuffer = r;
    return c;
}
RwRaster* RwCameraGetZRaster(const RwCamera* c) { return c->zBuffer; }
RwCamera* RwCameraSetViewWindow(RwCamera* c, const RwV2d* w) {
    c->viewWindow = *w;
    return c;
}
const RwV2d* RwCameraGetViewWindow(const RwCamera* c) { return &c->viewWindow; }
RwCamera* RwCameraSetViewOffset(RwCamera* c, const RwV2d* o) {
    c->viewOffset = *o;
    return c;
}
RwCamera* RwCameraSetNearClipPlane(RwCamera* c, RwReal n) {
    // A value that breaks 0 < near < far is ignored without notice, which keeps f - n above 0 for
    // the projection's divisions. Order matters: from the default 0.05 and 10, going to 20 and 100
    // needs the far plane set first.
    if (n > 0.0f && n < c->farPlane) c->nearPlane = n;
    return c;
}
RwCamera* RwCameraSetFarClipPlane(RwCamera* c, RwReal f) {
    if (f > c->nearPlane) c->farPlane = f;
    return c;
}
RwReal RwCameraGetNearClipPlane(const RwCamera* c) { return c->nearPlane; }
RwReal RwCameraGetFarClipPlane(const RwCamera* c) { return c->farPlane; }
RwCamera* RwCameraSetFogDistance(RwCamera* c, RwReal d) {
    c->fogPlane = d;
    return c;
}
RwCamera* RwCameraSetProjection(RwCamera* c, RwCameraProjection p) {
    if (p == rwPERSPECTIVE || p == rwPARALLEL) c->projection = p;
    return c;
}
RwMatrix* RwCameraGetViewMatrix(RwCamera* c) {
    // Worked out afresh on each call, so it follows a frame moved since the last update; the
    // frustum planes are refreshed with it.
    updateView(c);
    return &c->viewMatrix;
}

void rwCameraLoadModelMatrix(const RwMatrix* ltm) {
    // The object's matrix applies first, then the view. A null matrix means the vertices are
    // already in world space, and without a current camera the view is left out.
    RwMatrix mv;
    const RwMatrix* view = sCurrent ? &sCurrent->viewMatrix : nullptr;
    if (ltm && view) RwMatrixMultiply(&mv, ltm, view);
    else if (ltm) RwMatrixCopy(&mv, ltm);
    else if (view) RwMatrixCopy(&mv, view);
    else RwMatrixSetIdentity(&mv);
    // Column form for the graphics processor; camera x is the screen's left
    // and z points forward, the processor's eye looks down -z with x right.
    const RwV3d* cols[4] = {&mv.right, &mv.up, &mv.at, &mv.pos};
    // Flipping both x and z is a half turn about y, so triangles keep their winding: camera point
    // (2, 3, 10) becomes (-2, 3, -10).
    const f32 sign[3] = {-1.0f, 1.0f, -1.0f};
    Mtx m;
    for (int c = 0; c < 4; ++c) {
        m[0][c] = sign[0] * cols[c]->x;
        m[1][c] = sign[1] * cols[c]->y;
        m[2][c] = sign[2] * cols[c]->z;
    }
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXLoadNrmMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    std::memcpy(sModel, m, sizeof sModel);
}

RwBool rwCameraModelClipMatrix(f32 out[4][4]) {
    if (!sCurrent || !sProjLoaded) return 0;
    // Projection times model. The model matrix has three rows with an implied fourth of (0, 0, 0,
    // 1), so the projection's last column adds to column 3 alone.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = sProj[r][0] * sModel[0][c] + sProj[r][1] * sModel[1][c] + sProj[r][2] * sModel[2][c] +
                        (c == 3 ? sProj[r][3] : 0.0f);
    return 1;
}

void rwCameraReloadProjection() {
    // Beginning again also resets the viewport and scissor and refreshes the view; the loaded
    // model matrix is not redone.
    if (sCurrent) RwCameraBeginUpdate(sCurrent);
}

RwCamera* RwCameraBeginUpdate(RwCamera* c) {
    if (!c) return nullptr;
    sCurrent = c;
    updateView(c);
    int x, y, w, h;
    rasterArea(c, &x, &y, &w, &h);
    GXSetViewport(static_cast<f32>(x), static_cast<f32>(y), static_cast<f32>(w), static_cast<f32>(h), 0.0f, 1.0f);
    GXSetScissor(static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(w), static_cast<u32>(h));
    Mtx44 p;
    std::memset(p, 0, sizeof(p));
    const f32 n = c->nearPlane, f = c->farPlane;
    // A window side that is not positive counts as 1, so the divisions below hold.
    const f32 wx = c->viewWindow.x > 0 ? c->viewWindow.x : 1.0f, wy = c->viewWindow.y > 0 ? c->viewWindow.y : 1.0f;
    p[0][0] = 1.0f / wx;
    p[1][1] = 1.0f / wy;
    // These terms multiply eye z, which the perspective divide cancels, so the shift is the same
    // at every depth: offset 0.5 with window 1 moves the picture 0.5 in the -1 to 1 range.
    p[0][2] = -c->viewOffset.x / wx;
    p[1][2] = -c->viewOffset.y / wy;
    if (c->projection == rwPARALLEL) {
        p[2][2] = -1.0f / (f - n);
        p[2][3] = -f / (f - n);
        p[3][3] = 1.0f;
        // Here w is always 1, so an offset multiplied by z would slant the picture with depth; it
        // is dropped.
        p[0][2] = p[1][2] = 0.0f;
        GXSetProjection(p, GX_ORTHOGRAPHIC);
    } else {
        // Depth runs from -1 at the near plane to 0 at the far one. At eye z = -n the row gives -n
        // over w = n, which is -1; at z = -f it gives 0.
        p[2][2] = -n / (f - n);
        p[2][3] = -f * n / (f - n);
        p[3][2] = -1.0f;
        GXSetProjection(p, GX_PERSPECTIVE);
    }
    std::memcpy(sProj, p, sizeof sProj);
    sProjLoaded = true;
    return c;
}

RwCamera* RwCameraEndUpdate(RwCamera* c) {
    // Ending a camera that is not current changes nothing.
    if (sCurrent == c) {
        sCurrent = nullptr;
        sProjLoaded = false;
    }
    return c;
}

RwCamera* RwCameraGetCurrentCamera() { return sCurrent; }

void rwCameraApplyPendingDepthClear() {
    if (!sPendingDepth.on) return;
    // Dropping the flag makes a second call do nothing. The area is still read through p, which
    // refers to the same waiting record.
    sPendingDepth.on = false;
    const PendingDepthClear& p = sPendingDepth;
    gxHostClearEfb(p.x, p.y, p.w, p.h, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
}

RwCamera* RwCameraClear(RwCamera* c, RwRGBA* colour, RwInt32 mode) {
    if (!c) return nullptr;
    int x, y, w, h;
    rasterArea(c, &x, &y, &w, &h);
    const bool image = (mode & rwCAMERACLEARIMAGE) != 0, depth = (mode & rwCAMERACLEARZ) != 0;
    // A depth-only clear over a new area carries out the waiting one, then waits itself. Over the
    // same area it takes the waiting one's place and runs now, so repeated equal clears with no
    // depth use between them alternate: wait, run, wait, run.
    if (depth && !image) {
        const bool same = sPendingDepth.on && sPendingDepth.x == x && sPendingDepth.y == y && sPendingDepth.w == w &&
                          sPendingDepth.h == h;
        if (!same) {
            rwCameraApplyPendingDepthClear();
            sPendingDepth = {true, x, y, w, h};
            return c;
        }
        // A second one over the waiting one's area (the next frame's, where
        // the processor has nothing queued) is done at once for both.
        sPendingDepth.on = false;
    }
    // A colour clear leaves depth alone; a depth clear over the waiting one's
    // area makes it needless.
    if (depth && sPendingDepth.on && covers(x, y, w, h, sPendingDepth)) sPendingDepth.on = false;
    // A clear still waiting here reaches outside the new area, so it is carried out too. A
    // colour-only clear leaves it waiting.
    if (depth) rwCameraApplyPendingDepthClear();
    GXColor col{0, 0, 0, 255};
    if (colour) col = {colour->red, colour->green, colour->blue, colour->alpha};
    gxHostClearEfb(x, y, w, h, col, 0xFFFFFF, image, depth);
    return c;
}

RwCamera* RwCameraShowRaster(RwCamera* c, void*, RwUInt32) {
    if (!c) return nullptr;
    int x, y, w, h;
    rasterArea(c, &x, &y, &w, &h);
    // The reference is taken before the index flips, so the copy and the display use this same
    // buffer. Buffers grow but never shrink.
    auto& xfb = sXfb[sXfbNext];
    sXfbNext ^= 1;
    if (xfb.size() < size_t(w) * h) xfb.resize(size_t(w) * h);
    GXSetDispCopySrc(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h));
    GXSetDispCopyDst(static_cast<u16>(w), static_cast<u16>(h));
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(xfb.data(), GX_FALSE);
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    VIWaitForRetrace();
    return c;
}

// Uses the planes from the last view update. With radius 2, a distance of 3 from a plane is
// outside, -1 crosses it and -5 is inside. One plane is enough to reject, but a sphere beyond a
// corner can pass every plane and still be reported as boundary.
RwFrustumTestResult RwCameraFrustumTestSphere(const RwCamera* c, const RwSphere* s) {
    RwFrustumTestResult result = rwSPHEREINSIDE;
    for (const RwPlane& p : c->frustumPlanes) {
        RwReal d = RwV3dDotProduct(&p.normal, &s->center) - p.distance;
        if (d > s->radius) return rwSPHEREOUTSIDE;
        if (d > -s->radius) result = rwSPHEREBOUNDARY;
    }
    return result;
}

// Hands out the same storage that showing a raster copies into, choosing by the index's low bit. A
// later call for a larger size can move the buffer, so the pointer should not be kept across one.
void* RwHostDisplayBuffer(int index, RwUInt32 width, RwUInt32 height) {
    auto& xfb = sXfb[index & 1];
    if (xfb.size() < size_t(width) * height) xfb.resize(size_t(width) * height);
    return xfb.data();
}

RwBool RwConsoleCameraTextureFlush(RwRaster* r, RwBool mipmap) {
    // The texel storage must already be allocated: the copy writes into it and does not size it.
    if (!r || r->type != rwRASTERTYPECAMERATEXTURE || r->texels.empty()) return 0;
    // The copy reads the frame buffer, so a waiting depth clear has to land first.
    rwCameraApplyPendingDepthClear();
    GXSetTexCopySrc(static_cast<u16>(r->originX), static_cast<u16>(r->originY), static_cast<u16>(r->width),
                    static_cast<u16>(r->height));
    GXSetTexCopyDst(static_cast<u16>(r->width), static_cast<u16>(r->height), r->ext.gxFormat, GX_FALSE);
    GXCopyTex(r->texels.data(), GX_FALSE);
    (void)mipmap;
    return 1;
}
