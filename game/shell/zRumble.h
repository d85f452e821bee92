#pragma once
// Rumble presets: vibration asked for by a preset number.
#include <cstdint>

// A preset on the active controller.
void zRumbleStart(int32_t preset);
// One entry of the active controller's rumble queue.
void zPadAddRumble(int32_t kind, float seconds, int32_t replace, uint32_t flags);
