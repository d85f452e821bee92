// Fireworks: rockets that wait, shoot up with a sideways drift while
// trailing particles, and burst into one random light colour with a glare,
// a rumble and a sound heard at the player's height.
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/fx/xFX.h"
#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/particles/xParEmitter.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"

// Runs a fixed pool of rockets as a small state machine: 0 is free, 1 waits out the delay, 2 is in
// flight. xFXFireworksInit looks up the emitters and sound ids and clears the pool,
// xFXFireworksLaunch fills a free slot, and xFXFireworksUpdate moves each rocket on and calls
// burst when its flight time runs out. An emitter or sound that is absent just leaves out that
// part of the show.
xFXFirework sFirework[kFXFireworkMax];
xParEmitter* sFireworkTrailEmit = nullptr;
xParEmitter* sFirework1Emit = nullptr;
xParEmitter* sFirework2Emit = nullptr;
uint32_t sFireworkSoundID = 0;
uint32_t sFireworkLaunchSoundID = 0;

namespace {
void setInterp(xParInterp& p, float a, float b, float period, uint32_t mode) {
    p.val[0] = a;
    p.val[1] = b;
    p.interp = mode;
    p.freq = period;
    // A zero period gets a zero reciprocal instead of a division by zero.
    p.oofreq = period != 0.0f ? 1.0f / period : 0.0f;
}

void play(uint32_t id, float vol, const xVec3* at) {
    if (id) xSndPlay3D(id, vol, 0.0f, 128, 0, at, 20.0f, 5.0f, sound_category(0), 0.0f);
}

void burst(xFXFirework& f, float dt) {
    xParEmitter* e = xurand() < 0.75f ? sFirework2Emit : sFirework1Emit;
    if (e) {
        static xParEmitterCustomSettings s;
        std::memset(&s, 0, sizeof(s));
        s.custom_flags = XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_COLOR_BIRTH | XPAREMIT_CUSTOM_COLOR_DEATH;
        s.pos = f.pos;
        for (int c = 0; c < 3; ++c) {
            // One value per channel serves both birth and death, so a particle keeps its hue while
            // the alpha set below goes from 255 to 0. A draw of 0.5 gives 191.5.
            const float v = 128.0f + 127.0f * xurand();
            setInterp(s.color_birth[c], v, 75.0f, 0.0f, XPARINTERP_CONSTA);
            setInterp(s.color_death[c], v, 75.0f, 0.0f, XPARINTERP_CONSTA);
        }
        setInterp(s.color_birth[3], 255.0f, 255.0f, 1.0f, XPARINTERP_CONSTA);
        setInterp(s.color_death[3], 0.0f, 0.0f, 1.0f, XPARINTERP_CONSTA);
        xParEmitterEmitCustom(e, dt, &s);
    }
    const float life = 0.5f + 0.5f * xurand();
    const float intensity = 0.1f + 0.3f * xurand();
    const float size = 2.0f + 5.0f * xurand();
    // The glare draws its own colour, apart from that of the particles.
    const float r = 0.5f + 0.5f * xurand();
    const float g = 0.5f + 0.5f * xurand();
    const float b = 0.5f + 0.5f * xurand();
    const float a = 0.1f + 0.4f * xurand();
    xScrFXGlareAdd(&f.pos, life, intensity, size, r, g, b, a, nullptr);
    if (const xEnt* player = zEntPlayer_Entity()) {
        // Without a model matrix the burst's own position stands in, which makes the distance
        // zero.
        const xVec3& pp = player->model && player->model->mat ? player->model->mat->pos : f.pos;
        const float dx = pp.x - f.pos.x, dz = pp.z - f.pos.z;
        // The distance handed over is squared and ignores height.
        zRumbleStartDistance(zGlobalsActivePadIndex(), dx * dx + dz * dz, 48.0f, 7, 0.35f);
        // The height is changed only now, as the particles and the glare above had to use the real
        // burst point.
        f.pos.y = pp.y;
    }
    play(sFireworkSoundID, 0.77f, &f.pos);
}
}  // namespace

void xFXFireworksInit(const char* trail, const char* burst1, const char* burst2, const char* burstSound,
                      const char* launchSound) {
    sFireworkTrailEmit = trail ? zParEmitterFind(trail) : nullptr;
    sFirework1Emit = burst1 ? zParEmitterFind(burst1) : nullptr;
    sFirework2Emit = burst2 ? zParEmitterFind(burst2) : nullptr;
    sFireworkSoundID = burstSound ? xStrHash(burstSound) : 0;
    sFireworkLaunchSoundID = launchSound ? xStrHash(launchSound) : 0;
    std::memset(sFirework, 0, sizeof(sFirework));
}

void xFXFireworksLaunch(float delay, const xVec3* pos, float flightTime) {
    if (!pos) return;
    for (xFXFirework& f : sFirework) {
        // The first free slot is taken; with none left the launch is silently dropped.
        if (f.state) continue;
        f.state = 1;
        f.delay = delay;
        f.pos = *pos;
        f.flight = flightTime;
        return;
    }
}

void xFXFireworksUpdate(float dt) {
    for (xFXFirework& f : sFirework) {
        if (f.state == 1) {
            f.delay -= dt;
            if (f.delay <= 0.0f) {
                f.vel[0] = -6.5f + 13.0f * xurand();
                f.vel[2] = -6.5f + 13.0f * xurand();
                f.vel[1] = 0.0f;
                f.state = 2;
                if (sFireworkLaunchSoundID) play(sFireworkLaunchSoundID, 0.308f, &f.pos);
            }
        } else if (f.state == 2) {
            f.flight -= dt;
            // Thrust stops on the step that ends the flight, though the rocket still moves and
            // trails once more. Speed is raised before the position, so a first step of 0.1 gives
            // a speed of 1.5 and a rise of 0.15.
            if (f.flight > 0.0f) f.vel[1] += 15.0f * dt;
            f.pos += xVec3{f.vel[0], f.vel[1], f.vel[2]} * dt;
            if (sFireworkTrailEmit) {
                static xParEmitterCustomSettings s;
                std::memset(&s, 0, sizeof(s));
                s.custom_flags = XPAREMIT_CUSTOM_POS;
                s.pos = f.pos;
                xParEmitterEmitCustom(sFireworkTrailEmit, dt, &s);
            }
            if (f.flight <= 0.0f) {
                // The slot is freed first, yet burst can still use f.pos, since nothing in this
                // loop refills it.
                f.state = 0;
                f.delay = 0.0f;
                burst(f, dt);
            }
        }
    }
}
