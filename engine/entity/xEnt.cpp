/*
 * Runs the common part of an entity's life: filling it from its asset, tying it to the scene,
 * returning it to its start, and saving its visibility. xEntInit comes first, as it clears the
 * pointers and copies the physics flags that xEntInitForType then changes by collision type.
 * xEntSetup looks up ids in the current scene, and xEntReset writes the asset's placement to the
 * models, the frame and the bound. Flags worked out from type, links and model are computed again
 * whenever the asset's flags are copied back. A box around all starting positions is shared and
 * grows with each xEntInit.
 */
#include "engine/entity/xEnt.h"

#include "engine/collision/xCollide.h"
#include "engine/entity/xEntCollide.h"
#include "engine/entity/xEntFrame.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "engine/game_services.h"
#include "engine/surface/xSurface.h"
#include "platform/collision/iCollideModel.h"
#include "sdk/rw/rp_clump.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint16_t kEventDrivenby = 216;
constexpr uint16_t kEventHit = 58;
constexpr uint16_t kEventHitMelee = 355;
constexpr uint16_t kEventPaddleHitRight = 362;
constexpr uint16_t kEventHitCruiseBubble = 455;

constexpr uint8_t kBasePlatform = 6;
constexpr uint8_t kBaseSimple = 11;
constexpr uint8_t kBaseButton = 24;
constexpr uint8_t kBaseSurface = 26;
constexpr uint8_t kBaseDestructObj = 27;
constexpr uint8_t kBaseNPC = 43;
constexpr uint8_t kBaseBoulder = 47;
constexpr uint8_t kSubtypePaddle = 12;

xBox all_ents_box = {};
// While set, the box's contents are stale and the next position replaces them. xEntSceneInit sets
// only this flag and leaves the old corners in place.
bool all_ents_box_empty = true;
float sEntTimePassed = 0.0f;

// Models that receive shadows whatever their type says.
const char* const kReceiveShadowNames[] = {
    "dy03_path_a", "dy03_path_b", "dy03_path_c", "dy03_path_d", "dy03_path_e",
    "dy03_path_f", "dy03_path_g", "dy03_path_h", "dy03_path_i", "dy03_path_j",
    "dy03_path_k", "dy03_path_l", "dy03_path_m", "dy03_path_o", "dy03_path_p",
};
constexpr size_t kReceiveShadowCount = sizeof(kReceiveShadowNames) / sizeof(kReceiveShadowNames[0]);
uint32_t receive_models[kReceiveShadowCount];
bool sReceiveHashed = false;

// Compares the asset's model id with the hashed names, which are computed on the first call. The
// flag goes into the asset as well as the entity, since xEntReset passes the asset's header to
// xBaseReset.
void hack_receive_shadow(xEnt* ent)
{
    if (!sReceiveHashed) {
        for (size_t i = 0; i < kReceiveShadowCount; ++i) receive_models[i] = xStrHash(kReceiveShadowNames[i]);
        sReceiveHashed = true;
    }
    if (!ent->asset) return;
    for (uint32_t id : receive_models) {
        if (ent->asset->modelInfoID != id) continue;
        ent->base.flags |= XBASE_RECSHADOW;
        const_cast<xEntAsset*>(ent->asset)->base.flags |= XBASE_RECSHADOW;
        return;
    }
}

// The first point becomes both corners, or the box would also take in its old contents. Points (5,
// 0, 2) and (-1, 3, 2) give lower (-1, 0, 2) and upper (5, 3, 2).
void growAllEntsBox(const xVec3& p)
{
    if (all_ents_box_empty) {
        all_ents_box.upper = p;
        all_ents_box.lower = p;
        all_ents_box_empty = false;
        return;
    }
    all_ents_box.lower = {std::min(all_ents_box.lower.x, p.x), std::min(all_ents_box.lower.y, p.y),
                          std::min(all_ents_box.lower.z, p.z)};
    all_ents_box.upper = {std::max(all_ents_box.upper.x, p.x), std::max(all_ents_box.upper.y, p.y),
                          std::max(all_ents_box.upper.z, p.z)};
}

