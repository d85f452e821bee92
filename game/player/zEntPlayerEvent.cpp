// The player's events.
#include "game/player/zEntPlayer.h"

// The player does not act on events yet; every event is taken.
int32_t zEntPlayerEventCB(xBase*, xBase*, uint32_t, const float*, xBase*) { return 1; }
