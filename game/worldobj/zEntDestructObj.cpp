/*
 * Gives breakable objects their hit points, their change of model and the effects of breaking.
 * Hits of a given kind are filtered by the asset's mask and become a Hit event to the object
 * itself; each one takes a hit point, and the last sends a Destroy event, which changes the look,
 * starts the burst and tells a listener. Update then feeds the particle emitter until the burst
 * runs out. The emitters and the default shrapnel are shared by the objects, and FindFX has to
 * look them up before Init for an object to receive the default. Reset brings back the base model
 * and the full hit points.
 */
#include "game/worldobj/zEntDestructObj.h"

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/serial/xserializer.h"
#include "engine/sfx/xSFX.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/collision/zCollGeom.h"
#include "game/event/zEntEvent.h"
#include "game/fx/zFX.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zRumble.h"
#include "game/worldobj/zEntEventCommon.h"
#include "platform/collision/iCollideModel.h"
#include "sdk/rw/rw.h"

namespace {

constexpr uint32_t kDstrType = 0x44535452;  // 'DSTR'
constexpr uint32_t kSfxType = 0x53465820;   // 'SFX '
constexpr uint8_t kBaseDestruct = 27;
// The two bits that make an object solid to the player and to NPCs; the code switches them
// together and leaves the other collision bits alone.
constexpr uint8_t kSolidMask = XENT_COLLTYPE_NPC | XENT_COLLTYPE_PLYR;
// The burst lasts this long; the rumble reaches this far (squared).
constexpr float kBurstSeconds = 0.33f;
// Compared with a squared distance, so the reach is 5 units.
constexpr float kRumbleReach2 = 25.0f;
// The model flags the swapped-in model takes from the current one.
constexpr uint16_t kSwapKeptFlags = 0x4403;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kDestroy = 22,
    kHit = 58,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kHitBubbleBounce = 356,
    kHitBubbleBash = 357,
    kHitOrlupSlam = 359,
    kHitByThrowable = 360,
    kSetUpdateDistance = 377,
    kLaunchShrapnel = 469,
    kFastVisible = 503,
    kFastInvisible = 504,
    kCameraCollideOff = 520,
    kCameraCollideOn = 521,
};

// Rumble presets of the three bursts.
enum : int32_t { kRumbleDust = 7, kRumbleExplosion = 8, kRumbleWeb = 9 };

// These stay null until FindFX runs, and an emitter that is null simply gives no particles.
xParEmitter* sEmitDust = nullptr;
xParEmitter* sEmitXplo = nullptr;
xParEmitter* sEmitWeb = nullptr;
xParEmitter* sEmitFire = nullptr;
xParEmitter* sEmitSmoke = nullptr;
void* sDefaultShrapnel = nullptr;

// The type and the entity flag are both tested before the cast, because the handler may be given
// any base object.
zEntDestructObj* asDestruct(xBase* b)
{
    if (!b || b->baseType != kBaseDestruct || !(b->flags & XBASE_ENTITY)) return nullptr;
    zEntDestructObj* d = static_cast<zEntDestructObj*>(reinterpret_cast<xEnt*>(b));
    return d->asset ? d : nullptr;
}

void* shrapnel(uint32_t id)
{
    void* a = id ? xSTFindAsset(id, nullptr) : nullptr;
    // An id of 0 and an asset that is not found both fall back to the default, which may itself be
    // null, so callers still test the result.
    return a ? a : sDefaultShrapnel;
}

const xSFXAsset* sound(uint32_t id)
{
    uint32_t size = 0;
    void* a = id ? xSTFindAsset(id, &size) : nullptr;
    // The asset must pass preparation and be large enough for the whole structure before it is
    // read; otherwise the object has no such sound.
    if (!a || !xObjAssetPrepare(kSfxType, a, size) || size < sizeof(xSFXAsset)) return nullptr;
    return static_cast<const xSFXAsset*>(a);
}

// Loads a spare model for a later swap. Loading replaces the entity's model, so the main one is
// remembered and put back, and the spare shares its matrix.
xModelInstance* extraModel(zEntDestructObj* d, uint32_t id)
{
    RpAtomic* atomic = id ? static_cast<RpAtomic*>(xSTFindAsset(id, nullptr)) : nullptr;
    if (!atomic || !d->model) return nullptr;
    xModelInstance* main = d->model;
    xModelInstance* m = xEntLoadModel(d, atomic);
    d->model = main;
    if (m) {
        m->mat = main->mat;
        m->flags = uint16_t(m->flags & ~kModelHidden);
    }
    return m;
}

void playDestroySound(const zEntDestructObj* d)
{
    const xSFXAsset* s = d->sfx_destroy;
    if (!s) return;
    // The volume is stored as a percentage: 80 plays at 0.8.
    xSndPlay3D(s->soundID, float(s->volume) / 100.0f, 0.0f, 0x80, 0, &s->pos, s->innerRadius, s->outerRadius,
               SND_CAT_GAME, 0.0f);
}

