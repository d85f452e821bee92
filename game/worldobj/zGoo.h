#pragma once
// Goo: entities that an event declares a liquid surface. While collisions are
// tested a goo entity stands lower by its level, so walkers sink into it; the
// goo effect draws it, freezes and melts it.

#include <cstdint>

struct xEnt;
struct RpAtomic;

struct zGooParams {
    float depth;      // the level now
    float orig_depth; // the level it was declared with
    xEnt* goo_ent;
};

// Makes room for the goo list of `count` entities.
void zGooInit(int32_t count);
void zGooExit();

// Non-zero when the entity is goo that can be sunk into; depth receives its
// level (0 for frozen goo the player stands in). An entity not listed
// answers 0 and leaves depth alone.
int32_t zGooIs(xEnt* ent, float& depth, uint32_t flag);
inline int32_t zGooIs(xEnt* ent) {
    float depth = 0.0f;
    return zGooIs(ent, depth, 0);
}
// Around one set of collision tests: every goo entity is lowered by its
// level, then raised back by the same amount.
void zGooCollsBegin();
void zGooCollsEnd();
// Stops the rising goo.
void zGooStopTide();
// Makes the entity goo at the level, in the effect's freeze group; 1 when it
// is goo (already or now), 0 when the list is full.
int32_t zGooAdd(xEnt* ent, float level, int32_t freezeGroup);
// The goo effect's melt of this atomic ended: its entity's motion resumes.
void zGooMeltFinished(RpAtomic* atomic);
// The records in use, for checks.
int32_t zGooCount();
