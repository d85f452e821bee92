#pragma once
// Controller stand-in: four ports fed by the host input seam (scripted input,
// window keys). The sampling callback runs at each vertical retrace, the host's
// fixed point for interrupt-level work.
#include "sdk/os/os_types.h"

inline constexpr int PAD_MAX_CONTROLLERS = 4;

inline constexpr u16 PAD_BUTTON_LEFT = 0x0001;
inline constexpr u16 PAD_BUTTON_RIGHT = 0x0002;
inline constexpr u16 PAD_BUTTON_DOWN = 0x0004;
inline constexpr u16 PAD_BUTTON_UP = 0x0008;
inline constexpr u16 PAD_TRIGGER_Z = 0x0010;
inline constexpr u16 PAD_TRIGGER_R = 0x0020;
inline constexpr u16 PAD_TRIGGER_L = 0x0040;
inline constexpr u16 PAD_BUTTON_A = 0x0100;
inline constexpr u16 PAD_BUTTON_B = 0x0200;
inline constexpr u16 PAD_BUTTON_X = 0x0400;
inline constexpr u16 PAD_BUTTON_Y = 0x0800;
inline constexpr u16 PAD_BUTTON_START = 0x1000;

inline constexpr s8 PAD_ERR_NONE = 0;
inline constexpr s8 PAD_ERR_NO_CONTROLLER = -1;
inline constexpr s8 PAD_ERR_NOT_READY = -2;
inline constexpr s8 PAD_ERR_TRANSFER = -3;

inline constexpr u32 PAD_MOTOR_STOP = 0;
inline constexpr u32 PAD_MOTOR_RUMBLE = 1;
inline constexpr u32 PAD_MOTOR_STOP_HARD = 2;

inline constexpr u32 PAD_CHAN0_BIT = 0x80000000u;

struct PADStatus {
    u16 button;
    s8 stickX;
    s8 stickY;
    s8 substickX;
    s8 substickY;
    u8 triggerLeft;
    u8 triggerRight;
    u8 analogA;
    u8 analogB;
    s8 err;
};

typedef void (*PADSamplingCallback)();

BOOL PADInit();
// Fills all four records; a port without a controller reports
// PAD_ERR_NO_CONTROLLER, a controller plugged in but not yet reset
// PAD_ERR_NOT_READY.
void PADRead(PADStatus* status);
// Clamps the sticks to the controller's octagon and puts dead zones on the triggers.
void PADClamp(PADStatus* status);
// Resets the controllers of the channels whose bits are set (PAD_CHAN0_BIT >> chan).
BOOL PADReset(u32 mask);
// Recalibrates the sticks and triggers of the channels whose bits are set;
// the controllers then report PAD_ERR_NOT_READY once, as after a reset.
BOOL PADRecalibrate(u32 mask);
void PADControlMotor(s32 chan, u32 command);
// Returns the callback it replaces.
PADSamplingCallback PADSetSamplingCallback(PADSamplingCallback callback);

// --- host side -------------------------------------------------------------
// Last motor command given to a channel (tests).
u32 PADHostMotorCommand(s32 chan);
// Runs one sampling as the retrace does (tests drive it directly).
void PADHostSample();