void boundUpdate(xEnt* ent)
{
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

// The entity takes model m in place of its current one, on the same matrix;
// with effects, the destroy sound plays as it does.
void swapModel(zEntDestructObj* d, xModelInstance* m, bool effects)
{
    xModelInstance* cur = d->model;
    // Asking for the model already in use does nothing at all, not even the sound, so later hits
    // do not repeat the change to the hit model.
    if (!m || m == cur) return;
    // Separate collision models belonged to the old look, so they are dropped before the collision
    // setup below runs for the new model.
    if (d->collModel != cur) d->collModel = nullptr;
    if (d->camcollModel != cur) d->camcollModel = nullptr;
    if (cur) {
        m->mat = cur->mat;
        // With 0x4010 on the new model and 0x0403 on the current one, the result is 0x0413: the
        // kept bits come from the current model and the rest from the new one.
        m->flags = uint16_t((m->flags & ~kSwapKeptFlags) | (cur->flags & kSwapKeptFlags));
    }
    d->model = m;
    // Box bounds are measured again from the new model; other bound types keep their size.
    if (d->bound.type == k_XBOUNDTYPE_BOX || d->bound.type == k_XBOUNDTYPE_OBB) iBoxForModelLocal(&d->bound.box.box, m);
    zCollGeom_EntSetup(d);
    if (effects) playDestroySound(d);
}

// How the object looks and collides once destroyed.
void showDestroyed(zEntDestructObj* d, bool effects)
{
    // With a destroyed model the object keeps its collision bits and can still block the way.
    // Without one it is hidden and stops being solid.
    if (d->destroyModel) {
        swapModel(d, d->destroyModel, effects);
    } else {
        d->chkby = uint8_t(d->chkby & ~kSolidMask);
        xEntHide(d);
    }
}

void destroy(zEntDestructObj* d)
{
    // The order matters: the model changes first, so the shrapnel starts from the destroyed look,
    // and the state is set before the callback, which therefore sees the object as destroyed.
    showDestroyed(d, true);
    zEntDestructObj_DestroyFX(d);
    d->state = ZDESTRUCT_DESTROYED;
    if (zShrapnelInitCallback launch = d->destroyShrapnel ? zShrapnel_AssetInitCB(d->destroyShrapnel) : nullptr)
        launch(d->destroyShrapnel, d->model, nullptr, nullptr);
    if (d->destroy_notify) d->destroy_notify(*d, d->notify_context);
    if (d->driver) {
        // Takes the object off its driver's count, which the test keeps from dropping below 0.
        if (d->driver->drivingCount) --d->driver->drivingCount;
        d->driver = nullptr;
    }
}

// One hit point goes; the last one breaks the object. A destroyed object
// takes no more hits, so its effects and callback never replay.
void hit(zEntDestructObj* d)
{
    if (d->state == ZDESTRUCT_DESTROYED || d->healthCnt == 0) return;
    --d->healthCnt;
    // With 3 hit points, the first hit shows the hit model, the second changes nothing visible and
    // the third sends Destroy.
    if (d->healthCnt) {
        if (d->hitModel) swapModel(d, d->hitModel, true);
    } else {
        zEntEvent(&d->base, &d->base, kDestroy);
    }
}

void setSolid(zEntDestructObj* d, bool on)
{
    if (on) {
        d->chkby |= kSolidMask;
        // The bound is brought up to the model's present position as the object becomes solid
        // again.
        boundUpdate(d);
    } else {
        d->chkby = uint8_t(d->chkby & ~kSolidMask);
    }
}

void updateHook(xEnt* ent, xScene* sc, float dt)
{
    zEntDestructObj_Update(static_cast<zEntDestructObj*>(ent), sc, dt);
}

}  // namespace

void zEntDestructObj_Init(void* object, void* asset)
{
    zEntDestructObj_Init(static_cast<zEntDestructObj*>(object), static_cast<xEntAsset*>(asset));
}

