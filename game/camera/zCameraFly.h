#pragma once
// Camera object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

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
