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
constexpr uint16_t kNoCell = 0xFFFF;

int32_t cellIndex(float v, float lo, float inv, uint16_t count)
{
    float f = (v - lo) * inv;
    if (!(f > 0.0f)) return 0; // also a non-number
    float last = float(count - 1);
    return int32_t(f < last ? f : last);
}

bool hasCells(const xGrid* grid) { return grid->cells && grid->nx && grid->nz; }

}  // namespace

int32_t xGridCheckList(xGridBound** head, const xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata)
{
    xGridIterator it;
    for (xGridBound* b = xGridIterFirstCell(head, it); b; b = xGridIterNextCell(it)) {
        xEnt* ent = static_cast<xEnt*>(b->data);
        if (xQuickCullIsects(&ent->bound.qcd, qcd) && !hitCB(ent, cbdata)) {
            xGridIterClose(it);
            return 0;
        }
    }
    return 1;
}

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
    grid->inv_csizex = std::fabs(w) <= 0.001f ? 1.0f : nx / w;
    grid->inv_csizez = std::fabs(d) <= 0.001f ? 1.0f : nz / d;
    grid->maxr = 0.25f * std::min(grid->csizex, grid->csizez);
    grid->cells = static_cast<xGridBound**>(xMemAlloc(gActiveHeap, uint32_t(nx) * nz * sizeof(xGridBound*), 0));
}

void xGridKill(xGrid* grid)
{
    if (hasCells(grid))
        for (uint32_t i = 0; i < uint32_t(grid->nx) * grid->nz; ++i) {
            for (xGridBound* b = grid->cells[i]; b;) {
                xGridBound* next = b->next;
                xGridBoundInit(b, b->data);
                b = next;
            }
        }
    for (xGridBound* b = grid->other; b;) {
        xGridBound* next = b->next;
        xGridBoundInit(b, b->data);
        b = next;
    }
    grid->other = nullptr;
    grid->cells = nullptr;
}

int32_t xGridEntIsTooBig(xGrid* grid, const xEnt* ent)
{
    const xBound& b = ent->bound;
    float limit2 = 4.0f * grid->maxr * grid->maxr;
    if (b.type == k_XBOUNDTYPE_SPHERE) return b.sph.r >= grid->maxr;
    if (b.type == k_XBOUNDTYPE_BOX) {
        xVec3 e = b.box.box.upper - b.box.box.lower;
        return e.x * e.x + e.z * e.z >= limit2;
    }
    if (b.type == k_XBOUNDTYPE_OBB && b.mat) {
        xVec3 e = b.box.box.upper - b.box.box.lower;
        return e.x * e.x * b.mat->right.dot(b.mat->right) + e.y * e.y * b.mat->up.dot(b.mat->up) +
                   e.z * e.z * b.mat->at.dot(b.mat->at) >=
               limit2;
    }
    return 0;
}

int32_t xGridAdd(xGrid* grid, xEnt* ent)
{
    xGridBound* gridb = &ent->gridb;
    if (ent->bound.type == k_XBOUNDTYPE_NONE) return 0;
    if (xGridEntIsTooBig(grid, ent)) {
        if (!xGridAddToCell(&grid->other, gridb)) return 0;
        gridb->ingrid = grid->ingrid_id;
        return 1;
    }
    if (!hasCells(grid)) return 0;
    const xVec3* c = xBoundCenter(&ent->bound);
    int32_t gx, gz;
    xGridGetCell(grid, c->x, c->y, c->z, gx, gz);
    if (!xGridAddToCell(&grid->cells[gz * grid->nx + gx], gridb)) return 0;
    gridb->gx = uint16_t(gx);
    gridb->gz = uint16_t(gz);
    gridb->ingrid = grid->ingrid_id;
    return 1;
}

int32_t xGridAddToCell(xGridBound** head, xGridBound* gridb)
{
    if (gridb->head) return 0;
    gridb->head = head;
    gridb->next = *head;
    *head = gridb;
    return 1;
}

void xGridGetCell(xGrid* grid, float x, float, float z, int32_t& gx, int32_t& gz)
{
    gx = cellIndex(x, grid->minx, grid->inv_csizex, grid->nx);
    gz = cellIndex(z, grid->minz, grid->inv_csizez, grid->nz);
}

xGridBound* xGridIterFirstCell(xGridBound** head, xGridIterator& it)
{
    it = {};
    if (!head || !*head) return nullptr;
    it.listhead = head;
    it.curcell = *head;
    ++gGridIterActive;
    return it.curcell;
}

xGridBound* xGridIterFirstCell(xGrid* grid, int32_t gx, int32_t gz, xGridIterator& it)
{
    it = {};
    if (!hasCells(grid) || gx < 0 || gz < 0 || gx >= grid->nx || gz >= grid->nz) return nullptr;
    return xGridIterFirstCell(&grid->cells[gz * grid->nx + gx], it);
}

xGridBound* xGridIterNextCell(xGridIterator& it)
{
    if (!it.listhead) return nullptr;
    xGridBound* b = it.curcell ? it.curcell->next : nullptr;
    while (b && b->deleted) {
        it.delfound = 1;
        b = b->next;
    }
    it.curcell = b;
    if (!b) xGridIterClose(it);
    return b;
}

void xGridIterClose(xGridIterator& it)
{
    if (!it.listhead) return;
    --gGridIterActive;
    it = {};
}

void xGridCheckPosition(xGrid* grid, xVec3* pos, xQCData* qcd, int32_t (*hitCB)(xEnt*, void*), void* cbdata)
{
    // The three neighbours nearest to each quarter of a cell, as (dx, dz).
    static const int8_t kNear[4][3][2] = {
        {{0, -1}, {-1, -1}, {-1, 0}},
        {{-1, 0}, {-1, 1}, {0, 1}},
        {{0, 1}, {1, 1}, {1, 0}},
        {{1, 0}, {1, -1}, {0, -1}},
    };
    if (hasCells(grid)) {
        int32_t gx, gz;
        xGridGetCell(grid, pos->x, pos->y, pos->z, gx, gz);
        if (!xGridCheckList(&grid->cells[gz * grid->nx + gx], qcd, hitCB, cbdata)) return;
        float cx = grid->minx + (gx + 0.5f) * grid->csizex;
        float cz = grid->minz + (gz + 0.5f) * grid->csizez;
        int k = pos->x < cx ? (pos->z < cz ? 0 : 1) : (pos->z >= cz ? 2 : 3);
        for (const auto& d : kNear[k]) {
            int32_t x = gx + d[0];
            int32_t z = gz + d[1];
            if (x < 0 || z < 0 || x >= grid->nx || z >= grid->nz) continue;
            if (!xGridCheckList(&grid->cells[z * grid->nx + x], qcd, hitCB, cbdata)) return;
        }
    }
    xGridCheckList(&grid->other, qcd, hitCB, cbdata);
}
