/*
 * Sorts entities into cells by the x and z of their bound's centre and finds those near a point.
 * An entity enters through xGridAdd, which picks a cell or the oversize list by size, and
 * xGridUpdate relinks it when its centre changes cell. The searches run on the iterator functions,
 * which raise gGridIterActive while a walk is open. That one counter is shared by all the grids,
 * so an open walk on one turns removals on every grid into marks. Each walk must therefore reach
 * its end or be closed, or links stay marked instead of unlinked.
 */
#include "engine/grid/xGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"

int32_t gGridIterActive = 0;
xGrid colls_grid = {};
xGrid colls_oso_grid = {};
xGrid npcs_grid = {};

namespace {
// Can't clash with a real index: the counts are 16-bit, so the highest index is 65534.
constexpr uint16_t kNoCell = 0xFFFF;

// Positions outside the grid fall into the edge cells. With lo -100, inv 0.1 and count 20, v 37
// gives 13.7 and so cell 13, while v 250 gives 35 and is held to 19.
int32_t cellIndex(float v, float lo, float inv, uint16_t count)
{
    float f = (v - lo) * inv;
    if (!(f > 0.0f)) return 0; // also a non-number
    float last = float(count - 1);
    // Clamped while still a float, since converting a float too large for int32_t is undefined.
    return int32_t(f < last ? f : last);
}

bool hasCells(const xGrid* grid) { return grid->cells && grid->nx && grid->nz; }

void resetList(xGridBound** head)
{
    for (xGridBound* b = *head; b;) {
        // Read before the reset, which clears b->next.
        xGridBound* next = b->next;
        xGridBoundInit(b, b->data);
        b = next;
    }
    *head = nullptr;
}

// The list is singly linked, so the predecessor is found by walking from the head.
void unlink(xGridBound* gridb)
{
    xGridBound** p = gridb->head;
    while (*p && *p != gridb) p = &(*p)->next;
    if (*p) *p = gridb->next;
    gridb->next = nullptr;
    gridb->head = nullptr;
    gridb->ingrid = 0;
    gridb->deleted = 0;
    gridb->gx = kNoCell;
    gridb->gz = kNoCell;
}

// Unlinks every link of the list that a walk marked.
void sweep(xGridBound** head)
{
    xGridBound** p = head;
    while (*p) {
        xGridBound* b = *p;
        if (!b->deleted) {
            p = &b->next;
            // p stays put after an unlink, because it already points at the following link.
            continue;
        }
        *p = b->next;
        b->next = nullptr;
        b->head = nullptr;
        b->ingrid = 0;
        b->deleted = 0;
        b->gx = kNoCell;
        b->gz = kNoCell;
    }
}

xGridBound* firstLive(xGridBound* b, xGridIterator& it)
{
    while (b && b->deleted) {
        // Tells xGridIterClose that this list holds marked links to sweep.
        it.delfound = 1;
        b = b->next;
    }
    return b;
}

}  // namespace

int32_t xGridCheckList(xGridBound** head, const xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata)
{
    xGridIterator it;
    for (xGridBound* b = xGridIterFirstCell(head, it); b; b = xGridIterNextCell(it)) {
        xEnt* ent = static_cast<xEnt*>(b->data);
        if (xQuickCullIsects(&ent->bound.qcd, qcd) && !hitCB(ent, cbdata)) {
            // Leaving without this would keep gGridIterActive raised, and later removals would
            // only mark.
            xGridIterClose(it);
            return 0;
        }
    }
    return 1;
}

// Only writes the fields and unlinks nothing, so a link still in a list must go through
// xGridRemove instead.
void xGridBoundInit(xGridBound* gridb, void* data)
{
    gridb->data = data;
    gridb->gx = kNoCell;
    gridb->gz = kNoCell;
    gridb->ingrid = 0;
    gridb->oversize = 0;
    gridb->deleted = 0;
    gridb->head = nullptr;
    gridb->next = nullptr;
}

void xGridInit(xGrid* grid, const xBox* bounds, uint16_t nx, uint16_t nz, uint8_t ingrid_id)
{
    // At least one cell each way keeps the divisions below valid.
    nx = std::max<uint16_t>(nx, 1);
    nz = std::max<uint16_t>(nz, 1);
    grid->ingrid_id = ingrid_id;
    grid->nx = nx;
    grid->nz = nz;
    grid->minx = bounds->lower.x;
    grid->minz = bounds->lower.z;
    grid->maxx = bounds->upper.x;
    grid->maxz = bounds->upper.z;
    float w = grid->maxx - grid->minx;
    float d = grid->maxz - grid->minz;
    grid->csizex = w / nx;
    grid->csizez = d / nz;
    // A grid with almost no extent gets an inverse of 1 instead of a division by zero.
    grid->inv_csizex = std::fabs(w) <= 0.001f ? 1.0f : nx / w;
    grid->inv_csizez = std::fabs(d) <= 0.001f ? 1.0f : nz / d;
    // A 200 by 100 grid of 20 by 10 cells has cells of 10 and a maxr of 2.5. For a point inside
    // the grid, cells that xGridCheckPosition skips start at least half a cell away, here 5, so a
    // query reaching up to 2.5 can't miss an entity smaller than maxr.
    grid->maxr = 0.25f * std::min(grid->csizex, grid->csizez);
    grid->cells = static_cast<xGridBound**>(xMemAlloc(gActiveHeap, uint32_t(nx) * nz * sizeof(xGridBound*), 0));
    if (grid->cells) std::fill_n(grid->cells, uint32_t(nx) * nz, nullptr);
}

