#pragma once
// Move points: the scene takes them from a pool of its own.

#include "engine/objects/xMovePoint.h"

#include <cstdint>

struct zMovePoint : xMovePoint {};

zMovePoint* zMovePoint_GetMemPool(int32_t count);
zMovePoint* zMovePoint_GetInst(int32_t n);
void zMovePointInit(zMovePoint* m, xMovePointAsset* asset);
void zMovePointSetup(zMovePoint* m, xScene* sc);
void zMovePointReset(zMovePoint* m);
void zMovePointSave(zMovePoint* m, xSerial* s);
void zMovePointLoad(zMovePoint* m, xSerial* s);
