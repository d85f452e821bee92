#pragma once
// Host input seam: what the controller ports, the reset button and the disc
// drive see. A scripted input file (--input) drives it for headless runs and
// tests; the window back-end and tests can set the same state directly.
//
// Script lines: "<frame> <command> ..." ('#' starts a comment). A line takes
// effect at the retrace whose frame number it names (frames count from 0 and
// carry across the program's own resets); states hold until changed.
// "@<mark>+<n> <command> ..." takes effect n frames after the program gives
// that mark (HostInputMark; the game marks the first frame of play of each
// scene with its four-character id), "@<mark>:<k>+<n>" after its k-th time.
//   <f> pad <port> <buttons|-> [sx sy [cx cy [tl tr]]]   buttons: A+B+START...
//   <f> plug <port> | unplug <port>
//   <f> reset press | release                             the reset button
//   <f> drive open | close | eject | insert <disc> | retry | fatal | ready
//        <disc>: "other" (the other disc of the set), "wrong" (a foreign disc)
//        or a folder name beside the disc in the drive
// With a window, the keyboard (port 0) and game controllers (one port each,
// port 0 first) feed the same state; HostInputKeyboardHelp lists the keys.
#include <string>

#include "sdk/os/os_types.h"

struct HostPadInput {
    bool connected = false;
    u16 buttons = 0;  // PAD_BUTTON_* bits
    s8 stickX = 0, stickY = 0, substickX = 0, substickY = 0;
    u8 triggerLeft = 0, triggerRight = 0;
};

const HostPadInput& HostInputGetPad(int port);
void HostInputSetPad(int port, const HostPadInput& pad);
bool HostInputResetButton();
void HostInputSetResetButton(bool down);

// The largest input script read (a script of a long run is a few kilobytes).
constexpr uint64_t kHostInputScriptMaxBytes = 16u << 20;
// Parses a script (replacing any loaded one); false with a message in err on
// the first bad line (the good lines before it stay loaded).
bool HostInputLoadScript(const std::string& text, std::string* err);
// Called once per retrace: applies the lines due and moves to the next frame.
void HostInputFrame();
// The program reached a named point (a scene's first frame of play): the
// script's lines that wait for it start counting from the current frame.
void HostInputMark(const std::string& mark);
// Frame number the next HostInputFrame applies.
long HostInputCurrentFrame();
// Back to power-on: port 0 connected, no script, frame 0 (tests).
void HostInputReset();

// Name of a button ("A", "START" ...) to its PAD_BUTTON_* bit, 0 when unknown.
u16 HostInputButtonBit(const std::string& name);

// ---- window input ----
// Keys in the window library's scancode numbering (USB usage codes).
void HostInputKey(int scancode, bool down);
// The layout of the keys, as --help and docs/keyboard.md give it.
std::string HostInputKeyboardHelp();

// Game controllers, in the window library's controller numbering, which the
// SDL back-end checks against its own. A controller takes the first free
// port; HostInputControllerAdded returns it (-1: all four taken).
enum HostControllerButton {
    kHostPadA, kHostPadB, kHostPadX, kHostPadY, kHostPadBack, kHostPadGuide, kHostPadStart,
    kHostPadLeftStick, kHostPadRightStick, kHostPadLeftShoulder, kHostPadRightShoulder,
    kHostPadDpadUp, kHostPadDpadDown, kHostPadDpadLeft, kHostPadDpadRight, kHostPadButtonCount
};
enum HostControllerAxis {
    kHostAxisLeftX, kHostAxisLeftY, kHostAxisRightX, kHostAxisRightY, kHostAxisTriggerLeft,
    kHostAxisTriggerRight, kHostAxisCount
};
int HostInputControllerAdded();
void HostInputControllerRemoved(int port);
void HostInputControllerButton(int port, int button, bool down);
// Axis values from -32768 to 32767 (triggers 0 to 32767); y grows downwards.
void HostInputControllerAxis(int port, int axis, int value);

// An analog trigger at or beyond this value (of 255) also clicks its digital
// button (L or R), as the console pad's trigger does at the end of its travel.
inline constexpr u8 kHostTriggerClick = 200;

// Environment variable through which the frame number survives a reset.
inline constexpr const char* kHostInputFrameEnv = "HOST_INPUT_FRAME";
