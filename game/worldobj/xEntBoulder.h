#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct xEntBoulder {
    xEnt ent;
    xVec3 vel;      // rolling velocity
    xVec3 rotVec;   // the axis it rolls about, unit
    float angVel;   // radians a second about it
};

void xEntBoulder_Init(void* object, void* asset);

struct xEntCollis;
struct xVec3;
// Pushes a boulder.
void xEntBoulder_AddForce(xEnt* boulder, const xVec3* force);
// Every boulder among the record's contacts is pushed by the contact.
void xEntBoulder_ApplyForces(xEntCollis* collis);
// Takes the boulder out of play.
void xEntBoulder_Kill(xEnt* boulder);
// The boulder accepts the bubble attacks' hits.
bool zEntBoulder_AcceptsHit(const xEnt* boulder);
void xEntBoulder_Setup(xEntBoulder* boulder);

struct xScene;
// Launches the bowling bubble from the player, its speed scaled by the charge.
void xEntBoulder_BubbleBowl(float multiplier);
// Puts the boulder back in play as its asset placed it.
void xEntBoulder_Reset(xEntBoulder* boulder, xScene* sc);
// The boulder's frame: its rolling, its contacts (gathered into its collision
// record) and its hits.
void xEntBoulder_Update(xEnt* boulder, xScene* sc, float dt);
// The boulder's rolling, collision and hits for its frame position.
void xEntBoulder_RealBUpdate(xEnt* boulder, xVec3* pos);
