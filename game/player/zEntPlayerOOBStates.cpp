// The rescue's four states: watching the ground, counting down, the hand's
// grab and its drop at the checkpoint; and the rescue camera.
#include <cmath>

#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/scrfx/xScrFx.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/camera/zCameraTweak.h"
#include "game/entity/zEnt.h"
#include "game/player/zCruiseBubble.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBStateInternal.h"
#include "game/shell/zGameState.h"
#include "game/worldobj/zSurface.h"

namespace oob_state {
namespace {
constexpr float kPi = 3.14159265f;
// Widens sideways moves to match the screen's shape, about 1.212.
constexpr float kAspect = 640.0f / 528.0f;
// Keeps the control timer from running out during a rescue; the drop's stop() replaces it with one
// second.
constexpr float kForever = 1e38f;

// The direction from a to b, or fallback when they meet.
xVec2 direction(const xVec2& a, const xVec2& b, const xVec2& fallback)
{
    const xVec2 d = b - a;
    const float len = d.length();
    return len > 0.0f ? d * (1.0f / len) : fallback;
}

// Prefers the model's matrix, because the rescue moves the drawn model and leaves the entity's
// frame where it is.
xVec3 playerPos()
{
    if (const xMat4x3* m = zEntPlayer_ModelMat()) return m->pos;
    return globals.player.frame ? globals.player.frame->mat.pos : xVec3{0.0f, 0.0f, 0.0f};
}

void setPlayerModelPos(const xVec3& pos)
{
    // Moves the picture of the player alone. The frame keeps its position, so the grab can carry
    // him off screen without moving the entity.
    if (xMat4x3* m = zEntPlayer_ModelMat()) m->pos = pos;
}

// Runs a track of sub-states until one stays or the track ends (-1); each
// sub-state gets the time the one before it left.
template <class S>
void runTrack(S& st, int32_t& sub, float dt, xScene& scene)
{
    // A local copy, so the hand track and the fade track both start from the full frame time
    // whatever the other one used.
    float t = dt;
    while (sub >= 0 && sub < int32_t(S::kSubstates)) {
        const typename S::op f = S::substates[sub];
        const int32_t next = (st.*f)(scene, t);
        if (next == sub) break;
        sub = next;
    }
}

// The part of the frame a finished wait took, handed to what follows it.
float waitedPart(float dt, float timer) { return std::fmax(0.0f, dt + timer); }

// Watches the ground while the player is in bounds. Its start() is also what takes ownership away
// from the rescue after a drop.
struct in_state_type : state_type {
    in_state_type() : state_type(STATE_IN) {}
    void start() override
    {
        shared.reset_timer = 0.0f;
        shared.out_timer = 0.0f;
        shared.owns_player = 0;
    }
    state_enum update(xScene&, float&) override
    {
        if (player_out_of_bounds()) return STATE_OUT;
        // Repeated every frame in bounds, which holds both timers at zero.
        start();
        return STATE_IN;
    }
};

// Counts down while the player is out of bounds and lets him escape by getting back onto good
// ground.
struct out_state_type : state_type {
    out_state_type() : state_type(STATE_OUT) {}
    void start() override
    {
        shared.out_timer = shared.max_out_time;
        shared.reset_timer = fixed.reset_time;
    }
    state_enum update(xScene&, float& dt) override
    {
        // Asked before the timer is lowered, because the check may also shift out_timer to suit
        // the delay of a new surface.
        const bool out = player_out_of_bounds();
        shared.out_timer -= dt;
        if (out) {
            shared.reset_timer = fixed.reset_time;
            // The grab needs both an expired countdown and bad ground in this frame. A countdown
            // that runs out while the player is off that ground takes effect when he next touches
            // it.
            return shared.out_timer <= 0.0f ? STATE_GRAB : STATE_OUT;
        }
        // With a jumpState of 0 the escape counts at once. Otherwise the player has to stay clear
        // for the full reset time, 3 seconds by default, while out_timer keeps falling.
        if (globals.jumpState == 0) shared.reset_timer = 0.0f;
        shared.reset_timer -= dt;
        return shared.reset_timer <= 0.0f ? STATE_IN : STATE_OUT;
    }
};

struct grab_state_type;
// Carries the end of the talk back to the grab state, which polls tutorial_done. The body of
// on_stop() comes after the grab state because it needs that type complete.
struct tutorial_callback : ztalkbox::callback {
    grab_state_type* owner = nullptr;
    void on_stop() override;
};

// Brings the hand in, lets it take the player off screen and fades to black. Two tracks share one
// table and run side by side: the hand uses entries 0 to 7 and the fade 8 and 9. An index of -1
// means that the track has ended.
struct grab_state_type : state_type {
    tutorial_callback callback;
    int32_t hand_substate = -1;
    int32_t fade_substate = -1;
    xVec3 player_start = {0.0f, 0.0f, 0.0f};
    float wait_timer = 0.0f;
    float fade_delay = 0.0f;
    float fade_timer = 0.0f;
    uint32_t lost_chance_sent = 0;
    uint8_t tutorial_done = 0;

