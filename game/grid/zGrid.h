#pragma once
// The scene's three collision grids: statics and dynamics, a coarser one for
// the big ones, and NPCs; sized from the box of all entities and kept up to
// date as entities move.

#include <cstdint>

struct xEnt;
struct zScene;

// 1 between zGridInit and zGridExit.
extern int32_t zGridInitted;

void zGridInit(zScene* s);
void zGridExit(zScene* s);
// Refiles every entity of the scene (but triggers, the player and UI objects)
// from its model's position.
void zGridReset(zScene* s);
// Keeps the entity in the right grid and cell; called after every bound update.
void zGridUpdateEnt(xEnt* ent);
