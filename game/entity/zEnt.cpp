/*
 * Initialises and resets game entities and builds their models. zEntInit takes collision, bound
 * and model rules from a table keyed by asset type, then loads the model and starts its idle
 * animation. A model is either a plain atomic or a model information record, a big-endian list of
 * parts that may name further records; the builder follows these recursively, with one instance
 * budget for the whole tree, and returns the root instance. Setup and reset run the generic entity
 * code first and then force the fixed checkpoint box on top.
 */
#include "game/entity/zEnt.h"

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc.h"
#include "engine/scene/xScene.h"
#include "engine/util/xString.h"
#include "game/anim/zAnimList.h"
#include "platform/model/iModel.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kModelInfoType = xPkrCode("MINF");
constexpr uint32_t kModelInfoMagic = 0x464E494D;  // "FNIM" as stored
constexpr uint16_t kModelChained = 0x2000;        // shares its parent's matrices
constexpr uint8_t kEntMiscAutoEvents = 0x01;
constexpr uint8_t kEntMiscCheckpoint = 0x08;

// Builds the value from single bytes, so neither the host's byte order nor the alignment of the
// asset matters.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

enum class Bound { Keep, None, Sphere, Box };
enum class Level { Keep, Four, Five, ByFlag };

// What zEntInit changes for one asset type, on top of what xEntInit set. A type without a row
// keeps the generic settings and gets no model from here.
struct TypeRow {
    uint32_t type;
    int collType;  // -1 keeps what the entity init set
    Level level;
    Bound bound;
    bool model;
    bool hittable;
    bool boxMatrix;
    bool noHandler;
};

constexpr uint8_t kNone = XENT_COLLTYPE_NONE, kStat = XENT_COLLTYPE_STAT, kDyn = XENT_COLLTYPE_DYN;
const TypeRow kTypes[] = {
    {xPkrCode("PLYR"), XENT_COLLTYPE_PLYR, Level::Four, Bound::Sphere, true, false, false, false},
    {xPkrCode("VIL "), XENT_COLLTYPE_NPC, Level::Four, Bound::Sphere, true, true, false, false},
    {xPkrCode("ITEM"), kStat, Level::Four, Bound::Sphere, true, false, false, true},
    {xPkrCode("PKUP"), kNone, Level::Keep, Bound::None, false, false, false, false},
    {xPkrCode("PLAT"), kDyn, Level::ByFlag, Bound::Box, true, false, true, false},
    {xPkrCode("PEND"), kDyn, Level::ByFlag, Bound::Box, true, false, true, false},
    {xPkrCode("TRIG"), XENT_COLLTYPE_TRIG, Level::Keep, Bound::None, false, false, false, false},
    {xPkrCode("HANG"), kDyn, Level::Four, Bound::Sphere, true, false, false, false},
    {xPkrCode("SIMP"), kStat, Level::ByFlag, Bound::Box, true, false, true, false},
    {xPkrCode("UI  "), -1, Level::Keep, Bound::Keep, false, false, false, false},
    {xPkrCode("BUTN"), kDyn, Level::ByFlag, Bound::Box, true, true, true, false},
    {xPkrCode("DSTR"), kDyn, Level::ByFlag, Bound::Box, true, true, true, false},
    {xPkrCode("EGEN"), kDyn, Level::ByFlag, Bound::Box, true, false, true, false},
    {xPkrCode("TBOX"), kStat, Level::Five, Bound::Box, true, false, true, false},
};

// Accepts an asset only if its type tag, its size and its leading magic all fit. The size is
// compared before the magic is read, so a short asset is not read past its end. The outputs can be
// written even when the answer is false, so use them only after true.
bool isModelInfo(uint32_t id, const void** data, uint32_t* size) {
    st_PKR_ASSET_TOCINFO info{};
    if (!xSTGetAssetInfo(id, &info) || !info.typeref || info.typeref->typetag != kModelInfoType) return false;
    *data = info.mempos;
    *size = info.size;
    return info.mempos && info.size >= kModelInfoHeaderSize && be32(static_cast<const uint8_t*>(info.mempos)) ==
                                                                     kModelInfoMagic;
}

// The entries an asset really holds, within what a builder keeps.
uint32_t entryCount(const uint8_t* p, uint32_t size) {
    const uint32_t stored = be32(p + 4);
    // The subtraction is unsigned and needs size to be at least the header's; recurseModelInfo
    // checks that before it calls. A record that claims 10 entries but has bytes for 6 yields 6.
    const uint32_t fit = (size - kModelInfoHeaderSize) / kModelInfoEntrySize;
    uint32_t n = stored < fit ? stored : fit;
    if (n > kModelInfoMaxEntries) n = kModelInfoMaxEntries;
    if (n != stored)
        OSReport("model info 0x%08X: %u entries, %u used\n", PKRAssetIDFromInst(const_cast<uint8_t*>(p)), stored, n);
    return n;
}

