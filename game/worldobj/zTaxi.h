#pragma once
// Dynamic object made from a 'DYNA' asset; so far it only carries its base record.

#include "engine/objects/xBase.h"

#include <cstddef>
#include <cstdint>

struct xDynAsset;

struct zTaxi {
    xBase base;
};

void zTaxi_Init(xBase& data, xDynAsset& asset, size_t size);

struct xScene;
void zTaxi_Update(xBase* obj, xScene* sc, float dt);

class xSerial;
void zTaxi_Save(zTaxi* o, xSerial* s);
void zTaxi_Load(zTaxi* o, xSerial* s);
void zTaxi_Setup(zTaxi* taxi);
