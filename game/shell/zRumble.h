#pragma once
// Rumble presets: vibration asked for by a preset number.
#include <cstdint>

// A preset on the active controller.
void zRumbleStart(int32_t preset);
// One entry of the active controller's rumble queue.
void zPadAddRumble(int32_t kind, float seconds, int32_t replace, uint32_t flags);
// A rumble of that type on the pad, weaker with the distance up to the
// maximum (not built yet: the presets come first).
void zRumbleStartDistance(int32_t pad, float distance, float maxDistance, int32_t type, float seconds);