// Instances for the further atomics of a model, sharing the first one's matrices.
xModelInstance* allocFromBudget(uint32_t* budget, RpAtomic* atomic, xEnt* ent, uint16_t flags, uint8_t bone);

void chainAtomics(RpAtomic* first, xModelInstance* inst, xEnt* ent, uint32_t* budget) {
    // Starts at the second atomic, since the first already has the instance passed in. When the
    // budget is spent the remaining atomics are simply not attached.
    for (RpAtomic* a = iModelFile_RWMultiAtomic(first); a; a = iModelFile_RWMultiAtomic(a))
        if (xModelInstance* more = allocFromBudget(budget, a, ent, kModelChained, 0))
            xModelInstanceAttach(more, inst);
}

xAnimState* idleState(xAnimTable* table) { return table ? xAnimTableGetState(table, "idle") : nullptr; }

// The caller must have checked model, anim and single; nothing is tested here.
void startState(xModelInstance* model, xAnimState* state, float time) {
    xAnimSingle* single = model->anim->single;
    xAnimPlaySetState(single, state, time);
    single->currentSpeed = 1.0f;
}

void startIdle(zEnt* ent) {
    xModelInstance* model = ent->model;
    if (!model || !model->anim || !model->anim->single) return;
    if (xAnimState* idle = idleState(ent->atbl)) {
        startState(model, idle, 0.0f);
        // Evaluates the model at once, so that its matrices match the idle pose before the next
        // update.
        xModelEval(model);
    }
}

// A checkpoint stands in a fixed 1 x 5 x 1 box and neither animates its
// collision nor takes part in floor searches or shadows.
void checkpointRule(zEnt* ent) {
    static const uint32_t kCheckpoint = xStrHash("checkpoint_bind");
    if (!ent->asset || ent->asset->modelInfoID != kCheckpoint || !ent->model) return;
    // The box is measured from the model's position, with its base at that height: at (10, 2, -4)
    // it runs from (9.5, 2, -4.5) to (10.5, 7, -3.5).
    xVec3 p = xModelGetFrame(ent->model)->pos;
    ent->bound.type = k_XBOUNDTYPE_BOX;
    ent->bound.box.box.lower = {p.x - 0.5f, p.y, p.z - 0.5f};
    ent->bound.box.box.upper = {p.x + 0.5f, p.y + 5.0f, p.z + 0.5f};
    xEntDefaultBoundUpdate(ent, &p);
    ent->miscFlags |= kEntMiscCheckpoint;
    xEntAnimateCollision(*ent, false);
    // A separate collision model, if there is one, is the one to stop; otherwise the visible model
    // serves for collision as well.
    xModelAnimCollStop(ent->collModel ? *ent->collModel : *ent->model);
    xEntAsset* asset = const_cast<xEntAsset*>(ent->asset);
    const uint8_t off = uint8_t(~(XENT_MORE_PER_TRIANGLE | XENT_MORE_ANIM_COLL));
    ent->moreFlags &= off;
    // The bits go from the asset as well as from the entity, so code that reads either one gets
    // the same answer.
    asset->moreFlags &= off;
    ent->base.flags &= uint16_t(~XBASE_RECSHADOW);
    asset->base.flags &= uint16_t(~XBASE_RECSHADOW);
}

}  // namespace

void xModelAnimCollStop(xModelInstance& model) {
    model.flags &= uint16_t(~(kModelAnimCollision | kModelAnimCollisionFresh));
}

xMat4x3* xEntGetFrame(const xEnt* ent) { return ent->model ? xModelGetFrame(ent->model) : nullptr; }

