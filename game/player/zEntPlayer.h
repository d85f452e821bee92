#pragma once
// The player entity, one for the whole game.

#include "engine/entity/xEnt.h"

// The one player entity every 'PLYR' asset of a scene maps to.
xEnt* zEntPlayer_Entity();
