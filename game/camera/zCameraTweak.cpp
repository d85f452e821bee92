#include "game/camera/zCameraTweak.h"

#include <algorithm>
#include <cmath>

#include "engine/math/xMath.h"
#include "engine/objects/xDynAsset.h"
#include "engine/serial/xserializer.h"
#include "game/camera/zCamera.h"

zCamTweak sCamTweakList[ZCAM_TWEAKS];
uint32_t sCamTweakCount;
float sCamTweakLerp;
float sCamTweakTime = 0.1f;
float sCamTweakPitch[2];
float sCamTweakDistMult[2] = {1.0f, 1.0f};
float sCamTweakPitchCur;
float sCamTweakDistMultCur = 1.0f;
float sCamD, sCamH, sCamPitch;
zCamTweakLook zcam_neartweak;
zCamTweakLook zcam_fartweak;

namespace {

constexpr float kMinimum = 0.001f;

// The blend toward new values starts from what is blended now.
void startBlend(float time, float pitch, float distMult) {
    const float l = sCamTweakLerp;
    sCamTweakPitch[1] = sCamTweakPitch[1] * l + sCamTweakPitch[0] * (1.0f - l);
    sCamTweakDistMult[1] = sCamTweakDistMult[1] * l + sCamTweakDistMult[0] * (1.0f - l);
    sCamTweakLerp = 1.0f;
    sCamTweakTime = time;
    sCamTweakPitch[0] = pitch;
    sCamTweakDistMult[0] = distMult;
}

int find(uint32_t owner) {
    for (uint32_t i = 0; i < sCamTweakCount; ++i)
        if (sCamTweakList[i].owner == owner) return int(i);
    return -1;
}

}  // namespace

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t) { xBaseInit(&data, &asset.base); }

void zCameraTweak_Save(zCameraTweak* tweak, xSerial* s) { xBaseSave(&tweak->base, s); }
void zCameraTweak_Load(zCameraTweak* tweak, xSerial* s) { xBaseLoad(&tweak->base, s); }

void zCameraTweak_LookPreCalc(zCamTweakLook* look, float d, float h, float pitch) {
    const float t = d * std::tan(pitch);
    look->h = h - t;
    look->dist = xsqrt(t * t + d * d);
    look->pitch = pitch;
}

void zCameraTweakGlobal_Init() {
    zCameraTweak_LookPreCalc(&zcam_neartweak, zcam_near_d, zcam_near_h, zcam_near_pitch);
    zCameraTweak_LookPreCalc(&zcam_fartweak, zcam_far_d, zcam_far_h, zcam_far_pitch);
    zCameraTweakGlobal_Reset();
}

void zCameraTweakGlobal_Reset() {
    sCamTweakCount = 0;
    sCamTweakPitch[0] = sCamTweakPitch[1] = 0.0f;
    sCamTweakDistMult[0] = sCamTweakDistMult[1] = 1.0f;
    sCamTweakTime = 0.1f;
    sCamTweakLerp = 0.0f;
    sCamTweakPitchCur = 0.0f;
    sCamTweakDistMultCur = 1.0f;
}

void zCameraTweakGlobal_Add(uint32_t owner, float priority, float time, float pitchDegrees, float distMult) {
    if (find(owner) >= 0) return;
    uint32_t at = 0;
    while (at < sCamTweakCount && sCamTweakList[at].priority > priority) ++at;
    // A full list keeps its eight highest: the lowest entry makes room, and a
    // new entry below all eight is not listed.
    if (at >= uint32_t(ZCAM_TWEAKS)) return;
    const uint32_t last = std::min<uint32_t>(sCamTweakCount, ZCAM_TWEAKS - 1);
    for (uint32_t i = last; i > at; --i) sCamTweakList[i] = sCamTweakList[i - 1];
    zCamTweak& e = sCamTweakList[at];
    e.owner = owner;
    e.priority = priority;
    e.time = std::max(time, kMinimum);
    e.pitch = pitchDegrees * (3.1415927f / 180.0f);
    e.distMult = std::max(distMult, kMinimum);
    sCamTweakCount = last + 1;
    if (at == 0) startBlend(e.time, e.pitch, e.distMult);
}

void zCameraTweakGlobal_Remove(uint32_t owner) {
    const int at = find(owner);
    if (at < 0) return;
    const float time = sCamTweakList[at].time;
    for (uint32_t i = uint32_t(at); i + 1 < sCamTweakCount; ++i) sCamTweakList[i] = sCamTweakList[i + 1];
    --sCamTweakCount;
    if (at != 0) return;
    if (sCamTweakCount) startBlend(time, sCamTweakList[0].pitch, sCamTweakList[0].distMult);
    else startBlend(time, 0.0f, 1.0f);
}

void zCameraTweakGlobal_Update(float dt) {
    sCamTweakLerp = std::max(0.0f, sCamTweakLerp - dt / sCamTweakTime);
    const float l = sCamTweakLerp;
    sCamTweakPitchCur = sCamTweakPitch[1] * l + sCamTweakPitch[0] * (1.0f - l);
    sCamTweakDistMultCur = sCamTweakDistMult[1] * l + sCamTweakDistMult[0] * (1.0f - l);
    const zCamTweakLook& look = zcam_near ? zcam_neartweak : zcam_fartweak;
    const float pitch = look.pitch + sCamTweakPitchCur;
    sCamD = sCamTweakDistMultCur * look.dist * std::cos(pitch);
    sCamH = sCamTweakDistMultCur * look.dist * std::sin(pitch) + look.h;
    sCamPitch = pitch;
}

float zCameraTweakGlobal_GetD() { return sCamD; }
float zCameraTweakGlobal_GetH() { return sCamH; }
float zCameraTweakGlobal_GetPitch() { return sCamPitch; }