void xGridEmpty(xGrid* grid)
{
    if (hasCells(grid))
        for (uint32_t i = 0; i < uint32_t(grid->nx) * grid->nz; ++i) resetList(&grid->cells[i]);
    resetList(&grid->other);
}

void xGridKill(xGrid* grid)
{
    xGridEmpty(grid);
    grid->cells = nullptr;
}

int32_t xGridEntIsTooBig(xGrid* grid, const xEnt* ent)
{
    const xBound& b = ent->bound;
    // The square of the diameter 2 * maxr, compared with squared diagonals to spare a root. With
    // maxr 2.5 it is 25, so a box 3 by 4 on the ground is just too big.
    float limit2 = 4.0f * grid->maxr * grid->maxr;
    if (b.type == k_XBOUNDTYPE_SPHERE) return b.sph.r >= grid->maxr;
    if (b.type == k_XBOUNDTYPE_BOX) {
        xVec3 e = b.box.box.upper - b.box.box.lower;
        return e.x * e.x + e.z * e.z >= limit2;
    }
    if (b.type == k_XBOUNDTYPE_OBB && b.mat) {
        xVec3 e = b.box.box.upper - b.box.box.lower;
        // The matrix may scale, so each edge is multiplied by its axis's squared length; height
        // counts here, unlike for the plain box.
        return e.x * e.x * b.mat->right.dot(b.mat->right) + e.y * e.y * b.mat->up.dot(b.mat->up) +
                   e.z * e.z * b.mat->at.dot(b.mat->at) >=
               limit2;
    }
    return 0;
}

int32_t xGridAdd(xGrid* grid, xGridBound* gridb, int32_t x, int32_t z)
{
    if (!hasCells(grid) || x < 0 || z < 0 || x >= grid->nx || z >= grid->nz) return 0;
    if (!xGridAddToCell(&grid->cells[z * grid->nx + x], gridb)) return 0;
    // Set after linking, because xGridAddToCell may first remove the link from its old list, which
    // resets these fields.
    gridb->gx = uint16_t(x);
    gridb->gz = uint16_t(z);
    gridb->ingrid = grid->ingrid_id;
    return 1;
}

int32_t xGridAdd(xGrid* grid, xEnt* ent)
{
    xGridBound* gridb = &ent->gridb;
    if (xGridEntIsTooBig(grid, ent)) {
        if (!xGridAddToCell(&grid->other, gridb)) return 0;
        gridb->ingrid = grid->ingrid_id;
        return 1;
    }
    int32_t gx, gz;
    if (!xGridGetCell(grid, ent, gx, gz)) return 0;
    return xGridAdd(grid, gridb, gx, gz);
}

int32_t xGridAddToCell(xGridBound** head, xGridBound* gridb)
{
    if (gridb->head) {
        // Relinking would change the next pointer that an open walk may be about to follow.
        if (gGridIterActive) return 0;
        xGridRemove(gridb);
    }
    gridb->head = head;
    // New links go in front, so a walk already under way on this list doesn't meet them.
    gridb->next = *head;
    *head = gridb;
    return 1;
}

int32_t xGridRemove(xGridBound* gridb)
{
    if (!gridb->head) return 1;
    if (gGridIterActive) {
        // The link keeps its next pointer, so a walk standing on it can still go on.
        gridb->deleted = 1;
        return 0;
    }
    unlink(gridb);
    return 1;
}

void xGridUpdate(xGrid* grid, xEnt* ent)
{
    int32_t gx, gz;
    if (!xGridGetCell(grid, ent, gx, gz)) return;
    xGridBound* gridb = &ent->gridb;
    if (gridb->gx == gx && gridb->gz == gz) return;
    // During a walk the link is only marked and not added again. Once swept its cell is 0xFFFF,
    // which matches no index, so a later update adds it.
    if (xGridRemove(gridb)) xGridAdd(grid, gridb, gx, gz);
}

void xGridGetCell(xGrid* grid, float x, float, float z, int32_t& gx, int32_t& gz)
{
    gx = cellIndex(x, grid->minx, grid->inv_csizex, grid->nx);
    gz = cellIndex(z, grid->minz, grid->inv_csizez, grid->nz);
}

