#include "engine/sound/xSndEnt.h"

#include "engine/entity/xEnt.h"

// Set by the game loop.
extern float sTimeElapsed;

bool xSndEntEnabled(const xEnt* ent) { return xBaseIsEnabled(&ent->base) != 0; }

float xSndFrameTime() { return sTimeElapsed; }
