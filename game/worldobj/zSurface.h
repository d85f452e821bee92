#pragma once
// The SURF objects, kept in an array of this module's own.

#include "engine/objects/xBase.h"

#include <cstdint>

#include "engine/surface/xSurface.h"

void zSurfaceInit();
xSurface* xSurfaceGetByIdx(uint16_t n);
uint16_t zSurfaceCount();

// 0 when the surface's properties forbid standing on it, else 1 (also for a
// surface without properties).
int32_t zSurfaceGetStandOn(const xSurface* surf);

struct xScene;
void zSurfaceUpdate(xBase* obj, xScene* sc, float dt);

class xSerial;
void zSurfaceSave(xSurface* o, xSerial* s);
void zSurfaceLoad(xSurface* o, xSerial* s);
// Releases the surface array at scene exit.
void zSurfaceExit();
void zSurfaceSetup(xSurface* surf);
// The environment's surface mapper (a "MAPR" asset id, 0 none).
void zSurfaceRegisterMapper(uint32_t mapperID);