void zEntDestructObj_Init(zEntDestructObj* d, xEntAsset* asset)
{
    zEntInit(d, asset, kDstrType);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(asset);
    const zEntDestructObjAsset* a = reinterpret_cast<const zEntDestructObjAsset*>(bytes + kDestructPartAt);
    d->dasset = a;
    d->healthCnt = a->hitPoints;
    d->destroyShrapnel = shrapnel(a->destroyShrapnelID);
    d->hitShrapnel = shrapnel(a->hitShrapnelID);
    d->sfx_destroy = sound(a->destroySfxID);
    d->sfx_hit = sound(a->hitSfxID);
    // Remembered so that Reset can return to it after a swap to the hit or destroyed model.
    d->base_model = d->model;
    d->hitModel = extraModel(d, a->hitModelID);
    d->destroyModel = extraModel(d, a->destroyModelID);
    d->penby |= XENT_COLLTYPE_PLYR;
    d->state = ZDESTRUCT_ALIVE;
    // Bit 1 of the collision flags makes the object solid; the DYN bit is added either way.
    d->chkby = (a->collFlags & 0x2) ? kSolidMask : 0;
    d->chkby |= XENT_COLLTYPE_DYN;
    d->move = [](xEnt* e, xScene* sc, float dt, xEntFrame* f) {
        zEntDestructObj_Move(static_cast<zEntDestructObj*>(e), sc, dt, f);
    };
    d->update = updateHook;
    d->base.eventHandler = zEntDestructObjEventCB;
    d->base.links = asset->base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kDestructLinksAt) : nullptr;
    d->fx_timer = 0.0f;
    d->fx_emitter = nullptr;
    // Small objects the second character may throw at.
    bool small = false;
    if (d->bound.type == k_XBOUNDTYPE_SPHERE) {
        small = true;
    } else if (d->bound.type == 3) {
        small = d->bound.sph.r <= 2.0f;
    } else {
        const xBox& b = d->bound.box.box;
        // Height is not tested: a box 3 by 4 across and 10 high is small, one 4.5 wide is not.
        small = b.upper.x - b.lower.x <= 4.0f && b.upper.z - b.lower.z <= 4.0f;
    }
    // Size alone is not enough; the asset must also accept thrown hits.
    d->throw_target = small && (a->hitMask & ZDESTRUCT_HIT_THROWN) ? 1 : 0;
    zEntReset(d);
    d->destroy_notify = nullptr;
    d->notify_context = nullptr;
}

// Destructibles do not move by themselves.
void zEntDestructObj_Move(zEntDestructObj*, xScene*, float, xEntFrame*) {}

void zEntDestructObj_FindFX()
{
    sEmitDust = zParEmitterFind("PAREMIT_DOBJ_DUST");
    sEmitXplo = zParEmitterFind("PAREMIT_DOBJ_XPLO");
    sEmitWeb = zParEmitterFind("PzREMIT_DOBJ_WEB");
    sEmitFire = zParEmitterFind("PAREMIT_FIRE");
    sEmitSmoke = zParEmitterFind("PAREMIT_FIRESMOKE");
    // Init copies this pointer into each object, while the emitters are picked only when a burst
    // starts.
    sDefaultShrapnel = xSTFindAsset(xStrHash("destruct_obj_shrapnel"), nullptr);
}

// Keeps one listener per object, so a later call replaces the earlier one. Init and Reset clear
// it, so it has to be set again after a reset. The object must be a destructible, as the cast does
// not check.
void zEntDestructObj_SetDestroyNotify(xEnt* obj, zEntDestructObjNotify notify, void* context)
{
    zEntDestructObj* d = reinterpret_cast<zEntDestructObj*>(obj);
    d->destroy_notify = notify;
    d->notify_context = context;
}

void zEntDestructObj_Setup(zEntDestructObj* d)
{
    if (d->asset) zEntSetup(d);
}

void zEntDestructObj_Reset(zEntDestructObj* d, xScene*)
{
    if (!d->asset) return;
    zEntReset(d);
    // A stackable object keeps its gravity bit if it had one; all other physics bits are cleared.
    d->pflags = (d->flags & XENT_STACKABLE) ? uint8_t(d->pflags & XENT_PHYS_GRAVITY) : 0;
    d->healthCnt = d->dasset->hitPoints;
    d->penby = kSolidMask;
    d->chkby = (d->dasset->collFlags & 0x2) ? kSolidMask : 0;
    boundUpdate(d);
    d->chkby |= XENT_COLLTYPE_DYN;
    d->fx_timer = 0.0f;
    d->fx_emitter = nullptr;
    d->state = ZDESTRUCT_INTACT;
    // Passing false keeps the reset silent. An object already on its base model is left as it is.
    swapModel(d, d->base_model, false);
    d->destroy_notify = nullptr;
    d->notify_context = nullptr;
}

void zEntDestructObj_Update(zEntDestructObj* d, xScene* sc, float dt)
{
    xEntUpdate(d, sc, dt);
    if (d->healthCnt > 1) d->state = ZDESTRUCT_ALIVE;
    // The timer is tested before it is reduced, so the step that uses it up still emits: 0.33 s at
    // 60 frames a second gives 20 emissions.
    if (d->fx_emitter && d->fx_timer > 0.0f) {
        d->fx_timer -= dt;
        zParEmitterEmitAt(d->fx_emitter, *xEntGetCenter(d), dt);
    }
}

