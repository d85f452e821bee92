#pragma once
// The surfaces of a scene ("SURF" objects): their property records, the
// default surface, the world's surface mapper ("MAPR"), the getters the
// player, NPCs and collision ask, the per-frame texture and texture-coordinate
// animation, and the surfaces' events.

#include "engine/objects/xBase.h"

#include <cstdint>

#include "engine/surface/xSurface.h"

// The surface asset's fixed part; its links follow.
constexpr uint32_t zSurfaceAssetSize = 0x12C;
// The mapper: a word not read and the row count, then rows of {surface id,
// world material index}.
constexpr uint32_t zSurfaceMapperHeader = 8;
constexpr uint32_t zSurfaceMapperRow = 8;

// Makes the scene's surfaces from its "SURF" assets (the engine array and one
// property record each) and the default surface. A surface asset too short
// for its fixed part is reported and stands in as the default surface.
void zSurfaceInit();
xSurface* zSurfaceGetByIdx(uint16_t n);
uint16_t zSurfaceCount();
// Resolves the surface's two texture-frame groups (null when the id names no
// group).
void zSurfaceSetup(xSurface* surf);
// Friction back from the asset.
void zSurfaceResetSurface(xSurface* surf);
// Forgets the array and the mapper at scene exit.
void zSurfaceExit();

// 0 when the surface's properties forbid standing on it, else 1 (also for a
// surface without properties).
int32_t zSurfaceGetStandOn(const xSurface* surf);

// The world's mapper, a "MAPR" asset id (0 none): the first one found is
// kept for the scene, later ones change nothing. A mapper whose row count
// runs past its bytes is cut to the rows it holds.
void zSurfaceRegisterMapper(uint32_t mapperID);

struct xCollis;
// The surface a contact touched: the hit model's surface, else the one the
// world material maps to, else the default surface.
xSurface* zSurfaceGetSurface(const xCollis* coll);
// The surface the first mapper row naming the material (its low 16 bits) and
// a surface object gives, else the default surface.
xSurface* zSurfaceGetSurface(uint32_t materialIndex);
xSurface* zSurfaceGetDefault();

// Properties of a surface, each with its fallback when it has none.
uint32_t zSurfaceGetSlide(const xSurface* surf);
uint32_t zSurfaceGetMatchOrient(const xSurface* surf);
uint32_t zSurfaceGetStep(const xSurface* surf);
// The surface offers no ledge to grab.
uint32_t zSurfaceGetNoLedge(const xSurface* surf);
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
// A hurtful surface's own hurt time and knock height (0: the game's values).
float zSurfaceGetDamageTime(const xSurface* surf);
float zSurfaceGetKnockHeight(const xSurface* surf);
// The name of a surface sound type into buffer (at least 13 bytes); empty
// for a type without one.
void zSurfaceGetName(int32_t type, char* buffer);

struct xScene;
// Steps the surface's texture-coordinate layers and texture frames.
void zSurfaceUpdate(xBase* obj, xScene* sc, float dt);
int32_t zSurfaceEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

class xSerial;
void zSurfaceSave(xSurface* o, xSerial* s);
void zSurfaceLoad(xSurface* o, xSerial* s);
