#pragma once
// The platform camera: middleware cameras with their colour and depth
// rasters, a frame's begin, end and presentation, field of view, clip
// distances, frustum planes and the one global fog state with its fade.

#include <cstdint>

#include "engine/math/xMath3.h"
#include "platform/math/iColor.h"

struct RwCamera;
struct iEnv;

struct iFogParams {
    uint32_t type;  // 0 no fog, else 1 linear, 2 exponential, 3 exponential squared
    float start;    // where fog begins
    float stop;     // full fog; also the far clip while fog is on
    float density;
    iColor_tag fogcolor;
    iColor_tag bgcolor;  // the clear colour while fog is on
    const uint8_t* table;
};

// The fog state the whole run shares: the current fog, a fade's source and
// destination, and the fade's start and end in timer ticks (a start of 0: no
// fade). Scene exits leave it alone.
struct iFogState {
    iFogParams fog;
    iFogParams fogA;
    iFogParams fogB;
    int64_t fog_t0;
    int64_t fog_t1;
};
extern iFogState gFogState;

constexpr float ICAMERA_NEAR_CLIP = 0.05f;
constexpr float ICAMERA_FAR_CLIP = 400.0f;

extern float sCameraNearClip;
extern float sCameraFarClip;
// The camera created as the main camera (the screen effects hang on it).
extern RwCamera* sMainGameCamera;
// The camera last assigned to an environment.
extern RwCamera* globalCamera;

RwCamera* iCameraCreate(int32_t width, int32_t height, int32_t isMain);
void iCameraDestroy(RwCamera* camera);
void iCameraBegin(RwCamera* camera, int32_t clear);
void iCameraEnd(RwCamera* camera);
void iCameraShowRaster(RwCamera* camera);
// Twelve planes in three groups of four, each group as the four x, then y, z
// and distance components.
void iCameraFrustumPlanes(RwCamera* camera, xVec4* planes);
void iCameraUpdatePos(RwCamera* camera, const xMat4x3* mat);
void iCameraSetFOV(RwCamera* camera, float degrees);
void iCameraAssignEnv(RwCamera* camera, iEnv* env);
void iCamGetViewMatrix(RwCamera* camera, xMat4x3* out);
// A value of 0 or less picks the default of that plane.
void iCameraSetNearFarClip(float nearPlane, float farPlane);
// Null or a fog of type 0 switches fog off at once; a time fades from the
// current fog to one of the same type.
void iCameraSetFogParams(const iFogParams* params, float time);
// Advances a fog fade by the timer (the time argument is not used).
void iCameraUpdateFog(RwCamera* camera, int64_t time);
void iCameraSetFogRenderStates();
// The fewest retraces a shown frame stays on the screen (0: no limit).
void iCameraSetMinRetraceCount(uint8_t count);
