// Bubble bursts and trails: descriptions turned into bubble positions and
// velocities for the bubble tank, which owns the bubbles from then on.
#include <cmath>

#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "engine/memory/xMemMgr.h"
#include "game/fx/zFX.h"
#include "game/shell/zGlobals.h"

// These spreads apply when a caller passes null. They are full widths around zero: with xurand in
// 0 to 1, 0.25 gives offsets of up to 0.125 either way and 6 gives up to 3.
xVec3 bubblehit_pos_rnd = {0.25f, 0.25f, 0.25f};
xVec3 bubblehit_vel_rnd = {6.0f, 6.0f, 6.0f};
float bubblehit_vel_scale = 1.0f;
xVec3 bubbletrail_pos_rnd = {0.25f, 0.25f, 0.25f};
xVec3 bubbletrail_vel_rnd = {0.25f, 0.25f, 0.25f};
xVec3 bubblewall_scale = {2.4f, 2.4f, 2.4f};
xVec3 bubblewall_velscale = {1.0f, 0.5f, 0.5f};

namespace {

float r() { return xurand() - 0.5f; }
// Per-axis spread of centred numbers, drawn x, y, z.
xVec3 spread(const xVec3& s) {
    // Separate declarations fix the order in which the random numbers are drawn.
    const float x = r(), y = r(), z = r();
    return {s.x * x, s.y * y, s.z * z};
}

// n positions followed by n velocities on the temporary stack, handed to a
// tank and released.
template <typename Fill>
void spawn(uint32_t n, float size, bool menu, Fill fill) {
    // Returning here also protects fills that divide by the count.
    if (n == 0) return;
    // One block holds both arrays: for 50 bubbles it has room for 100 vectors, and the velocities
    // begin at index 50.
    xVec3* pos = static_cast<xVec3*>(xMemPushTemp(uint32_t(2 * n * sizeof(xVec3))));
    if (!pos) return;
    xVec3* vel = pos + n;
    for (uint32_t i = 0; i < n; ++i) fill(i, pos[i], vel[i]);
    // The menu tank takes no size, so the size argument matters only on the other path.
    if (menu) zParPTankSpawnMenuBubbles(pos, vel, n);
    else zParPTankSpawnBubbles(pos, vel, n, size);
    // The tank has to be done with both arrays by now, as the memory goes back to the temporary
    // stack. A fill that pushed temporary memory would have to pop it itself.
    xMemPopTemp(pos);
}

}  // namespace

void zFX_SpawnBubbleHit(const xVec3* pos, uint32_t n) {
    zFX_SpawnBubbleHit(pos, n, nullptr, nullptr, bubblehit_vel_scale);
}

void zFX_SpawnBubbleHit(const xVec3* pos, uint32_t n, const xVec3* posRnd, const xVec3* velRnd, float speed) {
    if (!pos) return;
    // A null spread selects the default for that value alone, so position and velocity can be
    // overridden separately.
    const xVec3& ps = posRnd ? *posRnd : bubblehit_pos_rnd;
    const xVec3& vs = velRnd ? *velRnd : bubblehit_vel_rnd;
    spawn(n, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        p = *pos + spread(ps);
        xVec3 d{r(), r(), r()};
        // Normalising makes speed the exact length of the outward part before the jitter is added.
        // With the defaults of speed 1 and spread 6, jitter of up to 3 per axis outweighs it.
        xVec3Normalize(&d, &d);
        v = d * speed + spread(vs);
    });
}

void zFX_SpawnBubbleTrail(const xVec3* pos, uint32_t n) { zFX_SpawnBubbleTrail(pos, n, nullptr, nullptr); }

void zFX_SpawnBubbleTrail(const xVec3* pos, uint32_t n, const xVec3* posRnd, const xVec3* velRnd) {
    if (!pos) return;
    const xVec3& ps = posRnd ? *posRnd : bubbletrail_pos_rnd;
    const xVec3& vs = velRnd ? *velRnd : bubbletrail_vel_rnd;
    spawn(n, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        p = *pos + spread(ps);
        // The velocity is spread alone, with no common direction, so the bubbles drift around the
        // point.
        v = spread(vs);
    });
}

void zFX_SpawnBubbleTrailNoNegRandVel(const xVec3* pos, uint32_t n, const xVec3* posRnd, const xVec3* velRnd) {
    if (!pos) return;
    const xVec3& ps = posRnd ? *posRnd : bubbletrail_pos_rnd;
    const xVec3& vs = velRnd ? *velRnd : bubbletrail_vel_rnd;
    spawn(n, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        p = *pos + spread(ps);
        // Uncentred numbers keep each component on the sign of its spread: 0.25 gives 0 to 0.25,
        // where the ordinary trail gives -0.125 to 0.125.
        const float x = xurand(), y = xurand(), z = xurand();
        v = {vs.x * x, vs.y * y, vs.z * z};
    });
}

