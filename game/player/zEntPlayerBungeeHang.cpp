// The second state of a bungee ride: the player bounces below the hook on a
// damped spring, sways and turns by the stick, dives, is hurt, and on the B
// button is pulled up to the hook and thrown onto the nearest drop point.
#include <cmath>
#include <cstring>

#include "engine/collision/xBound.h"
#include "engine/debug/xDebug.h"
#include "engine/collision/xQuickCull.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/shell/zMusic.h"
#include "game/text/ztextbox.h"
#include "game/worldobj/zEntPickup.h"
#include "platform/scrfx/iScrFX.h"

namespace bungee_state {
namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t kPadA = 0x10000;
constexpr uint32_t kPadB = 0x80000;
constexpr uint32_t kEventDismount = 33;
constexpr uint32_t kEventPlayerDeath = 51;
constexpr uint32_t kBaseTextBox = 51;
constexpr float kDefaultPlayerRadius = 0.5f;

// Looked up by name on every call. The base type is checked before the cast, and callers must cope
// with null when the scene has no such box.
ztextbox* helpBox()
{
    xBase* b = zSceneFindObject(xStrHash("TEXTBOX_BUNGEE_HELP"));
    return b && b->baseType == kBaseTextBox ? reinterpret_cast<ztextbox*>(b) : nullptr;
}

void setBoundRadius(float r)
{
    if (globals.player.bound.type == k_XBOUNDTYPE_SPHERE) globals.player.bound.sph.r = r;
}

// start() sets up the ride, update() runs once per frame and returns -1 when the ride is over, and
// stop() undoes the setup. loc, last_loc and cam_loc are relative to shared.hook_loc, so the whole
// ride moves along with the hook.
struct hanging_state_type : hanging_state {
    hanging_state_type() : hanging_state(STATE_HANGING) {}

    xVec3 to_world(const xVec3& p) const { return p + shared.hook_loc; }

    void start() override
    {
        show_help();
        diving = 0;
        allow_dive(false);
        // The baseline against which check_damage() notices lost health.
        last_health = globals.health;
        dead = 0;
        damage_time = 0.0f;
        damage_duration = 1.0f;
        globals.hurtTimer = 0.0f;
        detaching = 0;
        drop_vel = {0.0f, 0.0f, 0.0f};
        show_models();
        update_hook_loc();
        shared.flags |= FLAG_HANGING;
        zCameraDisableTracking(CO_BUNGEE);
        xCameraDoCollisions(0, 4);
        globals.controlTimer = 0.0f;
        shared.anim_flags = 0;
        // Has to come before the reset_props calls, which read this copy and not the asset.
        std::memcpy(&hook, shared.hook->asset, sizeof hook);
        update_hook_loc();
        // First of the three resets: it derives g for the pull, and top_speed for the camera and
        // the collision limits.
        reset_props_vertical();
        // g is negative for a positive gravity setting, so the sign is turned to make pull a
        // positive acceleration.
        pull = hook.detach_pull * -g;
        reset_props_camera();
        xEntFrame* f = globals.player.frame;
        loc = f->mat.pos - shared.hook_loc;
        last_loc = loc;
        // The speed the player arrives with carries over into the spring.
        vel = f->vel;
        dive_timer = 0.0f;
        // Uses view to work out the starting roll, so the camera properties must be set by now.
        init_camera();
        xVec3 ypr = {0.0f, 0.0f, 0.0f};
        if (const xMat4x3* m = zEntPlayer_ModelMat()) xMat3x3GetEuler(m, &ypr);
        heading = ypr.x;
        turn_vel = 0.0f;
        reset_props_collision();
        add_hook_tweaks();
        // stop() puts the default radius back.
        setBoundRadius(fixed.player_radius);
        if (shared.mount && shared.player_model && shared.player_model->anim)
            xAnimPlayStartTransition(shared.player_model->anim, shared.mount);
        play_sound(0, 0.0f);
        play_sound(1, 0.0f);
        // Its volume follows the speed through update_sound(), and stop() ends it.
        play_sound(5, 0.0f);
        zMusicSetVolume(0.5f, 1.0f);
    }

