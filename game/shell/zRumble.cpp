#include "game/shell/zRumble.h"

#include "engine/pad/xPad.h"
#include "game/shell/zGlobals.h"

// The presets are not built yet.
void zRumbleStart(int32_t) {}
void zRumbleStartDistance(int32_t, float, float, int32_t, float) {}

void zPadAddRumble(int32_t kind, float seconds, int32_t replace, uint32_t flags) {
    xPadAddRumble(globals.activePadIndex, _tagRumbleType(kind), seconds, replace, flags);
}
