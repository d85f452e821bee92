#pragma once
// Goo: the entities that turn into frozen goo.

#include <cstdint>

// Makes room for the goo list of `count` entities.
void zGooInit(int32_t count);
void zGooExit();

struct xEnt;
// Non-zero when the entity is goo; depth receives how deep it lies.
int32_t zGooIs(xEnt* ent, float& depth, uint32_t flag);
// Around the player's collision: which goo it touched this frame.
void zGooCollsBegin();
void zGooCollsEnd();
// Stops the rising goo.
void zGooStopTide();
// Makes the entity goo at the level, in the freeze group (not kept yet).
void zGooAdd(xEnt* ent, float level, int32_t freezeGroup);

struct RpAtomic;
// A goo mesh's melt has finished (the goo is deadly again).
void zGooMeltFinished(RpAtomic* atomic);
