#pragma once
// The game camera: each frame it decides which mode owns the main camera
// (cutscene, conversation, reward, fly-through, a take-over, or the follow
// camera) and turns the player's situation and the right stick into the
// follow camera's goals.

#include <cstdint>

#include "engine/camera/xCamera.h"

// Owners of the tracking mask (camera_owner_enum).
enum camera_owner_enum : uint32_t {
    CO_MISSILE = 0x2,
    CO_BUNGEE = 0x4,
    CO_BOSS = 0x8,
    CO_OOB = 0x10,  // the camera's own update keeps running
    CO_REWARDANIM = 0x80,
};

// The player-control owner the camera's modes use.
constexpr uint32_t ZCAM_PLAYER_CONTROL_OWNER = 0x200;
// The pad's Z trigger.
constexpr uint32_t ZCAM_NEAR_TOGGLE = 0x100000;

// Mode state.
extern uint32_t zcam_near;  // bit 0 near selected, bit 1 near forced by the scene
extern int32_t zcam_bbounce, zcam_lbbounce;
extern int32_t zcam_longbounce, zcam_highbounce;
extern int32_t zcam_convers, zcam_lconvers;
extern int32_t zcam_cutscene;
extern int32_t zcam_reward;
extern int32_t zcam_fly, zcam_flypaused;
extern xVec3* zcam_playervel;
extern float zcam_mintgtheight;
extern float zcam_overrot_tmr;
extern float zcam_fovcurr, zcam_fovdest;
extern const xCamAsset* zcam_dest;
extern xQuat zcam_quat;
extern float zcam_tmr, zcam_ttm;
extern xCamera zcam_backupcam, zcam_backupconvers;

// Tuning (INI keys of the same names; angles in radians).
extern float zcam_pad_pyaw_scale, zcam_pad_pitch_scale;
extern float zcam_near_d, zcam_near_h, zcam_near_pitch;
extern float zcam_far_d, zcam_far_h, zcam_far_pitch;
extern float zcam_above_d, zcam_above_h, zcam_above_pitch;
extern float zcam_below_d, zcam_below_h, zcam_below_pitch;
extern float zcam_highbounce_d, zcam_highbounce_h, zcam_highbounce_pitch;
extern float zcam_wall_d, zcam_wall_h, zcam_wall_pitch;
extern float zcam_overrot_min, zcam_overrot_mid, zcam_overrot_max;
extern float zcam_overrot_rate;
extern float zcam_overrot_tstart, zcam_overrot_tend;
extern float zcam_overrot_velmin, zcam_overrot_velmax;
extern float zcam_overrot_tmanual;
// Seconds a fly-through plays before it may be skipped.
extern float gSkipTimeFlythrough;

// The reward camera's values of this frame.
extern float rewardMove, rewardMoveSpeed, rewardZoomSpeed, rewardZoomAmount, rewardTiltTime, rewardTiltAmount;

void zCameraReset(xCamera* cam);
void zCameraUpdate(xCamera* cam, float dt);
void zCameraSetBbounce(int32_t on);
void zCameraSetLongbounce(int32_t on);
void zCameraSetHighbounce(int32_t on);
void zCameraSetPlayerVel(xVec3* vel);
void zCameraDisableTracking(uint32_t owner);
void zCameraEnableTracking(uint32_t owner);
uint32_t zCameraIsTrackingDisabled();
void zCameraDisableInput();
void zCameraEnableInput();
void zCameraDisableLassoCam();
void zCameraEnableLassoCam();
void zCameraSetLassoCamFactor(float f);
float zCameraGetLassoCamFactor();
void zCameraSetReward(int32_t on);
int32_t zCameraGetConvers();
void zCameraSetConvers(int32_t on);
void zCameraDoTrans(const xCamAsset* asset, float time);
void zCameraTranslate(xCamera* cam, float x, float y, float z);
void zCameraTranslate(xCamera* cam, const xVec3* vec);
void zCameraEnableWallJump(xCamera* cam, const xVec3& wallNormal);
void zCameraDisableWallJump(xCamera* cam);
void zCameraMinTargetHeightSet(float h);
void zCameraMinTargetHeightClear();
// True in the scenes played only as fly-throughs.
int32_t zCamera_FlyOnly();