// Comes from the active heap; xEntReset later fills in its matrices and velocities.
xEntFrame* newFrame() { return static_cast<xEntFrame*>(xMemAlloc(gActiveHeap, sizeof(xEntFrame), 0)); }

// The material's alpha byte as 0 to 1; a model without geometry or a first material counts as
// opaque.
float firstMaterialAlpha(const xModelInstance* m)
{
    const RpGeometry* g = m->data ? m->data->geometry : nullptr;
    if (!g || g->materials.empty() || !g->materials[0]) return 1.0f;
    return g->materials[0]->color.alpha / 255.0f;
}

// The rotation is written first because the scale is multiplied into its axes. With a scale other
// than 1 the axes are therefore not unit length.
void startMatrix(const xEntAsset* a, xMat4x3* m)
{
    xMat3x3Euler(m, a->ang.x, a->ang.y, a->ang.z);
    m->right *= a->scale.x;
    m->up *= a->scale.y;
    m->at *= a->scale.z;
    m->pos = a->pos;
    m->flags = 0;
}
}  // namespace

// Converts the entity fields after the base header, which it leaves untouched. Returns 0, or -1
// when the data is too short or the swap fails.
int32_t xEntAssetLayout(uint8_t* data, uint32_t size)
{
    // flags..moreFlags bytes, then 18 words (ids, floats, the reserved words).
    static const xSwapField fields[] = {{1, 4}, {4, 18}};
    if (size < sizeof(xEntAsset)) return -1;
    if (!xSwapRecord(data + sizeof(xBaseAsset), size - sizeof(xBaseAsset), fields, 2)) return -1;
    return 0;
}

int32_t xEntPlayerAssetLayout(uint8_t* data, uint32_t size)
{
    // The entity header, the links, then the light kit's id.
    const int32_t header = xEntAssetLayout(data, size);
    if (header < 0) return header;
    const uint32_t links = reinterpret_cast<const xBaseAsset*>(data)->linkCount;
    // The id has no fixed offset: it follows as many links as the header counts. The 64-bit sum
    // keeps the bounds check below from wrapping.
    const uint64_t kitAt = sizeof(xEntAsset) + uint64_t(links) * sizeof(xLinkAsset);
    static const xSwapField id[] = {{4, 1}};
    if (kitAt + 4 <= size) xSwapRecord(data + kitAt, size - uint32_t(kitAt), id, 1);
    // Only the entity header's size is returned, even when the id behind the links was converted
    // too.
    return int32_t(sizeof(xEntAsset));
}

// The asset is kept by pointer and read again on setup and reset, so it must outlive the entity.
// collType is not set here, yet xEntInitForType depends on it.
void xEntInit(xEnt* ent, xEntAsset* asset)
{
    xBaseInit(&ent->base, &asset->base);
    ent->asset = asset;
    ent->update = xEntUpdate;
    ent->bupdate = xEntDefaultBoundUpdate;
    ent->render = xEntRender;
    ent->transl = xEntDefaultTranslate;
    ent->move = nullptr;
    ent->flags = asset->flags;
    ent->subtype = asset->subtype;
    ent->pflags = asset->pflags;
    ent->moreFlags = asset->moreFlags;
    ent->miscFlags = 0;
    ent->ffx = nullptr;
    ent->numFFX = 0;
    ent->driver = nullptr;
    ent->model = nullptr;
    ent->collModel = nullptr;
    ent->camcollModel = nullptr;
    ent->frame = nullptr;
    ent->collis = nullptr;
    ent->lightKit = nullptr;
    ent->entShadow = nullptr;
    // Set after xBaseInit, which has just filled in the base part; xEntSetup tests this flag
    // before it treats a link's target as an entity.
    ent->base.flags |= XBASE_ENTITY;
    xGridBoundInit(&ent->gridb, ent);
    ent->animColl = nullptr;
    growAllEntsBox(asset->pos);
}

