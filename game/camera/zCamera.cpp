#include "game/camera/zCamera.h"

#include "engine/camera/xCamera.h"

void zCameraReset(xCamera*) {}

void zCameraUpdate(xCamera* cam, float dt) { xCameraUpdate(cam, dt); }

namespace {
constexpr float kDeg = 3.14159265f / 180.0f;
}  // namespace

float zcam_pad_pyaw_scale = 0.18124573f, zcam_pad_pitch_scale = 0.01923077f;
float zcam_near_d = 3.0f, zcam_near_h = 1.8f, zcam_near_pitch = 10.0f * kDeg;
float zcam_far_d = 5.0f, zcam_far_h = 3.0f, zcam_far_pitch = 15.0f * kDeg;
float zcam_above_d = 0.2f, zcam_above_h = 2.2f, zcam_above_pitch = 70.0f * kDeg;
float zcam_below_d = 0.6f, zcam_below_h = 0.2f, zcam_below_pitch = -70.0f * kDeg;
float zcam_highbounce_d = 0.2f, zcam_highbounce_h = 5.0f, zcam_highbounce_pitch = 89.0f * kDeg;
float zcam_wall_d = 7.5f, zcam_wall_h = 2.0f, zcam_wall_pitch = 18.0f * kDeg;
float zcam_overrot_min = 25.0f * kDeg, zcam_overrot_mid = 90.0f * kDeg, zcam_overrot_max = 170.0f * kDeg;
float zcam_overrot_rate = 0.1f;
float zcam_overrot_tstart = 1.5f, zcam_overrot_tend = 2.5f, zcam_overrot_velmin = 3.0f, zcam_overrot_velmax = 5.0f;
float zcam_overrot_tmanual = 1.5f;

// The follow camera's modes are not built yet.
void zCameraSetPlayerVel(const xVec3*) {}
void zCameraTranslate(xCamera*, float, float, float) {}
void zCameraMinTargetHeightSet(float) {}
void zCameraMinTargetHeightClear() {}
void zCameraSetBbounce(int32_t) {}
void zCameraSetLongbounce(int32_t) {}
void zCameraSetHighbounce(int32_t) {}