    int32_t update(xScene& scene, float& dt) override
    {
        const _tagxPad* pad = globals.activePad;
        const uint32_t pressed = pad ? pad->pressed : 0;
        // Checked before anything else, so the pull towards the hook begins in the very frame of
        // the press. Without a drop point the press is ignored.
        if ((pressed & kPadB) && !dead && !detaching && find_drop_off()) start_detaching();
        // From here on the spring, the stick, the collision and the damage are all left out.
        if (detaching) return detach_update(dt);
        globals.hurtTimer -= dt;
        damage_time -= dt;
        update_hook_loc();
        control_scale = 1.0f;
        // Control comes back gradually after a hurt: with a duration of 2 and 1.5 left it is 0.25.
        // Death sets the duration to 0, which selects the fixed 0.1 and avoids the division.
        if (damage_time > 0.0f)
            control_scale = damage_duration <= 0.0f ? 0.1f : (damage_duration - damage_time) / damage_duration;
        if (dead || !pad) {
            stick = {0.0f, 0.0f};
            stick_angle = stick_mag = 0.0f;
        } else {
            stick_mag = control_scale * pad->analog[0].mag;
            // Measured against the hook's view angle, which the camera keeps up on the screen, so
            // the stick's directions match the picture.
            stick_angle = pad->analog[0].ang - view_angle();
            stick = {stick_mag * std::cos(stick_angle), stick_mag * std::sin(stick_angle)};
        }
        // Must be stored before the movement: collide_start() sweeps from last_loc to loc.
        last_loc = loc;
        update_heading(dt);
        update_vmovement(dt, pressed);
        update_hmovement(dt);
        update_animation(dt);
        update_camera(dt);
        xQuickCullForBound(&globals.player.bound.qcd, &globals.player.bound);
        update_collision(scene, dt);
        // Catches health lost by other means than ouchie(), which has already brought last_health
        // up to date for its own hits.
        check_damage(false);
        // Only after the collision, so that the frame, the model and the bound receive the
        // corrected position.
        place_player();
        update_sound();
        update_blur();
        zEntPickup_CheckAllPickupsAgainstPlayer(&scene, dt);
        // short_drop_sudden_stop() set the timer to 20, so the body keeps swinging until it has
        // run out.
        if (dead && globals.hurtTimer <= 0.0f) {
            zCameraEnableTracking(CO_BUNGEE);
            return -1;
        }
        return STATE_HANGING;
    }

    void stop() override
    {
        iCameraSetBlurriness(0.0f);
        hide_help();
        shared.flags &= ~FLAG_HANGING;
        shared.post_ride_timer = hook.drop_off_time;
        zEntPlayerControlOff(CONTROL_OWNER_BUNGEE);
        hide_models();
        // The throw was worked out from the hook's position, so the player must leave from exactly
        // there.
        if (xMat4x3* m = zEntPlayer_ModelMat()) m->pos = shared.hook_loc;
        if (xEntFrame* f = globals.player.frame) {
            f->mat.pos = shared.hook_loc;
            // Still zero from start() if the ride ended without a detach.
            f->vel = drop_vel;
        }
        setBoundRadius(kDefaultPlayerRadius);
        if (shared.fall && shared.player_model && shared.player_model->anim)
            xAnimPlayStartTransition(shared.player_model->anim, shared.fall);
        stop_sound(5);
        zMusicSetVolume(1.0f, 1.0f);
        zCameraEnableTracking(CO_BUNGEE);
        // The tweaks hold pointers into this state, so they must not outlive the ride.
        xDebugRemoveTweak("Bungee|Hook");
        trigger(kEventDismount);
        if (shared.hook && shared.hook->entity) {
            // Clears the bit that sphere_hits_ent() demands, so the hook's entity no longer counts
            // as something the player can strike.
            shared.hook->entity->chkby &= ~0x10;
            shared.hook->entity->penby &= ~0x10;
        }
    }

    void render() override { render_player(true); }

