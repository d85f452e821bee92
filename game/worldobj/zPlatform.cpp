#include "game/worldobj/zPlatform.h"

#include <algorithm>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xMovePoint.h"
#include "engine/serial/xserializer.h"
#include "engine/sky/xSkyDome.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"

namespace {

constexpr uint32_t kPlatformType = 0x504C4154;  // 'PLAT'
constexpr float kSlowest = 1e-6f;                 // a paused platform's speed scale
constexpr uint8_t kCheckedBySolid = 0x18;
constexpr uint8_t kCheckedByMask = 0x1C;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kReset = 10,
    kToggle = 15,
    kRun = 18,
    kStop = 19,
    kArrive = 31,
    kMount = 32,
    kDismount = 33,
    kOn = 38,
    kOff = 39,
    kArriveHalfway = 57,
    kCollisionOn = 83,
    kCollisionOff = 84,
    kCollisionVisibleOn = 85,
    kCollisionVisibleOff = 86,
    kAnimFirst = 195,
    kAnimLast = 202,
    kSetSpeed = 203,
    kAccelerate = 204,
    kStartMoving = 226,
    kStopMoving = 227,
    kForward = 298,
    kReverse = 299,
    kSetAsSkydome = 306,
    kFastVisible = 503,
    kFastInvisible = 504,
    kPause = 537,
    kUnpause = 538,
};

uint16_t assetFlags(const zPlatform* p) {
    if (!p->passet) return 0;
    uint16_t f;
    std::memcpy(&f, p->passet + 2, sizeof f);
    return f;
}

xEntMotionAsset* motionAsset(zPlatform* p) {
    return reinterpret_cast<xEntMotionAsset*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(p->ent.asset)) +
                                              kPlatformAssetMotion);
}

// The phase extend/retract and mechanism platforms mirror in their state.
uint16_t motionPhase(const zPlatform* p) {
    if (p->motion.type == k_XENTMOTIONTYPE_ER) return uint16_t(p->motion.er.state);
    if (p->motion.type == k_XENTMOTIONTYPE_MECH) return uint16_t(p->motion.mech.state);
    return p->state;
}

void updateBound(xEnt* ent) {
    if (ent->bupdate && ent->model) ent->bupdate(ent, &xModelGetFrame(ent->model)->pos);
}

void setCollision(xEnt* ent, bool on) {
    ent->chkby = on ? kCheckedBySolid : 0;
    updateBound(ent);
}

void translateHook(xEnt* ent, xVec3* dpos, xMat4x3* dmat) {
    xEntDefaultTranslate(ent, dpos, dmat);
    xEntMotionTranslate(&reinterpret_cast<zPlatform*>(ent)->motion, dpos, dmat);
}

void renderHook(xEnt* ent) {
    if (ent->model && xEntIsVisible(ent)) xModelRender(ent->model);
}

// A conveyor carries whoever the player's riding link has on it along the
// platform's own x axis.
void conveyor(zPlatform* p, float dt) {
    xEntDrive& d = globals.drive;
    xEnt* self = &p->ent;
    float blend = 0.0f;
    if (d.driver == self) blend = d.s;
    else if (d.odriver == self) blend = d.os;
    else return;
    if (!p->ent.model || !d.driven || !d.driven->frame || !p->passet) return;
    float beltSpeed;
    std::memcpy(&beltSpeed, p->passet + 4, sizeof beltSpeed);
    const xVec3 offset = xModelGetFrame(p->ent.model)->right * (blend * beltSpeed * dt);
    d.driven->frame->dpos = offset;
    if (d.driven->model) xModelGetFrame(d.driven->model)->pos += offset;
}

}  // namespace

void zPlatform_Init(void* object, void* asset) { zPlatform_Init(static_cast<zPlatform*>(object), static_cast<xEntAsset*>(asset)); }

void zPlatform_Init(zPlatform* plat, xEntAsset* asset) {
    zEntInit(&plat->ent, asset, kPlatformType);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(asset);
    plat->passet = bytes + kPlatformAssetOwnPart;
    plat->ent.subtype = plat->passet[0];
    plat->ent.base.links =
        plat->ent.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kPlatformAssetLinks) : nullptr;
    plat->ent.update = zPlatform_Update;
    plat->ent.move = zPlatform_Move;
    plat->ent.base.eventHandler = zPlatformEventCB;
    plat->ent.transl = translateHook;
    plat->ent.render = renderHook;
    plat->state = 0;
    plat->pflags = 0;
    plat->tmr = 0.0f;
    plat->ctr = 0;
    plat->lastPoint = nullptr;
    plat->moving = 0;
    plat->speed = 1.0f;
    plat->speedChange = 0.0f;
    xEntMotionInit(&plat->motion, &plat->ent, motionAsset(plat));
    xEntDriveInit(&plat->drive, &plat->ent);
    plat->drive.flags = XENTDRIVE_FOLLOW_HEADING;
}

