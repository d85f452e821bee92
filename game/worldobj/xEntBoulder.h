#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/entity/xEnt.h"

struct xEntBoulder {
    xEnt ent;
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
