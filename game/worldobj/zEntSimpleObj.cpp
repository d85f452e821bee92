/*
 * Sets up scenery props from their assets, answers the events sent to them, and runs a manager
 * that splits a scene's props in two. Plain props go into a batch whose world spheres and detail
 * distances are worked out once, in zEntSimpleObj_MgrInit, and which is then drawn without calling
 * the props' hooks. Props with hooks, drivers or animation tables of their own go into a custom
 * list, and their update and render hooks are called each frame. The manager's update and render
 * calls work on these two file-wide arrays, so zEntSimpleObj_MgrInit has to run after the props
 * are initialised and before the first frame.
 */
#include "game/worldobj/zEntSimpleObj.h"

#include <cmath>

#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModelBucket.h"
#include "engine/util/xString.h"
#include "game/lod/zLOD.h"
#include "game/shell/zGlobals.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw.h"
#include "engine/light/xLightKit.h"
#include "engine/model/xModel.h"
#include "platform/env/iEnv.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/sky/xSkyDome.h"
#include "game/collision/zCollGeom.h"
#include "game/fx/zFX.h"
#include "game/scene/zScene.h"
#include "game/worldobj/zEntBoneAnim.h"
#include "game/worldobj/zEntEventCommon.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGameState.h"
#include "game/worldobj/zGoo.h"

namespace {

constexpr uint32_t kSimpleType = 0x53494D50;  // 'SIMP'
// Marks props initialised with track set; needsCustom tests for it, so they keep their own hooks.
constexpr uint8_t kTrackBaseType = 63;
constexpr uint8_t kSolidBit = 0x2;
constexpr uint8_t kCheckedBySolid = 0x18;
constexpr uint8_t kPenetratedBy = 0x10;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kDestroy = 22,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSetAsSkydome = 306,
    kSetAsGoo = 315,
    kGooSetWarb = 431,
    kGooSetFreeze = 432,
    kGooMelt = 433,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
};

// The props that keep their own hooks each frame.
xEnt** sCustom = nullptr;
uint32_t sCustomCount = 0;

// The flag byte is the ninth of the asset's own part, which starts at 84, so it lies at byte 92 of
// the whole asset.
bool solid(const zEntSimpleObj* o) { return o->sasset && (o->sasset[8] & kSolidBit); }

// Recomputes the bound from the model's present position; without a model or a bound hook the
// bound stays as it was.
void updateBound(xEnt* ent) {
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

// Replaces the whole mask, unlike zEntSimpleObj_Reset, which clears only bits 0x1C before it sets
// the solid ones again.
void setCollision(xEnt* ent, bool on) {
    ent->chkby = on ? kCheckedBySolid : 0;
    updateBound(ent);
}

// Gives the update the hook's signature. The cast needs the entity to be the first member of
// zEntSimpleObj, and ownHooks compares against this address to tell an untouched prop.
void updateHook(xEnt* ent, xScene* sc, float dt) { zEntSimpleObj_Update(reinterpret_cast<zEntSimpleObj*>(ent), sc, dt); }

}  // namespace

void zEntSimpleObj_Init(void* object, void* asset) {
    zEntSimpleObj_Init(static_cast<zEntSimpleObj*>(object), static_cast<xEntAsset*>(asset), false);
}

// The hooks set here are what ownHooks later looks for, so code that replaces one before
// zEntSimpleObj_MgrInit moves the prop to the custom list.
void zEntSimpleObj_Init(zEntSimpleObj* obj, xEntAsset* asset, bool track) {
    zEntInit(&obj->ent, asset, kSimpleType);
    if (track) obj->ent.base.baseType = kTrackBaseType;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(asset);
    obj->sasset = bytes + kSimpleAssetOwnPart;
    obj->sflags = 0;
    obj->ent.pflags = 0;
    obj->ent.penby = kPenetratedBy;
    obj->ent.chkby = solid(obj) ? kCheckedBySolid : 0;
    obj->ent.move = nullptr;
    obj->ent.update = updateHook;
    obj->ent.render = zEntSimpleObj_Render;
    obj->ent.base.eventHandler = zEntSimpleObjEventCB;
    // The links are read in place, so the asset has to outlive the object. They start at 156 for a
    // track prop and at 96 otherwise.
    obj->ent.base.links =
        obj->ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + (track ? 156 : kSimpleAssetLinks)) : nullptr;
    // A bone animation of its own, without an animation table.
    obj->anim = nullptr;
    if (!(obj->ent.miscFlags & 0x1) && asset->animListID && !obj->ent.atbl)
        obj->anim = zEntBoneAnimFind(asset->animListID, obj->ent.model);
    obj->animTime = 0.0f;
    zEntReset(&obj->ent);
}

