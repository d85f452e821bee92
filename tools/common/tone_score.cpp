/*
 * Turns note words into frequencies, frequencies into samples, and samples into the bytes of a WAV
 * file. ParseNote splits a token into pitches and beats and builds a Note, Render plays the notes
 * one after another into a single buffer, and WavBytes puts a header before it. The rate given to
 * WavBytes must be the one used in Render, or the file plays at another speed and pitch.
 */
#include "tools/common/tone_score.h"

#include <cmath>
#include <cstdlib>

namespace tonetool {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAttack = 0.005, kRelease = 0.03;  // seconds

// Semitones of the letters from C.
int letterSemitone(char c) {
    switch (c) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

// Takes a letter, an optional '#' or 'b', and exactly one octave digit from 0 to 8.
bool parsePitch(const std::string& s, double* hertz) {
    if (s.size() < 2) return false;
    int semitone = letterSemitone(s[0]);
    if (semitone < 0) return false;
    size_t at = 1;
    if (s[at] == '#') ++semitone, ++at;
    else if (s[at] == 'b') --semitone, ++at;
    if (at + 1 != s.size() || s[at] < '0' || s[at] > '8') return false;
    const int octave = s[at] - '0';
    // Distance in semitones from A4, which is 440 Hz. C4 gives 0 - 9 + 0 = -9, so about 261.63 Hz;
    // twelve steps double the frequency.
    const int fromA4 = semitone - 9 + 12 * (octave - 4);
    *hertz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

// Low byte first, as WAV needs; put32 keeps that order by writing the low half first.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

bool ParseNote(const std::string& token, Note* out, std::string* why) {
    std::string pitches = token, beats = "1";
    if (const size_t colon = token.find(':'); colon != std::string::npos) {
        pitches = token.substr(0, colon);
        beats = token.substr(colon + 1);
    }
    char* end = nullptr;
    const double b = std::strtod(beats.c_str(), &end);
    // Written as !(b > 0.0) so that NaN is refused as well. "C4:" fails on the empty beats, and
    // "C4:1x" on the character left over.
    if (beats.empty() || *end || !(b > 0.0) || b > 64.0) {
        *why = "'" + token + "': the beats must be a number above 0 and at most 64";
        return false;
    }
    // Filled in locally, so the caller's note changes only when the whole token is good.
    Note n{{}, b};
    if (pitches != "R") {
        size_t at = 0;
        // The <= lets "C4+" come round once more with an empty pitch, which parsePitch refuses.
        // After the last pitch, at is size + 1 and the loop ends.
        while (at <= pitches.size()) {
            size_t plus = pitches.find('+', at);
            if (plus == std::string::npos) plus = pitches.size();
            double hz = 0.0;
            if (!parsePitch(pitches.substr(at, plus - at), &hz)) {
                *why = "'" + token + "' is no note (C4, F#3, Bb2, chords as C4+E4, R for a rest)";
                return false;
            }
            n.hertz.push_back(hz);
            at = plus + 1;
        }
    }
    *out = n;
    return true;
}

std::vector<int16_t> Render(const std::vector<Note>& notes, uint32_t rate, double tempo, Wave wave, double volume) {
    std::vector<int16_t> out;
    const double beatSeconds = 60.0 / tempo;
    for (const Note& n : notes) {
        // Cut to whole samples: one beat at tempo 120 and rate 32000 lasts 0.5 s and gives 16000.
        // The tempo must be above zero.
        const size_t count = size_t(n.beats * beatSeconds * rate);
        const double seconds = double(count) / rate;
        for (size_t i = 0; i < count; ++i) {
            // Time restarts with each note, so every pitch begins at phase 0 and the attack
            // applies anew.
            const double t = double(i) / rate;
            double v = 0.0;
            for (double hz : n.hertz) {
                const double phase = std::fmod(t * hz, 1.0);
                switch (wave) {
                case Wave::Sine: v += std::sin(2.0 * kPi * phase); break;
                case Wave::Square: v += phase < 0.5 ? 1.0 : -1.0; break;
                // Runs from 1 at phase 0 down to -1 at phase 0.5 and back up.
                case Wave::Triangle: v += 4.0 * std::fabs(phase - 0.5) - 1.0; break;
                }
            }
            // Averaging keeps a chord within -1 to 1, whatever its number of pitches. A rest has
            // none, so it skips the division and stays silent.
            if (!n.hertz.empty()) v /= double(n.hertz.size());
            // The lowest of full level, the rising attack and the falling release. A note of 0.02
            // s is shorter than the release and so never reaches full level.
            const double shape = std::fmin(1.0, std::fmin(t / kAttack, (seconds - t) / kRelease));
            out.push_back(int16_t(std::lround(32767.0 * volume * v * std::fmax(shape, 0.0))));
        }
    }
    return out;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, uint32_t rate) {
    std::vector<uint8_t> b;
    const uint32_t data = uint32_t(samples.size() * 2);
    for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, so two samples
    // (4 bytes of data) give 40.
    put32(b, 36 + data);
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, rate);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // one 16-bit channel and must change together.
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    put32(b, data);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

}  // namespace tonetool
