#pragma once
// Cameras: a frame, a colour raster and a depth raster, a view window and clip
// planes. A camera looks along its frame's at vector, with the frame's up
// vector up on the screen and its right vector to the screen's left (so a
// right-handed frame gives an unmirrored picture).
#include "sdk/rw/rw_frame.h"
#include "sdk/rw/rw_raster.h"

enum RwCameraProjection { rwNACAMERAPROJECTION = 0, rwPERSPECTIVE = 1, rwPARALLEL = 2 };
enum RwCameraClearMode { rwCAMERACLEARIMAGE = 0x1, rwCAMERACLEARZ = 0x2, rwCAMERACLEARSTENCIL = 0x4 };
enum RwFrustumTestResult { rwSPHEREOUTSIDE = 0, rwSPHEREBOUNDARY = 1, rwSPHEREINSIDE = 2 };
enum RwRasterFlipMode { rwRASTERFLIPDONTWAIT = 0, rwRASTERFLIPWAITVSYNC = 1 };

struct RpWorld;

struct RwCamera {
    RwObject object;
    RwCameraProjection projection;
    RwV2d viewWindow;
    RwV2d viewOffset;
    RwReal nearPlane, farPlane, fogPlane;
    RwRaster* frameBuffer;
    RwRaster* zBuffer;
    RpWorld* world;
    RwPlane frustumPlanes[6];  // world space: near, far, left, right, top, bottom; normals point out
    RwMatrix viewMatrix;       // world to camera space (x left, y up, z forward)
};

RwCamera* RwCameraCreate();
RwBool RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame);
RwFrame* RwCameraGetFrame(const RwCamera* camera);
RwCamera* RwCameraSetRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetRaster(const RwCamera* camera);
RwCamera* RwCameraSetZRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetZRaster(const RwCamera* camera);
RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow);
const RwV2d* RwCameraGetViewWindow(const RwCamera* camera);
RwCamera* RwCameraSetViewOffset(RwCamera* camera, const RwV2d* offset);
RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, RwReal nearPlane);
RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, RwReal farPlane);
RwReal RwCameraGetNearClipPlane(const RwCamera* camera);
RwReal RwCameraGetFarClipPlane(const RwCamera* camera);
RwCamera* RwCameraSetFogDistance(RwCamera* camera, RwReal distance);
RwCamera* RwCameraSetProjection(RwCamera* camera, RwCameraProjection projection);
RwMatrix* RwCameraGetViewMatrix(RwCamera* camera);

// Starts drawing through the camera: viewport and scissor over its raster,
// its projection and view; it becomes the current camera.
RwCamera* RwCameraBeginUpdate(RwCamera* camera);
RwCamera* RwCameraEndUpdate(RwCamera* camera);
RwCamera* RwCameraGetCurrentCamera();
// Clears the camera's part of the frame buffer (colour and/or depth).
RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, RwInt32 clearMode);
// Copies the picture to a display buffer and shows it from the next retrace.
RwCamera* RwCameraShowRaster(RwCamera* camera, void* dev, RwUInt32 flags);
RwFrustumTestResult RwCameraFrustumTestSphere(const RwCamera* camera, const RwSphere* sphere);
// Loads the model-to-eye matrix of an object with world matrix `ltm` (null:
// world space) for the current camera.
void rwCameraLoadModelMatrix(const RwMatrix* ltm);
// The model-to-clip matrix of the last model matrix loaded under the current
// camera's projection (rows; clip = m * (x, y, z, 1)); false when no camera
// projection is loaded.
RwBool rwCameraModelClipMatrix(f32 out[4][4]);
// Puts the current camera's projection back (after 2D drawing).
void rwCameraReloadProjection();
// Carries out a depth-only clear that is still waiting: before anything that
// tests or writes depth, or reads or writes the frame buffer.
void rwCameraApplyPendingDepthClear();

// Copies what a camera drew into its camera-texture raster's texels.
RwBool RwConsoleCameraTextureFlush(RwRaster* raster, RwBool mipmap);

// Keeps the frame buffer's colour and depth under a raster's size at (x, y)
// beside that raster, and puts them back: drawing into a camera-texture
// raster goes through the frame buffer. Forget drops what was kept.
RwBool RwConsoleFrameBufferSave(const RwRaster* keep, RwInt32 x, RwInt32 y);
RwBool RwConsoleFrameBufferRestore(const RwRaster* keep, RwInt32 x, RwInt32 y);
void RwConsoleFrameBufferForget(const RwRaster* keep);

// --- host side -------------------------------------------------------------
// One of the renderer's two display buffers (index 0 or 1), made at least
// width x height pixels: drawing that goes around the renderer (the disc
// error screens) shows its frames in them.
void* RwHostDisplayBuffer(int index, RwUInt32 width, RwUInt32 height);
