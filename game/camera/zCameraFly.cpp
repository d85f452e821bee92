/*
 * Plays a recorded camera path on the main camera once a scene object receives the run event. The
 * event handler hands the object's path id to zCameraFlyStart, which points the shared zcam_fly
 * globals at the loaded asset and backs up the camera. zCameraFlyUpdate then poses the camera from
 * those globals, one call a frame, until it returns 0. The stop event is matched to its object by
 * zcam_flyasset_current, so that id must still be the one set at the start.
 */
#include "game/camera/zCameraFly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "engine/objects/xObjAsset.h"
#include "engine/pad/xPad.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"

const uint8_t* zcam_flydata = nullptr;
uint32_t zcam_flysize = 0;
float zcam_flytime = 0.0f;
uint32_t zcam_flyasset_current = 0;

// Builds each word from its bytes, lowest first, so the result is the same on a host of either
// byte order: bytes 00 00 80 3F become 0x3F800000, the float 1.0.
zFlyKey zFlyKeyRead(const uint8_t* data) {
    uint32_t words[kFlyKeyBytes / 4];
    for (uint32_t w = 0; w < kFlyKeyBytes / 4; ++w) {
        const uint8_t* p = data + 4 * w;
        words[w] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    zFlyKey k;
    std::memcpy(&k, words, sizeof k);
    return k;
}

namespace {

constexpr uint8_t kBaseFlythrough = 0x3E;
constexpr uint32_t kEventEnable = 1, kEventDisable = 2, kEventRun = 18, kEventStop = 19;
constexpr uint32_t kPlayerControlOwner = 0x200;
constexpr uint32_t kSkipButtons = 0x10000 | 0x40000;  // A or Y
constexpr float kKeysPerSecond = 30.0f;
constexpr float kCutSpeed = 10.0f;     // units a second
constexpr float kCutRotation = 45.0f;  // the rotation speed's threshold
constexpr float kCutRatio = 5.0f;
constexpr float kPi = 3.14159265f;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 1}};
    if (size < sizeof(CameraFly_asset)) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 2)) return -1;
    return int32_t(sizeof(CameraFly_asset));
}
// Registered before any scene counts its dynamic assets.
const bool kLayoutRegistered = (xObjAssetSetDynaLayout(xStrHash("game_object:Flythrough"), assetLayout), true);

struct Key {
    xMat3x3 rot;  // the camera's axes (right and at as the camera has them)
    xVec3 pos;
};

xVec3 vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

// The caller keeps i below the path's key count. Negating two of the three axes preserves
// handedness, so the matrix still converts to a quaternion.
Key key(uint32_t i) {
    const zFlyKey k = zFlyKeyRead(zcam_flydata + size_t(i) * kFlyKeyBytes);
    Key out = {};
    out.rot.right = -vec(k.matrix[0]);
    out.rot.up = vec(k.matrix[1]);
    out.rot.at = -vec(k.matrix[2]);
    out.pos = vec(k.pos);
    return out;
}

float speed(const Key& a, const Key& b) {
    const xVec3 d = b.pos - a.pos;
    return kKeysPerSecond * xsqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Uses the axis that turned most, the one with the smallest dot product. The cap of 1 keeps
// rounding from taking acos out of its range, which would give NaN. One degree between two keys
// counts as 60 on this scale.
float rotationSpeed(const Key& a, const Key& b) {
    auto dot = [](const xVec3& u, const xVec3& v) { return std::fabs(u.x * v.x + u.y * v.y + u.z * v.z); };
    const float d = std::min({dot(a.rot.right, b.rot.right), dot(a.rot.up, b.rot.up), dot(a.rot.at, b.rot.at), 1.0f});
    return kKeysPerSecond * (360.0f / kPi) * std::acos(d);
}

// A step far larger than both of its neighbours is a cut, not a move.
bool standsOut(float before, float step, float after, float threshold) {
    // With the speed threshold of 10, steps of 1, 12 and 2 are a cut; steps of 4, 12 and 4 are
    // not, because 12 is below 5 * 4.
    return step > threshold && step > kCutRatio * before && step > kCutRatio * after;
}

}  // namespace

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t size) {
    zCameraFly& fly = reinterpret_cast<zCameraFly&>(data);
    xBaseInit(&fly.base, &asset.base);
    fly.base.eventHandler = zCameraFlyEventCB;
    // A record that is too short leaves casset null, which also leaves the links null and makes
    // the run event do nothing.
    fly.casset = size >= sizeof(CameraFly_asset) ? reinterpret_cast<const CameraFly_asset*>(&asset) : nullptr;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&asset);
    fly.base.links = fly.base.linkCount && fly.casset ? reinterpret_cast<const xLinkAsset*>(bytes + sizeof(CameraFly_asset))
                                                      : nullptr;
    (void)kLayoutRegistered;
}

void zCameraFly_Setup(zCameraFly* fly) { fly->base.flags |= XBASE_PERSISTENT; }

void zCameraFly_Update(xBase*, xScene*, float) {}

