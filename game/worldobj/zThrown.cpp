#include "game/worldobj/zThrown.h"

// No thrown-object list exists yet: nothing is fruit and nothing flies.
void zThrown_AddFruit(xEnt*) {}
int32_t zThrown_KillFruit(xEnt*) { return 0; }
int32_t zThrown_IsFruit(xEnt*, float*) { return 0; }
int32_t zThrown_IsStacked(xEnt*) { return 0; }
void zThrown_Remove(xEnt*) {}
int32_t zThrown_LaunchDir(xEnt*, const xVec3*) { return 0; }
void zThrown_Reset() {}

// No throwable table exists yet: no object of the scene is marked.
void zThrown_Setup(zScene*) {}
