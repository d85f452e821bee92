/*
 * Swaps scene models for cheaper ones as the camera moves off and hides them past a limit. Setup
 * flattens the assets into one table array, then walks the entities and gives a manager to a model
 * whose atomic is the base of a table. Updates take the managers in turn, and evaluate sets bucket
 * and visibility. Managers point into the table array, so it must be complete before the walk and
 * stay in place afterwards. Distances are compared as squares, which saves a root per model.
 */
#include "game/lod/zLOD.h"

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/model/xModelBucket.h"
#include "engine/package/xpkrformat.h"
#include "engine/scene/xScene.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zEntDestructObj.h"
#include "sdk/os/os.h"

#include <cstring>

// Allocated from gActiveHeap and not freed here; zLOD_Setup just drops the pointer, so the memory
// lives as long as the heap keeps it.
zLODTable* sTableList = nullptr;
uint32_t sTableCount = 0;
zLODManager sManagerList[kLODManagerMax];
uint32_t sManagerCount = 0;
uint32_t sManagerIndex = 0;

namespace {

constexpr uint32_t kLODTType = xPkrCode("LODT");
constexpr uint32_t kModelType = xPkrCode("MODL");
constexpr uint8_t kBaseDestructObj = 27;
constexpr float kFadeLength = 4.0f;
constexpr float kHideMargin = 10.0f;

// Asset numbers are big-endian; building them byte by byte works for either host byte order and
// for unaligned data.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

float beFloat(const uint8_t* p) {
    const uint32_t bits = be32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bucket pair of a loaded model asset; null for 0, a missing asset or an
// asset of another type.
xModelBucket** modelBuckets(uint32_t id) {
    if (!id) return nullptr;
    st_PKR_ASSET_TOCINFO info = {};
    // The type is checked before the cast below, since the data of any other asset would be read
    // as an RpAtomic.
    if (!xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != kModelType) return nullptr;
    RpAtomic* atomic = static_cast<RpAtomic*>(xSTFindAsset(id, nullptr));
    return atomic ? xModelBucket_GetBuckets(atomic) : nullptr;
}

// The number of tables an asset holds, cut to its bytes.
uint32_t tableCount(const uint8_t* data, uint32_t size) {
    // The size test must come before the subtraction, which is unsigned and would wrap. A 100-byte
    // asset has room for (100 - 4) / 32 = 3 tables, so a claim of 5 is cut to 3.
    if (!data || size < 4) return 0;
    const uint32_t count = be32(data);
    const uint32_t fits = (size - 4) / kLODTableBytes;
    if (count > fits) {
        OSReport("zLOD: a level-of-detail asset claims %u tables and holds %u\n", count, fits);
        return fits;
    }
    return count;
}

// A record holds the base id at byte 0, the no-render distance at 4, three model ids from 8 and
// three distances from 20. For k = 1 that means the id at 12 and the distance at 24.
zLODTable convertTable(const uint8_t* rec) {
    zLODTable t = {};
    t.baseBucket = modelBuckets(be32(rec));
    const float noRender = beFloat(rec + 4);
    t.noRenderDist = noRender * noRender;
    for (int k = 0; k < 3; ++k) {
        t.lodBucket[k] = modelBuckets(be32(rec + 8 + 4 * k));
        const float d = beFloat(rec + 20 + 4 * k);
        t.lodDist[k] = d * d;
    }
    return t;
}

RpAtomic* bucketAtomic(xModelBucket** pair) { return pair && pair[0] ? pair[0]->Data : nullptr; }

// The squared scale of the model: the squared length of its frame's first row.
float scaleSquared(const xModelInstance* model) {
    const xVec3& r = model->mat[0].right;
    const float s2 = r.x * r.x + r.y * r.y + r.z * r.z;
    // A row shorter than 0.01 counts as scale 1, which keeps evaluate from dividing by zero.
    return s2 < 0.0001f ? 1.0f : s2;
}

float hideDistance(const zLODTable* t) {
    // The margin has to be added to the plain distance, hence the root: a stored 2500 is 50,
    // becomes 60 and goes back as 3600.
    const float d = xsqrt(t->noRenderDist) + kHideMargin;
    return d * d;
}

void setHidden(xModelInstance* model, bool hidden) {
    if (hidden)
        model->flags |= kModelHidden;
    else
        model->flags &= uint16_t(~kModelHidden);
}

void setChainHidden(zLODManager& m, bool hidden) {
    xModelInstance* e = m.model->next;
    // Covers the instances counted when the model was registered, without the head, and stops
    // early if the chain has become shorter.
    for (uint32_t i = 0; i < m.numextra && e; ++i, e = e->next) setHidden(e, hidden);
}

// Bucket and data change together so that they name the same model. The pair is dereferenced
// unchecked, so callers test it with bucketAtomic first.
void useBucket(xModelInstance* model, xModelBucket** pair) {
    model->bucket = pair;
    model->data = pair[0]->Data;
}

void evaluate(zLODManager& m) {
    xModelInstance* model = m.model;
    const zLODTable* t = m.lod;
    if (!model || !t) return;
    const xVec3& cam = globals.camera.mat.pos;
    const xVec3& pos = model->mat[0].pos;
    const float dx = cam.x - pos.x, dy = cam.y - pos.y, dz = cam.z - pos.z;
    // In the model's own units.
    const float d2 = (dx * dx + dy * dy + dz * dz) / scaleSquared(model);
    if (d2 >= m.adjustNoRenderDist) {
        setHidden(model, true);
        if (m.numextra) setChainHidden(m, true);
        return;
    }
    setHidden(model, false);
    if (bucketAtomic(t->baseBucket)) useBucket(model, t->baseBucket);
    bool lodChosen = false;
    // With distances 10, 20 and 30 stored as 100, 400 and 900, a d2 of 500 passes the first two
    // and stops at the third, leaving lodBucket[1]. The distances must rise, and an empty slot
    // ends the search even if later ones are filled.
    for (int k = 0; k < 3; ++k) {
        if (!bucketAtomic(t->lodBucket[k]) || !(d2 > t->lodDist[k])) break;
        useBucket(model, t->lodBucket[k]);
        lodChosen = true;
    }
    // A lower-detail model stands for the whole chain.
    if (m.numextra) setChainHidden(m, lodChosen);
}

zLODManager* managerOf(const xModelInstance* model) {
    for (uint32_t i = 0; i < sManagerCount; ++i)
        if (sManagerList[i].model == model) return &sManagerList[i];
    return nullptr;
}

}  // namespace

void AddToLODList(xModelInstance* model) {
    // A model that already has a manager is left alone, so repeated calls add no duplicates; null
    // is accepted too.
    if (!model || !model->mat || managerOf(model)) return;
    zLODTable* table = nullptr;
    for (uint32_t i = 0; i < sTableCount && !table; ++i) {
        RpAtomic* base = bucketAtomic(sTableList[i].baseBucket);
        if (base && base == model->data) table = &sTableList[i];
    }
    if (!table || sManagerCount >= kLODManagerMax) return;

    const float s2 = scaleSquared(model);
    // Fading works in world units: scale 2 and distance 50 give sqrt(4 * 2500) = 100, with the
    // fade starting at 96. evaluate hides that model at (50 + 10) * 2 = 120, after the fade has
    // ended.
    const float fadeEnd = xsqrt(s2 * table->noRenderDist);
    uint32_t extra = 0;
    for (xModelInstance* e = model; e; e = e->next) {
        e->fadeEnd = fadeEnd;
        e->fadeStart = fadeEnd - kFadeLength;
        if (e != model) ++extra;
    }
    zLODManager& m = sManagerList[sManagerCount++];
    m.numextra = extra;
    m.lod = table;
    m.model = model;
    m.adjustNoRenderDist = hideDistance(table);
}

xEnt* AddToLODList(xEnt* ent, xScene*, void*) {
    if (!ent->model) return ent;
    AddToLODList(ent->model);
    if (ent->base.baseType == kBaseDestructObj) {
        zEntDestructObj* d = reinterpret_cast<zEntDestructObj*>(ent);
        // These models get managers of their own beside the entity's main model; a null one is
        // ignored.
        AddToLODList(d->hitModel);
        AddToLODList(d->destroyModel);
    }
    return ent;
}

void zLOD_Setup() {
    sTableList = nullptr;
    sTableCount = 0;
    sManagerCount = 0;
    sManagerIndex = 0;
    const int32_t assets = xSTAssetCountByType(kLODTType);
    uint64_t total = 0;
    // The first pass adds up the tables for a single allocation and the second fills it. Both
    // count through tableCount, so the second can't write more than was reserved.
    for (int32_t i = 0; i < assets; ++i) {
        uint32_t size = 0;
        const uint8_t* data = static_cast<const uint8_t*>(xSTFindAssetByType(kLODTType, i, &size));
        total += tableCount(data, size);
    }
    if (total == 0) return;
    // The total is 64 bits wide, so the product is exact here and the cast to 32 bits below loses
    // nothing.
    if (total * sizeof(zLODTable) > 0x7FFFFFFF) return;
    sTableList = static_cast<zLODTable*>(xMemAlloc(gActiveHeap, uint32_t(total * sizeof(zLODTable)), 0));
    if (!sTableList) return;
    for (int32_t i = 0; i < assets; ++i) {
        uint32_t size = 0;
        const uint8_t* data = static_cast<const uint8_t*>(xSTFindAssetByType(kLODTType, i, &size));
        const uint32_t n = tableCount(data, size);
        for (uint32_t k = 0; k < n; ++k) sTableList[sTableCount++] = convertTable(data + 4 + k * kLODTableBytes);
    }
    if (zScene* sc = zSceneGetCurrent()) xSceneForAllEnts(sc, AddToLODList, nullptr);
}

void zLOD_Update(uint32_t percent) {
    if (sManagerCount == 0) return;
    // With 250 managers and 10 percent this gives 25; with 5 managers it gives 0 and is raised to
    // 1, so the round never stalls.
    uint32_t n = uint32_t(uint64_t(sManagerCount) * percent / 100);
    if (n < 1) n = 1;
    while (n-- > 0) {
        // The index names the manager looked at last, so it moves on before use. After setup the
        // round starts at 1, or at 0 if there is just one.
        if (++sManagerIndex >= sManagerCount) sManagerIndex = 0;
        evaluate(sManagerList[sManagerIndex]);
    }
}

zLODTable* zLOD_Get(xEnt* ent) {
    if (!ent || !ent->model) return nullptr;
    for (uint32_t i = 0; i < sTableCount; ++i) {
        RpAtomic* base = bucketAtomic(sTableList[i].baseBucket);
        if (base && base == ent->model->data) return &sTableList[i];
    }
    return nullptr;
}

void zLOD_UseCustomTable(xEnt* ent, zLODTable* table) {
    if (!ent || !ent->model || !table) return;
    zLODManager* m = managerOf(ent->model);
    if (!m) return;
    // The manager keeps the pointer, so the caller's table must outlive its use here.
    m->lod = table;
    m->adjustNoRenderDist = hideDistance(table);
    evaluate(*m);
}
