#include "game/worldobj/zSurface.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "game/worldobj/zOwnerArray.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kAssetType = 0x53555246;  // 'SURF'
zOwnerArray<xSurface> sArray;

// Offsets in the surface asset.
constexpr uint32_t kDamageType = 0x08;
constexpr uint32_t kSticky = 0x09;
constexpr uint32_t kDamageFlags = 0x0A;
constexpr uint32_t kSlideStart = 0x0D;
constexpr uint32_t kSlideStop = 0x0E;
constexpr uint32_t kPhysics = 0x0F;
constexpr uint32_t kFriction = 0x10;
constexpr uint32_t kOutOfBoundsDelay = 0x118;
constexpr uint32_t kWallJumpHeightScale = 0x11C;
constexpr uint32_t kWallJumpVelocityScale = 0x120;
constexpr uint8_t kWallJumpFlag = 0x20;  // in the physics flags
constexpr uint32_t kAssetSize = 0x12C;
constexpr float kDegToRad = 3.14159265f / 180.0f;

// The default surface and its asset: friction 1, slides from 20 degrees to
// 10, no damage, no flags, no out-of-bounds delay.
struct DefaultSurface {
    alignas(4) uint8_t asset[kAssetSize];
    zSurfaceProps props;
    xSurface surf;
    DefaultSurface() {
        std::memset(asset, 0, sizeof asset);
        asset[kSlideStart] = 20;
        asset[kSlideStop] = 10;
        const float one = 1.0f, none = -1.0f;
        std::memcpy(asset + kFriction, &one, sizeof one);
        std::memcpy(asset + kOutOfBoundsDelay, &none, sizeof none);
        props = {};
        props.asset = asset;
        surf = {};
        surf.props = &props;
    }
};
DefaultSurface sDef_surf;

const uint8_t* assetOf(const xSurface* surf) {
    return surf && surf->props ? surf->props->asset : nullptr;
}
float floatAt(const uint8_t* a, uint32_t at) {
    float f;
    std::memcpy(&f, a + at, sizeof f);
    return f;
}

// Whether a downward contact's surface can be stood on: the surface of the
// entity model it hit; world contacts and models without one can.
bool standOnQuery(const xCollis* coll) {
    if (!coll->object || !(coll->object->flags & XBASE_ENTITY)) return true;
    const xEnt* ent = reinterpret_cast<const xEnt*>(coll->object);
    const xModelInstance* model = coll->model ? coll->model : ent->model;
    return !model || zSurfaceGetStandOn(model->surf) != 0;
}
}  // namespace

void zSurfaceInit() {
    sArray.init(kAssetType, 26);
    xCollideStandOnQuery = standOnQuery;
}

xSurface* xSurfaceGetByIdx(uint16_t n) { return sArray.get(n); }

uint16_t zSurfaceCount() { return sArray.count; }

void zSurfaceUpdate(xBase*, xScene*, float) {}

int32_t zSurfaceGetStandOn(const xSurface* surf) {
    constexpr uint32_t kPhysicsFlags = 0x0F;
    constexpr uint8_t kCannotStandOn = 0x08;
    if (!surf || !surf->props || !surf->props->asset) return 1;
    return (surf->props->asset[kPhysicsFlags] & kCannotStandOn) ? 0 : 1;
}

xSurface* zSurfaceGetDefault() { return &sDef_surf.surf; }

// No surface mapper is registered yet: every world material is the default.
xSurface* zSurfaceGetSurface(uint32_t) { return zSurfaceGetDefault(); }

xSurface* zSurfaceGetSurface(const xCollis* coll) {
    if (!coll || !(coll->flags & k_HIT_IT)) return zSurfaceGetDefault();
    xSurface* s = nullptr;
    if (coll->object)
        s = coll->model ? coll->model->surf : nullptr;
    else
        s = zSurfaceGetSurface(coll->id);
    return s ? s : zSurfaceGetDefault();
}

uint32_t zSurfaceGetSlide(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x01) : 0;
}
uint32_t zSurfaceGetMatchOrient(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x02) : 0;
}
uint32_t zSurfaceGetStep(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kPhysics] & 0x04) : 0;
}
uint32_t zSurfaceOutOfBounds(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & 0x10) ? 1 : 0;
}
float zSurfaceGetSlideStartAngle(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSlideStart] * kDegToRad : 0.349066f;
}
float zSurfaceGetSlideStopAngle(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSlideStop] * kDegToRad : 0.174533f;
}
uint32_t zSurfaceGetDamageType(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kDamageType] : 0;
}
uint32_t zSurfaceGetDamagePassthrough(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? (a[kDamageFlags] & 0x01) : 0;
}
uint32_t zSurfaceGetSticky(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? a[kSticky] : 0;
}
float zSurfaceGetOutOfBoundsDelay(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? floatAt(a, kOutOfBoundsDelay) : -1.0f;
}
float zSurfaceGetFriction(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a ? floatAt(a, kFriction) : 1.0f;
}
int32_t zSurfaceGetSlickness(const xSurface* surf) {
    const float f = zSurfaceGetFriction(surf);
    // A friction of 0 (or a damaged value) is as slippery as a surface gets.
    if (!(f > 0.0f)) return 1000;
    const float inv = 1.0f / f;
    return inv >= 1000.0f ? 1000 : int32_t(inv);
}
float zSurfaceGetDamping(const xSurface* surf, float x) { return std::pow(x, zSurfaceGetFriction(surf)); }
// The base bit: enabled.
void zSurfaceSave(xSurface* o, xSerial* s) { xBaseSave(&o->base, s); }
void zSurfaceLoad(xSurface* o, xSerial* s) { xBaseLoad(&o->base, s); }
// The array lives in the scene's memory and goes with it.
void zSurfaceExit() {}
void zSurfaceSetup(xSurface*) {}
// The mapper's material-to-surface table is read when the surfaces map the
// world's materials; until then only its id is kept.
namespace {
uint32_t sMapperID = 0;
}
void zSurfaceRegisterMapper(uint32_t mapperID) { sMapperID = mapperID; }

uint32_t zSurfaceGetWallJump(const xSurface* surf) {
    const uint8_t* a = assetOf(surf);
    return a && (a[kPhysics] & kWallJumpFlag) ? 1 : 0;
}

float zSurfaceGetWallJumpHeightScale(const zSurfaceProps* props) {
    return props && props->asset ? floatAt(props->asset, kWallJumpHeightScale) : 0.0f;
}

float zSurfaceGetWallJumpVelocityScale(const zSurfaceProps* props) {
    return props && props->asset ? floatAt(props->asset, kWallJumpVelocityScale) : 0.0f;
}
