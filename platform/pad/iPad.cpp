/*
 * Reads the controllers through the console's pad library and turns each status into the engine's
 * button bits and signed stick bytes. A single read fills sPadData for all ports, and it happens
 * only when port 0 is updated. The other ports decode what that read left, so port 0 has to be
 * updated first in a frame for them to see current input.
 */
#include "platform/pad/iPad.h"

#include <algorithm>
#include <cmath>

#include "engine/game_services.h"
#include "engine/pad/xPad.h"
#include "engine/trc/xTRC.h"
#include "sdk/pad/pad.h"

namespace {

PADStatus sPadData[PAD_MAX_CONTROLLERS];

// An analog trigger pressed this far counts as its button.
constexpr uint8_t kTriggerThreshold = 23;

uint32_t mapButtons(const PADStatus& st) {
    const uint32_t b = st.button;
    uint32_t on = 0;
    on |= iPadConvFromPad(b, PAD_BUTTON_START, XPAD_START);
    on |= iPadConvFromPad(b, PAD_BUTTON_UP, XPAD_UP);
    on |= iPadConvFromPad(b, PAD_BUTTON_RIGHT, XPAD_RIGHT);
    on |= iPadConvFromPad(b, PAD_BUTTON_DOWN, XPAD_DOWN);
    on |= iPadConvFromPad(b, PAD_BUTTON_LEFT, XPAD_LEFT);
    on |= iPadConvFromPad(b, PAD_BUTTON_A, XPAD_A);
    on |= iPadConvFromPad(b, PAD_BUTTON_X, XPAD_X);
    on |= iPadConvFromPad(b, PAD_BUTTON_Y, XPAD_Y);
    on |= iPadConvFromPad(b, PAD_BUTTON_B, XPAD_B);
    on |= iPadConvFromPad(b, PAD_TRIGGER_Z, XPAD_Z);
    const bool z = (b & PAD_TRIGGER_Z) != 0;
    // Either the digital switch or an analog value of 24 or more counts. Holding Z swaps the plain
    // trigger bit for its Z variant, while XPAD_Z itself stays set.
    if ((b & PAD_TRIGGER_L) || st.triggerLeft > kTriggerThreshold) on |= z ? XPAD_L_Z : XPAD_L;
    if ((b & PAD_TRIGGER_R) || st.triggerRight > kTriggerThreshold) on |= z ? XPAD_R_Z : XPAD_R;
    return on;
}

}  // namespace

int32_t iPadInit() { return PADInit() ? 1 : 0; }

_tagxPad* iPadEnable(_tagxPad* pad, int16_t port) {
    pad->port = port;
    pad->slot = 0;
    pad->state = XPAD_STATE_CONNECTED;
    pad->flags |= XPAD_STICK_DIGITAL | XPAD_CSTICK_DIGITAL | XPAD_CAN_RUMBLE;
    // The record takes any port number, but the table is written only for a port it has room for.
    if (port >= 0 && port < XPAD_PORTS) gTrcPad[port].state = TRC_PadInserted;
    return pad;
}

int8_t iPadConvStick(float raw) {
    // A raw 10 becomes 32. A raw 40 would become 128, one too many for a signed byte, so the
    // second clamp holds it at 127.
    const float v = std::clamp(std::clamp(raw, -40.0f, 40.0f) * 3.2f, -127.0f, 127.0f);
    return static_cast<int8_t>(std::trunc(v));
}

uint32_t iPadConvFromPad(uint32_t value, uint32_t mask, uint32_t bit) { return (value & mask) ? bit : 0; }

int32_t iPadUpdate(_tagxPad* pad, uint32_t* on) {
    const int port = pad->port;
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return 0;
    if (port == 0) {
        PADRead(sPadData);
        PADClamp(sPadData);
    }
    const PADStatus& st = sPadData[port];
    switch (st.err) {
    case PAD_ERR_NONE:
        *on = mapButtons(st);
        pad->stickX = iPadConvStick(st.stickX);
        // The vertical axis is flipped: a raw 20 gives 64, stored as -64. Negation cannot overflow
        // because iPadConvStick never returns -128.
        pad->stickY = static_cast<int8_t>(-iPadConvStick(st.stickY));
        pad->cstickX = iPadConvStick(st.substickX);
        pad->cstickY = static_cast<int8_t>(-iPadConvStick(st.substickY));
        // Reports only a change of state, not every good read.
        if (gTrcPad[port].state != TRC_PadInserted) xTRCPad(port, TRC_PadInserted);
        return 1;
    case PAD_ERR_NO_CONTROLLER:
        xTRCPad(port, TRC_PadMissing);
        // Channel bits run downward from channel 0, so port 2 is that bit shifted right by two.
        PADReset(PAD_CHAN0_BIT >> port);
        return 0;
    // Other errors leave both `on` and the record's sticks as they were.
    default:
        return 0;
    }
}

void iPadStartRumble(_tagxPad* pad) { PADControlMotor(pad->port, PAD_MOTOR_RUMBLE); }

void iPadStopRumble(_tagxPad* pad) { PADControlMotor(pad->port, PAD_MOTOR_STOP); }

// Has no pad record to go by, so the port comes from the game's globals.
void iPadStopRumble() { PADControlMotor(zGlobalsActivePadIndex(), PAD_MOTOR_STOP); }

void iPadRumbleFx(_tagxPad*, _tagxRumble*, float) {}

void iPadKill() {}