// Sets who is checked against the entity and who is pushed out of it, whether it moves by itself,
// and which extra blocks it needs. An unlisted type keeps the masks and physics flags it came
// with.
void xEntInitForType(xEnt* ent)
{
    ent->update = xEntUpdate;
    ent->render = xEntRender;
    constexpr uint8_t kMoveAndPhysics = XENT_PHYS_MOVE | XENT_PHYS_PHYSICS;
    switch (ent->collType) {
    case XENT_COLLTYPE_TRIG:
        ent->chkby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        // A trigger is checked for contact but pushes nobody out.
        ent->penby = 0;
        ent->pflags &= uint8_t(~kMoveAndPhysics);
        break;
    case XENT_COLLTYPE_STAT:
        ent->chkby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        ent->penby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        ent->pflags &= uint8_t(~kMoveAndPhysics);
        break;
    case XENT_COLLTYPE_DYN:
        ent->chkby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        ent->penby = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
        // Turns movement on and physics off, whatever the asset asked for.
        ent->pflags = uint8_t((ent->pflags | XENT_PHYS_MOVE) & ~XENT_PHYS_PHYSICS);
        ent->move = nullptr;
        ent->frame = newFrame();
        break;
    case XENT_COLLTYPE_NPC:
        ent->chkby = XENT_COLLTYPE_PLYR;
        ent->penby = XENT_COLLTYPE_PLYR;
        ent->pflags |= kMoveAndPhysics;
        ent->move = nullptr;
        break;
    case XENT_COLLTYPE_PLYR:
        ent->chkby = 0;
        ent->penby = 0;
        ent->pflags |= kMoveAndPhysics;
        ent->move = nullptr;
        ent->frame = newFrame();
        ent->collis = static_cast<xEntCollis*>(xMemAlloc(gActiveHeap, sizeof(xEntCollis), 0));
        if (ent->collis) {
            // The two masks differ only in the lowest bit, which is set for checking but not for
            // pushing out.
            ent->collis->checkMask = 0x2F;
            ent->collis->penMask = 0x2E;
            ent->collis->postCollide = nullptr;
            ent->collis->depenQuery = nullptr;
        }
        break;
    default:
        break;
    }
    // Animated collision and stacking need a frame whatever the type. The null test keeps the one
    // a moving entity or player has just been given.
    if (((ent->moreFlags & XENT_MORE_ANIM_COLL) || (ent->flags & XENT_STACKABLE)) && !ent->frame)
        ent->frame = newFrame();
    ent->base.flags |= XBASE_ENTITY;
}

// Ties the entity to other scene objects by id, so it needs the current scene; without one the
// surface and driver steps are skipped and the rest still runs.
void xEntSetup(xEnt* ent)
{
    xBaseSetup(&ent->base);
    ent->base.flags |= XBASE_ENTITY;
    xScene* sc = g_xSceneCur;

    // The ids name objects of the scene: only a surface may be applied and
    // only an entity may carry this one.
    if (ent->asset && ent->asset->surfaceID && sc) {
        xBase* b = xSceneResolvID(sc, ent->asset->surfaceID);
        if (b && b->baseType == kBaseSurface) {
            xSurface* surf = reinterpret_cast<xSurface*>(b);
            surf->type = 1;
            surf->ent = ent;
            // Each model in the chain gets the surface, not just the first.
            for (xModelInstance* m = ent->model; m; m = m->next) m->surf = surf;
        }
    }
    for (uint32_t i = 0; ent->base.links && i < ent->base.linkCount; ++i) {
        const xLinkAsset& link = ent->base.links[i];
        if (link.targetEvent != kEventDrivenby || !sc) continue;
        xBase* b = xSceneResolvID(sc, link.targetId);
        // The cast below is only valid for a real entity, so both the flag and the type are
        // tested. An entity linked to itself is refused as its own driver.
        if (!b || !(b->flags & XBASE_ENTITY) || !xEntValidType(b->baseType) || b == &ent->base) continue;
        xEnt* driver = reinterpret_cast<xEnt*>(b);
        ent->driver = driver;
        // The mode is stored in the link as a float and loses its fraction here.
        ent->driveMode = int32_t(link.params[0]);
        ++driver->drivingCount;
    }
    if (ent->model && ent->asset) {
        ent->model->redMultiplier = ent->asset->redMult;
        ent->model->greenMultiplier = ent->asset->greenMult;
        ent->model->blueMultiplier = ent->asset->blueMult;
        ent->model->alpha = ent->asset->seeThru;
    }
    xEntAddHittableFlag(ent);
    xEntAddShadowRecFlag(ent);
    zCollGeom_EntSetup(ent);
    if (ent->model) {
        // The bound is measured on the collision model when there is one, otherwise on the drawn
        // model.
        xModelInstance* box = ent->collModel ? ent->collModel : ent->model;
        if (ent->bound.type == k_XBOUNDTYPE_BOX)
            iBoxForModel(&ent->bound.box.box, box);
        else if (ent->bound.type == k_XBOUNDTYPE_OBB)
            iBoxForModelLocal(&ent->bound.box.box, box);
    }
    if (ent->moreFlags & XENT_MORE_ANIM_COLL) anim_coll::reset(*ent);
    if (ent->flags & XENT_STACKABLE) setup_stacked_entity(*ent);
}