    using op = int32_t (grab_state_type::*)(xScene&, float&);
    static constexpr int kSubstates = 10;
    static const op substates[kSubstates];

    grab_state_type() : state_type(STATE_GRAB) { callback.owner = this; }

    void start() override
    {
        tutorial_done = 0;
        zEntPlayerControlOff(CONTROL_OWNER_OOB);
        globals.controlTimer = kForever;
        cruise_bubble::reset();
        shared.flags |= FLAG_RESCUE;
        shared.owns_player = 1;
        hand_substate = shared.hand_model ? 0 : -1;
        set_camera(false);
        shared.hand_loc = fixed.out_loc;
        // Points inwards for the whole rescue, so a positive hand_vel brings the hand in and a
        // negative one takes it out. The drop relies on this value and does not set its own.
        shared.hand_dir = direction(fixed.out_loc, fixed.in_loc, shared.hand_dir);
        shared.hand_vel = fixed.grab.in_vel;
        shared.hand_accel = 0.0f;
        wait_timer = fixed.grab.in_wait_time;
        fade_substate = 8;
        fade_delay = fixed.grab.fade_start_time;
        fade_timer = fixed.grab.fade_time;
        shared.fade = 1.0f;
        if (xEntFrame* f = globals.player.frame) {
            // Every carried position is worked out from this point, so rounding errors do not pile
            // up from frame to frame.
            player_start = f->mat.pos;
            xVec3 ypr;
            xMat3x3GetEuler(&f->mat, &ypr);
            f->rot.angle = xrmod(ypr.x);
        } else {
            player_start = playerPos();
        }
        if (globals.player.model) xModelUpdate(globals.player.model, 0.001f);
        lost_chance_sent = 0;
    }

    state_enum update(xScene& scene, float& dt) override
    {
        if (!shared.hand_model) return STATE_DROP;
        runTrack(*this, hand_substate, dt, scene);
        runTrack(*this, fade_substate, dt, scene);
        // The first frame with both tracks finished reports the lost chance and stays in the grab;
        // the next one moves on to the drop. The flag keeps the report from being sent twice.
        if (hand_substate == -1 && fade_substate == -1) {
            if (lost_chance_sent) return STATE_DROP;
            lost_chance_sent = 1;
            zGameStateSwitch(eGameState_LoseChance);
        }
        // The hand is leaving in these two sub-states, so the player is shifted with it. Before
        // them he stays where he was caught.
        if (hand_substate == 6 || hand_substate == 7) {
            xVec3 pos = player_start;
            move_with_hand(pos);
            setPlayerModelPos(pos);
        }
        if (globals.player.model) xModelEval(globals.player.model);
        zEntPlayerUpdateModel();
        return STATE_GRAB;
    }

    void leave_accel()
    {
        // From v * v = 2 * a * s, the pull that reaches the leaving speed over the start distance.
        // A speed of 0.5 over 0.1 gives -1.25, reached in 0.4 seconds.
        shared.hand_accel = -fixed.grab.out_vel * fixed.grab.out_vel / (2.0f * fixed.grab.out_start_dist);
    }

