// FM platforms: moved only by their translate and rotate events, each a
// channel that covers a distance (or an angle) over a time with an eased
// start and stop, several channels at once.
#include <cmath>

#include "engine/model/xModel.h"
#include "game/event/zEntEvent.h"
#include "game/worldobj/zPlatform.h"

namespace {

constexpr uint32_t kChannelDoneFirst = 390;  // Translate, Local X Done .. Rotate, World Z Done

// The distance the speed profile (rising over the first `a` seconds, falling
// over the last `d`, 1 between) covers in the last r seconds of a channel of
// total time T, at unit top speed.
float coveredIn(float r, float T, float a, float d)
{
    if (r <= 0.0f) return 0.0f;
    if (r > T) r = T;
    if (r <= d) return d > 0.0f ? r * r / (2.0f * d) : 0.0f;
    const float tail = 0.5f * d;
    if (r <= T - a) return tail + (r - d);
    const float e = T - r;  // seconds since the channel began
    return tail + (T - a - d) + (a * a - e * e) / (2.0f * a);
}

xVec3 cross(const xVec3& a, const xVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float round2(float v) { return std::round(v * 100.0f) / 100.0f; }

void roundVec(xVec3* v)
{
    v->x = round2(v->x);
    v->y = round2(v->y);
    v->z = round2(v->z);
}

// At the end of a channel the matrix is rounded to hundredths and made
// orthogonal again, keeping its scale, so that repeated moves do not drift.
void settle(xMat4x3* m)
{
    const float lr = m->right.length(), lu = m->up.length(), la = m->at.length();
    roundVec(&m->pos);
    roundVec(&m->right);
    roundVec(&m->up);
    roundVec(&m->at);
    xVec3 r = m->right;
    xVec3Normalize(&r, &r);
    xVec3 u = m->up - r * r.dot(m->up);
    xVec3Normalize(&u, &u);
    const xVec3 a = cross(r, u);
    m->right = r * lr;
    m->up = u * lu;
    m->at = a * la;
}

void rotate(xMat4x3* m, int32_t axis, float angle, bool local)
{
    xMat3x3 r;
    if (axis == 0)
        xMat3x3RotX(&r, angle);
    else if (axis == 1)
        xMat3x3RotY(&r, angle);
    else
        xMat3x3RotZ(&r, angle);
    const xMat3x3 old = *m;
    if (local)
        xMat3x3Mul(m, &r, &old);
    else
        xMat3x3Mul(m, &old, &r);
}

void apply(xMat4x3* m, int32_t ch, float step)
{
    if (ch < 3) {
        const xVec3& row = ch == 0 ? m->right : ch == 1 ? m->up : m->at;
        m->pos += row * step;
    } else if (ch < 6) {
        (ch == 3 ? m->pos.x : ch == 4 ? m->pos.y : m->pos.z) += step;
    } else {
        rotate(m, (ch - 6) % 3, step, ch < 9);
    }
}

void clearChannel(zPlatFMData* fm, int32_t i)
{
    fm->on &= ~(1u << i);
    fm->remaining[i] = fm->total[i] = fm->accelEnd[i] = fm->decelStart[i] = fm->topSpeed[i] = fm->distLeft[i] = 0.0f;
}

}  // namespace

void zPlatFM_EventSetup(zPlatform* plat, const float* params, int32_t channel)
{
    zPlatFMData* fm = plat->fmrt;
    if (!fm || !params || channel < 0 || channel >= kPlatFMChannels) return;
    const float T = params[1];
    if ((fm->on & (1u << channel)) || T <= 0.0f) return;
    const float a = std::fmin(std::fmax(params[2], 0.0f), T);
    const float d = std::fmin(std::fmax(params[3], 0.0f), T - a);
    fm->remaining[channel] = T;
    fm->total[channel] = T;
    fm->accelEnd[channel] = T - a;
    fm->decelStart[channel] = d;
    fm->topSpeed[channel] = 2.0f * params[0] / ((T - a) + (T - d));
    fm->distLeft[channel] = params[0];
    fm->on |= 1u << channel;
}

void zPlatFM_Update(zPlatform* plat, xScene*, float dt)
{
    zPlatFMData* fm = plat->fmrt;
    xEnt& ent = plat->ent;
    if (!fm || !ent.model) return;
    xMat4x3* m = xModelGetFrame(ent.model);
    for (int32_t i = 0; i < kPlatFMChannels; ++i) {
        const float r = fm->remaining[i];
        if (r <= 0.0f) continue;
        const float T = fm->total[i], a = T - fm->accelEnd[i], d = fm->decelStart[i];
        const float step = fm->topSpeed[i] * (coveredIn(r, T, a, d) - coveredIn(r - dt, T, a, d));
        fm->distLeft[i] -= step;
        apply(m, i, step);
        fm->remaining[i] = r - dt;
        if (fm->remaining[i] < 0.0f) {
            settle(m);
            clearChannel(fm, i);
            zEntEvent(&ent.base, &ent.base, kChannelDoneFirst + uint32_t(i));
        }
    }
}