// Brings collision back to what the asset says: a solid prop switched off by an event has mask 0
// and returns to 0x18, while one that is not solid loses those bits.
void zEntSimpleObj_Reset(zEntSimpleObj* obj, xScene*) {
    zEntReset(&obj->ent);
    obj->animTime = 0.0f;
    obj->ent.chkby = static_cast<uint8_t>(obj->ent.chkby & ~0x1C);
    if (solid(obj)) obj->ent.chkby |= kCheckedBySolid;
    updateBound(&obj->ent);
}

// A hidden model's animation holds its time and goes on from there once shown. Batched props come
// through here only once, from zEntSimpleObj_MgrInit; afterwards the batch drawing steps their
// animation.
void zEntSimpleObj_Update(zEntSimpleObj* obj, xScene* sc, float dt) {
    zEntUpdate(&obj->ent, sc, dt);
    if (obj->anim && obj->ent.model && !(obj->ent.model->flags & kModelHidden))
        zEntBoneAnimStep(obj->ent.model, obj->anim, &obj->animTime, dt);
}

// Simple objects do not move by themselves.
void zEntSimpleObj_Move(xEnt*, xScene*, float, xEntFrame*) {}

void zEntSimpleObj_Render(xEnt* ent) {
    if (ent->model && xEntIsVisible(ent)) xModelRender(ent->model);
}

int32_t zEntSimpleObjEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* widget) {
    zEntSimpleObj* obj = reinterpret_cast<zEntSimpleObj*>(to);
    xEnt* ent = &obj->ent;
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Cases that read parameters by index use this, so an event sent without any reads zeros; the
    // show, hide and animation helpers still get the original pointer.
    const float* params = toParam ? toParam : zero;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: zEntEventShow(ent, toParam); break;
    case kInvisible:
    case kFastInvisible: zEntEventHide(ent, toParam); break;
    // Destroyed, it is hidden; its collision stays as it was.
    case kDestroy: xEntHide(ent); break;
    case kReset: zEntSimpleObj_Reset(obj, zSceneGetCurrent()); break;
    case kCollisionOn: setCollision(ent, true); break;
    case kCollisionOff: setCollision(ent, false); break;
    case kCollisionVisibleOn:
        zEntEventShow(ent, toParam);
        setCollision(ent, true);
        break;
    case kCollisionVisibleOff:
        zEntEventHide(ent, toParam);
        setCollision(ent, false);
        break;
    case kSetAsSkydome: xSkyDome_AddEntity(ent, int32_t(params[0]), int32_t(params[1])); break;
    case kSetAsGoo: zGooAdd(ent, params[0], int32_t(params[1])); break;
    case kGooSetWarb: zFXGooEventSetWarb(ent, params); break;
    case kGooSetFreeze: zFXGooEventSetFreezeDuration(ent, params[0]); break;
    case kGooMelt: zFXGooEventMelt(ent); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(ent, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(ent); break;
    case kCameraCollideOn: zCollGeom_CamEnable(ent); break;
    default:
        // The animation events form one unbroken range, 195 to 202; any other unknown event is
        // ignored, and the handler still returns 1.
        if (toEvent >= kAnimFirst && toEvent <= kAnimLast) zEntAnimEvent(&obj->ent, toEvent, toParam);
        break;
    }
    return 1;
}