    int32_t update_reorient(xScene&, float&) { return 1; }
    int32_t update_begin_wait(xScene&, float& dt)
    {
        wait_timer -= dt;
        if (wait_timer > 0.0f) return 1;
        shared.hand_shown = 1;
        return 2;
    }
    int32_t update_moving_in(xScene&, float& dt)
    {
        move_hand(dt);
        // The distance left along the direction of travel; zero or less means that the hand has
        // reached or passed its goal.
        const float r = shared.hand_dir.dot(fixed.in_loc - shared.hand_loc);
        if (r > fixed.grab.in_stop_dist) return 2;
        if (r <= 0.0f) {
            shared.hand_vel = 0.0f;
            shared.hand_loc = fixed.in_loc;
            shared.hand_accel = 0.0f;
        } else {
            // The braking that stops the hand exactly at the goal: a speed of 2 with 0.05 left
            // gives -40. The branch above keeps r from being zero here.
            shared.hand_accel = -shared.hand_vel * shared.hand_vel / (2.0f * r);
        }
        return 3;
    }
    int32_t update_stopping(xScene&, float& dt)
    {
        move_hand(dt);
        if (shared.hand_vel > 0.0f) return 3;
        // Frame steps rarely end exactly on the goal, so the hand is snapped to it once its speed
        // has run out.
        shared.hand_loc = fixed.in_loc;
        shared.hand_vel = 0.0f;
        shared.hand_accel = 0.0f;
        wait_timer = fixed.grab.out_wait_time;
        // Asking also records the talk as shown, so this is called once per grab, at the moment
        // the hand stops.
        if (assume_player_is_stupid()) {
            // A talk that does not start never reports its end: the hand
            // then only waits as it would without the talk.
            if (!shared.tutorial_box ||
                !shared.tutorial_box->start_talk(xStrHash("out_of_bounds_txt"), &callback, nullptr))
                tutorial_done = 1;
            return 5;
        }
        return 4;
    }
    int32_t update_stopped(xScene&, float& dt)
    {
        wait_timer -= dt;
        if (wait_timer > 0.0f) return 4;
        dt = waitedPart(dt, wait_timer);
        leave_accel();
        return 6;
    }
    int32_t update_tutorial(xScene&, float& dt)
    {
        wait_timer -= dt;
        // Waits for both the end of the talk and the normal pause, so a talk that is closed
        // quickly does not shorten the pause.
        if (!tutorial_done || wait_timer > 0.0f) return 5;
        dt = 0.0f;
        leave_accel();
        return 6;
    }
    int32_t update_starting(xScene&, float& dt)
    {
        move_hand(dt);
        // Leaving speeds are negative, so the hand is still speeding up while it is above
        // -out_vel. The next line removes any excess from the last step.
        if (shared.hand_vel > -fixed.grab.out_vel) return 6;
        shared.hand_vel = -fixed.grab.out_vel;
        shared.hand_accel = 0.0f;
        return 7;
    }
    int32_t update_moving_out(xScene&, float& dt)
    {
        move_hand(dt);
        // Stays at or above zero until the hand passes out_loc. With out_loc at 1.0 and a
        // direction of -1, a hand at 0.9 gives 0.1 and one at 1.02 gives -0.02, which ends the
        // track.
        if ((shared.hand_loc - fixed.out_loc).dot(shared.hand_dir) >= 0.0f) return 7;
        dt = 0.0f;
        return -1;
    }
    int32_t update_start_fade_out(xScene&, float& dt)
    {
        fade_delay -= dt;
        if (fade_delay > 0.0f) return 8;
        dt = waitedPart(dt, fade_delay);
        return 9;
    }
    int32_t update_fade_out(xScene&, float& dt)
    {
        fade_timer -= dt;
        // With a fade time of 2, half a second left gives 0.25. The lower bound holds the screen
        // at full black when the timer passes zero.
        shared.fade = std::fmax(0.0f, fade_timer / fixed.grab.fade_time);
        if (fade_timer > 0.0f) return 9;
        dt = waitedPart(dt, fade_timer);
        return -1;
    }
};

// The numbers the sub-states return are indices into this table, so moving an entry means changing
// those numbers and the tests in update().
const grab_state_type::op grab_state_type::substates[grab_state_type::kSubstates] = {
    &grab_state_type::update_reorient,       &grab_state_type::update_begin_wait,
    &grab_state_type::update_moving_in,      &grab_state_type::update_stopping,
    &grab_state_type::update_stopped,        &grab_state_type::update_tutorial,
    &grab_state_type::update_starting,       &grab_state_type::update_moving_out,
    &grab_state_type::update_start_fade_out, &grab_state_type::update_fade_out,
};

void tutorial_callback::on_stop() { owner->tutorial_done = 1; }

// Puts the player at the checkpoint and plays the grab in reverse: the hand brings him in, lets go
// and leaves while the picture returns. The hand uses entries 0 to 4 and the fade 5 and 6.
struct drop_state_type : state_type {
    int32_t hand_substate = -1;
    int32_t fade_substate = -1;
    xVec3 drop_loc = {0.0f, 0.0f, 0.0f};
    float wait_timer = 0.0f;
    float fade_delay = 0.0f;
    float fade_timer = 0.0f;