void zCameraFly_Save(zCameraFly* fly, xSerial* s) { xBaseSave(&fly->base, s); }
void zCameraFly_Load(zCameraFly* fly, xSerial* s) { xBaseLoad(&fly->base, s); }

int32_t zCameraFlyEventCB(xBase*, xBase* to, uint32_t toEvent, const float*, xBase*) {
    zCameraFly* fly = reinterpret_cast<zCameraFly*>(to);
    switch (toEvent) {
    case kEventEnable: xBaseEnable(to); break;
    case kEventDisable: xBaseDisable(to); break;
    case kEventRun:
        if (xBaseIsEnabled(to) && fly->casset) zCameraFlyStart(fly->casset->flyID);
        break;
    default: break;
    }
    return 1;
}

void zCameraFlyStart(uint32_t flyID) {
    st_PKR_ASSET_TOCINFO info = {};
    // Both lookups come before any state changes, so a failed start leaves a path already playing
    // undisturbed.
    if (!xSTGetAssetInfo(flyID, &info)) return;
    uint32_t size = 0;
    const uint8_t* data = static_cast<const uint8_t*>(xSTFindAsset(flyID, &size));
    if (!data) return;
    zcam_fly = 1;
    zcam_flypaused = 0;
    zcam_flydata = data;
    zcam_flysize = size;
    // Playback begins at key 1; key 0 serves only as its neighbour in the cut test.
    zcam_flytime = 1.0f / kKeysPerSecond;
    zcam_flyasset_current = flyID;
    zEntPlayerControlOff(kPlayerControlOwner);
    xScrFxLetterbox(1);
    zcam_backupcam = globals.camera;
    if (!zCamera_FlyOnly()) zMusicSetVolume(0.5f, 0.1f);
}

int32_t zCameraFlyUpdate(xCamera* cam, float dt) {
    const uint32_t n = zcam_flydata ? zcam_flysize / kFlyKeyBytes : 0;
    // A skip moves the time to the path's end so that the range test below ends it in this same
    // call: with 90 keys, i becomes 90, which is past 89.
    if (globals.activePad && (globals.activePad->pressed & kSkipButtons) && zcam_flytime > gSkipTimeFlythrough)
        zcam_flytime = float(n) / kKeysPerSecond;
    const float frames = kKeysPerSecond * zcam_flytime;
    const uint32_t i = frames > 0.0f ? uint32_t(std::floor(frames)) : 0;
    float t = frames - float(i);
    // The last key has no successor to blend toward, so reaching it ends the path, and fewer than
    // two keys end at once.
    if (n < 2 || i >= n - 1) return 0;

    const Key k0 = key(i ? i - 1 : i), k1 = key(i), k2 = key(i + 1), k3 = key(i + 2 >= n ? i + 1 : i + 2);
    // Across a cut the camera holds key i until the next key is due, since blending would sweep it
    // through the space between two shots. The first step has none before it to compare with, so
    // it is blended.
    if (i > 0) {
        if (standsOut(speed(k0, k1), speed(k1, k2), speed(k2, k3), kCutSpeed))
            t = 0.0f;
        else if (standsOut(rotationSpeed(k0, k1), rotationSpeed(k1, k2), rotationSpeed(k2, k3), kCutRotation))
            t = 0.0f;
    }
    xQuat q1, q2, q;
    xQuatFromMat(&q1, &k1.rot);
    xQuatFromMat(&q2, &k2.rot);
    xQuatSlerp(&q, &q1, &q2, t);
    xMat3x3 rot;
    xQuatToMat(&q, &rot);
    static_cast<xMat3x3&>(cam->mat) = rot;
    cam->mat.pos = k1.pos + (k2.pos - k1.pos) * t;
    // Advanced last, so the pose just set belongs to the time before dt.
    zcam_flytime += dt;
    return 1;
}

int32_t zCameraFlyProcessStopEvent() {
    if (!zCamera_FlyOnly()) zMusicSetVolume(1.0f, 2.0f);
    zScene* s = zSceneGetCurrent();
    for (uint32_t i = 0; s && i < s->objectCount; ++i) {
        xBase* b = s->objects[i];
        if (!b || b->baseType != kBaseFlythrough) continue;
        const zCameraFly* fly = reinterpret_cast<const zCameraFly*>(b);
        if (fly->casset && fly->casset->flyID == zcam_flyasset_current) {
            zEntEvent(b, kEventStop);
            return 1;
        }
    }
    return 0;
}

void zCameraFlyRestoreBackup(const xCamera* backup) {
    xCamera& cam = globals.camera;
    // Copied before the whole camera is overwritten, because the fields put back below must hold
    // their earlier values.
    const xCamera keep = cam;
    cam = *backup;
    cam.base = keep.base;
    cam.lo_cam = keep.lo_cam;
    cam.tgt_mat = keep.tgt_mat;
    cam.tgt_omat = keep.tgt_omat;
    cam.tgt_bound = keep.tgt_bound;
    cam.scene = keep.scene;
    cam.tran_accum = keep.tran_accum;
    cam.fov = keep.fov;
    for (int i = 0; i < 12; ++i) cam.frustplane[i] = keep.frustplane[i];
}