// Puts the entity back to its asset's state; without an asset nothing changes.
void xEntReset(xEnt* ent)
{
    const xEntAsset* a = ent->asset;
    if (!a) return;
    xBaseReset(&ent->base, &a->base);
    ent->base.flags |= XBASE_ENTITY;
    ent->flags = a->flags;
    ent->moreFlags = a->moreFlags;
    ent->miscFlags = 0;
    // Copying moreFlags from the asset has just wiped the computed hittable bit, so it has to be
    // worked out again.
    xEntAddHittableFlag(ent);
    xEntAddShadowRecFlag(ent);

    xMat4x3 start;
    startMatrix(a, &start);
    if (ent->model) {
        xModelSetFrame(ent->model, &start);
        if (ent->collModel) xModelSetFrame(ent->collModel, &start);
        if (ent->moreFlags & XENT_MORE_ANIM_COLL) anim_coll::reset(*ent);
        for (xModelInstance* m = ent->model; m; m = m->next) {
            m->redMultiplier = a->redMult;
            m->greenMultiplier = a->greenMult;
            m->blueMultiplier = a->blueMult;
            m->alpha = firstMaterialAlpha(m);
            m->scale = {0.0f, 0.0f, 0.0f};
        }
    }
    if (xEntFrame* f = ent->frame) {
        // Current and old matrix start out equal, so the jump back to the start does not look like
        // movement.
        f->mat = start;
        f->oldmat = start;
        f->dpos = {0, 0, 0};
        f->dvel = {0, 0, 0};
        f->vel = {0, 0, 0};
        f->oldvel = {0, 0, 0};
        f->rot.axis = a->ang;
        f->rot.angle = 0.0f;
        xRotCopy(&f->oldrot, &f->rot);
    }
    // Runs after the model has been placed, as the bound is updated from the model's new position.
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
    // A random start from 0 to 127, so that entities reset together do not all count in step.
    ent->updateCounter = uint16_t(xrand() & 0x7F);
    if (ent->flags & XENT_STACKABLE) setup_stacked_entity(*ent);
}

void xEntSave(xEnt* ent, xSerial* s)
{
    xBaseSave(&ent->base, s);
    // Saves the combined result, so an entity hidden by a cutscene is stored as hidden. xEntLoad
    // must read in the same order, base part first.
    s->Write_b1(xEntIsVisible(ent) ? 1 : 0);
}

void xEntLoad(xEnt* ent, xSerial* s)
{
    xBaseLoad(&ent->base, s);
    int32_t visible = 0;
    s->Read_b1(&visible);
    if (visible)
        xEntShow(ent);
    else
        xEntHide(ent);
}

