#pragma once
// A looping bone animation played straight onto a model's bone matrices,
// for props and pickups that have one without an animation table.

#include <cstdint>

struct xModelInstance;

// The animation asset of that id made ready, when its bone count is not 0
// and equals the model's; else null.
void* zEntBoneAnimFind(uint32_t id, const xModelInstance* model);
// Advances the time by dt, wrapped by the animation's duration, and writes
// the bones at that time to the model's bone matrices.
void zEntBoneAnimStep(xModelInstance* model, void* anim, float* time, float dt);