    // The hook's properties as debug tweaks, on the ride's own copy of them
    // (the asset itself stays read-only); each group's callback derives its
    // values again.
    void add_hook_tweaks()
    {
        // Lambdas without captures convert to plain function pointers; the state itself arrives as
        // the context registered below.
        static void (*const vertical)(void*) = [](void* c) { static_cast<hanging_state_type*>(c)->reset_props_vertical(); };
        static void (*const camera)(void*) = [](void* c) { static_cast<hanging_state_type*>(c)->reset_props_camera(); };
        static void (*const collision)(void*) = [](void* c) {
            static_cast<hanging_state_type*>(c)->reset_props_collision();
        };
        const struct {
            const char* label;
            float* value;
            float lo, hi;
            // Null where nothing is derived: the horizontal distance is read straight from hook
            // whenever it is needed.
            void (*cb)(void*);
        } tweaks[] = {
            {"Bungee|Hook|Vertical Frequency", &hook.vertical.frequency, 0.1f, 100.0f, vertical},
            {"Bungee|Hook|Vertical Gravity", &hook.vertical.gravity, 0.1f, 1000.0f, vertical},
            {"Bungee|Hook|Vertical Dive Strength", &hook.vertical.dive, 0.0f, 10000.0f, vertical},
            {"Bungee|Hook|Vertical Min Distance", &hook.vertical.min_dist, 0.5f, 100.0f, vertical},
            {"Bungee|Hook|Vertical Max Distance", &hook.vertical.max_dist, 0.5f, 500.0f, vertical},
            {"Bungee|Hook|Vertical Dampening", &hook.vertical.damp, 0.0f, 1.0f, vertical},
            {"Bungee|Hook|Horizontal Max Distance", &hook.horizontal.max_dist, 0.0f, 100.0f, nullptr},
            {"Bungee|Hook|Camera Rest Distance", &hook.camera.rest_dist, 1.0f, 200.0f, camera},
            {"Bungee|Hook|Camera View Angle", &hook.camera.view_angle, 0.0f, 360.0f, camera},
            {"Bungee|Hook|Camera Offset", &hook.camera.offset, 0.0f, 100.0f, camera},
            {"Bungee|Hook|Camera Offset Direction", &hook.camera.offset_dir, 0.0f, 360.0f, camera},
            {"Bungee|Hook|Camera Turn Speed", &hook.camera.turn_speed, 0.0f, 1.0f, camera},
            {"Bungee|Hook|Camera Velocity Scale", &hook.camera.vel_scale, 0.0f, 1000.0f, camera},
            {"Bungee|Hook|Camera Roll Speed", &hook.camera.roll_speed, 0.0f, 1.0f, camera},
            {"Bungee|Hook|Collide Hit Loss", &hook.collision.hit_loss, 0.0f, 1.0f, collision},
            {"Bungee|Hook|Collide Damage Velocity", &hook.collision.damage_velocity, 0.0f, 1.0f, collision},
            {"Bungee|Hook|Collide Hit Velocity", &hook.collision.hit_velocity, 0.0f, 1.0f, collision},
        };
        for (const auto& t : tweaks) xDebugAddTweak(t.label, t.value, t.lo, t.hi, t.cb, this, 0);
    }

    // The player's position in the world and his bound follow the spring.
    void place_player()
    {
        const xVec3 p = to_world(loc);
        if (xEntFrame* f = globals.player.frame) {
            f->mat.pos = p;
            f->vel = vel;
        }
        if (xMat4x3* m = zEntPlayer_ModelMat()) m->pos = p;
        if (globals.player.bound.type == k_XBOUNDTYPE_SPHERE) globals.player.bound.sph.center = p;
    }

    // A damped angular spring. The error is wrapped to [-pi, pi), so he turns the shorter way, and
    // a centred stick adds no torque.
    void update_heading(float dt)
    {
        float err = std::fmod(kPi / 2.0f - stick_angle - heading, kTwoPi);
        if (err < 0.0f) err += kTwoPi;
        // Puts the zero half a turn from pi/2 - stick_angle, which is the way update_hmovement()
        // sways him. With stick_angle 0 he settles at -pi/2, facing negative X, the side his
        // target lies on.
        err -= kPi;
        turn_vel += dt * stick_mag * fixed.turn.spring * control_scale * err;
        heading += turn_vel * dt;
        turn_vel *= fixed.turn.decay;
    }

