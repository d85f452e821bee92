// The bungee ride's camera: it floats above the hanging player on the hook's
// side, drifts off while he falls fast and keeps the hook's view heading up
// on the screen; on a detach it glides to where the follow camera takes over.
#include <cmath>

#include "engine/camera/xCamera.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "game/camera/zCameraTweak.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"

namespace bungee_state {
namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegToRad = kPi / 180.0f;

// Falls back when v has no length, which avoids a division by zero.
xVec3 unit(const xVec3& v, const xVec3& fallback)
{
    const float l = v.length();
    return l > 0.0f ? v * (1.0f / l) : fallback;
}

float wrapPi(float a)
{
    // fmod keeps the sign of its dividend, so a negative remainder is lifted by a full turn; 3pi/2
    // comes out as -pi/2.
    float r = std::fmod(a + kPi, kTwoPi);
    if (r < 0.0f) r += kTwoPi;
    return r - kPi;
}

xVec3 playerWorldPos()
{
    if (const xMat4x3* m = zEntPlayer_ModelMat()) return m->pos;
    return globals.player.frame ? globals.player.frame->mat.pos : xVec3{0.0f, 0.0f, 0.0f};
}
}  // namespace

// Needs top_speed, so reset_props_vertical() has to run first. At top speed the scaled fall adds
// exactly hook.camera.vel_scale to the camera's distance.
void hanging_state::reset_props_camera()
{
    rest_dist = hook.camera.rest_dist;
    view = hook.camera.view_angle * kDegToRad;
    offset = hook.camera.offset;
    offset_dir = hook.camera.offset_dir * kDegToRad - view;
    turn_speed = hook.camera.turn_speed;
    roll_speed = hook.camera.roll_speed;
    roll_keep = 1.0f - roll_speed;
    camera_vel_scale = top_speed > 0.0f ? hook.camera.vel_scale / top_speed : 0.0f;
}

void hanging_state::init_camera()
{
    const xMat4x3& m = globals.camera.mat;
    cam_loc = m.pos - shared.hook_loc;
    xVec3 ypr = {0.0f, 0.0f, 0.0f};
    xMat3x3GetEuler(&m, &ypr);
    cam_dir = {std::cos(ypr.y) * std::sin(ypr.x), -std::sin(ypr.y), std::cos(ypr.y) * std::cos(ypr.x)};
    // Chosen so that the first rotate_camera() yields a roll of zero for the camera's present yaw:
    // the ride starts without a jerk and the roll builds up from there.
    roll = wrapPi(-(ypr.x - view));
}

void hanging_state::update_camera(float dt)
{
    const xVec3 down = {0.0f, -1.0f, 0.0f};
    xVec3 d = down;
    // Near the hook the direction to the player swings wildly, so it is blended with straight
    // down. With rest_dist 4 and a length of 1, a quarter comes from the real direction and three
    // quarters from down.
    if (loc.y < 0.0f) {
        const float l = loc.length();
        if (l >= rest_dist) d = loc * (1.0f / l);
        else if (l >= 0.01f) {
            const float t = l / rest_dist;
            d = unit(loc * (t / l) + down * (1.0f - t), down);
        }
    }
    const float push = vel.y >= 0.0f ? 0.0f : -vel.y * camera_vel_scale;
    xVec3 off = d * -(rest_dist + push);
    // Perpendicular to d, since the dot product cancels out. It has no length when d lies along X,
    // hence the fallback.
    xVec3 side = unit(xVec3{0.0f, d.z, -d.y}, xVec3{1.0f, 0.0f, 0.0f});
    xMat3x3 turn;
    xMat3x3Rot(&turn, &d, offset_dir);
    xVec3 turned;
    xMat3x3RMulVec(&turned, &turn, &side);
    off += turned * offset;
    interpolate_camera_loc(loc + off, dt);
    xCameraMove(&globals.camera, cam_loc + shared.hook_loc);
    update_camera_direction(dt);
}

// Eases cam_loc towards a target relative to the hook. The exponential makes the pace independent
// of the frame rate: speed * dt of 0.1 closes about 9.5% of the gap.
void hanging_state::interpolate_camera_loc(const xVec3& target, float dt)
{
    const xVec3 step = target - cam_loc;
    if (step.length2() <= 0.0001f) return;
    cam_loc += step * (1.0f - std::exp(-fixed.camera.speed * dt));
}

void hanging_state::update_camera_direction(float)
{
    const xVec3 want = unit(loc - cam_loc, cam_dir);
    // turn_speed is the share of the gap closed per call; 1 looks straight at the player.
    cam_dir = unit(cam_dir + (want - cam_dir) * turn_speed, want);
    rotate_camera();
}

void hanging_state::rotate_camera()
{
    // Straight down has no yaw of its own, so fixed angles stand in for it.
    float yaw = 0.0f, pitch = kPi / 2.0f;
    if (cam_dir.y > -1.0f) {
        yaw = std::atan2(cam_dir.x, cam_dir.z);
        pitch = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, cam_dir.y)));
    }
    const float r = roll;
    // The leftover roll shrinks by the same factor each call, while yaw - view remains and holds
    // the view heading up on the screen.
    roll = r * roll_keep;
    xCameraLookYPR(&globals.camera, 0, yaw, pitch, r + yaw - view, 0.0f, 0.0f, 0.0f);
}

// There is no free look while hanging.
bool hanging_state::update_free_look(float) { return false; }

void hanging_state::start_detach_camera()
{
    xCamera& cam = globals.camera;
    const xVec3 p = playerWorldPos();
    const xVec3 right = cam.mat.right, up = {0.0f, 1.0f, 0.0f};
    const xVec3 at = right.cross(up);
    // Both ends of the glide are offsets from the player, so the camera keeps up with him while he
    // is pulled to the hook.
    detach_cam_from = cam.mat.pos - p;
    detach_cam_to = up * cam.hgoal - at * cam.dgoal;
    xQuatFromMat(&detach_rot_from, &cam.mat);
    const float yaw = std::atan2(at.x, at.z);
    xMat3x3 goal;
    xMat3x3Euler(&goal, yaw, zCameraTweakGlobal_GetPitch(), 0.0f);
    xQuatFromMat(&detach_rot_to, &goal);
    cam.tmr = cam.tm_acc = cam.tm_dec = 0.0f;
    cam.ltmr = cam.ltm_acc = cam.ltm_dec = 0.0f;
    // The camera stands behind the player, so its angle around him is the view's yaw plus half a
    // turn.
    cam.pcur = cam.pgoal = yaw + kPi;
}

void hanging_state::update_detach_camera(float dt)
{
    detach_time += dt;
    // Clamped, so the camera stays at the goal once the time is up. Position and rotation share s
    // and arrive together.
    const float s = xSCurve(std::fmin(1.0f, detach_time / detach_duration));
    const xVec3 pos = playerWorldPos() + detach_cam_from + (detach_cam_to - detach_cam_from) * s;
    xQuat q;
    xQuatSlerp(&q, &detach_rot_from, &detach_rot_to, s);
    xMat3x3 m;
    xQuatToMat(&q, &m);
    xCameraMove(&globals.camera, pos);
    xCameraRotate(&globals.camera, m, 0.0f, 0.0f, 0.0f);
}

}  // namespace bungee_state
