#pragma once
// The SDL2 window back-end. Without SDL the calls report no window.
#include <cstdint>
#include <string>

bool hostSdlWindowOpen(const std::string& title);
void hostSdlWindowClose();
// Shows RGBA bytes and handles pending window events (keys feed the input seam).
void hostSdlWindowShow(const uint8_t* rgba, uint32_t width, uint32_t height);
// True once the user closed the window.
bool hostSdlWindowQuitRequested();

// Input from the window. Until the window feeds the host input seam directly,
// the seam installs these hooks: key scancodes (SDL numbering), and game
// controller buttons and axes (SDL numbering, controller index first).
using HostSdlKeyHook = void (*)(int scancode, bool down);
using HostSdlPadButtonHook = void (*)(int pad, int button, bool down);
using HostSdlPadAxisHook = void (*)(int pad, int axis, int value);
void hostSdlSetInputHooks(HostSdlKeyHook key, HostSdlPadButtonHook button, HostSdlPadAxisHook axis);
