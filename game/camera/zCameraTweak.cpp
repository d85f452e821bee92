/*
 * Keeps a priority list of camera adjustments and blends the follow camera toward the one at its
 * head. Objects add and remove entries through their run and stop events, with the object's id as
 * the owner. A change at the head starts a new blend, and zCameraTweakGlobal_Update advances it
 * and applies the result to the near or far setting. The getters return what the last update
 * stored, so the update must run before they are read in a frame.
 */
#include "game/camera/zCameraTweak.h"

#include <algorithm>
#include <cmath>

#include "engine/math/xMath.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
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
    // Folds the running blend into its "from" values before the targets are replaced, so an
    // interrupted blend carries on without a jump: at weight 0.25 between 10 and 20, the new start
    // is 10 * 0.25 + 20 * 0.75 = 17.5.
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

constexpr uint32_t kEventEnable = 1, kEventDisable = 2, kEventRun = 18, kEventStop = 19;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 4}};
    if (size < sizeof(CameraTweak_asset)) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(CameraTweak_asset));
}
// Registered before any scene counts its dynamic assets.
const bool kLayoutRegistered = (xObjAssetSetDynaLayout(xStrHash("game_object:Camera_Tweak"), assetLayout), true);

}  // namespace

void zCameraTweak_Init(xBase& data, xDynAsset& asset, size_t size) {
    zCameraTweak& tweak = reinterpret_cast<zCameraTweak&>(data);
    xBaseInit(&tweak.base, &asset.base);
    tweak.base.eventHandler = zCameraTweak_EventCB;
    tweak.casset = size >= sizeof(CameraTweak_asset) ? reinterpret_cast<const CameraTweak_asset*>(&asset) : nullptr;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&asset);
    tweak.base.links = tweak.base.linkCount && tweak.casset
                           ? reinterpret_cast<const xLinkAsset*>(bytes + sizeof(CameraTweak_asset))
                           : nullptr;
    (void)kLayoutRegistered;
}

int32_t zCameraTweak_EventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    const zCameraTweak* tweak = reinterpret_cast<const zCameraTweak*>(to);
    switch (toEvent) {
    case kEventEnable: xBaseEnable(to); break;
    case kEventDisable: xBaseDisable(to); break;
    case kEventRun:
        if (xBaseIsEnabled(to) && tweak->casset) {
            const CameraTweak_asset& a = *tweak->casset;
            zCameraTweakGlobal_Add(to->id, float(a.priority), a.time, a.pitch_adjust, a.dist_adjust);
        }
        break;
    case kEventStop:
        if (xBaseIsEnabled(to)) zCameraTweakGlobal_Remove(to->id);
        break;
    default: break;
    }
    return 1;
}

void zCameraTweak_Save(zCameraTweak* tweak, xSerial* s) { xBaseSave(&tweak->base, s); }
void zCameraTweak_Load(zCameraTweak* tweak, xSerial* s) { xBaseLoad(&tweak->base, s); }

// Follows the line of sight from the camera to where it crosses the target's vertical axis. With d
// 3, h 5 and a pitch of 45 degrees, t is 3, so the look point is at height 2 and about 4.24 away.
// An update without tweaks turns these back into distance 3 and height 5. The pitch must stay
// short of a right angle, where the tangent has no bound.
void zCameraTweak_LookPreCalc(zCamTweakLook* look, float d, float h, float pitch) {
    const float t = d * std::tan(pitch);
    look->h = h - t;
    look->dist = xsqrt(t * t + d * d);
    look->pitch = pitch;
}

// The near and far tuning values are read only here, so they must be loaded first, and later
// changes need another call.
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
    // An owner already listed keeps its old values and place.
    if (find(owner) >= 0) return;
    // Entries run from highest to lowest priority. The search stops at an equal priority, so the
    // newest of equals goes in front.
    uint32_t at = 0;
    while (at < sCamTweakCount && sCamTweakList[at].priority > priority) ++at;
    // A full list keeps its eight highest: the lowest entry makes room, and a
    // new entry below all eight is not listed.
    if (at >= uint32_t(ZCAM_TWEAKS)) return;
    // In a full list last is 7, so the shift overwrites the eighth entry and the count stays 8;
    // otherwise the list grows by one.
    const uint32_t last = std::min<uint32_t>(sCamTweakCount, ZCAM_TWEAKS - 1);
    for (uint32_t i = last; i > at; --i) sCamTweakList[i] = sCamTweakList[i - 1];
    zCamTweak& e = sCamTweakList[at];
    e.owner = owner;
    e.priority = priority;
    // The minimum keeps the update's division by the blend time away from zero.
    e.time = std::max(time, kMinimum);
    e.pitch = pitchDegrees * (3.1415927f / 180.0f);
    e.distMult = std::max(distMult, kMinimum);
    sCamTweakCount = last + 1;
    if (at == 0) startBlend(e.time, e.pitch, e.distMult);
}

void zCameraTweakGlobal_Remove(uint32_t owner) {
    const int at = find(owner);
    if (at < 0) return;
    // Read before the shift overwrites the entry: the leaving tweak's own time sets how long the
    // blend away from it takes.
    const float time = sCamTweakList[at].time;
    for (uint32_t i = uint32_t(at); i + 1 < sCamTweakCount; ++i) sCamTweakList[i] = sCamTweakList[i + 1];
    --sCamTweakCount;
    // Entries below the head have no influence on the camera, so removing one starts no blend.
    if (at != 0) return;
    if (sCamTweakCount) startBlend(time, sCamTweakList[0].pitch, sCamTweakList[0].distMult);
    else startBlend(time, 0.0f, 1.0f);
}

void zCameraTweakGlobal_Update(float dt) {
    // With a blend time of 0.5 seconds, a frame of 0.1 takes 0.2 off the weight; at 0 only the
    // targets count.
    sCamTweakLerp = std::max(0.0f, sCamTweakLerp - dt / sCamTweakTime);
    const float l = sCamTweakLerp;
    sCamTweakPitchCur = sCamTweakPitch[1] * l + sCamTweakPitch[0] * (1.0f - l);
    sCamTweakDistMultCur = sCamTweakDistMult[1] * l + sCamTweakDistMult[0] * (1.0f - l);
    const zCamTweakLook& look = zcam_near ? zcam_neartweak : zcam_fartweak;
    const float pitch = look.pitch + sCamTweakPitchCur;
    // The tweaked pitch swings the camera around the look point at the scaled distance, so
    // distance and height change together.
    sCamD = sCamTweakDistMultCur * look.dist * std::cos(pitch);
    sCamH = sCamTweakDistMultCur * look.dist * std::sin(pitch) + look.h;
    sCamPitch = pitch;
}

float zCameraTweakGlobal_GetD() { return sCamD; }
float zCameraTweakGlobal_GetH() { return sCamH; }
float zCameraTweakGlobal_GetPitch() { return sCamPitch; }