// Order matters: xEntInit sets the defaults that the row then overrides, the model must exist
// before its frame or animation can be used, and xEntInitForType comes last so that it sees the
// finished entity.
void zEntInit(zEnt* ent, xEntAsset* asset, uint32_t assetType) {
    xEntInit(ent, asset);
    ent->update = zEntUpdate;
    for (const TypeRow& row : kTypes) {
        if (row.type != assetType) continue;
        if (row.collType >= 0) ent->collType = uint8_t(row.collType);
        if (row.level == Level::Four) ent->collLev = 4;
        if (row.level == Level::Five) ent->collLev = k_XENT_COLLLEV_TRIANGLES;
        // These types use triangle collision only when their asset asks for it, and level 4
        // otherwise.
        if (row.level == Level::ByFlag)
            ent->collLev = (asset->moreFlags & XENT_MORE_PER_TRIANGLE) ? k_XENT_COLLLEV_TRIANGLES : 4;
        if (row.bound == Bound::None) ent->bound.type = k_XBOUNDTYPE_NONE;
        if (row.bound == Bound::Sphere) ent->bound.type = k_XBOUNDTYPE_SPHERE;
        if (row.bound == Bound::Box) ent->bound.type = k_XBOUNDTYPE_OBB;
        if (row.hittable) ent->moreFlags |= XENT_MORE_HITTABLE;
        if (row.noHandler) ent->base.eventHandler = nullptr;
        if (row.model) zEntParseModelInfo(ent, asset->modelInfoID);
        // Stores a pointer to the model's own frame, not a copy, so the oriented box follows the
        // model as it moves. This has to come after the model is loaded.
        if (row.boxMatrix && ent->model) ent->bound.mat = xModelGetFrame(ent->model);
        break;
    }

    ent->atbl = nullptr;
    if (asset->animListID && zAnimListGetNumUsed(asset->animListID) > 0) {
        ent->atbl = zAnimListGetTable(asset->animListID);
        xModelInstance* model = ent->model;
        // The animation instance comes from the current scene's pool. Without a scene or a model
        // the entity keeps its table but has nothing playing, and startIdle later returns early
        // for it.
        if (model && g_xSceneCur) {
            model->anim = xAnimPoolAlloc(&g_xSceneCur->animPool, ent, ent->atbl, model);
            startIdle(ent);
        }
    }
    xEntInitForType(ent);
}

void zEntSetup(zEnt* ent) {
    xEntSetup(ent);
    checkpointRule(ent);
}

void zEntReset(zEnt* ent) {
    xEntReset(ent);
    if (ent->asset && ent->asset->animListID) startIdle(ent);
    xModelInstance* model = ent->model;
    // Applies once per entity: the flag set below keeps later resets from doing it again. The
    // chain of tests guards the pointers that the table name is read through.
    if (!(ent->miscFlags & kEntMiscAutoEvents) && ent->asset && ent->asset->modelInfoID && model && model->anim &&
        model->anim->single && model->anim->table && model->anim->table->name &&
        xStrHash(model->anim->table->name) == xStrHash("xEntAutoEventSimple")) {
        // The first state of the automatic table is its idle state.
        xAnimPlaySetState(model->anim->single, model->anim->table->stateList, 0.0f);
        ent->miscFlags |= kEntMiscAutoEvents;
    }
    // Runs after the base reset so that the checkpoint box has the last word, measured from where
    // the model now stands.
    checkpointRule(ent);
}

void zEntUpdate(xEnt* ent, xScene* sc, float dt) { xEntUpdate(ent, sc, dt); }

void zEntSave(zEnt* ent, xSerial* s) { xEntSave(ent, s); }

void zEntLoad(zEnt* ent, xSerial* s) { xEntLoad(ent, s); }

// Tries the id as a model information record first and as a plain atomic second. An id that
// matches neither leaves the entity's model as it was.
void zEntParseModelInfo(xEnt* ent, uint32_t assetID) {
    const void* info = nullptr;
    uint32_t size = 0;
    if (isModelInfo(assetID, &info, &size)) {
        ent->model = zEntRecurseModelInfo(info, size, ent, 0);
        return;
    }
    RpAtomic* atomic = static_cast<RpAtomic*>(xSTFindAsset(assetID, nullptr));
    if (!atomic) return;
    xEntLoadModel(ent, atomic);
    if (ent->model) ent->model->modelID = assetID;
}

xModelInstance* zEntRecurseModelInfo(const void* info, xEnt* ent) {
    const void* data = nullptr;
    uint32_t size = 0;
    const uint32_t id = PKRAssetIDFromInst(const_cast<void*>(info));
    // The size is known only through the package, so the pointer is traced back to its asset id.
    // Unless that id leads to the very same memory the pointer is refused, because the size found
    // would belong to other data.
    if (!isModelInfo(id, &data, &size) || data != info) return nullptr;
    return zEntRecurseModelInfo(info, size, ent, 0);
}