void zEntDestructObj_Hit(zEntDestructObj* d, uint32_t kind)
{
    // Only this path applies the mask; a Hit event sent directly takes a hit point whatever the
    // asset accepts.
    if (!d->asset || !(d->dasset->hitMask & kind)) return;
    if (kind == ZDESTRUCT_HIT_BOULDER) zEntEventBoulderRemark();
    zEntEvent(&d->base, &d->base, kHit);
}

bool zEntDestructObj_GetHit(zEntDestructObj* d, uint32_t kinds) { return d->asset && (d->dasset->hitMask & kinds); }

bool zEntDestructObj_isDestroyed(const zEntDestructObj* d) { return d->state == ZDESTRUCT_DESTROYED; }

void zEntDestructObj_DestroyFX(zEntDestructObj* d)
{
    playDestroySound(d);
    d->fx_timer = kBurstSeconds;
    // Stays negative when the kind has no rumble, which ends the function before the distance
    // test.
    int32_t rumble = -1;
    switch (d->dasset->fxKind) {
    case 0: d->fx_emitter = nullptr; break;
    case 1:
        d->fx_emitter = sEmitDust;
        rumble = kRumbleDust;
        break;
    case 2:
        d->fx_emitter = sEmitXplo;
        rumble = kRumbleExplosion;
        break;
    case 3:
        d->fx_emitter = sEmitWeb;
        rumble = kRumbleWeb;
        break;
    // An unknown kind leaves the emitter as it was, which is null after a reset.
    default: break;
    }
    xEnt* player = zEntPlayer_Entity();
    if (rumble < 0 || !player || !player->model || !d->model) return;
    const xVec3 off = xModelGetFrame(player->model)->pos - xModelGetFrame(d->model)->pos;
    // The distance includes height. A player 3 units away on x and 4 on z gives 25 and still feels
    // the rumble.
    if (off.dot(off) <= kRumbleReach2) zRumbleStart(rumble);
}

// Destructibles do not let a bubble bash pass through them.
bool zEntDestructObj_PassesBash(const xEnt*) { return true; }

int32_t zEntDestructObjEventCB(xBase*, xBase* to, uint32_t event, const float* p, xBase* widget)
{
    zEntDestructObj* d = asDestruct(to);
    if (!d) return 1;
    switch (event) {
    case kVisible:
    case kFastVisible: zEntEventShow(d, p); break;
    case kInvisible:
    case kFastInvisible: zEntEventHide(d, p); break;
    case kReset: zEntDestructObj_Reset(d, zSceneGetCurrent()); break;
    case kDestroy:
        // Once destroyed, its effects and callback do not replay.
        if (d->state != ZDESTRUCT_DESTROYED) destroy(d);
        break;
    case kHit: hit(d); break;
    case kCollisionOn: setSolid(d, true); break;
    case kCollisionOff: setSolid(d, false); break;
    case kCollisionVisibleOn:
        setSolid(d, true);
        zEntEventShow(d, p);
        break;
    case kCollisionVisibleOff:
        setSolid(d, false);
        zEntEventHide(d, p);
        break;
    // The four named hits go through the mask, unlike the plain Hit event above.
    case kHitBubbleBounce: zEntDestructObj_Hit(d, ZDESTRUCT_HIT_BOUNCE); break;
    case kHitBubbleBash: zEntDestructObj_Hit(d, ZDESTRUCT_HIT_BASH); break;
    case kHitOrlupSlam: zEntDestructObj_Hit(d, ZDESTRUCT_HIT_SLAM); break;
    case kHitByThrowable: zEntDestructObj_Hit(d, ZDESTRUCT_HIT_THROWN); break;
    case kSetUpdateDistance: zEntEventSetUpdateDistance(d, p); break;
    case kLaunchShrapnel: zEntEventLaunchShrapnel(d, widget); break;
    case kCameraCollideOff: zCollGeom_CamDisable(d); break;
    case kCameraCollideOn: zCollGeom_CamEnable(d); break;
    default:
        if (event >= kAnimFirst && event <= kAnimLast) zEntAnimEvent(d, event, p);
        break;
    }
    return 1;
}

// The entity bits (enabled, visible), then the state word.
void zEntDestructObj_Save(zEntDestructObj* o, xSerial* s)
{
    xEntSave(o, s);
    // Hit points are not saved, only the state.
    s->Write(o->state);
}

// A destroyed object comes back looking and colliding as destroyed, without
// replaying the effects of its destruction.
void zEntDestructObj_Load(zEntDestructObj* o, xSerial* s)
{
    xEntLoad(o, s);
    uint32_t state = 0;
    s->Read(&state);
    // The state word is read before this test so that the stream stays in step even for an object
    // with no asset.
    if (!o->asset) return;
    o->state = state;
    if (state == ZDESTRUCT_DESTROYED) {
        // With no hit points left, Update does not set the state back to alive and further hits
        // are ignored.
        o->healthCnt = 0;
        showDestroyed(o, false);
    }
}
