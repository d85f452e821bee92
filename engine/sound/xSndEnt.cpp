/*
 * Lets the sound code query entities and frame time without their headers.
 */
#include "engine/sound/xSndEnt.h"

#include "engine/entity/xEnt.h"
#include "engine/game_services.h"

bool xSndEntEnabled(const xEnt* ent) { return xBaseIsEnabled(&ent->base) != 0; }

float xSndFrameTime() { return sTimeElapsed; }
