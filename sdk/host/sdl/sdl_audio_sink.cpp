/*
 * Opens the default sound card through the loaded SDL calls and returns a sink that queues 16-bit
 * stereo on it, or null with a message on standard error. The sink owns the device and the hold on
 * SDL's audio subsystem, and its destructor gives up both.
 */
#include <cstdio>

#include "sdk/host/host_audio.h"
#include "sdk/host/sdl/sdl_library.h"

namespace {
// Queues each mixed frame on the device; when the device falls behind by more
// than a quarter second the queue is dropped rather than let latency grow.
class SoundCardSink final : public HostAudioSink {
public:
    // A frame is 4 bytes, two 16-bit samples. At 48000 Hz, rate / 4 is 12000 frames, so the limit
    // is 48000 bytes. SDL opens devices paused, so sound starts only with the unpause here.
    SoundCardSink(const HostSdl* sdl, SDL_AudioDeviceID device, uint32_t rate)
        : sdl_(sdl), device_(device), maxQueued_(rate / 4 * 4) {
        sdl_->SDL_PauseAudioDevice(device_, 0);
    }
    ~SoundCardSink() override {
        sdl_->SDL_CloseAudioDevice(device_);
        sdl_->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void write(const int16_t* interleaved, size_t frames) override {
        if (sdl_->SDL_GetQueuedAudioSize(device_) > maxQueued_) sdl_->SDL_ClearQueuedAudio(device_);
        sdl_->SDL_QueueAudio(device_, interleaved, static_cast<Uint32>(frames * 4));
    }

private:
    const HostSdl* sdl_;
    SDL_AudioDeviceID device_;
    uint32_t maxQueued_;
};
}  // namespace

std::unique_ptr<HostAudioSink> hostOpenSoundCardSink(uint32_t rate) {
    std::string why;
    const HostSdl* sdl = hostSdl(&why);
    if (!sdl) {
        std::fprintf(stderr, "no sound card: %s\n", why.c_str());
        return nullptr;
    }
    if (sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound card: %s\n", sdl->SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    // With no changes allowed, SDL converts to the hardware's format itself, so the 4-byte frame
    // holds on every device.
    SDL_AudioDeviceID device = sdl->SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        std::fprintf(stderr, "no sound card: %s\n", sdl->SDL_GetError());
        sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SoundCardSink>(sdl, device, rate);
}
