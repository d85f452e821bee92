#pragma once
// The platform camera: a middleware camera with its frame, colour and depth
// rasters, and the begin, end and show steps of a frame drawn through it.
#include "engine/math/xMath3.h"

struct RwCamera;
struct RpWorld;

// A camera of width x height pixels; `isMain` marks the game's main camera.
RwCamera* iCameraCreate(int32_t width, int32_t height, int32_t isMain);
// Null is ignored.
void iCameraDestroy(RwCamera* cam);
// Starts drawing through the camera; `clear` clears colour and depth.
void iCameraBegin(RwCamera* cam, int32_t clear);
void iCameraEnd(RwCamera* cam);
void iCameraShowRaster(RwCamera* cam);
// Moves the camera to the matrix at once.
void iCameraUpdatePos(RwCamera* cam, const xMat4x3* mat);
// The fewest retraces a shown frame stays on the screen (0: no limit).
void iCameraSetMinRetraceCount(uint8_t count);