void zFX_SpawnBubbleTrail(const xVec3* start, const xVec3* end, uint32_t n, const xVec3* posRnd,
                          const xVec3* velRnd) {
    if (!start || !end) return;
    const xVec3& ps = posRnd ? *posRnd : bubbletrail_pos_rnd;
    const xVec3& vs = velRnd ? *velRnd : bubbletrail_vel_rnd;
    spawn(n, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        // Each bubble draws its own place on the segment, so the spacing is random, not even; 0.5
        // is the midpoint.
        const float f = xurand();
        p = *start + (*end - *start) * f + spread(ps);
        v = spread(vs);
    });
}

void zFX_SpawnBubbleTrail(const xVec3* start, const xVec3* end, const xVec3* startVel, const xVec3* endVel,
                          uint32_t n, const xVec3* posRnd, const xVec3* velRnd, float size) {
    if (!start || !end || !startVel || !endVel) return;
    const xVec3& ps = posRnd ? *posRnd : bubbletrail_pos_rnd;
    const xVec3& vs = velRnd ? *velRnd : bubbletrail_vel_rnd;
    spawn(n, size, false, [&](uint32_t, xVec3& p, xVec3& v) {
        // One fraction drives both position and velocity, so a bubble a quarter of the way along
        // also gets a quarter of the change from startVel to endVel.
        const float f = xurand();
        p = *start + (*end - *start) * f + spread(ps);
        v = *startVel + (*endVel - *startVel) * f + spread(vs);
    });
}

void zFX_SpawnBubbleMenuTrail(const float* pos, unsigned int n, const float* posRnd, const float* velRnd) {
    if (!pos) return;
    // Each array that is given must hold three floats in x, y, z order.
    const xVec3 at{pos[0], pos[1], pos[2]};
    const xVec3 ps = posRnd ? xVec3{posRnd[0], posRnd[1], posRnd[2]} : bubbletrail_pos_rnd;
    const xVec3 vs = velRnd ? xVec3{velRnd[0], velRnd[1], velRnd[2]} : bubbletrail_vel_rnd;
    spawn(n, 1.0f, true, [&](uint32_t, xVec3& p, xVec3& v) {
        p = at + spread(ps);
        v = spread(vs);
    });
}

void zFX_SpawnBubbleSlam(const xVec3* pos, uint32_t n, float angleJitter, float speed, float velJitter) {
    if (!pos) return;
    spawn(n, 1.0f, false, [&](uint32_t i, xVec3& p, xVec3& v) {
        p = *pos + xVec3{0.0f, 0.2f, 0.0f};
        // Angles are spaced evenly before jitter: four bubbles start at 0, 90, 180 and 270
        // degrees. The jitter turns each by at most half of angleJitter, in radians.
        const float a = 6.2831855f * float(i) / float(n) + angleJitter * r();
        const float jx = r(), jy = r(), jz = r();
        // The ring is flat in x and z; the vertical part is jitter only, at a quarter of its
        // strength.
        v = {speed * std::cos(a) + velJitter * jx, 0.25f * velJitter * jy, speed * std::sin(a) + velJitter * jz};
    });
}

void zFX_SpawnBubbleBlast(const xVec3* pos, uint32_t n, float radius, float speed, float jitter) {
    if (!pos) return;
    spawn(n, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        const float phi = 6.2831855f * xurand();
        // A uniform height plus a uniform angle covers the sphere evenly, without crowding the
        // poles. A height of 0.6 gives a circle of radius 0.8, and fmax keeps rounding from
        // putting a negative number under the root.
        const float z = 2.0f * xurand() - 1.0f;
        const float s = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        const xVec3 d{s * std::cos(phi), s * std::sin(phi), z};
        // The same direction places the bubble on the sphere and drives it outward.
        p = *pos + d * radius;
        const float jx = r(), jy = r(), jz = r();
        v = d * speed + xVec3{jitter * jx, jitter * jy, jitter * jz};
    });
}

void zFX_SpawnBubbleWall() {
    const RwCamera* cam = globals.camera.lo_cam;
    const RwFrame* frame = cam ? RwCameraGetFrame(cam) : nullptr;
    // Without a camera and its frame there is no place for the wall, so nothing is spawned.
    if (!frame) return;
    const RwMatrix* m = RwFrameGetLTM(const_cast<RwFrame*>(frame));
    const xVec3 eye{m->pos.x, m->pos.y, m->pos.z};
    const xVec3 at{m->at.x, m->at.y, m->at.z};
    spawn(50, 1.0f, false, [&](uint32_t, xVec3& p, xVec3& v) {
        const float a = r(), b = r(), c = r();
        // The two random terms add up to 0.5 + 1.2 = 1.7 either way on each world axis, around a
        // point 1.2 camera at-vectors ahead of the eye.
        p = eye + xVec3{a, b, c} + spread(bubblewall_scale) + at * 1.2f;
        v = spread(bubblewall_velscale);
    });
}
