/*
 * Samples the pads from the pad library's callback and pushes one sample per poll into the input
 * stack, taken from the first usable channel. Along the way it watches for a reset request, made
 * by the reset button or the button combination. The sampling side merely records the request in
 * gInpPad, and CheckPADS or CheckForReset carries it out when called. CurrentChan, also kept
 * there, names the channel whose motor gets stopped.
 */
#include "launcher/input_pad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "launcher/trace.h"
#include "sdk/os/os.h"
#include "sdk/os/os_reset.h"
#include "sdk/pad/si.h"
#include "sdk/vi/vi.h"

sINPPADSTATE gInpPad = {};

namespace {

// Sample byte numbers the pad buttons fill.
struct ButtonMap {
    u16 bit;
    int byte;
};
// START fills two bytes, 0 and 11, which Convert turns into INP_BTN_START and INP_BTN_START2. The
// numbers are sample bytes, not record buttons: A goes to byte 6 and comes out as button 8.
constexpr ButtonMap kButtons[] = {{PAD_BUTTON_LEFT, 14}, {PAD_BUTTON_RIGHT, 15}, {PAD_BUTTON_DOWN, 13},
                                  {PAD_BUTTON_UP, 12},   {PAD_TRIGGER_Z, 8},      {PAD_TRIGGER_R, 3},
                                  {PAD_TRIGGER_L, 2},    {PAD_BUTTON_A, 6},       {PAD_BUTTON_B, 9},
                                  {PAD_BUTTON_X, 7},     {PAD_BUTTON_Y, 10},      {PAD_BUTTON_START, 0},
                                  {PAD_BUTTON_START, 11}};

constexpr u16 kResetCombination = PAD_BUTTON_START | PAD_BUTTON_X | PAD_BUTTON_B;

void resetConsole() {
    PADControlMotor(gInpPad.CurrentChan, PAD_MOTOR_STOP_HARD);
    // Blacking the screen takes effect at a retrace after the flush, so the wait has to come
    // before the reset.
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
    OSResetSystem(OS_RESET_RESTART, 0, FALSE);
}

// The reset button is watched on every sample, whether or not a controller is usable.
void watchResetButton() {
    if (gInpPad.RestartGame != 0) return;
    const bool down = OSGetResetButtonState() != FALSE;
    // A request needs a press, a release and one more sample, so holding the button down does
    // nothing yet. State 3 has no case of its own and stays put until Initialize clears it.
    switch (gInpPad.ResetButtonState) {
    case 0:
        if (down) gInpPad.ResetButtonState = 1;
        break;
    case 1:
        if (!down) gInpPad.ResetButtonState = 2;
        break;
    case 2:
        gInpPad.RestartGame = 1;
        gInpPad.ResetButtonState = 3;
        break;
    default:
        break;
    }
}

}  // namespace

void inpPadResetModule() { gInpPad = sINPPADSTATE{}; }

int cINPCONTEXT_CONSOLE::Initialize(long, long) {
    m_Stack.Reset();
    if (!gInpPad.Installed) {
        gInpPad.Installed = true;
        // The callback reaches the object through gpContext alone, so this is set before the
        // callback is registered.
        gInpPad.gpContext = this;
        cINPCONTEXT::pCurrent = this;
        CInp2ControllerStateStack::m_gpCurrent = &m_Stack;
        gInpPad.CurrentChan = 0;
        m_LastSampleTime = OSGetTime();
        SISetSamplingRate(10);
        PADSetSamplingCallback(&cINPCONTEXT_CONSOLE::PADSamplingCallback);
        gInpPad.RestartGame = 0;
        gInpPad.PadRestartGameCounter = 0;
        gInpPad.ResetButtonState = 0;
    }
    return 1;
}

int cINPCONTEXT_CONSOLE::Release() {
    CInp2ControllerStateStack::m_gpCurrent = nullptr;
    m_Stack.Reset();
    PADSetSamplingCallback(nullptr);
    gInpPad.gpContext = nullptr;
    // Lets a later Initialize register the callback again; while the flag is set, Initialize just
    // empties the stack.
    gInpPad.Installed = false;
    return 1;
}

int cINPCONTEXT_CONSOLE::SetRumble(int, INP_RUMBLE_MOTOR motor, float) {
    if (motor != INP_RUMBLE_BIG && motor != INP_RUMBLE_SMALL) return 0;
    PADControlMotor(gInpPad.CurrentChan, PAD_MOTOR_STOP);
    return 0;
}

void cINPCONTEXT_CONSOLE::PADSamplingCallback() {
    if (gInpPad.gpContext) gInpPad.gpContext->PADSampling();
}

