// The characters' animation-table builders, which the animation-table assets
// name by index.
#include "game/player/zEntPlayer.h"

// Not built yet: an asset naming one of them gets no table.
xAnimTable* zEntPlayer_AnimTable() { return nullptr; }
xAnimTable* zOrlup_AnimTable() { return nullptr; }
xAnimTable* zKessra_AnimTable() { return nullptr; }
xAnimTable* zWexleyTongue_AnimTable() { return nullptr; }
xAnimTable* zEntPlayer_BoulderVehicleAnimTable() { return nullptr; }
xAnimTable* zEntPlayer_AirholtWXAnimTable() { return nullptr; }
