#include "game/player/zEntPlayer.h"

namespace {
xEnt sPlayer;
}  // namespace

xEnt* zEntPlayer_Entity() { return &sPlayer; }
