#pragma once
// Scene-wide ray queries over the collision grids and the world.

#include <cstdint>

#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"

struct xEnt;
struct xGrid;
struct xScene;

typedef void (*xRayEntCallback)(xScene* sc, xRay3* ray, xQCData* qcd, xEnt* ent, void* data);

// Hands the entities of the cells along the ray's x-z path (and those of the
// oversize list) whose range meets qcd to cb. Sets both distance flags on the
// ray: its segment runs from min_t to max_t.
void xRayHitsGrid(xGrid* grid, xScene* sc, xRay3* ray, xRayEntCallback cb, xQCData* qcd, void* data);

// Grid-walk callbacks; data is the xCollis being built.
void xRayHitsEnt(xScene* sc, xRay3* ray, xQCData* qcd, xEnt* ent, void* data);
// Also leaves out NPCs and boulders, and needs a triangle hit on per-triangle entities.
void xRayHitsTikiLandableEnt(xScene* sc, xRay3* ray, xQCData* qcd, xEnt* ent, void* data);

// Nearest entity bound or world triangle on the ray; bit 0x1 of coll's flags
// says whether anything was hit. The ray gets both distance flags set.
void xRayHitsScene(xScene* sc, xRay3* ray, xCollis* coll);
void xRayHitsTikiLandableScene(xScene* sc, xRay3* ray, xCollis* coll);

// Only entities whose checked-by mask shares a bit with chkby and whose
// collision type shares one with select (0x2 static, 0x4 dynamic, 0x8 NPC);
// the world when select has 0x20. coll's request bits say what to compute.
void xRayHitsSceneFlags(xScene* sc, xRay3* ray, xCollis* coll, uint8_t chkby, uint8_t select);

// The axis-aligned box around the ray's segment or the line's two points.
void xBoxFromRay(xBox& box, const xRay3& ray);
void xBoxFromLine(xBox& box, const xLine3& line);

// Entities of the grid's oversize list and of the cells under the bound's box
// (widened by a quarter cell) whose range meets qcd; a 0 from the test ends the walk.
void xGridCheckBound(xGrid* grid, const xBound* bound, const xQCData* qcd, int32_t (*test)(xEnt*, void*),
                     void* data);

// The cell holding (x, z), clamped into the grid.
void get_grid_index(const xGrid* grid, float x, float z, int32_t& gx, int32_t& gz);
