#pragma once
// The SDL2 window back-end. Without SDL the calls report no window.
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/host/window_placement.h"

// Whether a window can be shown: false with the reason when there is no
// display, or only a driver that shows nothing and was not asked for by name
// (SDL_VIDEODRIVER), or the build has no window back-end.
bool hostSdlDisplayAvailable(std::string* why);

// Opens the window: `scale` times the picture's 640 × 480 (resizable), or
// the whole screen.
bool hostSdlWindowOpen(const std::string& title, bool fullscreen, int scale);
void hostSdlWindowClose();
// Shows RGBA bytes, letterboxed to 4:3 (window_placement.h), and handles
// pending window events.
void hostSdlWindowShow(const uint8_t* rgba, uint32_t width, uint32_t height);
// Handles pending window events: keys and game controllers feed the host
// input seam, controllers come and go, closing the window asks the program
// to end (host_quit.h).
void hostSdlWindowPoll();
// A key of the window: F11 and Alt+Return switch between the window and the
// whole screen; every other key goes to the host input seam.
void hostSdlWindowKey(int scancode, bool down, bool alt);

// What the window is now, for tests and the restart of a program.
struct HostSdlWindowState {
    bool open = false;
    bool fullscreen = false;
    int windowWidth = 0, windowHeight = 0;  // the window's size in screen units
    int outputWidth = 0, outputHeight = 0;  // the pixels drawn into
    HostPictureRect picture;                // where the last frame went
};
HostSdlWindowState hostSdlWindowState();
// The pixels of the picture last shown, with its black bars: RGBA bytes of
// the output's size; false when the window cannot give them.
bool hostSdlWindowReadBack(std::vector<uint8_t>* rgba, int* width, int* height);
