// The bubble missile's camera thread: behind the aiming player and turned by
// the stick, then gliding onto the flying missile and riding it, then
// replaying the last stretch of its path toward the burst, and back to where
// it was before the mode.
#include <algorithm>
#include <cmath>

#include "engine/camera/xCamera.h"
#include "engine/camera/xCameraCollide.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"
#include "engine/collision/xQuickCull.h"
#include "engine/collision/xSweptSphere.h"
#include "engine/entity/xEnt.h"
#include "engine/grid/xGrid.h"
#include "engine/math/xMath.h"
#include "engine/math/xMath3Geom.h"
#include "engine/model/xModel.h"
#include "engine/scene/xSceneQuery.h"
#include "engine/sound/xSnd.h"
#include "game/camera/zCamera.h"
#include "game/npc/zNPCHazard.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"

namespace cruise_bubble {
namespace {
constexpr uint32_t kPadTrigger = 0x100;
constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t kHazardLockMask = 0x208000;

// Carries the view from the aim state to the restore state: the rotation is as it was when aiming
// began, but pos holds the offset from the player, so the view can be put back around a player who
// has moved.
xMat4x3 start_cam_mat;

xCamera& cam() { return globals.camera; }

// The conversation camera has the view.
bool camera_leave() { return zCameraGetConvers() != 0; }

// fmod keeps the sign of its input, so a negative remainder gets one full turn added: -1 becomes
// about 5.283, and 7 becomes about 0.717.
float wrap(float a)
{
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

// The orientation whose forward axis is the direction, with the roll.
xMat3x3 look_along(const xVec3& dir, float roll)
{
    xMat3x3 m;
    const float l = dir.length();
    // A zero-length direction has no heading, so straight up stands in and the division by l is
    // skipped. The clamp below keeps a y that rounding pushed just past 1 from making asin return
    // NaN.
    const xVec3 d = l > 0.0f ? dir * (1.0f / l) : xVec3{0.0f, 1.0f, 0.0f};
    xMat3x3Euler(&m, std::atan2(d.x, d.z), -std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y))), roll);
    return m;
}

xQuat quat_of(const xMat4x3& m)
{
    xQuat q;
    xQuatFromMat(&q, reinterpret_cast<const xMat3x3*>(&m));
    return q;
}

void take_rotation(const xQuat& q)
{
    xMat3x3 m;
    xQuatToMat(&q, &m);
    xCameraRotate(&cam(), m, 0.0f, 0.0f, 0.0f);
}

void take_rotation(const xMat4x3& m) { xCameraRotate(&cam(), *reinterpret_cast<const xMat3x3*>(&m), 0.0f, 0.0f, 0.0f); }

// Holds the camera in cylindrical coordinates around the player (yaw, height, dist), each with its
// own velocity, so a moving player carries the view along. rot is the orientation shown, goal the
// one it turns to.
struct state_camera_aim : state_type {
    float yaw = 0, yaw_vel = 0, height = 0, height_vel = 0, dist = 0, dist_vel = 0;
    xQuat rot = {}, goal = {};
    float time = 0, fly_time = 0;
    state_camera_aim() : state_type(CAMERA_AIM) {}
    void start() override
    {
        capture_camera();
        xSndSelectListenerMode(SND_LISTENER_MODE_CAMERA);
        xCameraUpdate(&cam(), 0.001f);
        yaw_vel = height_vel = dist_vel = 0.0f;
        const xVec3 d = cam().mat.pos - get_player_loc();
        // The inverse of apply_motion, so the first frame begins where the camera already stands:
        // an offset of (3, 2, 4) gives dist 5, height 2 and yaw 0.6435, and 5 * sin(yaw) is 3
        // again.
        yaw = std::atan2(d.x, d.z);
        height = d.y;
        dist = std::sqrt(d.x * d.x + d.z * d.z);
        time = fly_time = 0.0f;
        rot = quat_of(cam().mat);
        start_cam_mat = cam().mat;
        start_cam_mat.pos = cam().mat.pos - get_player_loc();
    }
    state_enum update(float dt) override
    {
        time += dt;
        if ((shared.flags & FLAG_AIMING) && time >= current_tweak->aim_delay) move(dt);
        else halt(dt);
        // The order matters: apply_motion sets the unobstructed place, collide_inward pulls it in,
        // and turn then aims from where the camera ended up. The pull leaves dist alone, so the
        // view goes back out once the obstacle is gone.
        apply_motion();
        collide_inward();
        turn(dt);
        apply_turn();
        if (shared.flags & FLAG_FLYING) {
            fly_time += dt;
            if (fly_time >= current_tweak->seize_delay) return CAMERA_SEIZE;
        }
        return type;
    }
    void stop() override { release_camera(); }