namespace {

// One instance from the build's budget, or null once it is spent.
xModelInstance* allocFromBudget(uint32_t* budget, RpAtomic* atomic, xEnt* ent, uint16_t flags, uint8_t bone) {
    if (*budget == 0) return nullptr;
    xModelInstance* m = xModelInstanceAlloc(atomic, ent, flags, bone, nullptr);
    // A failed allocation costs nothing; only instances that were made count against the budget.
    if (m) --*budget;
    return m;
}

// Builds the instances of one record and returns the first entry's instance as the root, with
// later entries attached below it. Entries that name another record call this function again with
// depth one higher and the same budget pointer, so a wide tree is limited as well as a deep one.
xModelInstance* recurseModelInfo(const void* info, uint32_t size, xEnt* ent, uint32_t depth, uint32_t* budget) {
    const auto* p = static_cast<const uint8_t*>(info);
    if (!p || size < kModelInfoHeaderSize || be32(p) != kModelInfoMagic) return nullptr;
    // Model information naming itself, directly or through others, ends here.
    if (depth >= kModelInfoMaxDepth) {
        OSReport("model info nested more than %u deep, the rest left out\n", kModelInfoMaxDepth);
        return nullptr;
    }
    const uint32_t count = entryCount(p, size);
    xModelInstance* inst[kModelInfoMaxEntries] = {};
    for (uint32_t i = 0; i < count; ++i) {
        if (*budget == 0) {
            OSReport("model info made %u instances, the rest left out\n", kModelInfoMaxInstances);
            break;
        }
        const uint8_t* e = p + kModelInfoHeaderSize + i * kModelInfoEntrySize;
        const uint32_t modelId = be32(e);
        const uint16_t flags = be16(e + 4);
        uint32_t parent = e[6];
        const uint8_t bone = e[7];
        // A parent must come earlier in the list, because only earlier slots of inst are filled:
        // entry 3 naming parent 5 is moved to parent 0. The first entry is the root, so its parent
        // byte is ignored.
        if (i > 0 && parent >= i) {
            OSReport("model info entry %u names parent %u, not an earlier entry; attached to the first\n", i, parent);
            parent = 0;
        }
        // An entry whose parent is missing hangs from the root.
        xModelInstance* under = i > 0 ? (inst[parent] ? inst[parent] : inst[0]) : nullptr;
        // If the first entry could not be built there is nothing to hang later ones from; they are
        // all skipped and the result is null.
        if (i > 0 && !under) continue;

        const void* sub = nullptr;
        uint32_t subSize = 0;
        if (isModelInfo(modelId, &sub, &subSize)) {
            xModelInstance* root = recurseModelInfo(sub, subSize, ent, depth + 1, budget);
            // A nested record in the first slot becomes this record's root as it is; its entry's
            // flags and bone apply only when there is a parent to attach to.
            if (root && i > 0) {
                root->flags |= flags;
                root->boneIndex = bone;
                // Attaching ends the instance's chain: the sub-tree's own
                // instances follow it again.
                xModelInstance* rest = root->next;
                xModelInstanceAttach(root, under);
                root->next = rest;
            }
            // This may be null when the nested record failed; entries that name it as parent then
            // hang from the root.
            inst[i] = root;
            continue;
        }
        RpAtomic* atomic = static_cast<RpAtomic*>(xSTFindAsset(modelId, nullptr));
        if (!atomic) continue;
        xModelInstance* m = i == 0 ? allocFromBudget(budget, atomic, ent, 0, 0)
                                   : allocFromBudget(budget, atomic, ent, flags, bone);
        if (!m) continue;
        if (i == 0)
            m->modelID = modelId;
        else
            xModelInstanceAttach(m, under);
        // Comes after m is attached, because attaching ends the instance's chain and would cut off
        // atomics that were already linked behind it.
        chainAtomics(atomic, m, ent, budget);
        inst[i] = m;
    }
    xModelInstance* root = inst[0];
    // The table id in the header is optional: 0 means no animation. Only the root carries the
    // animation, but a nested record's root gets its own from its own header.
    if (const uint32_t tableId = be32(p + 8); root && tableId && g_xSceneCur) {
        if (auto* table = static_cast<xAnimTable*>(xSTFindAsset(tableId, nullptr)))
            root->anim = xAnimPoolAlloc(&g_xSceneCur->animPool, ent, table, root);
    }
    return root;
}

}  // namespace

// Each call from outside starts a full budget, so the limit on instances holds per tree and not
// per entity or scene.
xModelInstance* zEntRecurseModelInfo(const void* info, uint32_t size, xEnt* ent, uint32_t depth) {
    uint32_t budget = kModelInfoMaxInstances;
    return recurseModelInfo(info, size, ent, depth, &budget);
}

xModelAssetParam* zEntGetModelParams(uint32_t assetID, uint32_t* size) {
    if (size) *size = 0;
    const void* info = nullptr;
    uint32_t infoSize = 0;
    if (!isModelInfo(assetID, &info, &infoSize)) return nullptr;
    const auto* p = static_cast<const uint8_t*>(info);
    // Past the entries the asset says it has; a count beyond its bytes leaves none.
    const uint64_t at = kModelInfoHeaderSize + uint64_t(kModelInfoEntrySize) * be32(p + 4);
    // The offset is computed in 64 bits so that a huge count cannot wrap round to a small one:
    // 0xFFFFFFFF entries land beyond any 32-bit size and give null, with the caller's size left at
    // 0. The pointer returned below leads into the asset itself, so it lasts only as long as the
    // asset does.
    if (at >= infoSize) return nullptr;
    if (size) *size = infoSize - uint32_t(at);
    return reinterpret_cast<xModelAssetParam*>(const_cast<uint8_t*>(p + at));
}
