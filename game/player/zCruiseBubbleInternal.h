#pragma once
// The bubble missile's record, settings, states and helpers, shared by its
// files and its tests.
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/player/zCruiseBubble.h"

struct xAnimSingle;
struct xAnimState;
struct xAnimTable;
struct xAnimTransition;
struct xEnt;
struct xModelInstance;
struct xScene;
struct RpAtomic;
struct xModelAssetParam;

namespace cruise_bubble {

enum state_enum : int32_t {
    STATE_INVALID = -1,
    PLAYER_HALT,
    PLAYER_AIM,
    PLAYER_FIRE,
    PLAYER_WAIT,
    MISSLE_APPEAR,
    MISSLE_FLY,
    MISSLE_EXPLODE,
    CAMERA_AIM,
    CAMERA_SEIZE,
    CAMERA_ATTACH,
    CAMERA_SURVEY,
    CAMERA_RESTORE,
    MAX_STATE
};

enum thread_enum : int32_t { THREAD_PLAYER, THREAD_MISSLE, THREAD_CAMERA, MAX_THREAD };

// Bits of shared_type::flags.
enum : uint32_t {
    FLAG_ENABLED = 0x1,
    FLAG_INITIALISED = 0x2,
    FLAG_DRAWN = 0x4,
    FLAG_FLYING = 0x8,
    FLAG_ACTIVE = 0x10,
    FLAG_AIMING = 0x20,
    FLAG_EXPLODING = 0x40,
    FLAG_TRAIL = 0x80,
    FLAG_TRAIL_RESTART = 0x100,
    FLAG_CHEAT = 0x200,
};

struct state_type {
    state_enum type;
    explicit state_type(state_enum t) : type(t) {}
    virtual ~state_type() = default;
    virtual void start() {}
    virtual void stop() {}
    // The state to be in after this frame: its own to stay, -1 to end the
    // thread.
    virtual state_enum update(float dt) = 0;
    virtual void render() {}
    virtual void abort() {}
};

constexpr int kMaxHits = 32;

struct shared_type {
    uint32_t flags;
    state_type* state[MAX_THREAD];
    state_type* states[MAX_STATE];
    xVec2 last_stick, stick;
    xVec3 hit_loc, hit_norm;
    xModelInstance* missle_model;
    xEnt* hits[kMaxHits];
    int32_t hits_size;
    uint32_t player_health;
    xVec3 player_motion;
    float fov;
    float dialog_freq;
    float trail_sample_time, trail_bubble_time;
    xMat4x3 trail_mat;
    xQuat trail_rot;
    void* droplet_asset;
    // The player's animation states and the transitions the states start,
    // of the table they were built in.
    xAnimTable* player_table;
    xAnimState* astate_aim;
    xAnimState* astate_fire;
    xAnimState* astate_idle;
    xAnimTransition* atran_aim;
    xAnimTransition* atran_fire;
    xAnimTransition* atran_idle;
    xAnimTransition* atran_end;
    // The missile's own.
    xAnimState* missle_fire;
    xAnimState* missle_fly;
    xAnimTransition* missle_fire_fly;
    // The scene the mode runs in this frame.
    xScene* scene;
};

// The settings, in the order of their keys; angles in radians.
struct tweak_group {
    float aim_delay, player_halt_time, player_aim_turn_speed, player_aim_anim_delta, player_fire_delay_wand;
    float missle_life, missle_hit_dist, missle_crash_angle, missle_collide_twist;
    int32_t missle_hit_tests;
    float missle_appear_delay_show, missle_appear_delay_fly;
    xVec3 missle_appear_offset;
    float fly_accel, fly_max_vel, fly_engine_pitch_max, fly_engine_pitch_sensitivity, fly_flash_interval;
    float turn_xdelta, turn_ydelta, turn_xdecay, turn_ydecay, turn_ybound, turn_roll_frac;
    float explode_hit_radius, explode_hit_duration;
    float camera_aim_dist, camera_aim_height, camera_aim_pitch, camera_aim_accel, camera_aim_max_vel;
    float camera_aim_stick_decel, camera_aim_stick_accel, camera_aim_stick_max_vel, camera_aim_turn_speed;
    float seize_delay, seize_blend_time, seize_fade_dist, seize_hide_dist, seize_fov;
    float survey_duration, survey_min_duration, survey_min_dist, survey_cut_dist, survey_drift_dist;
    float survey_drift_softness, survey_jerk_offset, survey_jerk_deflect;
    float restore_control_delay;
    float env_alpha, env_coeff;
    uint32_t env_texture;
    float fresnel_alpha, fresnel_coeff;
    uint32_t fresnel_texture;
    float reticle_dist_min, reticle_dist_max, reticle_ang_show, reticle_ang_hide, reticle_delay_retarget;
    float trail_sample_rate, trail_bubble_rate, trail_bubble_emit_radius, trail_wake_emit_radius;
    uint32_t blast_emit;
    float blast_radius, blast_vel, blast_rand_vel;
    float droplet_dist_min, droplet_dist_max;
    uint32_t droplet_emit_min, droplet_emit_max;
    float droplet_vel_min, droplet_vel_max, droplet_vel_perturb, droplet_vel_angle, droplet_rot_vel_max;
    float hud_glow_size, hud_time_fade, hud_time_glow, hud_wind_size, hud_wind_du, hud_wind_dv;
    float hud_reticle_size, hud_target_size;
    int32_t hud_timer_font;
    float hud_timer_font_width, hud_timer_font_height, hud_timer_x, hud_timer_y, hud_timer_glow_size;
    float dialog_freq, dialog_decay, dialog_min_freq;
};

extern shared_type shared;
extern tweak_group normal_tweak, cheat_tweak;
extern tweak_group* current_tweak;

// The settings from a model's parameter block (null: every default), and the
// cheat set over them.
void load_settings(const xModelAssetParam* params, uint32_t size);

// Framework.
void set_state(thread_enum thread, state_enum s);
void update_state(xScene* scene, float dt);
void kill();
bool check_launch();
void launch();
uint32_t play_sound(int32_t index, float volume);
uint32_t play_sound(int32_t index, float volume, const xVec3& pos);
void stop_sound(int32_t index, uint32_t handle = 0);
void set_pitch(int32_t index, float pitch, uint32_t handle = 0);
void signal_event(uint32_t event);
void notify_triggers(xScene* scene, const xSphere& sphere, const xVec3& vel);
void exit_triggers(xScene* scene);
void start_damaging();
bool can_damage(xEnt* ent);
bool was_damaged(xEnt* ent);
void damage_entity(xEnt& ent, const xVec3& loc, const xVec3& dir, const xVec3& normal, float radius,
                   bool explosive);
xMat4x3& get_player_mat();
xVec3& get_player_loc();
bool in_state(thread_enum thread, state_enum s);

// The player thread and the animations.
state_type* make_player_state(state_enum s);
// The 37 animation states the trigger starts the mode from.
extern const char* const start_anim_states[37];
// The aim's test: the aim state starts the transition itself.
uint32_t check_anim_aim(xAnimTransition*, xAnimSingle*, void*);
void show_wand();
void hide_wand();

// The missile thread.
state_type* make_missle_state(state_enum s);
void init_missle_model();
void show_missle();
void hide_missle();
xMat4x3& get_missle_mat();
void update_missle(xScene* scene, float dt);
void render_missle();
void init_explode_decal();
void reset_explode_decal();
void init_shrapnel();
float fly_life();
float fly_speed();
void fly_set_life(float life);
float explode_time();
float explode_radius();
// The droplets' cells on the cap around the hit normal.
struct quadrant_zone {
    uint32_t index, mask, columns;
    float dy, dx;
};
extern quadrant_zone qzone;
void reset_quadrants(uint32_t n, float angle);
// The next cell's cosine and azimuth ranges; false when none is left.
bool get_next_quadrant(float& c0, float& c1, float& a0, float& a1);
uint32_t droplet_count();

// The missile's path, newest first, for the survey camera.
struct missle_record_data {
    xVec3 loc;
    float roll;
};
struct missle_record_queue {
    static constexpr uint32_t kSlots = 128;
    missle_record_data slot[kSlots];
    uint32_t front = 0, end = 0;
    uint32_t size() const { return (end - front) % kSlots; }
    bool full() const { return size() == kSlots - 1; }
    void reset() { front = end = 0; }
    void push_front(const missle_record_data& d)
    {
        front = (front + kSlots - 1) % kSlots;
        slot[front] = d;
    }
    void pop_back() { end = (end + kSlots - 1) % kSlots; }
    const missle_record_data& operator[](uint32_t i) const { return slot[(front + i) % kSlots]; }
};
extern missle_record_queue missle_record;

// The camera thread.
state_type* make_camera_state(state_enum s);
void capture_camera();
void release_camera();
bool camera_taken();

// The look: trail, model, overlay.
void start_trail();
void stop_trail();
void update_trail(float dt);
void init_wake_ribbons();
void reset_wake_ribbons();
RpAtomic* custom_bubble_render(RpAtomic* atomic);
xModelInstance* load_model(uint32_t id);
void init_hud();
void show_hud();
void hide_hud();
void flash_hud();
void update_hud(float dt);
void render_hud();
void check_lock_target(const xVec3* p);
int32_t hud_gizmos();
// The text of the flight's remaining time.
void format_timer(char (&out)[16], float life);

}  // namespace cruise_bubble
