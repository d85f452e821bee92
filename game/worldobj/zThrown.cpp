#include "game/worldobj/zThrown.h"

// Nothing is thrown yet: the list is always empty.
void zThrown_Reset() {}

// No throwable table exists yet: no object of the scene is marked.
void zThrown_Setup(zScene*) {}
