#pragma once
// Uniform grids over the ground plane (x and z) holding entities by the cell
// of their bound's centre, with one list for entities too big for the cells.
// Lists may be walked while links are removed from them: a removal during a
// walk only marks the link, and the last walk to close sweeps it out.

#include <cstdint>

#include "engine/collision/xBox.h"
#include "engine/math/xMath3.h"

struct xEnt;
struct xQCData;

struct xGridBound
{
    void* data; // the owner (an entity)
    uint16_t gx;
    uint16_t gz; // 0xFFFF when in no cell
    uint8_t ingrid; // id of the grid it is in, 0 when none
    uint8_t oversize;
    uint8_t deleted;
    xGridBound** head;
    xGridBound* next;
};

struct xGrid
{
    uint8_t ingrid_id;
    uint16_t nx;
    uint16_t nz;
    float minx, minz, maxx, maxz;
    float csizex, csizez;
    float inv_csizex, inv_csizez;
    float maxr; // entities this big or bigger go to the oversize list
    xGridBound** cells; // nx * nz heads; cell (x, z) is entry z * nx + x
    xGridBound* other; // the oversize list
};

struct xGridIterator
{
    xGridBound** listhead;
    xGridBound* curcell;
    uint32_t delfound;
};

// Walks in progress across all grids.
extern int32_t gGridIterActive;

// The scene's collision grids: statics and dynamics, the coarser one for the
// big ones, and NPCs.
extern xGrid colls_grid;
extern xGrid colls_oso_grid;
extern xGrid npcs_grid;

void xGridBoundInit(xGridBound* gridb, void* data);
void xGridInit(xGrid* grid, const xBox* bounds, uint16_t nx, uint16_t nz, uint8_t ingrid_id);
// Unlinks every member (each link reset, keeping its owner); Kill also
// forgets the cell array.
void xGridEmpty(xGrid* grid);
void xGridKill(xGrid* grid);

int32_t xGridEntIsTooBig(xGrid* grid, const xEnt* ent);
// 1 when added: to the oversize list when too big, else to the cell of the
// bound's centre. A bound of no shape is not added; while a walk is in
// progress a link already in a list stays where it is (0).
int32_t xGridAdd(xGrid* grid, xEnt* ent);
int32_t xGridAdd(xGrid* grid, xGridBound* gridb, int32_t x, int32_t z);
int32_t xGridAddToCell(xGridBound** head, xGridBound* gridb);
// 1 when unlinked (or in no list); 0 when a walk is in progress and the link
// is only marked.
int32_t xGridRemove(xGridBound* gridb);
// Moves the entity's link to the cell of its bound's centre.
void xGridUpdate(xGrid* grid, xEnt* ent);

void xGridGetCell(xGrid* grid, float x, float y, float z, int32_t& gx, int32_t& gz);
// The head of the cell holding the bound's centre, or null for a bound of no shape.
xGridBound** xGridGetCell(xGrid* grid, const xEnt* ent, int32_t& gx, int32_t& gz);

// Walks: the first link (null for an empty list or a cell outside the grid),
// then the next until null; marked links are passed over. A walk left before
// its end must be closed.
xGridBound* xGridIterFirstCell(xGridBound** head, xGridIterator& it);
xGridBound* xGridIterFirstCell(xGrid* grid, int32_t gx, int32_t gz, xGridIterator& it);
xGridBound* xGridIterFirstCell(xGrid* grid, float x, float y, float z, int32_t& gx, int32_t& gz,
                               xGridIterator& it);
xGridBound* xGridIterNextCell(xGridIterator& it);
void xGridIterClose(xGridIterator& it);

// The three neighbours nearest to the quarter of cell (gx, gz) that holds
// (x, z), as (dx, dz) offsets in search order.
const int8_t (*xGridNearCells(const xGrid* grid, int32_t gx, int32_t gz, float x, float z))[2];

// Calls back for the entities of the list whose bound range meets qcd; a 0
// from the callback closes the walk and gives 0.
int32_t xGridCheckList(xGridBound** head, const xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata);

// Calls back for the entities of pos's cell, the three neighbours nearest to
// pos and the oversize list whose bound range meets qcd; 0 ends the search.
void xGridCheckPosition(xGrid* grid, xVec3* pos, xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata);
