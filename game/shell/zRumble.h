#pragma once
// Rumble presets: game code asks for vibration by a preset number (0 to 18),
// which becomes one or two entries of the pad's rumble queue. Nothing is
// queued while vibration is off (globals.rumbleOn).
#include <cstdint>

struct xEnt;

// A preset on the pad of that port; preset 10 is weaker the farther the
// player stands from the source (none: full strength).
void zRumbleStart(int32_t pad, int32_t preset, xEnt* source);
void zRumbleStart(int32_t pad, int32_t preset);
// The same on the active controller.
void zRumbleStart(int32_t preset);
void zRumbleStart(int32_t preset, xEnt* source);
// One entry of kind and duration shortened by the squared distance over the
// squared maximum (clamped to 0..1); nothing when no time is left.
void zRumbleStartDistance(int32_t pad, float distanceSq, float maxDistanceSq, int32_t kind, float seconds);
// The same on the active controller, from the player's distance to the
// source across the ground (x and z).
void zRumbleStartEntDistance(xEnt* source, float maxDistance, int32_t kind, float seconds);
// One entry of the active controller's rumble queue (none while its rumble
// is switched off).
void zPadAddRumble(int32_t kind, float seconds, int32_t replace, uint32_t flags);
