#pragma once
// The bungee ride's record, states, assets and tuning, shared by its files
// and its tests.
#include <cstddef>
#include <cstdint>

#include "engine/math/xMath3.h"
#include "game/player/zEntPlayerBungeeState.h"

struct xAnimSingle;
struct xAnimTransition;
struct xCollis;
struct xEnt;
struct xEnv;
struct xSphere;
struct xModelInstance;

namespace bungee_state {

enum state_enum : int32_t { STATE_ATTACHING = 0, STATE_HANGING = 1, MAX_STATE = 2 };

// Bits of shared_type::flags.
enum : uint32_t {
    FLAG_READY = 0x3,
    FLAG_ACTIVE = 0x4,
    FLAG_HANGING = 0x8,
    FLAG_FADING_IN = 0x20,
    FLAG_FADING_OUT = 0x40,
};

// The hook asset as stored (after the swap), 140 bytes; its links follow.
struct hook_asset {
    uint8_t header[16];
    uint32_t entity;
    xVec3 offset;
    float detect_radius;
    float attach_time;
    float drop_off_radius;
    float drop_off_time;
    float detach_pull;
    float unused0[2];
    struct {
        float frequency, gravity, dive, min_dist, max_dist, damp;
    } vertical;
    struct {
        float max_dist;
    } horizontal;
    struct {
        float rest_dist, view_angle, offset, offset_dir, turn_speed, vel_scale, roll_speed;
    } camera;
    uint32_t unused1[3];
    struct {
        float hit_loss, damage_velocity, hit_velocity;
    } collision;
};
static_assert(sizeof(hook_asset) == 140, "hook assets are 140 bytes");
static_assert(offsetof(hook_asset, vertical) == 0x3C && offsetof(hook_asset, camera) == 0x58 &&
                  offsetof(hook_asset, collision) == 0x80,
              "hook asset field offsets");

// The drop-point asset: the header, the id of its 12-byte position marker
// and two values kept with the chosen point.
struct drop_asset {
    uint8_t header[16];
    uint32_t marker;
    uint32_t value0;
    float value1;
};
static_assert(sizeof(drop_asset) == 0x1C, "drop assets are 28 bytes");

struct state_type {
    state_enum type;
    explicit state_type(state_enum t) : type(t) {}
    virtual ~state_type() = default;
    virtual void start() {}
    virtual void stop() {}
    // The next state, its own type to stay or -1 to end the ride; dt may be
    // lowered to hand the rest of the frame on.
    virtual int32_t update(xScene& scene, float& dt) = 0;
    virtual void render() {}
};

constexpr int kMaxHooks = 8;
constexpr int kMaxDrops = 32;

struct shared_type {
    uint32_t flags;
    state_type* state;
    state_type* states[MAX_STATE];
    xAnimTransition* mount;
    xAnimTransition* fall;
    xAnimTransition *dive, *undive, *top, *untop, *bottom, *unbottom, *hit;
    hook_type* hook;
    hook_type* hooks[kMaxHooks];
    int32_t hooks_size;
    const drop_asset* drops[kMaxDrops];
    xVec3 drop_locs[kMaxDrops];
    int32_t drops_size;
    xModelInstance* player_model;
    xModelInstance* seat_model;
    xModelInstance* underwear_model;
    xVec3 hook_loc;
    xVec3 drop_loc;
    uint32_t drop_value0;
    float drop_value1;
    float post_ride_timer;
    uint32_t anim_flags;
};

struct fixed_type {
    float bottom_anim_frac, top_anim_frac, bottom_anim_time, top_anim_time, hit_anim_time;
    float damage_rot, death_time, vel_blur, fade_dist, player_radius, hook_fade_alpha, hook_fade_time;
    struct {
        float edge_zone, sway, decay;
    } horizontal;
    struct {
        float time, anim_out_time, min_dist, max_dist;
    } dive;
    struct {
        float speed;
    } camera;
    struct {
        float spring, decay;
    } turn;
};

extern shared_type shared;
extern fixed_type fixed;
extern xVec3 tweak_cord_off;

void default_settings();
void init_cache();
void cache_hook(hook_type& hook);
void cache_drop(const xDynAsset& asset, uint32_t size);
int32_t find_nearest_hook(const xVec3& p);
bool find_drop_off();
void update_hook_loc();
void trigger(uint32_t event);
xModelInstance* get_hook_model();
void fade_hook_out();
void fade_hook_in();
void fade_hook_reset();
void fade_hook_update(float dt);
void play_sound(int group, float delay);
void stop_sound(int group);
void set_volume(int group, float volume);
void stop();
bool landed();

// The ride's models (the cord is the title character's underwear part).
void init_models();
void show_models();
void hide_models();
void render_player(bool with_cord);
void move_wedgie(const xVec3& hook_loc);

// The hanging state's record and its spring; the state itself lives in its
// own file.
// An entity the swept sphere touches this frame and its contacts so far.
struct ent_info {
    xEnt* ent;
    int32_t hits;
};
// The world's part of the frame's contacts.
struct env_info {
    const xEnv* env;
    uint8_t touched;
    int32_t hits;
};
constexpr int kMaxCollideEnts = 256;
constexpr int kMaxRepaths = 8;

struct hanging_state : state_type {
    using state_type::state_type;
    xVec3 loc = {0.0f, 0.0f, 0.0f};  // relative to the hook
    xVec3 vel = {0.0f, 0.0f, 0.0f};
    xVec3 last_loc = {0.0f, 0.0f, 0.0f};
    float dive_timer = 0.0f, heading = 0.0f, turn_vel = 0.0f;
    xVec2 stick = {0.0f, 0.0f};
    float stick_angle = 0.0f, stick_mag = 0.0f, control_scale = 1.0f;
    uint8_t detaching = 0;
    xVec3 drop_vel = {0.0f, 0.0f, 0.0f};
    float top_speed = 0.0f;
    uint8_t dead = 0;
    float damage_time = 0.0f, damage_duration = 1.0f;
    uint8_t diving = 0, dive_allowed = 0;
    uint32_t last_health = 0;
    float detach_time = 0.0f, detach_duration = 0.0f;
    hook_asset hook = {};
    // The converted vertical properties: the spring gravity g, the dive push,
    // the damping ratio, the top and bottom heights below the hook.
    float g = 0.0f, dive = 0.0f, damp = 0.0f, top = 0.0f, bottom = 0.0f;
    float pull = 0.0f;
    float rest = 0.0f, max_energy = 0.0f, k = 0.0f, decay = 0.0f, freq = 0.0f;
    float camera_vel_scale = 0.0f;
    // The ride's camera: its place relative to the hook, its direction, the
    // roll left to take out, the hook's camera group (angles in radians) and
    // the glide back to the follow camera's place on a detach.
    xVec3 cam_loc = {0.0f, 0.0f, 0.0f};
    xVec3 cam_dir = {0.0f, 0.0f, 1.0f};
    float roll = 0.0f, roll_keep = 1.0f;
    float rest_dist = 0.0f, view = 0.0f, offset = 0.0f, offset_dir = 0.0f, turn_speed = 0.0f, roll_speed = 0.0f;
    xVec3 detach_cam_from = {0.0f, 0.0f, 0.0f}, detach_cam_to = {0.0f, 0.0f, 0.0f};
    xQuat detach_rot_from = {}, detach_rot_to = {};
    float hit_loss = 0.0f, damage_vel = 0.0f, hit_vel = 0.0f;
    ent_info ents[kMaxCollideEnts] = {};
    int32_t ents_size = 0;
    env_info env = {};
    // The passes of the last update_collision.
    int32_t repaths = 0;

