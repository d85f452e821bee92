#pragma once
// Dynamic object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/entity/xEnt.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

struct _zEntTeleportBox {
    xEnt ent;
};

void zEntTeleportBox_Init(xBase& data, xDynAsset& asset, size_t size);

void zEntTeleportBox_Setup(_zEntTeleportBox* box);
// The teleport boxes find their partners once all are set up.
void zEntTeleportBox_InitAll();
