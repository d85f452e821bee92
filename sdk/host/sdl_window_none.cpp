// Stand-ins used when the build has no SDL2.
#ifndef HOST_HAVE_SDL
#include "sdk/host/sdl/sdl_window.h"

bool hostSdlWindowOpen(const std::string&) { return false; }
void hostSdlWindowClose() {}
void hostSdlWindowShow(const uint8_t*, uint32_t, uint32_t) {}
bool hostSdlWindowQuitRequested() { return false; }
#endif
#ifndef HOST_HAVE_SDL
void hostSdlSetInputHooks(HostSdlKeyHook, HostSdlPadButtonHook, HostSdlPadAxisHook) {}
#endif
