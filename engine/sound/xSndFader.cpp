/*
 * Changes the volume of playing sounds over time. The live faders are packed into the first
 * faders_active entries, and xSndFadersUpdate advances them by calling back into xSndSetVol, or
 * xSndStop when a fade-out ends.
 */
#include "engine/sound/xSndFader.h"

#include "engine/sound/xSnd.h"

namespace {
struct Fader {
    uint8_t fadeIn;
    uint32_t handle;
    float delay;
    float elapsed;
    float duration;
    float target;
};

constexpr uint32_t kMaxFaders = 128;
Fader sFaders[kMaxFaders];
uint32_t faders_active = 0;

// Fills the gap with the last fader, so the order changes and a reference to the removed entry now
// sees another fader.
void removeAt(uint32_t i) { sFaders[i] = sFaders[--faders_active]; }
}  // namespace

void xSndFadersClear() { faders_active = 0; }
bool xSndFadersFull() { return faders_active >= kMaxFaders; }
uint32_t xSndFadersActive() { return faders_active; }

void xSndFadeIn(uint32_t handle, float delay, float duration, float target) {
    if (xSndFadersFull()) return;
    sFaders[faders_active++] = Fader{1, handle, delay, 0.0f, duration, target};
}

void xSndFadersUpdate(float dt) {
    for (uint32_t i = 0; i < faders_active;) {
        Fader& f = sFaders[i];
        f.delay -= dt;
        if (f.delay > 0.0f) {
            ++i;
            continue;
        }
        f.elapsed += dt;
        // A duration of zero or less ends here, so the division below is never by zero.
        if (f.elapsed >= f.duration) {
            if (f.fadeIn)
                xSndSetVol(f.handle, f.target);
            else
                xSndStop(f.handle);
            removeAt(i);  // the moved fader is processed next
            continue;
        }
        float t = f.elapsed / f.duration;
        if (!f.fadeIn) t = 1.0f - t;
        xSndSetVol(f.handle, t * f.target * f.target);
        ++i;
    }
}

void xSndStopFade(uint32_t handle, float time) {
    if (handle == 0) return;
    // With no room for another fader the sound stops at once.
    if (xSndFadersFull() || time <= 0.0f) {
        xSndStop(handle);
        return;
    }
    const float v = xSndGetVol(handle);
    if (v <= 0.0f) {
        xSndStop(handle);
        for (uint32_t i = 0; i < faders_active;) {
            if (sFaders[i].handle == handle)
                removeAt(i);
            else
                ++i;
        }
        return;
    }
    Fader* f = nullptr;
    for (uint32_t i = 0; i < faders_active && !f; ++i)
        if (sFaders[i].handle == handle) f = &sFaders[i];
    // Reuses the sound's own fader, so a fade-in turns into a fade-out instead of two faders
    // setting one volume.
    if (!f) f = &sFaders[faders_active++];
    *f = Fader{0, handle, 0.0f, 0.0f, time, v};
}
