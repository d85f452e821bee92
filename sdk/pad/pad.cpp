/*
 * Turns host input into controller records. PADInit registers a backend whose retrace step moves
 * the input on and then runs the sampling callback, while PADRead copies the current input out on
 * demand. Both PADInit and PADReset mark connected ports ready in sPad, and PADRead reports input
 * only for ready ports.
 */
#include "sdk/pad/pad.h"

#include <algorithm>

#include "sdk/host/host_backend.h"
#include "sdk/host/host_input.h"

namespace {

struct PadState {
    bool initialised = false;
    bool ready[PAD_MAX_CONTROLLERS] = {};     // reset since it was plugged in
    bool resetting[PAD_MAX_CONTROLLERS] = {};  // reports NOT_READY once after PADReset
    u32 motor[PAD_MAX_CONTROLLERS] = {};
    PADSamplingCallback callback = nullptr;
};

PadState sPad;

// The sampling runs at each retrace, after the scripted input moved on a frame.
void padRetrace() { PADHostSample(); }

const HostBackend kPadBackend = {"pad", nullptr, padRetrace, nullptr};

// Values inside the dead zone become 0 and the rest are limited without rescaling: with 15 and 72,
// 14 gives 0, 15 stays 15 and -128 gives -72.
s8 clampAxis(s8 v, int deadZone, int limit) {
    int a = v;
    if (a > -deadZone && a < deadZone) return 0;
    return static_cast<s8>(std::clamp(a, -limit, limit));
}

}  // namespace

BOOL PADInit() {
    // PADInit may be called again; the guard keeps the backend from being registered twice.
    if (!sPad.initialised) {
        sPad.initialised = true;
        HostRegisterBackend(&kPadBackend);
    }
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        // A controller present now is ready at once, without the single NOT_READY report that
        // follows PADReset.
        sPad.ready[i] = HostInputGetPad(i).connected;
        sPad.resetting[i] = false;
    }
    return TRUE;
}

// status must have room for PAD_MAX_CONTROLLERS records.
void PADRead(PADStatus* status) {
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        PADStatus& st = status[i];
        // Cleared first, so a record with an error carries no input from an earlier read.
        st = PADStatus{};
        const HostPadInput& in = HostInputGetPad(i);
        if (!in.connected) {
            // Unplugging drops the ready state, so a controller plugged back in needs PADReset or
            // PADInit before its input shows.
            sPad.ready[i] = false;
            sPad.resetting[i] = false;
            st.err = PAD_ERR_NO_CONTROLLER;
            continue;
        }
        if (!sPad.ready[i]) {
            st.err = PAD_ERR_NO_CONTROLLER;
            continue;
        }
        if (sPad.resetting[i]) {
            // Cleared as it is reported, so the next read delivers input.
            sPad.resetting[i] = false;
            st.err = PAD_ERR_NOT_READY;
            continue;
        }
        st.err = PAD_ERR_NONE;
        st.button = in.buttons;
        st.stickX = in.stickX;
        st.stickY = in.stickY;
        st.substickX = in.substickX;
        st.substickY = in.substickY;
        st.triggerLeft = in.triggerLeft;
        st.triggerRight = in.triggerRight;
    }
}

void PADClamp(PADStatus* status) {
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        PADStatus& st = status[i];
        // Records with an error are left as they are.
        if (st.err != PAD_ERR_NONE) continue;
        st.stickX = clampAxis(st.stickX, 15, 72);
        st.stickY = clampAxis(st.stickY, 15, 72);
        st.substickX = clampAxis(st.substickX, 15, 59);
        st.substickY = clampAxis(st.substickY, 15, 59);
        // 29 becomes 0, while 30 stays 30.
        st.triggerLeft = st.triggerLeft < 30 ? 0 : st.triggerLeft;
        st.triggerRight = st.triggerRight < 30 ? 0 : st.triggerRight;
    }
}

BOOL PADReset(u32 mask) {
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        // Channel 0 is the top bit and channel 3 is 0x10000000. Empty ports are skipped, yet the
        // result is still TRUE.
        if (!(mask & (PAD_CHAN0_BIT >> i))) continue;
        if (!HostInputGetPad(i).connected) continue;
        sPad.ready[i] = true;
        sPad.resetting[i] = true;
    }
    return TRUE;
}

// The host's controllers need no calibration: the origin is always centred.
BOOL PADRecalibrate(u32 mask) { return PADReset(mask); }

void PADControlMotor(s32 chan, u32 command) {
    if (chan < 0 || chan >= PAD_MAX_CONTROLLERS) return;
    sPad.motor[chan] = command;
}

PADSamplingCallback PADSetSamplingCallback(PADSamplingCallback callback) {
    PADSamplingCallback old = sPad.callback;
    sPad.callback = callback;
    return old;
}

u32 PADHostMotorCommand(s32 chan) {
    if (chan < 0 || chan >= PAD_MAX_CONTROLLERS) return PAD_MOTOR_STOP;
    return sPad.motor[chan];
}

void PADHostSample() {
    // Input moves on before the callback, so a PADRead made there sees the new frame.
    HostInputFrame();
    if (sPad.callback) sPad.callback();
}
