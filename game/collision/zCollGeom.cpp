/*
 * Gives entities their collision models by matching the visible model against tables read from the
 * scene's packages. zCollGeom_Init resolves the tables' asset ids to model pointers once, and
 * zCollGeom_EntSetup compares those pointers with an entity's model, so the tables must be
 * resolved before entities are set up. Models found this way become extra instances that move with
 * the entity because they use its matrices.
 */
#include "game/collision/zCollGeom.h"

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrformat.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"

#include <cstring>

namespace {
constexpr uint32_t kCollType = xPkrCode("COLL");
constexpr uint32_t kModelType = xPkrCode("MODL");
constexpr uint8_t kBaseSimple = 11;
constexpr uint32_t kEntryBytes = 12;

uint32_t sTableCount = 0;
zCollGeomTable* sTables = nullptr;

uint32_t readBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The first atomic of a loaded model asset; null for 0, a missing asset or
// an asset of another type.
RpAtomic* modelAtomic(uint32_t id)
{
    if (!id) return nullptr;
    st_PKR_ASSET_TOCINFO info = {};
    if (!xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != kModelType) return nullptr;
    uint32_t size = 0;
    return static_cast<RpAtomic*>(xSTFindAsset(id, &size));
}

// A chain of instances for the model's atomics, sharing the visible model's
// world matrix array. They come from the heap, owning no matrices, never from
// a pool: a pooled instance owns its pool's matrices, and one freed with the
// entity's in their place would hand those out again.
xModelInstance* shareModel(xEnt* ent, RpAtomic* atomic)
{
    // The flag is global to model allocation, so its old value is put back on the way out;
    // otherwise later allocations elsewhere would change their source too.
    const int32_t wasStatic = xModelInstStaticAlloc;
    xModelInstStaticAlloc = 1;
    xModelInstance* first = xModelInstanceAlloc(atomic, ent, kModelShareParent, 0, nullptr);
    if (first) {
        first->mat = ent->model->mat;
        for (RpAtomic* a = iModelFile_RWMultiAtomic(atomic); a; a = iModelFile_RWMultiAtomic(a)) {
            xModelInstance* more = xModelInstanceAlloc(a, ent, kModelShareParent, 0, nullptr);
            // A failed allocation ends the chain early, and the atomics attached so far are still
            // returned.
            if (!more) break;
            xModelInstanceAttach(more, first);
        }
    }
    xModelInstStaticAlloc = wasStatic;
    return first;
}
}  // namespace

void zCollGeom_Init()
{
    sTableCount = 0;
    sTables = nullptr;
    int32_t n = xSTAssetCountByType(kCollType);
    if (n <= 0) return;
    sTables = static_cast<zCollGeomTable*>(xMemAlloc(gActiveHeap, uint32_t(n) * sizeof(zCollGeomTable), 0));
    if (!sTables) return;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t size = 0;
        const uint8_t* data = static_cast<const uint8_t*>(xSTFindAssetByType(kCollType, i, &size));
        if (!data) break;
        zCollGeomTable& t = sTables[sTableCount++];
        // Cleared before any check, so a table skipped below still counts but has no entries to
        // search.
        t = {};
        if (size < 4) {
            OSReport("zCollGeom: collision table %d of %u bytes has no count, skipped\n", i, size);
            continue;
        }
        uint32_t count = readBE32(data);
        // A table of 40 bytes holds (40 - 4) / 12 = 3 entries. The size test above keeps the
        // unsigned subtraction from wrapping.
        uint32_t fit = (size - 4) / kEntryBytes;
        if (count > fit) {
            OSReport("zCollGeom: collision table %d: %u entries run past its %u bytes, %u kept\n", i, count, size, fit);
            count = fit;
        }
        // An empty table is skipped: the tables after it still count.
        if (count == 0) continue;
        t.entries = static_cast<zCollGeomEntry*>(xMemAlloc(gActiveHeap, count * sizeof(zCollGeomEntry), 0));
        if (!t.entries) continue;
        t.num_entries = count;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* e = data + 4 + k * kEntryBytes;
            zCollGeomEntry& r = t.entries[k];
            r.baseModel = modelAtomic(readBE32(e));
            uint32_t coll = readBE32(e + 4);
            // The choice rests on the id, not on whether its model was found: a collision id that
            // resolves to nothing still leaves the camera model null.
            r.collModel = modelAtomic(coll);
            // An entry has either a collision model or a camera model.
            r.camcollModel = coll ? nullptr : modelAtomic(readBE32(e + 8));
        }
    }
}

uint32_t zCollGeom_EntSetup(xEnt* ent)
{
    ent->collModel = nullptr;
    ent->camcollModel = nullptr;
    // Entities of this type block the camera with their visible model unless a table entry says
    // otherwise; other types need a camera entry or zCollGeom_CamEnable.
    bool camDefault = ent->base.baseType == kBaseSimple;
    if (ent->model && ent->model->data) {
        for (uint32_t i = 0; i < sTableCount; ++i) {
            const zCollGeomTable& t = sTables[i];
            for (uint32_t k = 0; k < t.num_entries; ++k) {
                const zCollGeomEntry& e = t.entries[k];
                // The search goes on after a match, because one entry supplies only one kind of
                // model and an entity with both needs two entries.
                if (!e.baseModel || e.baseModel != ent->model->data) continue;
                if (e.collModel) {
                    if (xModelInstance* m = shareModel(ent, e.collModel)) ent->collModel = m;
                } else if (e.camcollModel) {
                    if (xModelInstance* m = shareModel(ent, e.camcollModel)) ent->camcollModel = m;
                } else {
                    // An entry that has neither model switches the default off, so the camera
                    // passes through the entity unless another entry gives it a camera model.
                    camDefault = false;
                }
            }
        }
        if (camDefault && !ent->camcollModel) ent->camcollModel = ent->model;
    }
    if (!ent->collModel) {
        // Without a separate model the entity collides with its visible one, which may itself be
        // null.
        ent->collModel = ent->model;
        return 0;
    }
    return 1;
}

void zCollGeom_CamEnable(xEnt* ent)
{
    if (!ent->camcollModel) ent->camcollModel = ent->model;
}

// Forgets a separate camera model too, so enabling again afterwards uses the visible model.
void zCollGeom_CamDisable(xEnt* ent) { ent->camcollModel = nullptr; }

uint32_t zCollGeom_TableCount() { return sTableCount; }

// Null past the last table, so callers can walk the tables until they get null.
const zCollGeomTable* zCollGeom_Table(uint32_t index) { return index < sTableCount ? &sTables[index] : nullptr; }
