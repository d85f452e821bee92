// Rewriting a bone's translation keys in prepared animation data.
#include <cmath>

#include "platform/anim/iAnim.h"
#include "platform/anim/iAnimSKBData.h"

namespace {

using ianim::SKBView;

uint8_t* Writable(iAnimSKBHeader* anim) { return reinterpret_cast<uint8_t*>(anim); }

int16_t KeyTranQ(const SKBView& v, uint32_t k, int axis) {
    return ianim::Load<int16_t>(v.Key(k) + 10 + 2 * axis);
}

void SetKeyTranQ(uint8_t* base, uint32_t k, int axis, int16_t q) {
    std::memcpy(base + sizeof(iAnimSKBHeader) + 16u * k + 10 + 2 * axis, &q, 2);
}

int16_t Quantise(float value, float scale) {
    // Rounds to the nearest step and limits the result to the symmetric range, so the cast to 16
    // bits cannot overflow.
    float q = std::round(value / scale);
    if (!(q > -32767.0f)) q = -32767.0f;  // also takes NaN to the limit
    if (q > 32767.0f) q = 32767.0f;
    return int16_t(q);
}

// The fraction of the animation's time span at which key k lies.
float KeyFraction(const SKBView& v, uint32_t k) {
    // With times running from 2 to 6, a key at 3 gives 0.25. A zero span gives 0, so such a key
    // receives the start offset alone.
    const float t0 = v.Time(0), span = v.Time(v.times - 1) - t0;
    return span > 0.0f ? (v.Time(v.KeyTime(k)) - t0) / span : 0.0f;
}

} // namespace

// An axis has one scale for the keys of all bones. Enlarging it for this bone therefore means
// requantising the other bones' keys too, so that their translations stay the same to within
// rounding.
void _iAnimSKBAdjustTranslate(iAnimSKBHeader* anim, uint32_t bone, float* startOffset, float* endOffset) {
    SKBView v;
    if (!ianim::View(anim, &v) || bone >= v.bones || !startOffset || !endOffset) return;
    uint32_t first, last;
    ianim::BoneKeys(v, bone, &first, &last);
    uint8_t* base = Writable(anim);
    for (int a = 0; a < 3; ++a) {
        const float s = startOffset[a], e = endOffset[a];
        if (s == 0.0f && e == 0.0f) continue;
        const float scale = v.scale[a];
        float m0 = 0.0f, m1 = 0.0f;
        // m0 is the largest magnitude on this axis over all keys before the change, and m1 the
        // largest this bone reaches after it.
        for (uint32_t k = 0; k < v.keys; ++k) m0 = std::fmax(m0, std::fabs(KeyTranQ(v, k, a) * scale));
        for (uint32_t k = first; k <= last; ++k)
            m1 = std::fmax(m1, std::fabs(KeyTranQ(v, k, a) * scale + s + (e - s) * KeyFraction(v, k)));
        float newScale = scale;
        // The scale grows in the ratio of the peaks, which keeps the largest stored number about
        // where it was: scale 0.001 with m0 = 10 and m1 = 20 becomes 0.002, and 20 is stored as
        // 10000. If everything was zero, the new peak maps to 32767.
        if (m1 > m0) newScale = m0 > 0.0f ? scale * m1 / m0 : m1 / 32767.0f;
        // Quantise divides by the scale, so zero must not reach it.
        if (newScale == 0.0f) continue;
        for (uint32_t k = 0; k < v.keys; ++k) {
            const bool ours = k >= first && k <= last;
            if (!ours && newScale == scale) continue;
            // Decoding uses the old scale, held in a local, and encoding uses the new one.
            float value = KeyTranQ(v, k, a) * scale;
            if (ours) value += s + (e - s) * KeyFraction(v, k);
            SetKeyTranQ(base, k, a, Quantise(value, newScale));
        }
        std::memcpy(base + 16 + 4 * a, &newScale, 4);
        v.scale[a] = newScale;
    }
}

int _iAnimSKBExtractTranslate(iAnimSKBHeader* anim, uint32_t bone, xVec3* out, int max) {
    SKBView v;
    if (!ianim::View(anim, &v) || bone >= v.bones || !out || max <= 0) return 0;
    uint32_t first, last;
    ianim::BoneKeys(v, bone, &first, &last);
    uint8_t* base = Writable(anim);
    int written = 0;
    bool havePrev = false;
    double prevFrame = 0;
    xVec3 prev{0.0f, 0.0f, 0.0f};
    for (uint32_t k = first; k <= last; ++k) {
        // Frames stay in double until they are known to lie below max, so a very late key cannot
        // overflow an int. A key at 0.5 seconds falls on frame 15.
        const double frame = std::floor(double(v.Time(v.KeyTime(k))) * 30.0);
        xVec3 cur;
        v.KeyTran(k, &cur);
        // Frames between the two keys, as far as the caller has room.
        if (havePrev) {
            // Two keys on the same frame leave this range empty, which also avoids a division by
            // zero; the later key then overwrites the sample below.
            const double from = std::fmax(prevFrame + 1.0, 0.0), to = std::fmin(frame, double(max));
            for (double f = from; f < to; f += 1.0) {
                const float u = float((f - prevFrame) / (frame - prevFrame));
                out[int(f)] = xVec3{prev.x + u * (cur.x - prev.x), prev.y + u * (cur.y - prev.y),
                                    prev.z + u * (cur.z - prev.z)};
                if (int(f) + 1 > written) written = int(f) + 1;
            }
        }
        if (frame >= 0.0 && frame < double(max)) {
            out[int(frame)] = cur;
            if (int(frame) + 1 > written) written = int(frame) + 1;
        }
        // Zeroing comes after the key was read, and prev keeps its value for the next gap. Keys
        // past the caller's room are zeroed as well.
        for (int a = 0; a < 3; ++a) SetKeyTranQ(base, k, a, 0);
        havePrev = true;
        prevFrame = frame;
        prev = cur;
    }
    return written;
}
