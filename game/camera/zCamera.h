#pragma once
// The game camera: the follow camera of the player and its special modes.
#include <cstdint>

struct xCamera;

// Clears every mode and puts the camera behind its target.
void zCameraReset(xCamera* cam);
void zCameraUpdate(xCamera* cam, float dt);

// The follow camera's tuning (the settings file's camera keys; distances in
// world units, angles in radians).
extern float zcam_pad_pyaw_scale, zcam_pad_pitch_scale;
extern float zcam_near_d, zcam_near_h, zcam_near_pitch;
extern float zcam_far_d, zcam_far_h, zcam_far_pitch;
extern float zcam_above_d, zcam_above_h, zcam_above_pitch;
extern float zcam_below_d, zcam_below_h, zcam_below_pitch;
extern float zcam_highbounce_d, zcam_highbounce_h, zcam_highbounce_pitch;
extern float zcam_wall_d, zcam_wall_h, zcam_wall_pitch;
extern float zcam_overrot_min, zcam_overrot_mid, zcam_overrot_max, zcam_overrot_rate;
extern float zcam_overrot_tstart, zcam_overrot_tend, zcam_overrot_velmin, zcam_overrot_velmax;
extern float zcam_overrot_tmanual;

struct xVec3;
// What the player tells the camera: its velocity, a move that carries the
// camera along, the least height of the target, and the bounce framings.
void zCameraSetPlayerVel(const xVec3* vel);
void zCameraTranslate(xCamera* cam, float x, float y, float z);
void zCameraMinTargetHeightSet(float height);
void zCameraMinTargetHeightClear();
void zCameraSetBbounce(int32_t on);
void zCameraSetLongbounce(int32_t on);
void zCameraSetHighbounce(int32_t on);
