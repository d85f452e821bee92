#include "engine/sound/xSndEnt.h"

#include "engine/objects/xBase.h"

// Set by the game loop.
extern float sTimeElapsed;

// Every entity record starts with its base object.
bool xSndEntEnabled(const xEnt* ent) { return xBaseIsEnabled(reinterpret_cast<const xBase*>(ent)) != 0; }

float xSndFrameTime() { return sTimeElapsed; }