    using op = int32_t (drop_state_type::*)(xScene&, float&);
    static constexpr int kSubstates = 7;
    static const op substates[kSubstates];

    drop_state_type() : state_type(STATE_DROP) {}

    void start() override
    {
        drop_loc = globals.checkpointPos;
        hand_substate = shared.hand_model ? 0 : -1;
        shared.hand_vel = fixed.drop.in_vel;
        shared.hand_accel = 0.0f;
        shared.hand_loc = fixed.out_loc;
        fade_substate = 5;
        fade_delay = fixed.drop.fade_start_time;
        fade_timer = fixed.drop.fade_time;
        zEntPlayerReset(&globals.player);
        zEntPlayerUpdateModel();
        zEntPlayerControlOff(CONTROL_OWNER_OOB);
        globals.controlTimer = kForever;
        xScrFxStopFade();
        zCameraDisableInput();
        const float yaw = globals.checkpointYaw;
        if (xEntFrame* f = globals.player.frame) {
            f->rot.axis = {0.0f, 1.0f, 0.0f};
            f->rot.angle = yaw;
            f->vel = {0.0f, 0.0f, 0.0f};
            xMat3x3Euler(&f->mat, yaw, 0.0f, 0.0f);
            f->mat.pos = globals.checkpointPos;
            // The model has to reach the checkpoint before the camera is set up, because
            // playerPos() reads the model's matrix first.
            if (xMat4x3* m = zEntPlayer_ModelMat()) *m = f->mat;
        }
        shared_target.pos = playerPos();
        set_camera(true);
        xCameraSetTargetMatrix(&globals.camera, &shared_target);
        xCameraSetTargetOMatrix(&globals.camera, &shared_target);
        // set_camera() places the camera by its old facing. These two calls then put it behind the
        // player as he faces at the checkpoint, with zero times so that it does not glide there.
        xCameraMove(&globals.camera, 0x20, fixed.cam_dist, fixed.cam_height, kPi + yaw, 0.0f, 0.0f, 0.0f);
        xCameraLookYPR(&globals.camera, 0, yaw, fixed.cam_pitch, 0.0f, 0.0f, 0.0f, 0.0f);
    }

    state_enum update(xScene& scene, float& dt) override
    {
        if (!shared.hand_model) return STATE_IN;
        runTrack(*this, hand_substate, dt, scene);
        runTrack(*this, fade_substate, dt, scene);
        if (hand_substate == -1 && fade_substate == -1) return STATE_IN;
        // The player hangs from the hand while it arrives. From sub-state 2 on the hand moves
        // without him.
        if (hand_substate == 0 || hand_substate == 1) {
            xVec3 pos = drop_loc;
            move_with_hand(pos);
            setPlayerModelPos(pos);
        }
        if (shared.owns_player && globals.player.model) xModelEval(globals.player.model);
        return STATE_DROP;
    }

