#pragma once
// A small score of notes (for tonegen): each note a pitch or a chord of
// pitches, or a rest, held for a number of beats.
#include <cstdint>
#include <string>
#include <vector>

namespace tonetool {

struct Note {
    std::vector<double> hertz;  // empty for a rest
    double beats;
};

// "C4:1", "F#3:0.5", "Bb2+D3+F3:2", "R:1" (":1" may be left out). False with
// the reason for a token that is no note.
bool ParseNote(const std::string& token, Note* out, std::string* why);

enum class Wave { Sine, Square, Triangle };

// 16-bit mono samples of the score: each note shaped by a short attack and
// release so that notes do not click; a chord's pitches share the volume.
std::vector<int16_t> Render(const std::vector<Note>& notes, uint32_t rate, double tempo, Wave wave, double volume);

// The samples as a 16-bit mono PCM WAV file.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace tonetool
