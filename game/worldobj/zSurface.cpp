#include "game/worldobj/zSurface.h"
#include "engine/serial/xserializer.h"
#include "engine/objects/xBase.h"

#include "engine/collision/xCollide.h"
#include "engine/entity/xEnt.h"
#include "engine/model/xModel.h"
#include "game/worldobj/zOwnerArray.h"

namespace {
constexpr uint32_t kAssetType = 0x53555246;  // 'SURF'
zOwnerArray<xSurface> sArray;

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