// A record the scene did not make from an asset has nothing to set up.
void zPlatform_Setup(zPlatform* plat, xScene*) {
    if (plat->ent.asset) zEntSetup(&plat->ent);
}

void zPlatform_Reset(zPlatform* plat, xScene* sc) {
    if (!plat->ent.asset) return;
    zEntReset(&plat->ent);
    xEntMotionInit(&plat->motion, &plat->ent, motionAsset(plat));
    xEntMotionReset(&plat->motion, sc);
    plat->pflags = ZPLATFORM_ON;
    switch (plat->ent.subtype) {
    case ZPLATFORM_ER: plat->state = 3; break;
    case ZPLATFORM_MECH: plat->state = motionPhase(plat); break;
    case ZPLATFORM_SPRINGBOARD:
        plat->tmr = -1.0f;
        plat->ctr = 0;
        break;
    default: break;
    }
    if (plat->motion.type == k_XENTMOTIONTYPE_MP) plat->lastPoint = reinterpret_cast<xBase*>(plat->motion.mp.src);
    plat->ent.chkby = uint8_t(plat->ent.chkby & ~kCheckedByMask);
    if (assetFlags(plat) & ZPLATFORM_ASSET_SOLID) plat->ent.chkby |= kCheckedBySolid;
    updateBound(&plat->ent);
    plat->moving = 0;
    plat->speed = 1.0f;
    plat->speedChange = 0.0f;
}

void zPlatform_Update(xEnt* ent, xScene* sc, float dt) {
    zPlatform* p = reinterpret_cast<zPlatform*>(ent);
    if (ent->subtype != ZPLATFORM_BREAKAWAY) {
        p->speed = std::clamp(p->speed + p->speedChange, kSlowest, 1.0f);
        dt *= p->speed;
    }
    xEntUpdate(ent, sc, dt);

    switch (ent->subtype) {
    case ZPLATFORM_ER: p->state = motionPhase(p); break;
    case ZPLATFORM_MECH: {
        const uint16_t phase = motionPhase(p);
        if (phase != p->state) {
            const bool once = p->motion.asset && (p->motion.asset->mech.flags & k_XENTMOTIONMECH_ONCE);
            if (p->state == k_XENTMECH_WAIT_RETURN) zEntEvent(&ent->base, &ent->base, kArriveHalfway);
            else if (phase == k_XENTMECH_DONE || phase == k_XENTMECH_UNDONE) zEntEvent(&ent->base, &ent->base, kArrive);
            else if (!once && (phase == k_XENTMECH_SLIDE_FORTH || phase == k_XENTMECH_ROT_FORTH))
                zEntEvent(&ent->base, &ent->base, kArrive);
            p->state = phase;
        }
        break;
    }
    case ZPLATFORM_SPRINGBOARD: p->tmr -= dt; break;
    case ZPLATFORM_CONVEYOR: conveyor(p, dt); break;
    default: break;
    }

    if (p->motion.type == k_XENTMOTIONTYPE_MP) {
        xBase* point = reinterpret_cast<xBase*>(p->motion.mp.src);
        if (point != p->lastPoint) {
            if (point) zEntEvent(&ent->base, point, kArrive);
            p->lastPoint = point;
        }
    }

    int32_t moving = 0;
    if (const xEntFrame* f = ent->frame) {
        const bool moved = f->mat.pos.x != f->oldmat.pos.x || f->mat.pos.y != f->oldmat.pos.y ||
                           f->mat.pos.z != f->oldmat.pos.z || f->rot.angle != f->oldrot.angle ||
                           f->rot.axis.x != f->oldrot.axis.x || f->rot.axis.y != f->oldrot.axis.y ||
                           f->rot.axis.z != f->oldrot.axis.z;
        moving = moved ? 1 : 0;
    }
    if (moving != p->moving) {
        p->moving = moving;
        zEntEvent(&ent->base, &ent->base, moving ? kStartMoving : kStopMoving);
    }
}

void zPlatform_Move(xEnt* ent, xScene* sc, float dt, xEntFrame* frame) {
    zPlatform* p = reinterpret_cast<zPlatform*>(ent);
    xEntMotionMove(&p->motion, sc, dt, frame);
    xEntDriveUpdate(&p->drive, sc, dt, nullptr);
}

