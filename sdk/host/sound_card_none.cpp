#ifndef HOST_HAVE_SDL
#include "sdk/host/host_audio.h"

// Without the window back-end there is no sound card to play to.
std::unique_ptr<HostAudioSink> hostOpenSoundCardSink(uint32_t) { return nullptr; }
#endif
