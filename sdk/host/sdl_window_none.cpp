// Stand-ins used when the build has no SDL2.
#ifndef HOST_HAVE_SDL
#include "sdk/host/sdl/sdl_window.h"

// Answers every window call when SDL2 is absent: the availability check gives the reason, opening
// and reading back report failure, the state stays at its closed defaults, and the rest do
// nothing.
bool hostSdlDisplayAvailable(std::string* why) {
    *why = "this build has no window back-end (SDL2 was not found)";
    return false;
}
bool hostSdlWindowOpen(const std::string&, bool, int) { return false; }
void hostSdlWindowClose() {}
void hostSdlWindowShow(const uint8_t*, uint32_t, uint32_t) {}
void hostSdlWindowPoll() {}
void hostSdlWindowKey(int, bool, bool) {}
HostSdlWindowState hostSdlWindowState() { return {}; }
bool hostSdlWindowReadBack(std::vector<uint8_t>*, int*, int*) { return false; }
#endif
