#pragma once
// Controllers and rumble (engine side): one pad record per port, polled by
// the whole game once a frame, and the rumble queues.

#include <cstdint>

#include "engine/math/xMath3.h"

// Engine button bits, as the platform layer sets them.
enum : uint32_t {
    XPAD_START = 0x1,
    XPAD_UP = 0x10,
    XPAD_RIGHT = 0x20,
    XPAD_DOWN = 0x40,
    XPAD_LEFT = 0x80,
    XPAD_L = 0x100,
    XPAD_L_Z = 0x200,  // L while Z is held
    XPAD_R = 0x1000,
    XPAD_R_Z = 0x2000,  // R while Z is held
    XPAD_A = 0x10000,
    XPAD_X = 0x20000,
    XPAD_Y = 0x40000,
    XPAD_B = 0x80000,
    XPAD_Z = 0x100000,
    XPAD_DPAD = XPAD_UP | XPAD_RIGHT | XPAD_DOWN | XPAD_LEFT,
};

// Pad record flags.
enum : uint32_t {
    XPAD_STICK_DIGITAL = 0x1,   // the main stick acts as a d-pad
    XPAD_CSTICK_DIGITAL = 0x2,  // the C-stick acts as a d-pad
    XPAD_CAN_RUMBLE = 0x4,
    XPAD_RUMBLE_ON = 0x8,
    XPAD_ANALOG_DIGITAL = 0x10,  // stick-to-d-pad conversion and d-pad repeat this frame
};

constexpr int XPAD_PORTS = 4;
constexpr int XPAD_BUTTON_TIMERS = 22;
constexpr int XPAD_RUMBLE_SLOTS = 32;
// Seconds between repeats of a held direction while conversion is active.
constexpr float XPAD_REPEAT_TIME = 0.35f;
// Longest a single rumble entry may last.
constexpr float XPAD_RUMBLE_MAX_TIME = 60.0f;

// The pad-level rumble kind (a number the rumble presets choose); it travels
// with an entry but the motor is plain on and off.
enum _tagRumbleType : int32_t {};

// One rumble queue entry of the shared pool.
struct _tagxRumble {
    _tagRumbleType type;
    float seconds;  // time left
    _tagxRumble* next;
    int16_t active;  // in use
    uint16_t fxflags;
};

// One stick as a normalised vector.
struct xPadAnalog {
    xVec2 offset;  // each axis -1 to 1
    xVec2 dir;     // unit length
    float mag;     // 0 to about 1.41
    float ang;     // radians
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
    _tagxRumble* rumble_head;
    int16_t port;
    int16_t slot;
    float repeatStick, repeatCStick, repeatDPad;
    float up_tmr[XPAD_BUTTON_TIMERS];    // seconds since each button bit was released
    float down_tmr[XPAD_BUTTON_TIMERS];  // seconds since each button bit was pressed
    xPadAnalog analog[2];  // main stick, C-stick
};

enum : int32_t { XPAD_STATE_OFF = 0, XPAD_STATE_CONNECTED = 2 };

extern _tagxPad mPad[XPAD_PORTS];
extern _tagxRumble mRumbleList[XPAD_RUMBLE_SLOTS];
// The record of port 0.
extern _tagxPad* gPlayerPad;

// Clears the records and the rumble pool and starts the controllers; 1, or 0
// when the platform fails.
int32_t xPadInit();
// The port's record; port 0 is bound to its controller on first use, with
// rumble on.
_tagxPad* xPadEnable(int32_t port);
void xPadRumbleEnable(int32_t port, int32_t on);
// Reads port 0 and works out edges, timers, repeats and rumble; 0 for any
// other port, else 1.
int32_t xPadUpdate(int32_t port, float dt);
// Fills both analog records from the stick bytes with dead zone D and full
// range R (raw stick units).
void xPadNormalizeAnalog(_tagxPad& pad, int32_t deadZone, int32_t range);
// Queues a rumble entry; 1 when it was queued.
int32_t xPadAddRumble(int32_t port, _tagRumbleType type, float seconds, int32_t replace, uint32_t fxflags);
// Stops the motor and frees every queued entry.
void xPadDestroyRumbleChain(_tagxPad* pad);
void xPadDestroyRumbleChain(int32_t port);
// A cleared free pool entry, or null when all are in use.
_tagxRumble* xPadGetRumbleSlot();
// Turns stick-to-d-pad conversion of port 0 on or off.
void xPadAnalogIsDigital(int32_t port, int32_t active);
void xPadKill();