    void apply_motion()
    {
        xCameraMove(&cam(), get_player_loc() + xVec3{dist * std::sin(yaw), height, dist * std::cos(yaw)});
    }
    void apply_turn() { take_rotation(rot); }
    void move(float dt)
    {
        const tweak_group& t = *current_tweak;
        xAccelMove(height, height_vel, t.camera_aim_accel, dt, t.camera_aim_height, t.camera_aim_max_vel);
        xAccelMove(dist, dist_vel, t.camera_aim_accel, dt, t.camera_aim_dist, t.camera_aim_max_vel);
        // The stick's sideways deflection m blends the two accelerations and scales the top speed.
        // With stick.x at 0.5, s is -0.5, the acceleration is minus the mean of decel and accel,
        // and the yaw speed limit is half the maximum.
        const float s = -shared.stick.x, m = std::fabs(s);
        const float sign = s > 0.0f ? 1.0f : (s < 0.0f ? -1.0f : 0.0f);
        const float accel = sign * ((1.0f - m) * t.camera_aim_stick_decel + m * t.camera_aim_stick_accel);
        xAccelMove(yaw, yaw_vel, accel, dt, m * t.camera_aim_stick_max_vel);
        yaw = wrap(yaw);
    }
    void halt(float dt)
    {
        const tweak_group& t = *current_tweak;
        xAccelStop(height, height_vel, t.camera_aim_accel, dt);
        xAccelStop(dist, dist_vel, t.camera_aim_accel, dt);
        xAccelStop(yaw, yaw_vel, t.camera_aim_stick_decel, dt);
        yaw = wrap(yaw);
    }
    void collide_inward()
    {
        xScene* sc = shared.scene;
        xVec3 a = get_player_loc() + xVec3{0.0f, current_tweak->camera_aim_height, 0.0f};
        xVec3 b = cam().mat.pos;
        const float len = (b - a).length();
        // Coincident points give no direction, and ray.dir below divides by len.
        if (!sc || len <= 0.0f) return;
        xSweptSphere sws;
        xSweptSpherePrepare(&sws, &a, &b, 0.07f);
        if (sc->env) xSweptSphereToEnv(&sws, sc->env);
        xRay3 ray;
        ray.origin = a;
        ray.dir = (b - a) * (1.0f / len);
        ray.min_t = 0.0f;
        ray.max_t = len;
        ray.flags = XRAY3_USE_MIN | XRAY3_USE_MAX;
        xQCData qcd;
        xQuickCullForRay(&qcd, &ray);
        xRayHitsGrid(&colls_grid, sc, &ray, SweptSphereHitsCameraEnt, &qcd, &sws);
        xRayHitsGrid(&colls_oso_grid, sc, &ray, SweptSphereHitsCameraEnt, &qcd, &sws);
        // A hit nearer than the camera brings it back along the ray, but to no less than 0.5 from
        // the point above the player: a hit at 0.2 still leaves 0.5.
        if (sws.nearest < len) xCameraMove(&cam(), a + ray.dir * std::max(sws.nearest, 0.5f));
    }
    void turn(float dt)
    {
        const xVec3 target = get_player_loc() + xVec3{0.0f, current_tweak->camera_aim_height, 0.0f};
        const xMat3x3 g = look_along(target - cam().mat.pos, 0.0f);
        xQuatFromMat(&goal, &g);
        const float f = current_tweak->camera_aim_turn_speed * std::exp(dt);
        // A share of 1 or more would carry the slerp past the goal, so the rotation snaps to it.
        if (f >= 1.0f) {
            rot = goal;
        } else {
            xQuat q;
            xQuatSlerp(&q, &rot, &goal, f);
            rot = q;
        }
    }
};