// gx and gz are written only when the result is not null.
xGridBound** xGridGetCell(xGrid* grid, const xEnt* ent, int32_t& gx, int32_t& gz)
{
    const xBound& b = ent->bound;
    if (b.type != k_XBOUNDTYPE_SPHERE && b.type != k_XBOUNDTYPE_BOX && b.type != k_XBOUNDTYPE_OBB) return nullptr;
    if (!hasCells(grid)) return nullptr;
    const xVec3* c = xBoundCenter(&b);
    xGridGetCell(grid, c->x, c->y, c->z, gx, gz);
    return &grid->cells[gz * grid->nx + gx];
}

xGridBound* xGridIterFirstCell(xGridBound** head, xGridIterator& it)
{
    // A cleared iterator has no listhead, which makes xGridIterNextCell and xGridIterClose do
    // nothing on it.
    it = {};
    if (!head || !*head) return nullptr;
    it.listhead = head;
    ++gGridIterActive;
    // A link removed during an outer walk is passed over here too.
    it.curcell = firstLive(*head, it);
    // A list of nothing but marked links ends here, and closing balances the count raised above.
    if (!it.curcell) xGridIterClose(it);
    return it.curcell;
}

xGridBound* xGridIterFirstCell(xGrid* grid, int32_t gx, int32_t gz, xGridIterator& it)
{
    it = {};
    if (!hasCells(grid) || gx < 0 || gz < 0 || gx >= grid->nx || gz >= grid->nz) return nullptr;
    return xGridIterFirstCell(&grid->cells[gz * grid->nx + gx], it);
}

xGridBound* xGridIterFirstCell(xGrid* grid, float x, float y, float z, int32_t& gx, int32_t& gz, xGridIterator& it)
{
    it = {};
    if (!hasCells(grid)) return nullptr;
    xGridGetCell(grid, x, y, z, gx, gz);
    return xGridIterFirstCell(grid, gx, gz, it);
}

xGridBound* xGridIterNextCell(xGridIterator& it)
{
    if (!it.listhead) return nullptr;
    // The current link may have been removed while the walk stood on it.
    if (it.curcell && it.curcell->deleted) it.delfound = 1;
    xGridBound* b = firstLive(it.curcell ? it.curcell->next : nullptr, it);
    it.curcell = b;
    if (!b) xGridIterClose(it);
    return b;
}

void xGridIterClose(xGridIterator& it)
{
    if (!it.listhead) return;
    --gGridIterActive;
    // Sweeping waits until no walk is open, since an outer walk may still stand on a marked link
    // and need its next pointer.
    if (it.delfound && gGridIterActive == 0) sweep(it.listhead);
    // Clearing the iterator makes a second close harmless, so the count drops once per walk.
    it = {};
}

const int8_t (*xGridNearCells(const xGrid* grid, int32_t gx, int32_t gz, float x, float z))[2]
{
    static const int8_t kNear[4][3][2] = {
        {{0, -1}, {-1, -1}, {-1, 0}},
        {{-1, 0}, {-1, 1}, {0, 1}},
        {{0, 1}, {1, 1}, {1, 0}},
        {{1, 0}, {1, -1}, {0, -1}},
    };
    float cx = grid->minx + (gx + 0.5f) * grid->csizex;
    float cz = grid->minz + (gz + 0.5f) * grid->csizez;
    // With minx and minz 0 and cells of 10, cell (3, 4) has its centre at (35, 45). The point (32,
    // 47) gives k 1, so the neighbours are (2, 4), (2, 5) and (3, 5).
    int k = x < cx ? (z < cz ? 0 : 1) : (z >= cz ? 2 : 3);
    return kNear[k];
}

void xGridCheckPosition(xGrid* grid, xVec3* pos, xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata)
{
    if (hasCells(grid)) {
        int32_t gx, gz;
        xGridGetCell(grid, pos->x, pos->y, pos->z, gx, gz);
        // A 0 from the callback ends the whole search, the oversize list included.
        if (!xGridCheckList(&grid->cells[gz * grid->nx + gx], qcd, hitCB, cbdata)) return;
        const int8_t(*near)[2] = xGridNearCells(grid, gx, gz, pos->x, pos->z);
        for (int i = 0; i < 3; ++i) {
            int32_t x = gx + near[i][0];
            int32_t z = gz + near[i][1];
            if (x < 0 || z < 0 || x >= grid->nx || z >= grid->nz) continue;
            if (!xGridCheckList(&grid->cells[z * grid->nx + x], qcd, hitCB, cbdata)) return;
        }
    }
    // Searched from every position, as its members are not sorted by place, and also when the grid
    // has no cells.
    xGridCheckList(&grid->other, qcd, hitCB, cbdata);
}
