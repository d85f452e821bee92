#pragma once
// Host controls of the audio stand-in: how audio frames are driven, the lock
// that stands for "interrupts disabled" around the audio-frame work, and the
// output sink.
#include <cstdint>

class HostAudioSink;

// Threaded: a host thread runs one audio frame every 5 ms of real time.
// Manual: nothing runs until AXHostStepFrames is called (tests, fast mode).
// Manual is the default; the program's audio back-end switches to threaded
// unless the clock runs in fast mode, where it steps the frames of each
// retrace instead.
void AXHostSetThreaded(bool threaded);
bool AXHostIsThreaded();
// Runs `count` audio frames now (manual mode only; ignored while threaded).
void AXHostStepFrames(uint32_t count);
// Waits until `count` more audio frames have run: steps them in manual mode,
// sleeps while threaded.
void AXHostWaitFrames(uint32_t count);
// Silent waits (fast runs): the frames a manual-mode wait steps advance the
// voices but send nothing to the sink, so the output holds only the frames
// stepped at retraces and lies under the pictures, whatever the game waited
// for between them.
void AXHostSetSilentWaits(bool silent);
uint64_t AXHostFramesRun();
// The sink is not owned; null detaches it.
void AXHostSetSink(HostAudioSink* sink);

// Held by the audio frame; code that changes records the frame reads takes it
// too. Recursive.
void AXHostLockAudio();
void AXHostUnlockAudio();

struct AudioHostLock {
    AudioHostLock() { AXHostLockAudio(); }
    ~AudioHostLock() { AXHostUnlockAudio(); }
    AudioHostLock(const AudioHostLock&) = delete;
    AudioHostLock& operator=(const AudioHostLock&) = delete;
};