struct state_camera_seize : state_type {
    float time = 0;
    xVec3 start_loc = {};
    xQuat start_rot = {}, goal_rot = {}, rot = {};
    float last_s = 0;
    state_camera_seize() : state_type(CAMERA_SEIZE) {}
    void start() override
    {
        capture_camera();
        time = 0.0f;
        start_loc = cam().mat.pos;
        start_rot = quat_of(cam().mat);
        last_s = 0.0f;
        show_hud();
    }
    state_enum update(float dt) override
    {
        const tweak_group& t = *current_tweak;
        time += dt;
        // Leaving here first also keeps a blend time of zero from reaching the division below.
        if (time >= t.seize_blend_time) return CAMERA_ATTACH;
        const float s = xSCurve(time / t.seize_blend_time);
        const xMat4x3& mm = get_missle_mat();
        xCameraMove(&cam(), start_loc + (mm.pos - start_loc) * s);
        // Close to the end the missile's rotation is taken outright, which also keeps last_s short
        // of 1, so that 1 - last_s cannot become zero.
        if (std::fabs(s - 1.0f) <= 0.0001f) {
            take_rotation(mm);
        } else {
            goal_rot = quat_of(mm);
            // start_rot is last frame's result, so the share is that of the way still left: going
            // from s 0.2 to 0.5 it is 0.3 / 0.8 = 0.375. This lets the goal keep turning during
            // the blend.
            xQuatSlerp(&rot, &start_rot, &goal_rot, (s - last_s) / (1.0f - last_s));
            start_rot = rot;
            last_s = s;
            take_rotation(rot);
        }
        if (xModelInstance* m = shared.missle_model) {
            const float d = (cam().mat.pos - mm.pos).length();
            if (d >= t.seize_fade_dist) {
                m->flags |= 0x1;
                m->alpha = 1.0f;
            } else if (d <= t.seize_hide_dist) {
                m->flags &= ~0x1;
            } else {
                m->flags |= 0x1;
                // Reached only strictly between the two distances, so the divisor is not zero.
                // With hide at 1 and fade at 5, d = 2 gives -1 / -4 = 0.25: the missile thins out
                // as the camera nears it.
                m->alpha = (t.seize_hide_dist - d) / (t.seize_hide_dist - t.seize_fade_dist);
            }
        }
        xCameraSetFOV(&cam(), shared.fov + s * (t.seize_fov - shared.fov));
        return type;
    }
    void stop() override
    {
        release_camera();
        xCameraSetFOV(&cam(), shared.fov);
    }
};

int32_t cb_lock_targets(xEnt* ent, void*)
{
    // The centre's address, not its value, is how the overlay recognises a target from frame to
    // frame, so it must point at the entity's own lasting storage.
    if ((ent->chkby & 0x10) && can_damage(ent)) check_lock_target(xEntGetCenter(ent));
    return 1;
}

// update has no exit of its own, so the ride lasts until something else changes the camera
// thread's state.
struct state_camera_attach : state_type {
    state_camera_attach() : state_type(CAMERA_ATTACH) {}
    void start() override
    {
        capture_camera();
        place();
        xCameraSetFOV(&cam(), current_tweak->seize_fov);
    }
    state_enum update(float) override
    {
        // The camera moves first because the target search reads its matrix, both for the box and
        // in check_lock_target.
        place();
        lock_targets();
        return type;
    }
    void stop() override
    {
        release_camera();
        xCameraSetFOV(&cam(), shared.fov);
        hide_hud();
    }
    void place()
    {
        const xMat4x3& mm = get_missle_mat();
        xCameraMove(&cam(), mm.pos);
        take_rotation(mm);
    }
    // A coarse box around the reticle's cone; check_lock_target does the exact test. With
    // distances 10 and 100 and a hide angle of 0.1, the cone's radii are about 1 and 10.
    void get_view_bound(xBound& b) const
    {
        const tweak_group& t = *current_tweak;
        const xMat4x3& c = cam().mat;
        const xVec3 apex = c.pos + c.at * t.reticle_dist_min;
        const float sa = std::sin(t.reticle_ang_hide);
        b = {};
        b.type = k_XBOUNDTYPE_BOX;
        xBoxFromCone(&b.box.box, &apex, &c.at, t.reticle_dist_max - t.reticle_dist_min, sa * t.reticle_dist_min,
                     sa * t.reticle_dist_max);
        b.box.center = (b.box.box.upper + b.box.box.lower) * 0.5f;
        xQuickCullForBound(&b.qcd, &b);
    }
    void lock_targets()
    {
        xBound b;
        get_view_bound(b);
        xGridCheckBound(&colls_grid, &b, &b.qcd, cb_lock_targets, nullptr);
        xGridCheckBound(&colls_oso_grid, &b, &b.qcd, cb_lock_targets, nullptr);
        xGridCheckBound(&npcs_grid, &b, &b.qcd, cb_lock_targets, nullptr);
        HAZ_Iterate(
            [](NPCHazard& h, void*) {
                check_lock_target(&h.pos_hazard);
                return true;
            },
            nullptr, kHazardLockMask);
    }
};

