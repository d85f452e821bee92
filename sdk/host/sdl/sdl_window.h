#pragma once
// The SDL2 window back-end. Without SDL the calls report no window.
#include <cstdint>
#include <string>

// Whether a window can be shown: false with the reason when there is no
// display, or only a driver that shows nothing and was not asked for by name
// (SDL_VIDEODRIVER), or the build has no window back-end.
bool hostSdlDisplayAvailable(std::string* why);

bool hostSdlWindowOpen(const std::string& title);
void hostSdlWindowClose();
// Shows RGBA bytes and handles pending window events.
void hostSdlWindowShow(const uint8_t* rgba, uint32_t width, uint32_t height);
// Handles pending window events: keys and game controllers feed the host
// input seam, controllers come and go, closing the window asks the program
// to end (host_quit.h).
void hostSdlWindowPoll();
