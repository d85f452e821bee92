#pragma once
// Move points: the scene takes them from a pool of its own.

#include "engine/objects/xBase.h"

#include <cstdint>

struct zMovePoint {
    xBase base;
};

zMovePoint* zMovePoint_GetMemPool(int32_t count);
zMovePoint* zMovePoint_GetInst(int32_t n);
void zMovePointInit(zMovePoint* m, const xBaseAsset* asset);

class xSerial;
void zMovePointSave(zMovePoint* o, xSerial* s);
void zMovePointLoad(zMovePoint* o, xSerial* s);
