/*
 * Each update picks a heading that keeps the boss inside the view, limits the turn, places a goal
 * position behind the player along it and eases the camera toward that position and its view. The
 * stick shifts the heading and blends between the zones. cam_dir and stick_offset carry over
 * between frames, while the position is read back from the xCamera. Nothing moves until start has
 * been called and both s1 and s2 are set; init clears them.
 */
#include "engine/camera/xBinaryCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/xCamera.h"
#include "engine/math/xMath.h"
#include "engine/pad/xPad.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMinDistance = 0.01f;
constexpr float kMinLook2 = 0.001f;

// atan2 of the horizontal direction: 0 along +z, growing toward +x.
float heading(float dx, float dz) { return xatan2(dx, dz); }

// Share of the remaining error to close in dt, the same however the time is split into frames:
// rate 5 over 0.02 s gives about 0.095.
float decay(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

}  // namespace

// s is the sine of half the angle the circle fills, which needs dist to be at least radius. Radius
// 3 at distance 5 gives s 0.6, b 1.8 toward the viewer and a 2.4 to either side.
void bound_sphere_xz(xVec3& out1, xVec3& out2, const xVec3& centre, float radius, const xVec2& dir, float dist) {
    const float s = radius / dist;
    const float a = s * xsqrt(dist * dist - radius * radius);
    const float b = radius * s;
    out1 = {centre.x + b * dir.x + a * dir.y, centre.y, centre.z + b * dir.y - a * dir.x};
    out2 = {centre.x + b * dir.x - a * dir.y, centre.y, centre.z + b * dir.y + a * dir.x};
}

void xBinaryCamera::init() {
    camera = nullptr;
    s1 = nullptr;
    s2 = nullptr;
}

void xBinaryCamera::start(xCamera& cam) {
    camera = &cam;
    xQuatFromMat(&cam_dir, &cam.mat);
    stick_offset = {0, 0};
}

void xBinaryCamera::stop() { camera = nullptr; }

void xBinaryCamera::render_debug() {}

void xBinaryCamera::update(float dt) {
    if (!camera || !s1 || !s2) return;
    const xVec3 C = camera->mat.pos;
    const xVec3& P = *s1;
    const xVec3& B = *s2;

    // From the boss to the camera, across the ground.
    xVec2 u = {C.x - B.x, C.z - B.z};
    float d = xsqrt(u.x * u.x + u.y * u.y);
    // With the camera almost over the boss the direction would be noise, so the one from the
    // player stands in, or +z if that is zero too.
    if (d < kMinDistance) {
        u = {C.x - P.x, C.z - P.z};
        const float l = xsqrt(u.x * u.x + u.y * u.y);
        u = l > 0.0f ? xVec2{u.x / l, u.y / l} : xVec2{0, 1};
        d = kMinDistance;
    } else {
        u = {u.x / d, u.y / d};
    }

    const float h0 = heading(P.x - C.x, P.z - C.z);
    const float toBoss = heading(B.x - P.x, B.z - P.z);
    // Used when the camera is inside the boss's circle, the silhouette is too wide, or its edges
    // straddle the direction straight behind, where the wrapped angles give a1 above a2.
    float h = toBoss;
    if (d > s2_radius) {
        xVec3 t1, t2;
        bound_sphere_xz(t1, t2, B, s2_radius, u, d);
        const float a1 = xDangleClamp(heading(t1.x - C.x, t1.z - C.z) - h0);
        const float a2 = xDangleClamp(heading(t2.x - C.x, t2.z - C.z) - h0);
        const float w = std::clamp(0.5f * camera->fov * kPi / 180.0f + margin_angle, 0.0f, kPi);
        if (0.5f * std::fabs(a2 - a1) <= w && a1 < a2) {
            // The boss fits: turn only as far as keeps it inside the window.
            if (a1 < -w)
                h = h0 + a1 + w;
            else if (a2 > w)
                h = h0 + a2 - w;
            else
                h = h0;
        }
    }

    const xPadAnalog* stick = gPlayerPad ? &gPlayerPad->analog[1] : nullptr;
    const float stickX = stick ? stick->offset.x : 0.0f;
    const float stickY = stick ? stick->offset.y : 0.0f;
    const float k = decay(stick_speed, dt);
    stick_offset.x += k * (dt * stick_yaw_vel * stickX - stick_offset.x);
    h += stick_offset.x;
    const float limit = max_yaw_vel * dt;
    // Wrapping the difference first makes the camera turn the shorter way.
    h = h0 + std::clamp(xDangleClamp(h - h0), -limit, limit);
    stick_offset.y += k * (stickY - stick_offset.y);

    const float y = stick_offset.y;
    const zone_type& far = y <= 0.0f ? zone_down : zone_up;
    const float f = y <= 0.0f ? -y : y;
    const float dist = zone_rest.distance + f * (far.distance - zone_rest.distance);
    const float height = zone_rest.height + f * (far.height - zone_rest.height);
    const float lookH = zone_rest.height_focus + f * (far.height_focus - zone_rest.height_focus);

    const xVec3 G = {P.x - dist * std::sin(h), P.y + height, P.z - dist * std::cos(h)};
    const float m = decay(move_speed, dt);
    const xVec3 pos = {C.x + m * (G.x - C.x), C.y + m * (G.y - C.y), C.z + m * (G.z - C.z)};

    // Taken from the goal position, not the eased one, so the view turns toward its final
    // direction while the camera is still travelling.
    const xVec3 look = {P.x - G.x, P.y + lookH - G.y, P.z - G.z};
    if (look.x * look.x + look.y * look.y + look.z * look.z >= kMinLook2) {
        // The camera's view axis along the look vector.
        const xVec3 back = {-look.x, -look.y, -look.z};
        xMat3x3 goal;
        xMat3x3LookVec(&goal, &back);
        xQuat q;
        xQuatFromMat(&q, &goal);
        xQuatSlerp(&cam_dir, &cam_dir, &q, decay(turn_speed, dt));
    }

    // Both calls set the current and the previous pose alike, so xCamera measures no speed from
    // this move.
    xCameraMove(camera, pos);
    xMat3x3 turned;
    xQuatToMat(&cam_dir, &turned);
    xCameraRotate(camera, turned, 0.0f, 0.0f, 0.0f);
}
