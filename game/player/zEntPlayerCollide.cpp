// The player's collision with the world and objects, and its triggers.
#include "engine/entity/xEntCollide.h"
#include "game/player/zEntPlayer.h"

// Until the player's own contact sorting and depenetration are built, the
// engine's entity collision keeps it on floors and out of walls.
void zEntPlayerCollide(xEnt* ent, xScene* sc, float dt) { xEntCollide(ent, sc, dt); }

// Triggers do not see the player yet.
void zEntPlayerCollTrigger(xEnt*, xScene*) {}
