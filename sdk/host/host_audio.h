#pragma once
// Where the mixed audio goes. The mixer hands each audio frame, interleaved
// left/right 16-bit samples at the output rate, to the one sink attached.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class HostAudioSink {
public:
    virtual ~HostAudioSink() = default;
    virtual void write(const int16_t* interleaved, size_t frames) = 0;
};

// A WAV file of 16-bit stereo at `rate`; null (with a message) when the file
// cannot be created.
std::unique_ptr<HostAudioSink> hostOpenWavSink(const std::string& path, uint32_t rate);
// Opens --wav's file at start-up, so a file that cannot be written stops the
// program before it runs; false with the reason. The first program of a run
// makes a new file; a program that a reset or a booted disc started in the
// same run (kHostWavAppendEnv names the file) appends to it, so one file holds
// the whole run's sound.
bool hostAudioStartWav(const std::string& path, std::string* why);
inline constexpr const char* kHostWavAppendEnv = "HOST_WAV_APPEND";
// The sink hostAudioStartWav opened for `path` (once), else null.
std::unique_ptr<HostAudioSink> hostAudioTakeWav(const std::string& path);
// The sound card; null when no window back-end or no device is available.
std::unique_ptr<HostAudioSink> hostOpenSoundCardSink(uint32_t rate);

// Registers the audio back-end (done by the voice library's start-up): on
// open it attaches the sinks the options ask for (--wav, the sound card with
// --window) and picks threaded audio, or in fast mode runs each retrace's
// audio frames at the retrace.
void HostAudioRegister();
