#pragma once
// Dynamic object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

struct zBusStop {
    xBase base;
};

void zBusStop_Init(xBase& data, xDynAsset& asset, size_t size);

struct xScene;
void zBusStop_Update(xBase* obj, xScene* sc, float dt);

// True while the player rides a bus.
bool zBusStop_RideInProgress();

void zBusStop_Setup(zBusStop* stop);
