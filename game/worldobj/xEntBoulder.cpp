#include "game/worldobj/xEntBoulder.h"

#include "engine/objects/xBase.h"

void xEntBoulder_Init(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

// Boulders do not roll yet: nothing pushes or hits them.
void xEntBoulder_AddForce(xEnt*, const xVec3*) {}
void xEntBoulder_ApplyForces(xEntCollis*) {}
void xEntBoulder_Kill(xEnt*) {}
bool zEntBoulder_AcceptsHit(const xEnt*) { return false; }
void xEntBoulder_Setup(xEntBoulder*) {}
// No bowling bubble and no rolling yet.
void xEntBoulder_BubbleBowl(float) {}
void xEntBoulder_Reset(xEntBoulder*, xScene*) {}
void xEntBoulder_RealBUpdate(xEnt*, xVec3*) {}
void xEntBoulder_Update(xEnt*, xScene*, float) {}
