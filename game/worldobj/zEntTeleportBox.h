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

// The teleport box the player stands in, or null.
_zEntTeleportBox* zEntTeleportBox_playerIn();
class xSerial;
void zEntTeleportBox_Save(_zEntTeleportBox* o, xSerial* s);
void zEntTeleportBox_Load(_zEntTeleportBox* o, xSerial* s);
void zEntTeleportBox_Setup(_zEntTeleportBox* box);
// The teleport boxes find their partners once all are set up.
void zEntTeleportBox_InitAll();
