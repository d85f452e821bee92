#pragma once
// The trigger: an invisible entity whose volume (a box with its own
// orientation, a sphere, a vertical cylinder or a disc, by subtype) turns
// the presence of something inside it into events. The player's collision
// step watches the player and the missile's step the missile, keeping the
// inside flags here; the trigger's own update watches the entities its
// EnterEntity and ExitEntity links name.

#include "engine/collision/xBox.h"
#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

#include <cstdint>

struct xSphere;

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
// Asset flags.
enum : uint32_t { kTriggerOneWay = 0x1 };

// Link source events the trigger's update rewrites while a watched entity
// is inside, so that ordinary dispatch never fires them.
enum : uint16_t {
    kTriggerEnterEntity = 212,
    kTriggerExitEntity = 213,
    kTriggerEnterFlagged = 214,
    kTriggerExitFlagged = 215,
};

struct zEntTrigger : zEnt {
    xMat4x3 triggerMatrix;  // box only: the asset's rotation, at the box centre
    xBox triggerBox;        // box only: the half extents around the centre
    uint32_t entered;       // inside flags
    uint32_t stateFlags;    // 0x2: the bubble missile is inside
};

// The byte offset of the trigger part and of the links in a trigger asset.
inline constexpr uint32_t kTriggerPartAt = 84;
inline constexpr uint32_t kTriggerLinksAt = 148;

void zEntTriggerInit(void* object, void* asset);
void zEntTriggerInit(zEntTrigger* trig, xEntAsset* asset);
// The update hook: watches the entities the links name.
void zEntTriggerUpdate(zEntTrigger* trig, xScene* sc, float dt);
void zEntTriggerReset(zEntTrigger* trig);
int32_t zEntTriggerEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject);
// The trigger part of the asset; null for a record without an asset.
const zEntTriggerAssetData* zEntTriggerAsset(const zEntTrigger& trig);
// The trigger a scene entity is, or null.
zEntTrigger* zEntTriggerFromEnt(xEnt* ent);
// Whether a point lies inside the trigger's volume (a signed distance of 0
// or less); a disc is taken as a sphere, other subtypes hold nothing.
bool zEntTriggerPointInside(const zEntTrigger& trig, const xVec3& point);
// The missile's test: a sphere moving with the velocity against an enabled
// trigger; a one-way trigger takes it only moving along its direction.
bool zEntTriggerHitsSphere(const zEntTrigger& trig, const xSphere& sphere, const xVec3& velocity);

class xSerial;
// The entity's bits only (enabled, visible).
void zEntTriggerSave(zEntTrigger* o, xSerial* s);
void zEntTriggerLoad(zEntTrigger* o, xSerial* s);
