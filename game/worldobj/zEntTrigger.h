#pragma once
// The trigger: an invisible entity whose volume (a box with its own
// orientation, a sphere, a vertical cylinder or a disc, by subtype) turns
// the presence of the player into events.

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
int32_t zEntTriggerEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject);
// The trigger part of the asset; null for a record without an asset.
const zEntTriggerAssetData* zEntTriggerAsset(const zEntTrigger& trig);
// The trigger a scene entity is, or null.
zEntTrigger* zEntTriggerFromEnt(xEnt* ent);
// Whether a point lies inside the trigger's volume (a signed distance of 0
// or less); never for shapes other than the four.
bool zEntTriggerPointInside(const zEntTrigger& trig, const xVec3& point);

class xSerial;
void zEntTriggerSave(zEntTrigger* o, xSerial* s);
void zEntTriggerLoad(zEntTrigger* o, xSerial* s);
