#pragma once
// Camera tweaks: objects that bend the follow camera's pitch and distance
// while they run, and the global tweak state behind them, which also turns
// the near and far follow settings into the follow distance, height and pitch.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

#include "engine/objects/xDynAsset.h"

// The object's asset: the dynamic header with its version and handle, then
// the tweak's values, then the links.
struct CameraTweak_asset {
    xDynAsset dyn;
    uint16_t version;
    uint16_t handle;
    int32_t priority;
    float time;          // seconds of the blend
    float pitch_adjust;  // degrees added to the pitch
    float dist_adjust;   // distance multiplier
};
static_assert(sizeof(CameraTweak_asset) == 32);

struct zCameraTweak {
    xBase base;
    const CameraTweak_asset* casset;
};

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t size);
// Run puts the tweak on the list, Stop takes it off (while enabled).
int32_t zCameraTweak_EventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

class xSerial;
// The base bit.
void zCameraTweak_Save(zCameraTweak* tweak, xSerial* s);
void zCameraTweak_Load(zCameraTweak* tweak, xSerial* s);

// One entry of the priority list.
struct zCamTweak {
    uint32_t owner;
    float priority;
    float time;      // at least 0.001
    float pitch;     // radians
    float distMult;  // at least 0.001
};

// A follow setting as a look point above the target and a distance from it.
struct zCamTweakLook {
    float h;
    float dist;
    float pitch;  // radians
};

constexpr int ZCAM_TWEAKS = 8;

extern zCamTweak sCamTweakList[ZCAM_TWEAKS];
extern uint32_t sCamTweakCount;
extern float sCamTweakLerp;  // weight of the "from" values, 1 down to 0
extern float sCamTweakTime;
extern float sCamTweakPitch[2];     // [0] blended to, [1] blended from
extern float sCamTweakDistMult[2];
extern float sCamTweakPitchCur;
extern float sCamTweakDistMultCur;
extern float sCamD, sCamH, sCamPitch;
extern zCamTweakLook zcam_neartweak;
extern zCamTweakLook zcam_fartweak;

void zCameraTweakGlobal_Init();
void zCameraTweak_LookPreCalc(zCamTweakLook* look, float d, float h, float pitch);
void zCameraTweakGlobal_Reset();
void zCameraTweakGlobal_Add(uint32_t owner, float priority, float time, float pitchDegrees, float distMult);
void zCameraTweakGlobal_Remove(uint32_t owner);
void zCameraTweakGlobal_Update(float dt);
float zCameraTweakGlobal_GetD();
float zCameraTweakGlobal_GetH();
float zCameraTweakGlobal_GetPitch();