int32_t zPlatformEventCB(xBase*, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget) {
    zPlatform* p = reinterpret_cast<zPlatform*>(to);
    xEnt* ent = &p->ent;
    switch (toEvent) {
    case kVisible:
    case kFastVisible: xEntShow(ent); break;
    case kInvisible:
    case kFastInvisible: xEntHide(ent); break;
    case kCollisionVisibleOn: xEntShow(ent); [[fallthrough]];
    case kCollisionOn: setCollision(ent, true); break;
    case kCollisionVisibleOff: xEntHide(ent); [[fallthrough]];
    case kCollisionOff: setCollision(ent, false); break;
    case kReset: zPlatform_Reset(p, zSceneGetCurrent()); break;
    case kToggle: p->pflags ^= ZPLATFORM_ON; break;
    case kOn: p->pflags |= ZPLATFORM_ON; break;
    case kOff: p->pflags &= uint16_t(~ZPLATFORM_ON); break;
    case kRun:
        // A mechanism at its end starts over.
        if (p->motion.type == k_XENTMOTIONTYPE_MECH &&
            (p->motion.mech.state == k_XENTMECH_DONE || p->motion.mech.state == k_XENTMECH_UNDONE))
            xEntMotionReset(&p->motion, zSceneGetCurrent());
        xEntMotionRun(&p->motion);
        break;
    case kStop: xEntMotionStop(&p->motion); break;
    case kMount:
        if (toParamWidget && (toParamWidget->flags & XBASE_ENTITY)) {
            const float t = toParam && toParam[0] != 0.0f ? toParam[0] : 1e-5f;
            xEntDriveMount(&p->drive, reinterpret_cast<xEnt*>(toParamWidget), t, nullptr);
        }
        break;
    case kDismount:
        if (toParamWidget) xEntDriveDismount(&p->drive, toParam && toParam[0] != 0.0f ? toParam[0] : 1e-5f);
        break;
    case kSetSpeed:
        if (ent->subtype == ZPLATFORM_MP && toParam) xEntMPSetSpeed(&p->motion, toParam[0]);
        break;
    case kAccelerate:
        if (ent->subtype == ZPLATFORM_MP && toParam) xEntMPSetSpeed(&p->motion, p->motion.mp.speed + toParam[0]);
        break;
    case kForward:
        if (p->motion.type == k_XENTMOTIONTYPE_MECH) xEntMechForward(&p->motion);
        break;
    case kReverse:
        if (p->motion.type == k_XENTMOTIONTYPE_MECH) xEntMechReverse(&p->motion);
        break;
    case kSetAsSkydome:
        xSkyDome_AddEntity(ent, toParam ? int32_t(toParam[0]) : 0, toParam ? int32_t(toParam[1]) : 0);
        break;
    case kPause:
        if (ent->subtype == ZPLATFORM_BREAKAWAY) break;
        if (!toParam || toParam[0] == 0.0f) {
            p->speed = kSlowest;
            p->speedChange = 0.0f;
        } else {
            p->speedChange = -1.0f / toParam[0];
        }
        break;
    case kUnpause:
        if (ent->subtype == ZPLATFORM_BREAKAWAY) break;
        if (!toParam || toParam[0] == 0.0f) {
            p->speed = 1.0f;
            p->speedChange = 0.0f;
        } else {
            p->speedChange = 1.0f / toParam[0];
        }
        break;
    default:
        if (toEvent >= kAnimFirst && toEvent <= kAnimLast) zEntAnimEvent(&p->ent, toEvent, toParam);
        break;
    }
    return 1;
}

// Mounting and dismounting matter only to breakaway floors, which do not
// break yet; nor does any platform shake or turn as a paddle.
void zPlatform_Mount(zPlatform*) {}
void zPlatform_Dismount(zPlatform*) {}
void zPlatform_Shake(zPlatform*, float, float, float) {}
int32_t zPlatform_PaddleCollide(xCollis*, const xVec3*, const xVec3*, uint32_t) { return 0; }

const zPlatformSpring* zPlatform_Spring(zPlatform* plat) {
    if (!plat || plat->ent.subtype != ZPLATFORM_SPRINGBOARD || !plat->passet) return nullptr;
    return reinterpret_cast<const zPlatformSpring*>(plat->passet + 4);
}

// The springboard's animation table comes with its spring state.
void zPlatform_PlaySpring(zPlatform*) {}
bool zPlatform_ShakesOnMount(const zPlatform* plat) { return plat && (assetFlags(plat) & ZPLATFORM_ASSET_SHAKE); }
bool zPlatform_AcceptsHit(const xEnt*, uint32_t) { return false; }

// The entity bits only: enabled and visible.
void zPlatform_Save(zPlatform* o, xSerial* s) { zEntSave(&o->ent, s); }
void zPlatform_Load(zPlatform* o, xSerial* s) { zEntLoad(&o->ent, s); }
