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

struct xCollis;
// The surface a contact touched: the hit model's surface, else the one the
// world material maps to, else the default surface.
xSurface* zSurfaceGetSurface(const xCollis* coll);
// The surface a world material index maps to, else the default surface.
xSurface* zSurfaceGetSurface(uint32_t materialIndex);
xSurface* zSurfaceGetDefault();

// Properties of a surface, each with its fallback when it has none.
uint32_t zSurfaceGetSlide(const xSurface* surf);
uint32_t zSurfaceGetMatchOrient(const xSurface* surf);
uint32_t zSurfaceGetStep(const xSurface* surf);
uint32_t zSurfaceOutOfBounds(const xSurface* surf);
float zSurfaceGetSlideStartAngle(const xSurface* surf);  // radians
float zSurfaceGetSlideStopAngle(const xSurface* surf);
uint32_t zSurfaceGetDamageType(const xSurface* surf);
uint32_t zSurfaceGetDamagePassthrough(const xSurface* surf);
uint32_t zSurfaceGetSticky(const xSurface* surf);
float zSurfaceGetOutOfBoundsDelay(const xSurface* surf);
float zSurfaceGetFriction(const xSurface* surf);
int32_t zSurfaceGetSlickness(const xSurface* surf);
float zSurfaceGetDamping(const xSurface* surf, float x);
// Wall jumps: whether the surface allows one off it, and the scales of the
// jump's height and push (0 for a surface without properties).
uint32_t zSurfaceGetWallJump(const xSurface* surf);
float zSurfaceGetWallJumpHeightScale(const zSurfaceProps* props);
float zSurfaceGetWallJumpVelocityScale(const zSurfaceProps* props);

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