// Some types are hittable by nature; others become so when one of their links reacts to a hit
// event, including all ids from 355 to 362. The bit is only ever added here.
void xEntAddHittableFlag(xEnt* ent)
{
    uint8_t t = ent->base.baseType;
    bool hittable = t == kBaseNPC || t == kBaseDestructObj || t == kBaseButton || t == kBaseBoulder ||
                    (t == kBasePlatform && ent->subtype == kSubtypePaddle);
    for (uint32_t i = 0; !hittable && ent->base.links && i < ent->base.linkCount; ++i) {
        uint16_t e = ent->base.links[i].sourceEvent;
        hittable = e == kEventHit || (e >= kEventHitMelee && e <= kEventPaddleHitRight) || e == kEventHitCruiseBubble;
    }
    if (hittable) ent->moreFlags |= XENT_MORE_HITTABLE;
}

void xEntAddShadowRecFlag(xEnt* ent)
{
    switch (ent->base.baseType) {
    case kBasePlatform:
    case kBaseSimple:
    case kBaseButton:
    case kBaseDestructObj:
    case kBaseNPC:
    case kBaseBoulder:
        // Listed types keep the flag they came with unless one of bits 8 to 15 of the pipe flags
        // is set, as in 0x0100.
        if (ent->model && (ent->model->pipeFlags & 0xFF00)) ent->base.flags &= uint16_t(~XBASE_RECSHADOW);
        break;
    default:
        ent->base.flags &= uint16_t(~XBASE_RECSHADOW);
        break;
    }
    // Must come last, so that the named models get the flag back after the switch has cleared it.
    hack_receive_shadow(ent);
}

// The base types that xEntSetup accepts as drivers. A type missing from the list is ignored there
// even if its entity flag is set.
bool xEntValidType(uint8_t t)
{
    switch (t) {
    case 1: case 3: case 4: case 6: case 8: case 9: case 10: case 11: case 12: case 15: case 18: case 23:
    case 24: case 25: case 27: case 32: case 33: case 34: case 41: case 43: case 47: case 49: case 64:
        return true;
    default:
        return false;
    }
}

// Changes the visible bit alone, so an entity hidden by a cutscene stays hidden after this call.
void xEntShow(xEnt* ent) { ent->flags |= XENT_VISIBLE; }
void xEntHide(xEnt* ent) { ent->flags &= static_cast<uint8_t>(~XENT_VISIBLE); }
void xEntEnable(xEnt* ent) { xBaseEnable(&ent->base); }
uint32_t xEntIsVisible(const xEnt* ent)
{
    // Both bits are tested at once: the visible one must be set and the cutscene one clear.
    return (ent->flags & (XENT_VISIBLE | XENT_CUTSCENE_HIDDEN)) == XENT_VISIBLE;
}

uint32_t xEntIsEnabled(const xEnt* ent)
{
    return xBaseIsEnabled(&ent->base) ? 1 : 0;
}

const xVec3* xEntGetPos(const xEnt* ent)
{
    // The sound code places voices at entities that may come without one.
    static const xVec3 origin{0.0f, 0.0f, 0.0f};
    if (!ent->model || !ent->model->mat) return &origin;
    // Points into the model's live matrix, so the caller sees later movement without asking again.
    return &ent->model->mat[0].pos;
}

// The pointer leads into the entity's own bound, so writing through it moves the bound.
xVec3* xEntGetCenter(const xEnt* ent) { return const_cast<xVec3*>(xBoundCenter(&ent->bound)); }

// The caller supplies the storage, which must last as long as the entity points to it.
void xEntInitShadow(xEnt& ent, xEntShadow& shadow)
{
    ent.entShadow = &shadow;
    shadow.pos = ent.asset ? ent.asset->pos : xVec3{0, 0, 0};
    shadow.vec = {0.0f, 1.0f, 0.0f};
    shadow.shadowModel = nullptr;
    shadow.dst_cast = -1.0f;
    shadow.radius[0] = -1.0f;
    shadow.radius[1] = -1.0f;
}

// The corners mean something only once an entity has been initialised after xEntSceneInit.
xBox* xEntGetAllEntsBox() { return &all_ents_box; }
void xEntSceneInit() { all_ents_box_empty = true; }
void xEntSceneExit() {}
void xEntSetTimePassed(float sc) { sEntTimePassed = sc; }

// Returns the first matrix itself, not a copy; the model must not be null.
xMat4x3* xModelGetFrame(xModelInstance* model) { return model->mat; }
