/*
 * Spawns rain or snow around a point 10 units ahead of the main camera on each update.
 * xClimateInit binds the two emitters and xClimateInitAsset picks type and strength, so both come
 * before xClimateUpdate. xClimateSetRain and xClimateSetSnow write through sClimate, which is the
 * record last passed to xClimateInitAsset. Rain goes out drop by drop through its emitter; snow
 * goes to the particle tank as one batch, or through its emitter when the tank is disabled.
 */
#include "engine/fx/xClimate.h"

#include <cstring>

#include "engine/camera/xCamera.h"
#include "engine/env/xEnv.h"
#include "engine/game_services.h"
#include "engine/particles/xParEmitter.h"

xClimate gClimate;
xClimate* sClimate = &gClimate;

namespace {

const xVec3 snow_vel = {0, -2, 0};
const xVec3 snow_dvel = {0.1f, 0.1f, 0.1f};

xVec3 flakeVelocity() {
    return {snow_vel.x + snow_dvel.x * xurand(), snow_vel.y + snow_dvel.y * xurand(),
            snow_vel.z + snow_dvel.z * xurand()};
}

// The settings record is static and shared by every call, so it is cleared first; otherwise a
// velocity or life from the previous particle would linger. The flags name the fields that were
// really supplied.
void emitAt(xParEmitter* e, float dt, uint32_t flags, const xVec3& pos, const xVec3* vel, float life) {
    static xParEmitterCustomSettings s;
    std::memset(&s, 0, sizeof(s));
    s.custom_flags = flags;
    s.pos = pos;
    if (vel) s.vel = *vel;
    s.life.val[0] = life;
    xParEmitterEmitCustom(e, dt, &s);
}

}  // namespace

void xClimateInit(xClimate* c) {
    if (!c) return;
    c->strength = 0.0f;
    c->rain = zParEmitterFind("PAREMIT_RAIN");
    c->snow = zParEmitterFind("PAREMIT_SNOW");
    if (c->rain) c->rain->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
    if (c->snow) c->snow->emit_flags &= static_cast<uint8_t>(~XPAREMIT_ON);
}

void xClimateInitAsset(xClimate* c, const xEnvAsset* a) {
    if (!c) return;
    // Set before the weather test, so later rain or snow calls reach this record even when the
    // environment has no weather.
    sClimate = c;
    if (!a || a->climateFlags == 0) {
        c->strength = 0.0f;
        return;
    }
    // Rain wins when both bits are set.
    if (a->climateFlags & 0x1)
        c->type = XCLIMATE_RAIN;
    else if (a->climateFlags & 0x2)
        c->type = XCLIMATE_SNOW;
    else {
        c->strength = 0.0f;
        return;
    }
    // Midpoint of the range: 10 to 30 gives 20.
    c->strength = a->climateStrengthMin + 0.5f * (a->climateStrengthMax - a->climateStrengthMin);
}

void xClimateSetRain(float strength) {
    sClimate->type = XCLIMATE_RAIN;
    sClimate->strength = strength;
}

void xClimateSetSnow(float strength) {
    sClimate->type = XCLIMATE_SNOW;
    sClimate->strength = strength;
}

void xClimateUpdate(xClimate* c, float dt) {
    // Written as a negated comparison so that a NaN strength is rejected too.
    if (!c || !(c->strength > 0.0f)) return;
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam) return;
    const xVec3 centre = cam->mat.pos + cam->mat.at * 10.0f;
    // The cap of 40 limits n to 1000 per call, whatever dt is.
    const int32_t n = static_cast<int32_t>(25.0f * (c->strength > 40.0f ? 40.0f : c->strength));
    if (c->type == XCLIMATE_RAIN) {
        if (!c->rain) return;
        for (int32_t i = 0; i < n; ++i) {
            const float x = 25.0f * xurand() - 12.5f, z = 25.0f * xurand() - 12.5f;
            emitAt(c->rain, dt, XPAREMIT_CUSTOM_POS, centre + xVec3{x, 8.0f, z}, nullptr, 0.0f);
        }
        return;
    }
    if (!zParPTankEnabled()) {
        if (!c->snow) return;
        for (int32_t i = 0; i < n; ++i) {
            const float dx = 45.0f * xurand() - 22.5f, dz = 45.0f * xurand() - 22.5f;
            const float f = 1.0f - (dx * dz) / 506.25f;
            const xVec3 vel = flakeVelocity();
            emitAt(c->snow, dt, XPAREMIT_CUSTOM_POS | XPAREMIT_CUSTOM_LIFE | XPAREMIT_CUSTOM_VEL,
                   centre + xVec3{dx, 4.0f + 4.0f * f, dz}, &vel, kSnowLife * (1.0f + f));
        }
        return;
    }
    // A tenth of n: strength 40 gives 100, which just fills the arrays below, while strength 0.3
    // gives n = 7 and no flakes.
    const int32_t m = static_cast<int32_t>(0.1f * float(n));
    if (m <= 0) return;
    xVec3 pos[100], vel[100];
    const int32_t count = m < 100 ? m : 100;
    for (int32_t i = 0; i < count; ++i) {
        const float dx = 45.0f * xurand() - 22.5f, dz = 45.0f * xurand() - 22.5f;
        // Spawn height forms a dome over the centre: 8 units up in the middle, 4 at a distance of
        // 22.5, and 0 at a corner where dx and dz are both 22.5.
        pos[i] = centre + xVec3{dx, 4.0f + 4.0f * (1.0f - (dx * dx + dz * dz) / 506.25f), dz};
        vel[i] = flakeVelocity();
    }
    zParPTankSpawnSnow(pos, vel, static_cast<uint32_t>(count));
}
