#pragma once
// The input context over the console's pad library: the sampling callback,
// the stick mapping, controller hot-plug and the reset request (reset button,
// or START + X + B held).
#include "launcher/input.h"
#include "sdk/pad/pad.h"

class cINPCONTEXT_CONSOLE : public cINPCONTEXT {
public:
    s64 m_LastSampleTime = 0;

    int Initialize(long, long) override;
    int Release() override;
    int CountControlers() override { return 1; }
    int SetRumble(int port, INP_RUMBLE_MOTOR motor, float strength) override;

    static void PADSamplingCallback();
    void PADSampling();
    void UpdateController(CInp2ControllerState* sample, const PADStatus* pad);
    static void CheckPADS();
};

void CircleToSquare(float& x, float& y);
// Performs a requested reset (does not return then).
void CheckForReset();

// Module state, visible for tests.
struct sINPPADSTATE {
    cINPCONTEXT_CONSOLE* gpContext;
    int CurrentChan;
    int RestartGame;  // 0 none, 1 just detected, 2 requested
    int PadRestartGameCounter;
    int ResetButtonState;  // 0 idle, 1 down, 2 released after a press, 3 reported
    bool CombinationPermitted;
    PADStatus Pads[PAD_MAX_CONTROLLERS];
    bool Installed;
};
extern sINPPADSTATE gInpPad;
// Back to the state before the first Initialize (tests).
void inpPadResetModule();