void cINPCONTEXT_CONSOLE::PADSampling() {
    const s64 t = OSGetTime();
    PADStatus pads[PAD_MAX_CONTROLLERS], raw[PAD_MAX_CONTROLLERS];
    PADRead(pads);
    std::memcpy(raw, pads, sizeof raw);
    PADClamp(pads);
    // The raw sticks are put back, so PADClamp affects the triggers alone. CircleToSquare applies
    // its own dead zone and range to the sticks.
    for (int i = 0; i < PAD_MAX_CONTROLLERS; ++i) {
        pads[i].stickX = raw[i].stickX;
        pads[i].stickY = raw[i].stickY;
        pads[i].substickX = raw[i].substickX;
        pads[i].substickY = raw[i].substickY;
    }
    const bool canWrite = m_Stack.CanWrite();
    bool usable = false, stored = false;
    for (int chan = 0; chan < PAD_MAX_CONTROLLERS && !stored; ++chan) {
        CInp2ControllerState sample;
        std::memset(&sample, 0, sizeof sample);
        sample.m_Time = t;
        if (pads[chan].err != PAD_ERR_NONE && pads[chan].err != PAD_ERR_TRANSFER) continue;
        usable = true;
        UpdateController(&sample, &pads[chan]);
        gInpPad.CurrentChan = chan;
        if (canWrite) {
            m_Stack.m_Slots[m_Stack.m_Write][0] = sample;
            stored = true;
        }
    }
    watchResetButton();
    // Without a usable controller a cleared sample goes in, so held buttons
    // read as released. A full stack drops the sample: the main loop owns the
    // read position between its frame's begin and end.
    if (!usable && canWrite) {
        std::memset(&m_Stack.m_Slots[m_Stack.m_Write][0], 0, sizeof(CInp2ControllerState));
        m_Stack.m_Slots[m_Stack.m_Write][0].m_Time = t;
        stored = true;
    }
    if (stored) m_Stack.EndWrite();
    // A request found during this sample moves from 1 to 2 here, and 2 is the value the reset
    // checks act on.
    if (gInpPad.RestartGame == 1) gInpPad.RestartGame = 2;
    m_LastSampleTime = t;
}

void cINPCONTEXT_CONSOLE::UpdateController(CInp2ControllerState* s, const PADStatus* pad) {
    // A deflection of 60 counts as full tilt, 1.0. The triggers below keep their unscaled values.
    s->m_StickX = pad->stickX / 60.0f;
    s->m_StickY = pad->stickY / 60.0f;
    CircleToSquare(s->m_StickX, s->m_StickY);
    s->m_CStickX = pad->substickX / 60.0f;
    s->m_CStickY = pad->substickY / 60.0f;
    CircleToSquare(s->m_CStickX, s->m_CStickY);
    s->m_TriggerL = pad->triggerLeft;
    s->m_TriggerR = pad->triggerRight;
    for (const ButtonMap& m : kButtons)
        if (pad->button & m.bit) s->m_Buttons[m.byte] = 1;
    if (gInpPad.RestartGame != 0) return;
    const bool held = (pad->button & kResetCombination) == kResetCombination;
    // The combination counts only after a sample without it has been seen, so buttons still held
    // from before the start do not trigger a reset.
    if (!held) gInpPad.CombinationPermitted = true;
    if (gInpPad.CombinationPermitted && held) {
        // The counter is tested before it is raised, so 43 held samples bring it to 43 and the
        // 44th makes the request. A sample without the full combination starts the count over.
        if (gInpPad.PadRestartGameCounter > 42) {
            gInpPad.RestartGame = 1;
            gInpPad.CombinationPermitted = false;
        }
        ++gInpPad.PadRestartGameCounter;
    } else {
        gInpPad.PadRestartGameCounter = 0;
    }
}

void CircleToSquare(float& x, float& y) {
    if (x > -0.3f && x < 0.3f && y > -0.3f && y < 0.3f) x = y = 0.0f;
    // A centred stick leaves here, which also keeps the divisions by b and len below from dividing
    // by zero.
    if (x == 0.0f && y == 0.0f) return;
    const float x2 = x * x, y2 = y * y;
    const float a = std::min(x2, y2), b = std::max(x2, y2);
    // This equals the length divided by the larger axis, the factor that stretches a circle out to
    // its enclosing square. It is 1 along an axis and 1.41 on a diagonal.
    const float s = std::sqrt(1.0f + a / b);
    const float len = std::sqrt(x2 + y2);
    // Takes 0.3 off the length along the stick's direction and rescales the rest, so output starts
    // at 0 at the edge of the dead zone. (0.65, 0) becomes 0.5; (0.7, 0.7) becomes about 0.70 per
    // axis and 0.99 after the stretch.
    x = (x - 0.3f * x / len) / 0.7f;
    y = (y - 0.3f * y / len) / 0.7f;
    x = std::clamp(x * s, -1.0f, 1.0f);
    y = std::clamp(y * s, -1.0f, 1.0f);
}

void cINPCONTEXT_CONSOLE::CheckPADS() {
    PADStatus copy[PAD_MAX_CONTROLLERS];
    std::memcpy(copy, gInpPad.Pads, sizeof copy);
    u32 mask = 0;
    for (int chan = 0; chan < PAD_MAX_CONTROLLERS; ++chan) {
        const u32 type = SIProbe(chan);
        if (type == SI_GC_CONTROLLER || type == SI_GC_RECEIVER) {
            // The stored error remembers whether the channel was empty at the last check, so a
            // controller is reset once when it appears and not on every call.
            if (copy[chan].err == PAD_ERR_NO_CONTROLLER) {
                gInpPad.Pads[chan].err = PAD_ERR_NOT_READY;
                // Channel 0 is the highest bit, so the mask shifts right; one PADReset then covers
                // all new pads.
                mask |= PAD_CHAN0_BIT >> chan;
                hlpTRACE2("Found Pad:%d", chan + 1);
            }
        } else {
            gInpPad.Pads[chan].err = PAD_ERR_NO_CONTROLLER;
        }
    }
    if (mask) PADReset(mask);
    if (gInpPad.RestartGame == 2) resetConsole();
}

void CheckForReset() {
    if (gInpPad.RestartGame == 2) resetConsole();
}
