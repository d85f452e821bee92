/*
 * Files the scene's entities into three grids sized from the box of all entities: a fine one, a
 * coarse one for what is too big for it, and one for NPCs. zGridInit builds the grids, then
 * zGridReset refreshes the bounds of the entities it accepts and passes them to zGridUpdateEnt.
 * That function holds the filing rules and works on the entity's gridb link, whose ingrid tells
 * which grid it is in. It does nothing before zGridInit or after zGridExit.
 */
#include "game/grid/zGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/grid/xGrid.h"
#include "engine/model/xModel.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"

int32_t zGridInitted = 0;

namespace {
constexpr uint8_t kGridColls = 1;
constexpr uint8_t kGridOversize = 2;
constexpr uint8_t kGridNPCs = 3;

constexpr uint8_t kBaseTrigger = 1;
constexpr uint8_t kBasePlayer = 3;
constexpr uint8_t kBasePickup = 4;
constexpr uint8_t kBaseUI = 32;
constexpr uint8_t kBaseUIFont = 33;

// Models that must stay in the grids (and receive shadows) although nothing
// collides with them.
const char* const kShadowModelNames[] = {
    "qd_arrow",        "metal_sheets",    "clam_poop",       "beach_chair_yellow", "debris_pile_yd_smll",
    "debris_pile_yd",  "floor_panel",     "wy_woodpieceA",   "quarter_note_on",    "eighth_note_on",
    "dy03_path_a",     "dy03_path_b",     "dy03_path_c",     "dy03_path_d",        "dy03_path_e",
    "dy03_path_f",     "dy03_path_g",     "dy03_path_h",     "dy03_path_i",        "dy03_path_j",
    "dy03_path_k",     "dy03_path_l",     "dy03_path_m",     "dy03_path_o",        "dy03_path_p",
};
constexpr size_t kShadowModelCount = sizeof(kShadowModelNames) / sizeof(kShadowModelNames[0]);
uint32_t special_models[kShadowModelCount];
bool sSpecialHashed = false;

float extent(float lo, float hi) { return std::max(0.001f, hi - lo); }

// Whole cells that fit, from 1 to cap: with size 10 and cap 32, an extent of 95 gives 9 and one of
// 500 gives 32. The negated test also turns a NaN into 1.
uint16_t cellCount(float ext, float size, int cap)
{
    float n = std::floor(ext / size);
    if (!(n >= 1.0f)) return 1;
    return uint16_t(std::min<float>(n, float(cap)));
}

xEnt* entityOf(xBase* b)
{
    return b && (b->flags & XBASE_ENTITY) ? reinterpret_cast<xEnt*>(b) : nullptr;
}

void hack_flag_shadows(zScene* s)
{
    if (!sSpecialHashed) {
        for (size_t i = 0; i < kShadowModelCount; ++i) special_models[i] = xStrHash(kShadowModelNames[i]);
        sSpecialHashed = true;
    }
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xEnt* ent = entityOf(s->objects[i]);
        if (!ent || !ent->asset) continue;
        for (uint32_t id : special_models) {
            if (ent->asset->modelInfoID != id) continue;
            ent->chkby |= XENT_CHKBY_KEEP_IN_GRID;
            ent->base.flags |= XBASE_RECSHADOW;
            // The asset's own flags change too, through a const pointer, so the loaded asset must
            // lie in writable memory.
            const_cast<xEntAsset*>(ent->asset)->base.flags |= XBASE_RECSHADOW;
            break;
        }
    }
}

xGrid* gridById(uint8_t id)
{
    switch (id) {
    case kGridColls: return &colls_grid;
    case kGridOversize: return &colls_oso_grid;
    case kGridNPCs: return &npcs_grid;
    default: return nullptr;
    }
}
}  // namespace