    // The stick sets a target position and not a speed, so letting go swings the player back
    // beneath the hook.
    void update_hmovement(float dt)
    {
        const float h = hook.horizontal.max_dist;
        const float comps[2] = {stick.x, stick.y};
        float* ps[2] = {&loc.x, &loc.z};
        float* vs[2] = {&vel.x, &vel.z};
        for (int i = 0; i < 2; ++i) {
            // The extra factor reaches the edge before the stick is fully out: with edge_zone 0.25
            // and h = 10, a deflection of 0.8 already asks for the full 10, and the clamp cuts off
            // the rest.
            float target = h * -comps[i] * (1.0f + fixed.horizontal.edge_zone);
            target = std::fmin(h, std::fmax(-h, target));
            const float acc = control_scale * fixed.horizontal.sway * (target - *ps[i]);
            *vs[i] += acc * dt;
            *ps[i] += *vs[i] * dt + 0.5f * acc * dt * dt;
            *vs[i] *= fixed.horizontal.decay;
        }
    }

    // Advances the spring by one frame and adds the dive. Energy is the limit throughout:
    // max_energy is that of standing still at bottom, so no dive can gain enough to go deeper.
    void update_vmovement(float dt, uint32_t pressed)
    {
        float y = loc.y, v = vel.y;
        if (dive_allowed && (pressed & kPadA) && damage_time <= 0.0f && !dead && dive_timer <= 0.0f) {
            diving = 1;
            allow_dive(false);
            dive_timer = fixed.dive.time;
        }
        if (dive_timer > 0.0f) {
            dive_timer -= dt;
            float push = dive * dt;
            if (dive_timer < 0.0f) {
                // The last step counts only the time that was left: with 0.01 remaining and dt
                // 0.03 the timer falls to -0.02, and the push covers 0.01.
                push = dive * (dt + dive_timer);
                dive_timer = 0.0f;
            }
            if (energy(y, v) < max_energy) {
                v += push;
                // Cuts the speed back to what the limit allows at this height and keeps its
                // direction.
                if (energy(y, v) > max_energy) v = spring_velocity(y, v, max_energy);
            }
        }
        float y2 = y, v2 = v;
        calc_movement(y2, v2, dt);
        loc.y = y2;
        // Only while he is accelerating downwards below the top. The minimum stops the energy
        // limit from slowing him to less than the fall he began the frame with.
        if (v2 < v && y2 < top) {
            if (energy(y2, v2) > max_energy) v2 = spring_velocity(y2, v2, max_energy);
            v2 = std::fmin(v2, v);
        }
        vel.y = v2;
        // A clear rise ends the dive, and the next one is offered once that rise has slowed, which
        // gives one dive per bounce.
        if (v2 > 0.1f * top_speed) {
            diving = 0;
        } else if (!diving) {
            // The spring's heights lie below the hook, so the dive is
            // offered at every height while the player does not rise fast.
            if (!dive_allowed) allow_dive(true);
        }
    }

    // Call only after find_drop_off() has succeeded, because the throw is aimed at
    // shared.drop_loc.
    void start_detaching()
    {
        detaching = 1;
        drop_vel = calc_drop_off_velocity(shared.hook_loc, shared.drop_loc, globals.Gravity, hook.drop_off_time);
        start_detach_camera();
        detach_time = 0.0f;
        const float d = std::sqrt(loc.length() / pull);
        // The pull may be zero or negative, which makes the root infinite or not a number; the
        // small fixed value keeps the camera's division by the duration valid.
        detach_duration = std::fabs(d) < 1e-5f || !std::isfinite(d) ? 0.01f : d;
    }

    // Replaces the spring by a constant acceleration towards the hook. At the hook itself the
    // direction is zero, which avoids dividing by the length.
    int32_t detach_update(float dt)
    {
        update_hook_loc();
        stick = {0.0f, 0.0f};
        last_loc = loc;
        const float len = loc.length();
        const xVec3 dir = len > 0.0f ? loc * (1.0f / len) : xVec3{0.0f, 0.0f, 0.0f};
        const xVec3 acc = dir * -pull;
        vel += acc * dt;
        loc += vel * dt + acc * (dt * dt);
        detach_time += dt;
        update_animation(dt);
        update_detach_camera(dt);
        place_player();
        update_sound();
        update_blur();
        // Done at the hook's height or above, or within about 0.32 units of it, since one frame's
        // step may carry him past the exact point.
        if (loc.y >= 0.0f || loc.length2() <= 0.1f) {
            play_sound(2, 0.0f);
            return -1;
        }
        return STATE_HANGING;
    }

