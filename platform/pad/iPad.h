#pragma once
// Controllers (platform side): the console's controller library under the
// engine's pad records.

#include <cstdint>

struct _tagxPad;
struct _tagxRumble;

// Starts the controller library; 1 on success.
int32_t iPadInit();
// Binds the record to the port: connected, both sticks as d-pads in menus,
// able to rumble; the port's controller state becomes connected.
_tagxPad* iPadEnable(_tagxPad* pad, int16_t port);
// Fresh input for the record's port: the engine's button bits in `on` and the
// stick bytes in the record. 1 with fresh input, 0 when the controller
// reported an error (an unplugged one is reset).
int32_t iPadUpdate(_tagxPad* pad, uint32_t* on);
// A raw stick axis as the engine's signed byte (-127 to 127).
int8_t iPadConvStick(float raw);
// The bit when the mask is set in the value, else 0.
uint32_t iPadConvFromPad(uint32_t value, uint32_t mask, uint32_t bit);
void iPadStartRumble(_tagxPad* pad);
void iPadStopRumble(_tagxPad* pad);
// Stops the motor of the active controller (the disc-error layer's hook).
void iPadStopRumble();
void iPadRumbleFx(_tagxPad* pad, _tagxRumble* rumble, float seconds);
void iPadKill();
