#pragma once
// Boulders ("BOUL"): rolling balls under their own gravity that bounce,
// slide, roll, push each other, press buttons, break and hit things, and die
// on the surfaces their flags name, after a lifetime or out of hit points.
// The boulder named "BUBBLEBOWL" is the player's bowling ball.

#include "engine/entity/xEnt.h"
#include "engine/shadow/xShadowSimple.h"

// The asset's own part after the entity part; the links follow at 156.
struct xEntBoulderAsset {
    float gravity;
    float mass;  // 0 or less becomes 1 at init
    float bounce;
    float friction;
    float unused;
    float maxVel;
    float maxAngVel;
    float stickiness;  // how fast the rolling axis and speed follow the motion
    float bounceDamp;  // the least speed into a surface that bounces
    uint32_t flags;
    float killtimer;
    uint32_t hitpoints;
    uint32_t soundID;
    float volume;
    float minSoundVel;
    float maxSoundVel;
    float innerRadius;
    float outerRadius;
};
static_assert(sizeof(xEntBoulderAsset) == 72);
inline constexpr uint32_t kBoulderPartAt = 84;
inline constexpr uint32_t kBoulderLinksAt = 156;

enum : uint32_t {
    XBOULDER_NO_RESPONSE = 0x1,
    XBOULDER_HARMFUL = 0x2,
    XBOULDER_BREAKS = 0x4,
    XBOULDER_HITS_NPCS = 0x8,
    XBOULDER_DIES_DAMAGE = 0x10,
    XBOULDER_DIES_OOB = 0x20,
    XBOULDER_DIES_GOO = 0x40,
    XBOULDER_BOWL_HITS = 0x100,
    XBOULDER_LIFETIME = 0x200,
};

struct xEntBoulder {
    xEnt ent;
    xEntBoulderAsset* basset;
    xShadowSimpleCache simpShadow;  // the blob under it
    xEntShadow entShadow;           // for the shadow manager (entity flag 0x10)
    xVec3 localCenter;  // the bound centre in the model's frame
    xVec3 vel;
    xVec3 rotVec;  // the axis it rolls about, unit
    xVec3 force;
    xVec3 instForce;
    float angVel;  // radians a second about it
    float timeToLive;  // -1: none
    int32_t hitpoints;
    float lastRolling;  // seconds since the last contact
    uint32_t rollingID;  // the bounce sound, 0 none
    uint8_t collis_chk;
    uint8_t collis_pen;
};

void xEntBoulder_Init(void* object, void* asset);
void xEntBoulder_Init(xEntBoulder* b, xEntAsset* asset);

struct xEntCollis;
struct xVec3;
struct xScene;
// Pushes a live boulder: a force over the frame, or at once.
void xEntBoulder_AddForce(xEnt* boulder, const xVec3* force);
void xEntBoulder_AddInstantForce(xEnt* boulder, const xVec3* force);
// Every boulder among the player's contacts is pushed by the contact.
void xEntBoulder_ApplyForces(xEntCollis* collis);
// Two boulders in contact exchange impulses along the depenetration, each
// scaled by its own bounce.
void xEntBoulder_BoulderCollide(xEntBoulder* b, xEntBoulder* other, const xVec3* depen);
// Takes the boulder out of play.
void xEntBoulder_Kill(xEnt* boulder);
// Whether a damaging, out-of-bounds or goo contact killed it this update.
int32_t xEntBoulder_KilledBySurface(xEntBoulder* b, xScene* sc, float dt);
// The boulder accepts the bubble attacks' hits (alive, with flag 0x100).
bool zEntBoulder_AcceptsHit(const xEnt* boulder);
void xEntBoulder_Setup(xEntBoulder* boulder);

// Launches the bowling bubble from the player, its speed scaled by the charge.
void xEntBoulder_BubbleBowl(float multiplier);
// Puts the boulder back in play as its asset placed it.
void xEntBoulder_Reset(xEntBoulder* boulder, xScene* sc);
void xEntBoulder_Update(xEnt* boulder, xScene* sc, float dt);
// The bound centre from a model position: the position plus the model's
// rotation of the local offset.
void xEntBoulder_RealBUpdate(xEnt* boulder, xVec3* pos);
void xEntBoulder_FitToModel(xEntBoulder* boulder);
// The bound-update hook does nothing: the update places the bound itself.
void xEntBoulder_BUpdate(xEnt* boulder, xVec3* pos);
void xEntBoulder_Render(xEnt* boulder);
int32_t xEntBoulderEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
inline bool xEntBoulder_IsAlive(const xEntBoulder* b) { return b->ent.update != nullptr; }