    void update_blur()
    {
        const float s = top_speed > 0.0f ? std::fmin(1.0f, std::fabs(vel.y) / top_speed) : 0.0f;
        // Squared, so slow movement stays sharp: half the top speed gives a quarter of the full
        // blur.
        iCameraSetBlurriness(fixed.vel_blur * s * s);
    }

    void update_sound()
    {
        const float s = top_speed > 0.0f ? std::fmin(1.0f, std::fabs(vel.y) / top_speed) : 0.0f;
        set_volume(5, s);
    }

    void show_help()
    {
        if (ztextbox* t = helpBox()) t->activate();
    }
    void hide_help()
    {
        if (ztextbox* t = helpBox()) t->deactivate();
    }
    // Keeps the flag and the help text in step. Each call sets the text again, so the per-frame
    // caller first checks whether anything changes.
    void allow_dive(bool on)
    {
        dive_allowed = on ? 1 : 0;
        if (ztextbox* t = helpBox()) t->set_text(xStrHash(on ? "text_bungee_help" : "text_bungee_help_nodive"));
    }
};
}  // namespace

// Energy per unit of mass. With k = g / rest it equals k * (y - rest)^2 / 2 + v^2 / 2, so it is
// zero when the player hangs still at rest and grows with distance either way.
float spring_energy(const hanging_state& s, float y, float v)
{
    return 0.5f * s.k * y * y - s.g * (y - s.rest * 0.5f) + 0.5f * v * v;
}

float hanging_state::energy(float y, float v) const { return spring_energy(*this, y, v); }

// Solves the energy for the speed at height y. v supplies only the sign, with zero counting as
// upwards; a height that already takes all of e gives 0.
float hanging_state::spring_velocity(float y, float v, float e) const
{
    const float pe = energy(y, 0.0f);
    if (e <= pe) return 0.0f;
    const float speed = std::sqrt(2.0f * (e - pe));
    return v >= 0.0f ? speed : -speed;
}

// Derives the spring from the distances. Heights are negative below the hook, and g and dive point
// down for positive settings.
void hanging_state::reset_props_vertical()
{
    const hook_asset& a = hook;
    const float f = a.vertical.frequency;
    g = -a.vertical.gravity * f * f;
    dive = a.vertical.dive * g;
    damp = std::fmin(1.0f, std::fmax(0.0f, a.vertical.damp));
    const float t0 = -a.vertical.min_dist;
    bottom = -a.vertical.max_dist;
    const float e = std::exp(-kPi * damp * std::sqrt(std::fmax(0.0f, 1.0f - damp * damp)));
    // Solved so that rest + e * (rest - bottom) equals -min_dist, where e is the share of the
    // swing kept on the rebound. Distances 2 and 10 with no damping give e = 1, top = -2 and rest
    // = -6; with e = 0.5, rest is about -4.67 and top about 0.67, above the hook.
    top = (2.0f * t0 + bottom * (e - 1.0f)) / (1.0f + e);
    rest = (top + bottom) * 0.5f;
    // Makes the cord's pull cancel gravity at rest: g = -12 and rest = -6 give k = 2.
    k = rest != 0.0f ? g / rest : 0.0f;
    recompute_damping();
    // The speed through the rest height at full energy. It needs max_energy from
    // recompute_damping(), and the 1 merely asks for a positive result.
    top_speed = spring_velocity(rest, 1.0f, max_energy);
    camera_vel_scale = top_speed > 0.0f ? a.camera.vel_scale / top_speed : 0.0f;
}

// Turns the damping ratio into the two rates calc_movement() uses. With k = 4 and damp = 0.6,
// decay is -1.2 and freq is 1.6; a ratio of 1 leaves freq at 0, where nothing swings any more.
void hanging_state::recompute_damping()
{
    const float sk = std::sqrt(std::fmax(0.0f, k));
    decay = -damp * sk;
    freq = std::sqrt(std::fmax(0.0f, k - decay * decay));
    max_energy = energy(bottom, 0.0f);
}