// dists[i] is the path length from the newest sample back to sample i, measured once at the start.
// The samples are read live from missle_record, so a push during the survey would put the two out
// of step.
struct state_camera_survey : state_type {
    float time = 0;
    xVec2 start_stick = {};
    float dists[127] = {};
    uint32_t count = 0;
    state_camera_survey() : state_type(CAMERA_SURVEY) {}
    void start() override
    {
        if (camera_taken()) {
            release_camera();
            // With the time already used up, the next update returns CAMERA_RESTORE before it
            // reaches move, so the path that was not set up here is not read.
            time = current_tweak->survey_duration;
            return;
        }
        capture_camera();
        time = 0.0f;
        init_path();
        move();
        start_stick = shared.stick;
    }
    void init_path()
    {
        count = std::min<uint32_t>(127, missle_record.size());
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0) sum += (missle_record[i].loc - missle_record[i - 1].loc).length();
            dists[i] = sum;
        }
    }
    state_enum update(float dt) override
    {
        const tweak_group& t = *current_tweak;
        time += dt;
        if (camera_taken() || time >= t.survey_duration) return CAMERA_RESTORE;
        if (time >= t.survey_min_duration) {
            // The stick must have moved away from where it was at the start and be pushed out now,
            // so neither a stick held since the flight nor letting go of it cuts the survey short.
            const bool jerked = (shared.stick - start_stick).length() >= t.survey_jerk_offset &&
                                shared.stick.length() >= t.survey_jerk_deflect;
            if ((zEntPlayer_PadPressed() & kPadTrigger) || jerked) return CAMERA_RESTORE;
        }
        move();
        return type;
    }
    void move()
    {
        const tweak_group& t = *current_tweak;
        const float x = t.survey_duration > 0.0f ? std::fmin(1.0f, time / t.survey_duration) : 1.0f;
        const float s = xSCurve(x, t.survey_drift_softness);
        const float d = t.survey_cut_dist + s * (t.survey_drift_dist - t.survey_cut_dist);
        xVec3 p;
        float roll;
        if (!eval_missle_path(d, p, roll)) return;
        xCameraMove(&cam(), p);
        const xMat3x3 m = look_along(shared.hit_loc - p, roll * (1.0f - s));
        xCameraRotate(&cam(), m, 0.0f, 0.0f, 0.0f);
    }
    bool eval_missle_path(float d, xVec3& p, float& roll) const
    {
        if (count == 0) return false;
        if (count == 1) {
            p = missle_record[0].loc;
            roll = missle_record[0].roll;
            return true;
        }
        // Finds the segment that holds d: with dists 0, 3, 7 and d = 5, i is 2 and f is 2 / 4 =
        // 0.5. The clamps keep i on a valid pair, so a d past the oldest sample extends the last
        // segment: 9 gives f = 1.5.
        uint32_t i = uint32_t(std::lower_bound(dists, dists + count, d) - dists);
        if (i == 0) i = 1;
        if (i >= count) i = count - 1;
        const missle_record_data& r0 = missle_record[i - 1];
        const missle_record_data& r1 = missle_record[i];
        const float d0 = dists[i - 1], d1 = dists[i];
        if (std::fabs(d0 - d1) <= 0.0001f) {
            p = r0.loc;
            roll = r0.roll;
            return true;
        }
        const float f = (d - d0) / (d1 - d0);
        p = r0.loc + (r1.loc - r0.loc) * f;
        roll = r0.roll + (r1.roll - r0.roll) * f;
        return true;
    }
    void stop() override { release_camera(); }
};

struct state_camera_restore : state_type {
    float time = 0;
    state_camera_restore() : state_type(CAMERA_RESTORE) {}
    void start() override
    {
        time = 0.0f;
        hide_hud();
        if (!camera_leave()) {
            xCameraMove(&cam(), get_player_loc() + start_cam_mat.pos);
            take_rotation(start_cam_mat);
        }
        // Wider than the test above: if something else holds the camera, control goes back at
        // once, else it stays held until restore_control_delay has passed.
        if (camera_taken()) release_camera();
        else capture_camera();
        xSndSelectListenerMode(SND_LISTENER_MODE_PLAYER);
    }
    state_enum update(float dt) override
    {
        time += dt;
        return time >= current_tweak->restore_control_delay ? STATE_INVALID : type;
    }
    void stop() override
    {
        // The player thread is ended along with this one, so the two let go in the same step.
        set_state(THREAD_PLAYER, STATE_INVALID);
        release_camera();
    }
};
}  // namespace

// The caller owns the new object; a state of another thread gives null.
state_type* make_camera_state(state_enum s)
{
    switch (s) {
    case CAMERA_AIM: return new state_camera_aim;
    case CAMERA_SEIZE: return new state_camera_seize;
    case CAMERA_ATTACH: return new state_camera_attach;
    case CAMERA_SURVEY: return new state_camera_survey;
    case CAMERA_RESTORE: return new state_camera_restore;
    default: return nullptr;
    }
}

void capture_camera()
{
    zCameraDisableInput();
    zCameraDisableTracking(CO_MISSILE);
    xCameraDoCollisions(0, 1);
}

void release_camera()
{
    zCameraEnableInput();
    zCameraEnableTracking(CO_MISSILE);
    xCameraDoCollisions(1, 1);
}

// The mode's own tracking bit is masked out, or capture_camera would make the camera look taken by
// someone else.
bool camera_taken() { return zCameraGetConvers() || (zCameraIsTrackingDisabled() & ~uint32_t(CO_MISSILE)) != 0; }

}  // namespace cruise_bubble
