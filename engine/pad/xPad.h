#pragma once
// Controllers and rumble (engine side).

#include <cstdint>

#include "engine/math/xMath3.h"

struct _tagxRumble;

// One stick as a normalised vector.
struct xPadAnalog {
    xVec2 offset;  // each axis -1 to 1
    xVec2 dir;     // unit length
    float mag;
    float ang;
};

// The pad record of one port; the whole game polls it once a frame.
struct _tagxPad {
    uint32_t on;        // buttons held
    uint32_t pressed;   // buttons newly down this frame
    uint32_t released;  // buttons newly up this frame
    int8_t stickX, stickY;    // main stick, y positive downwards
    int8_t cstickX, cstickY;  // C-stick
    int32_t state;      // 0 not enabled, 2 connected
    uint32_t flags;
    _tagxRumble* rumbleHead;
    int16_t port;
    int16_t slot;
    float repeatStick, repeatCStick, repeatDPad;
    float upTime[22];
    float downTime[22];
    xPadAnalog analog[2];
};

// 1 when the controllers are up, 0 when the platform fails.
int xPadInit();
void xPadKill();

// The pad record of a port (port 0 only; null for the others), rumble on.
_tagxPad* xPadEnable(int32_t port);
void xPadRumbleEnable(int32_t port, int32_t on);
// Reads the port once for this frame: held, pressed and released masks and
// the sticks' raw bytes.
void xPadUpdate(int32_t port, float dt);
// Both sticks as vectors, with the dead zone and the full deflection in raw
// stick units.
void xPadNormalizeAnalog(_tagxPad& pad, int32_t deadZone, int32_t fullDeflection);
// Stops the port's motor and forgets its queued rumbles.
void xPadDestroyRumbleChain(int32_t port);
