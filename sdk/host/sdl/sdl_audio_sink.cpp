#include <SDL.h>

#include <cstdio>

#include "sdk/host/host_audio.h"

namespace {
// Queues each mixed frame on the device; when the device falls behind by more
// than a quarter second the queue is dropped rather than let latency grow.
class SoundCardSink final : public HostAudioSink {
public:
    SoundCardSink(SDL_AudioDeviceID device, uint32_t rate) : device_(device), maxQueued_(rate / 4 * 4) {
        SDL_PauseAudioDevice(device_, 0);
    }
    ~SoundCardSink() override {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void write(const int16_t* interleaved, size_t frames) override {
        if (SDL_GetQueuedAudioSize(device_) > maxQueued_) SDL_ClearQueuedAudio(device_);
        SDL_QueueAudio(device_, interleaved, static_cast<Uint32>(frames * 4));
    }

private:
    SDL_AudioDeviceID device_;
    uint32_t maxQueued_;
};
}  // namespace

std::unique_ptr<HostAudioSink> hostOpenSoundCardSink(uint32_t rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound card: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        std::fprintf(stderr, "no sound card: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SoundCardSink>(device, rate);
}
