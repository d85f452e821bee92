#pragma once
// The trigger: an invisible entity whose volume (a box with its own
// orientation, a sphere, a vertical cylinder or a disc, by subtype) turns
// the presence of the player, the missile or an entity its EnterEntity and
// ExitEntity links name into events. The player's and the missile's own
// steps keep their inside bits; the trigger's update watches the linked
// entities.

#include "engine/collision/xBox.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

#include <cstdint>

// The trigger's part of its asset, after the entity part (bytes 84 to 148;
// the links follow).
struct zEntTriggerAssetData {
    xVec3 p[4];       // box: two corners; other shapes: the centre, then radius and height
    xVec3 direction;  // the one-way direction
    uint32_t flags;   // bit 0: one-way
};
static_assert(sizeof(zEntTriggerAssetData) == 64, "trigger part as stored");

// Trigger shapes by entity subtype; any other subtype is never entered.
enum : uint8_t { kTriggerBox = 0, kTriggerSphere = 1, kTriggerCylinder = 2, kTriggerDisc = 3 };
// Inside flags.
enum : uint32_t { kTriggerPlayerInside = 0x1, kTriggerMissileInside = 0x2 };
// Flags of the asset's part.
enum : uint32_t { kTriggerOneWay = 0x1 };

struct zEntTrigger : zEnt {
    xMat4x3 triggerMatrix;  // box only: the asset's rotation, at the box centre
    xBox triggerBox;        // box only: the half extents around the centre
    uint32_t entered;       // inside flags
};

// The byte offset of the links in a trigger asset.
inline constexpr uint32_t kTriggerLinksAt = 148;

void zEntTriggerInit(void* object, void* asset);
void zEntTriggerInit(zEntTrigger* trig, xEntAsset* asset);
void zEntTriggerReset(zEntTrigger* trig);
// The entity update: fires EnterEntity (212) once per entry and ExitEntity
// (213) once per exit of each entity a link watches (its required sender).
void zEntTriggerUpdate(zEntTrigger* trig, xScene* sc, float dt);
int32_t zEntTriggerEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject);
// The trigger part of the asset; null for a record without an asset.
const zEntTriggerAssetData* zEntTriggerAsset(const zEntTrigger& trig);
// The trigger a scene entity is, or null.
zEntTrigger* zEntTriggerFromEnt(xEnt* ent);
// Whether a point lies inside the trigger's volume (a signed distance of 0
// or less); never for shapes other than the four.
bool zEntTriggerPointInside(const zEntTrigger& trig, const xVec3& point);
// The missile's test: a sphere moving with the velocity meets the volume of
// an enabled trigger (a one-way trigger only along its direction; a disc is
// a flat circle here).
bool zEntTriggerHitsSphere(const zEntTrigger& trig, const xSphere& sphere, const xVec3& velocity);

class xSerial;
void zEntTriggerSave(zEntTrigger* o, xSerial* s);
void zEntTriggerLoad(zEntTrigger* o, xSerial* s);