    void stop() override
    {
        // Undoes what the rescue took: control, camera, hand and fade. Clearing the rescue flag
        // allows another forced start; ownership ends in the in state's start(), which update
        // calls right after this.
        zEntPlayerControlOn(CONTROL_OWNER_OOB);
        globals.controlTimer = 1.0f;
        reset_camera();
        shared.hand_shown = 0;
        shared.fade = 1.0f;
        shared.flags &= ~FLAG_RESCUE;
    }

    int32_t update_moving_in(xScene&, float& dt)
    {
        move_hand(dt);
        const float r = shared.hand_dir.dot(fixed.in_loc - shared.hand_loc);
        if (r > fixed.drop.in_stop_dist) return 0;
        if (r <= 0.0f) {
            shared.hand_vel = 0.0f;
            shared.hand_loc = fixed.in_loc;
            shared.hand_accel = 0.0f;
        } else {
            // The same braking rule as in the grab: a speed of 0.5 with 0.1 left gives -1.25.
            shared.hand_accel = -shared.hand_vel * shared.hand_vel / (2.0f * r);
        }
        return 1;
    }
    int32_t update_stopping(xScene&, float& dt)
    {
        move_hand(dt);
        if (shared.hand_vel > 0.0f) return 1;
        shared.hand_loc = fixed.in_loc;
        shared.hand_vel = 0.0f;
        shared.hand_accel = 0.0f;
        wait_timer = fixed.drop.out_wait_time;
        return 2;
    }
    int32_t update_stopped(xScene&, float& dt)
    {
        wait_timer -= dt;
        if (wait_timer > 0.0f) return 2;
        dt = waitedPart(dt, wait_timer);
        // The defaults of 2 and 0.05 give -40, so the hand is at full leaving speed after 0.05
        // seconds.
        shared.hand_accel = -fixed.drop.out_vel * fixed.drop.out_vel / (2.0f * fixed.drop.out_start_dist);
        return 3;
    }
    int32_t update_starting(xScene&, float& dt)
    {
        move_hand(dt);
        if (shared.hand_vel > -fixed.drop.out_vel) return 3;
        shared.hand_vel = -fixed.drop.out_vel;
        shared.hand_accel = 0.0f;
        return 4;
    }
    int32_t update_moving_out(xScene&, float& dt)
    {
        move_hand(dt);
        if ((shared.hand_loc - fixed.out_loc).dot(shared.hand_dir) >= 0.0f) return 4;
        dt = 0.0f;
        return -1;
    }
    int32_t update_start_fade_in(xScene&, float& dt)
    {
        fade_delay -= dt;
        if (fade_delay > 0.0f) return 5;
        dt = waitedPart(dt, fade_delay);
        return 6;
    }
    int32_t update_fade_in(xScene&, float& dt)
    {
        fade_timer -= dt;
        // Rises as the timer falls: 0.375 left of 1.5 gives 0.75. The upper bound matters on the
        // last step, when the timer may be negative.
        shared.fade = std::fmin(1.0f, 1.0f - fade_timer / fixed.drop.fade_time);
        if (fade_timer > 0.0f) return 6;
        dt = waitedPart(dt, fade_timer);
        return -1;
    }
};

// Order matters here as in the grab's table, since the sub-states return these positions.
const drop_state_type::op drop_state_type::substates[drop_state_type::kSubstates] = {
    &drop_state_type::update_moving_in,     &drop_state_type::update_stopping,
    &drop_state_type::update_stopped,       &drop_state_type::update_starting,
    &drop_state_type::update_moving_out,    &drop_state_type::update_start_fade_in,
    &drop_state_type::update_fade_in,
};

// Distance along the camera's view direction, not the straight-line distance.
float cameraDepth(const xVec3& pos)
{
    const xMat4x3& c = globals.camera.mat;
    return (pos - c.pos).dot(c.at);
}

}  // namespace

state_type* make_in_state() { return new in_state_type; }
state_type* make_out_state() { return new out_state_type; }
state_type* make_grab_state() { return new grab_state_type; }
state_type* make_drop_state() { return new drop_state_type; }

bool player_out_of_bounds()
{
    const xSurface* surf = sFloorSurface;
    // No floor surface and a running cutscene both count as in bounds, so neither can start or
    // continue the countdown.
    if (!surf || (globals.controlOffMask & CONTROL_OWNER_CUTSCENE) || !zSurfaceOutOfBounds(surf)) return false;
    update_max_out_time(*surf);
    return true;
}

void update_max_out_time(const xSurface& surf)
{
    float d = zSurfaceGetOutOfBoundsDelay(&surf);
    if (d < 0.0f) d = fixed.out_time;
    // Keeps the time already spent when the delay changes. With 5 of 9 seconds left and a new
    // delay of 6, the timer becomes 2, so 4 seconds still count as used. A negative delay stands
    // for the general out_time.
    shared.out_timer -= shared.max_out_time - d;
    shared.max_out_time = d;
}

void move_hand(float dt)
{
    // Uses the speed from before this step, which makes the path exact under constant
    // acceleration: speed 2, acceleration -40 and a step of 0.02 move the hand by 0.032 and leave
    // a speed of 1.2.
    const float d = shared.hand_vel * dt + 0.5f * shared.hand_accel * dt * dt;
    shared.hand_vel += shared.hand_accel * dt;
    shared.hand_loc += shared.hand_dir * d;
}

// Scaling by depth turns a screen offset into a world distance, so the same d looks the same size
// however far away the point is.
void move_up(xVec3& pos, float d) { pos += globals.camera.mat.up * (d * cameraDepth(pos)); }

void move_right(xVec3& pos, float d) { pos += globals.camera.mat.right * (d * cameraDepth(pos) * kAspect); }

void move_with_hand(xVec3& pos)
{
    // Both offsets are zero with the hand at in_loc, which leaves pos as it was given.
    move_up(pos, fixed.in_loc.y - shared.hand_loc.y);
    move_right(pos, fixed.in_loc.x - shared.hand_loc.x);
}

void set_camera(bool instant)
{
    // The camera follows this still point instead of the player's matrix, so it does not chase the
    // model while the hand carries it.
    xMat4x3Identity(&shared_target);
    shared_target.pos = playerPos();
    xCamera* cam = &globals.camera;
    xCameraSetTargetMatrix(cam, &shared_target);
    xCameraSetTargetOMatrix(cam, &shared_target);
    zCameraDisableInput();
    zCameraSetBbounce(0);
    zCameraSetLongbounce(0);
    zCameraSetHighbounce(0);
    zCameraDisableTracking(CO_OOB);
    xCameraDoCollisions(0, 6);
    const float t = instant ? 0.0f : 0.3f;
    const float a = instant ? 0.0f : 0.1f;
    // Half a turn from the current facing is the side the camera already looks from, so it closes
    // in without swinging round the player.
    const float y0 = std::atan2(cam->mat.at.x, cam->mat.at.z);
    cam->pcur = kPi + y0;
    xCameraMove(cam, 0x28, fixed.cam_dist, fixed.cam_height, kPi + y0, t, a, a);
    xVec3 dir = shared_target.pos - cam->mat.pos;
    const float len = dir.length();
    // A camera exactly on the target has no direction to it, so its present facing is used and the
    // division by zero is avoided.
    dir = len > 0.0f ? dir * (1.0f / len) : cam->mat.at;
    xCameraLookYPR(cam, 0, std::atan2(dir.x, dir.z), fixed.cam_pitch, 0.0f, t, a, a);
    zCameraTweakGlobal_Init();
}

void reset_camera()
{
    xMat4x3* f = xEntGetFrame(&globals.player);
    // Points the camera back at the player's own frame, so that it follows him again once input,
    // tracking and collisions are turned on below.
    xCameraSetTargetMatrix(&globals.camera, f);
    xCameraSetTargetOMatrix(&globals.camera, f);
    zCameraEnableInput();
    zCameraEnableTracking(CO_OOB);
    xCameraDoCollisions(1, 6);
    zCameraTweakGlobal_Init();
}

}  // namespace oob_state