    float energy(float y, float v) const;
    float spring_velocity(float y, float v, float e) const;
    void reset_props_vertical();
    void recompute_damping();
    void multiply_dampening(float m);
    void calc_movement(float& y, float& v, float dt) const;
    void reset_props_camera();
    void reset_props_collision();
    float view_angle() const;
    void check_damage(bool from_collision);
    void ouchie(bool from_collision);
    void short_drop_sudden_stop();
    void init_camera();
    void update_camera(float dt);
    void update_camera_direction(float dt);
    void rotate_camera();
    void interpolate_camera_loc(const xVec3& target, float dt);
    bool update_free_look(float dt);
    void start_detach_camera();
    void update_detach_camera(float dt);
    void update_collision(xScene& scene, float dt);
    void collide_start(xScene& scene);
    bool repath(xScene& scene);
    bool ents_repath(xScene& scene);
    bool env_repath(xScene& scene);
    bool boundary_repath(xScene& scene);
    bool hit_boundary(xVec3& n, xVec3& push, const xVec3& p) const;
    bool collide(xCollis& coll, const xSphere& sphere, xEnt& ent) const;
    float trigger_collision(ent_info& entry, float speed, const xCollis& coll);
    void trigger_collision(env_info& e, float speed, const xCollis& coll);
    xSphere player_bound() const;
    void update_animation(float dt);
};

// The entity test of the ride's collision: both masks take the player, the
// sphere meets the bound and, for per-triangle entities, the model.
bool sphere_hits_ent(const xSphere& sphere, xEnt& ent, xCollis* coll);
// One axis of the allowed box: the normal component and the push back in.
bool clip_nearest(float& n, float& push, float value, float min, float max);
// The mount's test: the ride starts the transition itself, never the table.
uint32_t check_anim_start(xAnimTransition*, xAnimSingle*, void*);
// The hit reaction's exits.
uint32_t check_anim_hit_to_dive(xAnimTransition*, xAnimSingle*, void*);
uint32_t check_anim_hit_to_top(xAnimTransition*, xAnimSingle*, void*);
uint32_t check_anim_hit_to_bottom(xAnimTransition*, xAnimSingle*, void*);
uint32_t check_anim_hit_to_cycle(xAnimTransition*, xAnimSingle*, void*);
uint32_t check_anim_hit_to_death(xAnimTransition*, xAnimSingle*, void*);

// The velocity that carries a body from `from` to `to` in t seconds under
// the gravity.
xVec3 calc_drop_off_velocity(const xVec3& from, const xVec3& to, float gravity, float t);

state_type* make_attaching_state();
state_type* make_hanging_state();

}  // namespace bungee_state
