#pragma once
// Event actions that several kinds of world entity share: shown and hidden
// with the optional pop effect, the update distance, and the debris launch
// of a parameter object.

#include <cstdint>

struct xBase;
struct xEnt;

// Shows or hides the entity; a first parameter of 77 (rounded) adds the pop
// effect with the second and third parameters.
void zEntEventShow(xEnt* ent, const float* params);
void zEntEventHide(xEnt* ent, const float* params);
// "Set Update Distance": 0 or less keeps the entity always updated, else it
// is updated within that distance (only where update culling exists).
void zEntEventSetUpdateDistance(xEnt* ent, const float* params);
// "Launch Shrapnel": the debris asset given as the parameter object bursts
// from the entity's model, when the scene installed its launch.
void zEntEventLaunchShrapnel(xEnt* ent, xBase* debris);
// Plays the remark of the player whose rolling boulder hit something.
void zEntEventBoulderRemark();