namespace {

// One batched prop: its world sphere, the squared distances of its levels
// of detail (the fourth: not drawn beyond), its models by level, and the
// entity.
struct alignas(64) BatchedEntry {
    xSphere sph;
    float lodDist[4];
    uint16_t entFlags;
    // Stays -1 until the prop is first drawn.
    int8_t curLOD;
    xModelBucket** buckets[4];
    // Points at the model's own matrix, so a position read through it is current, while sph stays
    // as computed when the entry was filled.
    xMat4x3* mat;
    zEntSimpleObj* ent;
};
// Beyond any squared distance in a scene, yet within float range: as a limit it means that the
// level never ends.
constexpr float kNever = 1e38f;

BatchedEntry* sBatched = nullptr;
uint32_t sBatchedCount = 0;

// The batch calls none of these hooks, so a prop with even one replaced would lose that behaviour
// there.
bool ownHooks(const xEnt* e) {
    return e->update == updateHook && e->render == zEntSimpleObj_Render &&
           e->base.eventHandler == zEntSimpleObjEventCB;
}

// Whether a prop needs its own hooks each frame.
bool needsCustom(const zEntSimpleObj* o) {
    // Hashed once, on the first call. Props with this model go to the custom list whatever their
    // flags say.
    static const uint32_t kTrailerHitch = xStrHash("trailer_hitch");
    const xEnt& e = o->ent;
    return !ownHooks(&e) || e.move || (e.moreFlags & 0x28) || (e.miscFlags & 0x1) || o->ent.atbl ||
           (o->sflags & 0xC) || (e.asset && e.asset->modelInfoID == kTrailerHitch) ||
           e.base.baseType == kTrackBaseType || e.driver;
}

// Takes the sphere of the first morph target, or a unit sphere at the origin when there is no
// geometry, and carries it into world space. The entry's entity must have a model.
void worldSphere(BatchedEntry& b) {
    xModelInstance* m = b.ent->ent.model;
    RpGeometry* g = m->data ? RpAtomicGetGeometry(m->data) : nullptr;
    xSphere local = {{0.0f, 0.0f, 0.0f}, 1.0f};
    if (g && !g->morphTargets.empty()) {
        const RwSphere& bs = g->morphTargets[0].boundingSphere;
        local = {{bs.center.x, bs.center.y, bs.center.z}, bs.radius};
    }
    const xMat4x3* mat = xModelGetFrame(m);
    xMat4x3Toworld(&b.sph.center, mat, &local.center);
    // The longest axis sets the scale, so an unevenly stretched prop still fits. With a local
    // radius of 2 and axis lengths 1, 1 and 3, the radius becomes 1.1 * 2 * 3 = 6.6, the tenth
    // being margin.
    const float scale = std::sqrt(std::fmax(mat->right.length2(), std::fmax(mat->up.length2(), mat->at.length2())));
    b.sph.r = 1.1f * local.r * scale;
}

void fillEntry(BatchedEntry& b, zEntSimpleObj* o) {
    b = {};
    b.ent = o;
    b.mat = xModelGetFrame(o->ent.model);
    b.entFlags = o->ent.flags;
    b.curLOD = -1;
    worldSphere(b);
    for (float& d : b.lodDist) d = kNever;
    if (const zLODTable* t = zLOD_Get(&o->ent)) {
        // The distances are squared, so they grow with the squared length of an axis. At scale 2
        // the factor is 4, and a table value of 400 (20 units) becomes 1600 (40 units). An axis of
        // almost no length counts as scale 1.
        float sc = b.mat->right.length2();
        if (sc < 0.0001f) sc = 1.0f;
        b.buckets[0] = t->baseBucket;
        for (int k = 0; k < 3; ++k) {
            // Entry k is the far limit of level k, and bucket k + 1 is what follows it. A zero
            // distance or a missing bucket therefore makes level k run on instead of switching to
            // nothing.
            b.lodDist[k] = t->lodDist[k] == 0.0f || !t->lodBucket[k] ? kNever : t->lodDist[k] * sc;
            b.buckets[k + 1] = t->lodBucket[k];
        }
        b.lodDist[3] = t->noRenderDist == 0.0f ? kNever : t->noRenderDist * sc;
    } else {
        // Without a table all four limits stay at kNever, so level 0 is drawn at every distance.
        b.buckets[0] = o->ent.model->bucket;
    }
}

}  // namespace

// Counts first, then allocates and fills. Both passes must sort the props by the same tests, or an
// array would be overrun. Props with sflags bit 0x10 go into neither list.
void zEntSimpleObj_MgrInit(xEnt** entList, uint32_t entCount) {
    sCustom = nullptr;
    sCustomCount = 0;
    sBatched = nullptr;
    sBatchedCount = 0;
    if (!entList || !entCount) return;
    uint32_t custom = 0, batched = 0;
    for (uint32_t i = 0; i < entCount; ++i) {
        zEntSimpleObj* o = reinterpret_cast<zEntSimpleObj*>(entList[i]);
        if (o->sflags & 0x10) continue;
        if (needsCustom(o) || !o->ent.model) {
            ++custom;
        } else {
            ++batched;
        }
    }
    sCustom = custom ? static_cast<xEnt**>(xMemAlloc(gActiveHeap, custom * sizeof(xEnt*), 0)) : nullptr;
    // The 64-byte alignment matches the one BatchedEntry is declared with.
    sBatched = batched ? static_cast<BatchedEntry*>(xMemAlloc(gActiveHeap, batched * sizeof(BatchedEntry), 64))
                       : nullptr;
    for (uint32_t i = 0; i < entCount; ++i) {
        zEntSimpleObj* o = reinterpret_cast<zEntSimpleObj*>(entList[i]);
        if (o->sflags & 0x10) continue;
        xEnt& e = o->ent;
        if (needsCustom(o) || !e.model) {
            if (!sCustom) continue;
            // A driven prop moves with its driver through a frame of its own.
            if (e.driver && !e.move) {
                e.move = zEntSimpleObj_Move;
                e.pflags |= XENT_PHYS_MOVE;
                if (!e.frame) {
                    // Allocated only when the prop has no frame yet, and cleared before use.
                    e.frame = static_cast<xEntFrame*>(xMemAlloc(gActiveHeap, sizeof(xEntFrame), 0));
                    if (e.frame) *e.frame = {};
                }
            }
            sCustom[sCustomCount++] = &e;
        } else {
            if (!sBatched) continue;
            // The batch decides by its own distance and sphere tests what to leave out.
            e.base.flags |= XBASE_NEVERCULL;
            fillEntry(sBatched[sBatchedCount++], o);
            // One update with no time passing, since the batch does not call the update hook after
            // this.
            zEntSimpleObj_Update(o, zSceneGetCurrent(), 0.0f);
        }
    }
}

