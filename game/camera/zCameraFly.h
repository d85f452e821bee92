#pragma once
// Fly-throughs: camera objects made from a 'DYNA' asset that play a recorded
// camera path. So far the object carries its base record; the game camera's
// calls into the fly-through player are here, the playback itself comes with
// the fly-through objects.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xCamera;
struct xDynAsset;

struct zCameraFly {
    xBase base;
};

void zCameraFly_Init(xBase& data, xDynAsset& asset, size_t size);
// Saved with the scene from its set-up on.
void zCameraFly_Setup(zCameraFly* fly);

struct xScene;
void zCameraFly_Update(xBase* obj, xScene* sc, float dt);

class xSerial;
// The base bit.
void zCameraFly_Save(zCameraFly* fly, xSerial* s);
void zCameraFly_Load(zCameraFly* fly, xSerial* s);

// The fly-through asset playing, 0 when none.
extern uint32_t zcam_flyasset_current;

// Plays one frame of the path; false once the path has ended (no path plays yet).
int32_t zCameraFlyUpdate(xCamera* cam, float dt);
// Tells the fly-through object that its path ended; false when there is none.
int32_t zCameraFlyProcessStopEvent();
// Puts a backed-up camera back into the main camera, keeping the main
// camera's own links (platform camera, target, scene, translations, field
// of view and frustum planes).
void zCameraFlyRestoreBackup(const xCamera* backup);
