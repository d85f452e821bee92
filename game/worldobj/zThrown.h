#pragma once
// Thrown objects: fruit and other objects the second character throws.
#include <cstdint>

struct xEnt;
struct xVec3;

// Registers an object with the thrown-object list (when it is one the list takes).
void zThrown_AddFruit(xEnt* ent);
// 1 when the entity was thrown fruit and was removed.
int32_t zThrown_KillFruit(xEnt* ent);
// Non-zero when the object is throwable fruit.
int32_t zThrown_IsFruit(xEnt* ent, float* out);
int32_t zThrown_IsStacked(xEnt* ent);
void zThrown_Remove(xEnt* ent);
// Launches the entity along a direction; 1 when launched.
int32_t zThrown_LaunchDir(xEnt* ent, const xVec3* dir);
// Scene reset: every thrown object is given back and the list emptied.
void zThrown_Reset();

struct zScene;
// Scene set-up: the throwable models' tables and which scene objects they mark.
void zThrown_Setup(zScene* s);