uint32_t zEntSimpleObj_MgrBatchedCount() { return sBatchedCount; }
uint32_t zEntSimpleObj_MgrCustomCount() { return sCustomCount; }

void zEntSimpleObj_MgrCustomUpdate(float dt) {
    zScene* s = zSceneGetCurrent();
    for (uint32_t i = 0; i < sCustomCount; ++i) {
        xEnt* ent = sCustom[i];
        if (ent->update && !(ent->base.flags & XBASE_CULLED)) ent->update(ent, s, dt);
    }
}

// Batched props: left out beyond their no-draw distance or out of view,
// drawn at the level of detail of their distance.
void zEntSimpleObj_MgrUpdateRender(RpWorld* world, float) {
    const xVec3 eye = globals.camera.mat.pos;
    for (uint32_t i = 0; i < sBatchedCount; ++i) {
        BatchedEntry& b = sBatched[i];
        xEnt& e = b.ent->ent;
        if (!xEntIsVisible(&e) || !e.model) continue;
        const float d2 = (b.sph.center - eye).length2();
        // The distance test comes first, so a prop beyond its limit costs no view test. Both sides
        // are squared, which saves the root.
        if (d2 > b.lodDist[3] || iModelSphereCull(&b.sph)) continue;
        // With limits 100, 400 and 900, a squared distance of 250 gives level 1 and 1000 gives
        // level 3.
        const int8_t lod = d2 <= b.lodDist[0] ? 0 : d2 <= b.lodDist[1] ? 1 : d2 <= b.lodDist[2] ? 2 : 3;
        xModelInstance* m = e.model;
        m->flags = uint16_t(m->flags & ~kModelHidden);
        // A level with an empty bucket keeps the bucket and data the model already has.
        if (b.buckets[lod] && *b.buckets[lod]) {
            m->bucket = b.buckets[lod];
            if ((*b.buckets[lod])->OriginalData) m->data = (*b.buckets[lod])->OriginalData;
        }
        // The attached models are drawn at the nearest level only; farther out the first model
        // stands alone.
        for (xModelInstance* sub = m->next; sub; sub = sub->next) {
            if (lod == 0)
                sub->flags = uint16_t(sub->flags & ~kModelHidden);
            else
                sub->flags |= kModelHidden;
        }
        b.curLOD = lod;
        // Reached only by props that are drawn, so an animation stands still while its prop is out
        // of view or the game is paused.
        if (b.ent->anim && !zGameIsPaused()) zEntBoneAnimStep(m, b.ent->anim, &b.ent->animTime, gSceneUpdateTime);
        xLightKit_Enable(e.lightKit, world);
        xModelRender(m);
        // A chance of 85 in 65536 for each near prop and frame: at 60 frames a second, about one
        // trail every 13 seconds per prop, with a count from 1 to 8.
        if (lod == 0 && (xrand() & 0xFFFF) < 85) {
            xVec3 pos = b.mat->pos;
            pos.y += 0.25f + 0.25f * xurand();
            zFX_SpawnBubbleTrail(&pos, (xrand() & 7) + 1);
        }
    }
    // Keeps the last prop's light kit from staying on for whatever is drawn next.
    if (sBatchedCount) xLightKit_Enable(nullptr, world);
}

// Visibility is left to each hook, as zEntSimpleObj_Render does for itself. The world is null when
// the scene has no environment geometry.
void zEntSimpleObj_MgrCustomRender() {
    zScene* s = zSceneGetCurrent();
    RpWorld* world = s && s->env && s->env->geom ? s->env->geom->world : nullptr;
    for (uint32_t i = 0; i < sCustomCount; ++i) {
        xEnt* ent = sCustom[i];
        if (!ent->render) continue;
        xLightKit_Enable(ent->lightKit, world);
        ent->render(ent);
    }
    xLightKit_Enable(nullptr, world);
}

// The entity bits: enabled and visible.
void zEntSimpleObj_Save(zEntSimpleObj* o, xSerial* s) { xEntSave(&o->ent, s); }
// Must read what the save wrote, in the same order. The animation time is not part of it.
void zEntSimpleObj_Load(zEntSimpleObj* o, xSerial* s) { xEntLoad(&o->ent, s); }
void zEntSimpleObj_Setup(zEntSimpleObj* obj) { zEntSetup(&obj->ent); }
