#pragma once
// Triggers: invisible volumes (an oriented box, a sphere, a vertical cylinder
// or a disc) that turn the presence of the player, the missile or a linked
// entity inside them into events. The player's and the missile's own steps
// keep their inside bits; the trigger's update watches the entities its
// EnterEntity and ExitEntity links name.

#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/entity/zEnt.h"

class xSerial;
struct xBase;
struct xScene;

// The trigger's own part of its asset, from byte 84 (host order once the
// asset is prepared); the links follow at byte 148.
struct xTriggerAsset {
    xVec3 p[4];      // box: corners 0 and 1; others: the centre, then the radius (and the cylinder's height)
    xVec3 direction; // the one-way direction
    uint32_t flags;  // bit 0: one-way
};
static_assert(sizeof(xTriggerAsset) == 64, "as stored");

inline constexpr uint32_t kTriggerAssetOwnPart = 84;
inline constexpr uint32_t kTriggerAssetLinks = 148;

enum : uint8_t {
    kTriggerBox = 0,
    kTriggerSphere = 1,
    kTriggerCylinder = 2,
    kTriggerDisc = 3,
};

enum : uint32_t {
    kTriggerOneWay = 0x1,
    kTriggerPlayerInside = 0x1,  // of the inside flags, kept by the player's collision step
    kTriggerMissileInside = 0x2, // kept by the missile's trigger step
};

struct zEntTrigger {
    zEnt ent;
    xMat4x3 triggerMatrix;  // box: the rotation and the box centre in the world
    xBox triggerBox;        // box: the half extent around the centre
    uint32_t entered;       // inside flags
};

void zEntTriggerInit(void* object, void* asset);
void zEntTriggerInit(zEntTrigger* trig, xEntAsset* asset);
void zEntTriggerUpdate(zEntTrigger* trig, xScene* sc, float dt);
int32_t zEntTriggerEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
void zEntTriggerReset(zEntTrigger* trig);
void zEntTriggerSave(zEntTrigger* o, xSerial* s);
void zEntTriggerLoad(zEntTrigger* o, xSerial* s);

const xTriggerAsset* zEntTriggerAsset(const zEntTrigger& trig);
// The point lies inside the trigger's volume (the test for the player's
// bound centre and for watched entities); a disc is taken as a sphere.
bool zEntTriggerHitsPoint(const zEntTrigger& trig, const xVec3& point);
// The missile's test: a sphere moving with the velocity.
bool zEntTriggerHitsSphere(const zEntTrigger& trig, const xSphere& sphere, const xVec3& velocity);