void zGridInit(zScene* s)
{
    gGridIterActive = 0;
    const xBox* all = xEntGetAllEntsBox();
    xBox b = *all;
    uint16_t nx = cellCount(extent(b.lower.x, b.upper.x), 10.0f, 32);
    uint16_t nz = cellCount(extent(b.lower.z, b.upper.z), 10.0f, 32);
    xGridInit(&colls_grid, &b, nx, nz, kGridColls);

    // If the plain box is 100 wide, this one is 104.4567: one coarse cell and five NPC cells,
    // against ten in the fine grid.
    xBox wide = b;
    wide.lower.x -= 1.0f;
    wide.lower.z -= 1.0f;
    wide.upper.x += 3.4567f;
    wide.upper.z += 3.4567f;
    float wx = extent(wide.lower.x, wide.upper.x);
    float wz = extent(wide.lower.z, wide.upper.z);
    xGridInit(&colls_oso_grid, &wide, cellCount(wx, 60.0f, 8), cellCount(wz, 60.0f, 8), kGridOversize);
    // Over the plain box, counted on the widened one.
    xGridInit(&npcs_grid, &b, cellCount(wx, 20.0f, 16), cellCount(wz, 20.0f, 16), kGridNPCs);

    // Set before the reset, since zGridUpdateEnt returns at once while this is 0 and the grids
    // would stay empty.
    zGridInitted = 1;
    zGridReset(s);
}

void zGridExit(zScene*)
{
    xGridKill(&colls_grid);
    xGridKill(&colls_oso_grid);
    xGridKill(&npcs_grid);
    gGridIterActive = 0;
    zGridInitted = 0;
}

void zGridReset(zScene* s)
{
    if (!s) return;
    hack_flag_shadows(s);
    for (uint32_t i = 0; i < s->objectCount; ++i) {
        xEnt* ent = entityOf(s->objects[i]);
        if (!ent) continue;
        uint8_t t = ent->base.baseType;
        if (t == kBaseTrigger || t == kBasePlayer || t == kBaseUI || t == kBaseUIFont) continue;
        // Only an entity with a model has a place to be filed at.
        if (!ent->model || !ent->model->mat) continue;
        xVec3* pos = &ent->model->mat[0].pos;
        if (ent->bupdate)
            ent->bupdate(ent, pos);
        else
            xEntDefaultBoundUpdate(ent, pos);
        zGridUpdateEnt(ent);
    }
}

void zGridUpdateEnt(xEnt* ent)
{
    if (!zGridInitted) return;
    xGridBound& link = ent->gridb;
    xGrid* grid = gridById(link.ingrid);
    // Marks an entity too big for its grid's own cells. The value differs because 1 in the coarse
    // grid means too big for the fine one only.
    bool inOversizeList =
        (link.ingrid == kGridOversize && link.oversize == 2) || (link.ingrid == kGridNPCs && link.oversize == 1);

    bool wanted = (ent->chkby & (XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR | XENT_CHKBY_KEEP_IN_GRID)) ||
                  ent->base.baseType == kBasePickup;
    if (!wanted) {
        xGridRemove(&link);
        return;
    }
    if (grid) {
        // A filed entity keeps its grid: size and collType are looked at again only after it has
        // been removed. Too big ones are not refiled as they move.
        if (!inOversizeList) xGridUpdate(grid, ent);
        return;
    }
    if (ent->collType == XENT_COLLTYPE_NPC) {
        link.oversize = xGridEntIsTooBig(&npcs_grid, ent) ? 1 : 0;
        xGridAdd(&npcs_grid, ent);
    } else if (!xGridEntIsTooBig(&colls_grid, ent)) {
        link.oversize = 0;
        xGridAdd(&colls_grid, ent);
    } else {
        // 2 when even the coarse cells are too small, 1 when the entity fits them and is still
        // refiled as it moves.
        link.oversize = xGridEntIsTooBig(&colls_oso_grid, ent) ? 2 : 1;
        xGridAdd(&colls_oso_grid, ent);
    }
}