// Changes the rates but leaves rest, top and bottom alone, so the player settles at the same
// height.
void hanging_state::multiply_dampening(float m)
{
    damp = std::fmin(1.0f, damp * m);
    recompute_damping();
}

// Steps the damped spring by its exact solution and not by small increments, so a long frame adds
// no energy and the result does not depend on how time is divided.
void hanging_state::calc_movement(float& y, float& v, float dt) const
{
    const float a = decay, b = freq;
    const float x0 = y - rest;
    const float q = std::exp(a * dt);
    // Critical damping needs its own formula, as the general one divides by b.
    if (b == 0.0f) {
        const float w = v - a * x0;
        y = rest + q * (x0 + w * dt);
        v = q * (v + a * w * dt);
        return;
    }
    const float C = (v - a * x0) / b;
    const float c = std::cos(b * dt), s = std::sin(b * dt);
    y = rest + q * (x0 * c + C * s);
    v = q * (v * c + (a * C - b * x0) * s);
}

void hanging_state::reset_props_collision()
{
    const hook_asset& a = hook;
    hit_loss = a.collision.hit_loss;
    // The settings are shares of the top speed: 0.5 with a top speed of 20 means 10. Zero becomes
    // a huge negative limit, so every contact passes it, even one made while rising.
    damage_vel = a.collision.damage_velocity == 0.0f ? -1e38f : a.collision.damage_velocity * top_speed;
    hit_vel = a.collision.hit_velocity == 0.0f ? -1e38f : a.collision.hit_velocity * top_speed;
}

float hanging_state::view_angle() const { return view; }

// Compares the health with the value seen last, so it works whoever took the health. last_health
// is updated even after a gain, otherwise a later loss would be measured from an old value.
void hanging_state::check_damage(bool from_collision)
{
    if (dead) return;
    const uint32_t old = last_health;
    last_health = globals.health;
    if (globals.health >= old) return;
    // Blocks ouchie() for this long, and damage_time below weakens the control over the same span.
    globals.hurtTimer = 2.0f;
    damage_duration = 2.0f;
    damage_time = 2.0f;
    turn_vel += kTwoPi * fixed.damage_rot * (xurand() - 0.5f);
    shared.anim_flags |= 0x40;
    play_sound(from_collision ? 6 : 7, 0.0f);
    if (globals.health == 0) short_drop_sudden_stop();
}

void hanging_state::ouchie(bool from_collision)
{
    // The running timer makes a lasting contact cost one point per spell instead of one per pass.
    if (globals.hurtTimer > 0.0f || dead || !globals.TakeDamage) return;
    if (globals.health > 0) --globals.health;
    check_damage(from_collision);
}

// Reached through check_damage() when the health hits zero. It overwrites the short hurt times set
// there with the long ones that let the body come to rest before update() ends the ride.
void hanging_state::short_drop_sudden_stop()
{
    dead = 1;
    globals.hurtTimer = 20.0f;
    zEntEventAll(nullptr, 0, kEventPlayerDeath, nullptr);
    damage_time = 20.0f;
    damage_duration = 0.0f;
    dive_timer = 0.0f;
    // Stiff damping, capped at 1, makes the bouncing die away quickly.
    multiply_dampening(5.0f);
    shared.anim_flags |= 0x80;
}

// The launch speed that carries a falling body from one point to the other in time t. Gravity is a
// positive number here: a target 5 below, reached in 1 second under gravity 10, needs a vertical
// speed of -5 + 5 = 0.
xVec3 calc_drop_off_velocity(const xVec3& from, const xVec3& to, float gravity, float t)
{
    // Written as a negation so that a time that is not a number is turned away as well.
    if (!(t > 0.0f)) return {0.0f, 0.0f, 0.0f};
    xVec3 v = (to - from) * (1.0f / t);
    v.y += 0.5f * gravity * t;
    return v;
}

// Allocated with new; the caller takes over the ownership.
state_type* make_hanging_state() { return new hanging_state_type; }

}  // namespace bungee_state
