#pragma once
// The out-of-bounds rescue's record, states and tuning, shared by its files
// and its tests.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztextbox.h"

struct xModelInstance;
struct xSurface;

namespace oob_state {

enum state_enum : int32_t { STATE_IN = 0, STATE_OUT = 1, STATE_GRAB = 2, STATE_DROP = 3, MAX_STATE = 4 };

// Bits of shared_type::flags.
enum : uint32_t {
    FLAG_ENABLED = 0x1,
    FLAG_INITIALISED = 0x2,
    FLAG_RESCUE = 0x4,         // grab and drop
    FLAG_FORCE_PENDING = 0x8,  // a forced start waits for the cutscene to end
};

struct state_type {
    state_enum type;
    explicit state_type(state_enum t) : type(t) {}
    virtual ~state_type() = default;
    virtual void start() {}
    virtual void stop() {}
    // The next state; its own type to stay. dt may be lowered to hand only
    // part of the frame on.
    virtual state_enum update(xScene& scene, float& dt) = 0;
};

struct shared_type {
    uint32_t flags;
    state_type* state;
    uint8_t owns_player;
    state_type* states[MAX_STATE];
    float out_timer;
    float max_out_time;
    float reset_timer;
    xModelInstance* hand_model;
    xVec2 hand_loc;
    xVec2 hand_dir;
    float fade;  // 1 clear, 0 black
    uint8_t hand_shown;
    float hand_vel;
    float hand_accel;
    ztalkbox* tutorial_box;
};

struct grab_fixed {
    float in_wait_time, in_vel, in_stop_dist, out_wait_time, out_vel, out_start_dist, fade_start_time, fade_time;
};
struct drop_fixed {
    float in_vel, in_stop_dist, out_wait_time, out_vel, out_start_dist, fade_start_time, fade_time;
};

struct fixed_type {
    char hand_model[64];
    float out_time, reset_time;
    float cam_dist, cam_height, cam_pitch;  // pitch in radians
    float reorient_time;
    xVec2 in_loc, out_loc;
    grab_fixed grab;
    drop_fixed drop;
    xVec2 hand_size;
    xVec3 hand_ypr;  // radians
};

extern shared_type shared;
extern fixed_type fixed;
extern xMat4x3 shared_target;

// Times and distances the rescue divides by are kept at least this large.
constexpr float kMinDivisor = 0.001f;

// The settings' defaults, as an empty settings file gives them.
void default_settings();
// The player stands on out-of-bounds ground (and takes that ground's delay).
bool player_out_of_bounds();
void update_max_out_time(const xSurface& surf);
void move_hand(float dt);
void move_up(xVec3& pos, float d);
void move_right(xVec3& pos, float d);
// pos moved so that the player keeps the screen offset from the hand he has
// with the hand at "in_loc".
void move_with_hand(xVec3& pos);
void set_camera(bool instant);
void reset_camera();

// The tutorial talk: whether to show it now (and record that it was).
bool assume_player_is_stupid();
// The shown flags of the six tutorial rows (row 0: anywhere).
uint8_t* tutorial_shown();

// The state objects, made once.
state_type* make_in_state();
state_type* make_out_state();
state_type* make_grab_state();
state_type* make_drop_state();

}  // namespace oob_state
