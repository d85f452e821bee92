#pragma once
// Jaw-flap tracks: for a line of recorded speech, how far the speaker's mouth
// is open, sampled 60 times a second. The "JAW " assets hold them by sound id.
//
// Asset (big-endian): entry count n; n entries {sound id, track offset, unused};
// track k at 4 + 12n + its offset: sample count c, then c bytes 0 (closed) to
// 255 (open).

#include <cstdint>

constexpr uint32_t kJawSampleRate = 60;

// The track of a sound, or null when no jaw asset holds a usable one. Tracks
// whose count or bytes do not fit their asset are refused here, so the
// sampler can trust what it gets.
void* xJaw_FindData(uint32_t soundID);
// The mouth opening, 0 to 1, at a time into the sound; 0 outside the track.
float xJaw_EvalData(void* track, float time);

// Checks one jaw asset's entry for `soundID` against the asset's size: the
// track, or null when the asset has no entry for it or the entry is unusable.
void* xJaw_FindInAsset(void* asset, uint32_t size, uint32_t soundID);
