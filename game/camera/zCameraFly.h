#pragma once
// Fly-throughs: objects made from a 'DYNA' asset that play a recorded camera
// path (a "FLY " asset of keys at 30 a second) when they are run.

#include "engine/objects/xBase.h"
#include "engine/objects/xDynAsset.h"

#include <cstddef>
#include <cstdint>

class xSerial;
struct xCamera;
struct xScene;

// The object's asset: the dynamic header with its version and handle, then
// the path's asset id, then the links.
struct CameraFly_asset {
    xDynAsset dyn;
    uint16_t version;
    uint16_t handle;
    uint32_t flyID;
};
static_assert(sizeof(CameraFly_asset) == 20);

struct zCameraFly {
    xBase base;
    const CameraFly_asset* casset;
};

// One key of a path as it lies in the asset; its words are little-endian,
// unlike the rest of the package. Right and at are stored negated.
struct zFlyKey {
    int32_t frame;
    float matrix[3][3];  // right, up, at
    float pos[3];
    float unused[3];
};
static_assert(sizeof(zFlyKey) == 64);
inline constexpr uint32_t kFlyKeyBytes = sizeof(zFlyKey);

// The key at a path's bytes, its words in host order.
zFlyKey zFlyKeyRead(const uint8_t* data);

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t size);
// Saved with the scene from its set-up on.
void zCameraFly_Setup(zCameraFly* fly);
void zCameraFly_Update(xBase* obj, xScene* sc, float dt);
void zCameraFly_Save(zCameraFly* fly, xSerial* s);
void zCameraFly_Load(zCameraFly* fly, xSerial* s);
int32_t zCameraFlyEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

// The path playing: its keys, size in bytes, seconds played and asset id (0 when none).
extern const uint8_t* zcam_flydata;
extern uint32_t zcam_flysize;
extern float zcam_flytime;
extern uint32_t zcam_flyasset_current;

// Starts the path: the camera is backed up, the player loses control, the
// screen is letterboxed and the music turned down. An unknown id does nothing.
void zCameraFlyStart(uint32_t flyID);
// Plays one frame of the path; false once the path has ended.
int32_t zCameraFlyUpdate(xCamera* cam, float dt);
// Tells the fly-through object that its path ended; false when there is none.
int32_t zCameraFlyProcessStopEvent();
// Puts a backed-up camera back into the main camera, keeping the main
// camera's own links (platform camera, target, scene, translations, field
// of view and frustum planes).
void zCameraFlyRestoreBackup(const xCamera* backup);
