// The bubble missile: the title character halts, aims, fires a bubble he
// steers from a camera riding on it, and the bubble bursts on what it meets.
// Three state machines run side by side (player, missile, camera) around
// one record; this file holds the framework, the settings, the sounds, the
// trigger notices and the damage the missile deals.
#include "game/player/zCruiseBubble.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <strings.h>

#include "engine/anim/xAnim.h"
#include "engine/entity/xEnt.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/model/xModel.h"
#include "engine/pad/xPad.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/entity/zEnt.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zRumble.h"
#include "game/text/ztalkbox.h"
#include "game/worldobj/zEntButton.h"
#include "game/worldobj/zEntDestructObj.h"
#include "game/worldobj/zEntTrigger.h"
#include "game/worldobj/zPlatform.h"
#include "engine/collision/xBound.h"
#include "engine/collision/xCollide.h"

namespace cruise_bubble {
// Starts with the enabled bit alone. init adds the initialised bit, launch adds the active and
// drawn bits, and kill goes back to the first two.
shared_type shared = [] {
    shared_type s = {};
    s.flags = FLAG_ENABLED;
    return s;
}();
tweak_group normal_tweak, cheat_tweak;
// Points at one of the two groups above. launch chooses it for the whole flight, so code that
// reads a setting needs no cheat test of its own.
tweak_group* current_tweak = &normal_tweak;

namespace {
constexpr float kDeg = 0.0174532924f;
constexpr uint32_t kPadTrigger = 0x100;
constexpr uint32_t kCheatCruiseControl = 0x20000000;
constexpr uint32_t kEventEnterCruise = 513, kEventExitCruise = 514;
constexpr uint32_t kEventCruiseFired = 515, kEventCruiseDied = 516, kEventCruiseAddLife = 517;
constexpr uint32_t kEventCruiseSetLife = 518, kEventCruiseResetLife = 519;
constexpr uint32_t kEventHitCruiseBubble = 455;
constexpr uint8_t kBasePlatform = 6, kBaseButton = 24, kBaseDestructObj = 27, kBaseTrigger = 20, kBaseNPC = 43;
constexpr uint8_t kPlatformPaddle = 12;
constexpr uint32_t kDamageCruise = 9;
constexpr uint32_t kTriggerHoldsMissle = 0x2;
constexpr uint32_t kDestructHitCruise = 0x10000;
constexpr uint32_t kButtonPressedByCruise = 0x10;

// The "who" of every damage the missile deals to NPCs.
xBase sDamageBase = {0, 48, 0, 0, nullptr, nullptr};

enum kind_enum : uint8_t { K_FLOAT, K_INT, K_UINT, K_VEC };
// One setting: where it lives in tweak_group, its default and its limits. def, lo and hi are in
// the asset's units and scale turns the clamped value into the stored unit, while cheat_value is
// already in the stored unit. For the crash angle, 30 degrees is stored as about 0.5236 radians,
// and the cheat's 0.7536 is written as it is.
struct tweak_row {
    const char* key;
    kind_enum kind;
    size_t offset;
    float def, lo, hi, scale;
    bool cheat;
    float cheat_value;
};
// The macros ending in C make rows with a cheat value. The others leave the cheat group with the
// same value as the normal one.
#define TW(key, field, def, lo, hi, scale) {key, K_FLOAT, offsetof(tweak_group, field), def, lo, hi, scale, false, 0.0f}
#define TWC(key, field, def, lo, hi, scale, c) {key, K_FLOAT, offsetof(tweak_group, field), def, lo, hi, scale, true, c}
#define TI(key, field, def, lo, hi) {key, K_INT, offsetof(tweak_group, field), def, lo, hi, 1.0f, false, 0.0f}
#define TU(key, field, def, lo, hi) {key, K_UINT, offsetof(tweak_group, field), def, lo, hi, 1.0f, false, 0.0f}
#define TUC(key, field, def, lo, hi, c) {key, K_UINT, offsetof(tweak_group, field), def, lo, hi, 1.0f, true, c}
const tweak_row kTweaks[] = {
    TW("aim_delay", aim_delay, 0.2f, 0, 1, 1),
    TW("player.halt_time", player_halt_time, 0.5f, 0, 1, 1),
    TW("player.aim.turn_speed", player_aim_turn_speed, 0.05f, 0.01f, 1e9f, 1),
    TW("player.aim.anim_delta", player_aim_anim_delta, 0.5f, 0, 1e9f, 1),
    TW("player.fire.delay_wand", player_fire_delay_wand, 0.0666667f, 0, 100, 1),
    TW("missle.life", missle_life, 6, 0.01f, 1e9f, 1),
    TW("missle.hit_dist", missle_hit_dist, 0.3f, 0, 1, 1),
    TWC("missle.crash_angle", missle_crash_angle, 30, 0, 60, kDeg, 0.7536f),
    TWC("missle.collide_twist", missle_collide_twist, 0.025f, 0, 1, 1, 0.05f),
    TI("missle.hit_tests", missle_hit_tests, 4, 1, 100),
    TW("missle.appear.delay_show", missle_appear_delay_show, 0.1333333f, 0, 100, 1),
    TWC("missle.appear.delay_fly", missle_appear_delay_fly, 0.6666667f, 0, 100, 1, 0.1666667f),
    {"missle.appear.offset", K_VEC, offsetof(tweak_group, missle_appear_offset), 0, 0, 0, 1, false, 0},
    TWC("missle.fly.accel", fly_accel, 6, 0.01f, 1e9f, 1, 12),
    TW("missle.fly.max_vel", fly_max_vel, 12, 0.01f, 1e9f, 1),
    TW("missle.fly.engine_pitch_max", fly_engine_pitch_max, 10, 0.01f, 1e9f, 1),
    TW("missle.fly.engine_pitch_sensitivity", fly_engine_pitch_sensitivity, 0.005f, 0, 1, 1),
    TW("missle.fly.flash_interval", fly_flash_interval, 2, 0, 1e9f, 1),
    TWC("missle.fly.turn.xdelta", turn_xdelta, 5, 0.01f, 1e9f, 1, 7),
    TWC("missle.fly.turn.ydelta", turn_ydelta, 4, 0.01f, 1e9f, 1, 5),
    TWC("missle.fly.turn.xdecay", turn_xdecay, 0.99f, 0, 1, 1, 0.985f),
    TWC("missle.fly.turn.ydecay", turn_ydecay, 0.99f, 0, 1, 1, 0.985f),
    TWC("missle.fly.turn.ybound", turn_ybound, 0.6f, 0, 1, 1.5707964f, 1.24248f),
    TWC("missle.fly.turn.roll_frac", turn_roll_frac, 0.2f, -1, 1, 1, 0.1f),
    TWC("missle.explode.hit_radius", explode_hit_radius, 1, 0, 10, 1, 2),
    TW("missle.explode.hit_duration", explode_hit_duration, 0.25f, 0, 10, 1),
    TW("camera.aim.dist", camera_aim_dist, 2, 0, 100, 1),
    TW("camera.aim.height", camera_aim_height, 1.5f, -10, 10, 1),
    TW("camera.aim.pitch", camera_aim_pitch, 0, -90, 90, kDeg),
    TW("camera.aim.accel", camera_aim_accel, 10, 0.01f, 1e9f, 1),
    TW("camera.aim.max_vel", camera_aim_max_vel, 5, 0.01f, 1e9f, 1),
    TW("camera.aim.stick_decel", camera_aim_stick_decel, 720, 0.01f, 1e9f, kDeg),
    TW("camera.aim.stick_accel", camera_aim_stick_accel, 360, 0.01f, 1e9f, kDeg),
    TW("camera.aim.stick_max_vel", camera_aim_stick_max_vel, 135, 0.01f, 1e9f, kDeg),
    TW("camera.aim.turn_speed", camera_aim_turn_speed, 0.2f, 0.001f, 1e9f, 1),
    TW("camera.seize.delay", seize_delay, 0, 0, 1e9f, 1),
    TWC("camera.seize.blend_time", seize_blend_time, 1.5f, 0, 1e9f, 1, 0.75f),
    TW("camera.seize.fade_dist", seize_fade_dist, 2, 0, 10, 1),
    TW("camera.seize.hide_dist", seize_hide_dist, 1, 0, 10, 1),
    TW("camera.seize.fov", seize_fov, 95, 10, 180, 1),
    TWC("camera.survey.duration", survey_duration, 2, 0, 10, 1, 1),
    TWC("camera.survey.min_duration", survey_min_duration, 0.25f, 0, 10, 1, 0.1f),
    TW("camera.survey.min_dist", survey_min_dist, 10, 0, 100, 1),
    TW("camera.survey.cut_dist", survey_cut_dist, 6, 0, 100, 1),
    TWC("camera.survey.drift_dist", survey_drift_dist, 8, 0, 100, 1, 10),
    TW("camera.survey.drift_softness", survey_drift_softness, 0.1f, 0, 0.5f, 1),
    TW("camera.survey.jerk_offset", survey_jerk_offset, 0.8f, 0, 2, 1),
    TW("camera.survey.jerk_deflect", survey_jerk_deflect, 0.6f, 0, 1, 1),
    TW("camera.restore.control_delay", restore_control_delay, 0.25f, 0, 1, 1),
    TWC("material.env_alpha", env_alpha, 0.5f, 0, 1, 1, 0.2f),
    TW("material.env_coeff", env_coeff, 0.5f, 0, 1, 1),
    TWC("material.fresnel_alpha", fresnel_alpha, 0, 0, 1, 1, 0.1f),
    TWC("material.fresnel_coeff", fresnel_coeff, 0.75f, 0, 1, 1, 1),
    TW("reticle.dist_min", reticle_dist_min, 3, 1, 10, 1),
    TW("reticle.dist_max", reticle_dist_max, 30, 1, 10000, 1),
    TW("reticle.ang_show", reticle_ang_show, 4, 0, 90, kDeg),
    TW("reticle.ang_hide", reticle_ang_hide, 22.5f, 0, 90, kDeg),
    TW("reticle.delay_retarget", reticle_delay_retarget, 0.25f, 0, 5, 1),
    TW("trail.sample_rate", trail_sample_rate, 60, 0, 10000, 1),
    TWC("trail.bubble_rate", trail_bubble_rate, 60, 0, 10000, 1, 90),
    TWC("trail.bubble_emit_radius", trail_bubble_emit_radius, 0.5f, 0, 10, 1, 0.75f),
    TWC("trail.wake_emit_radius", trail_wake_emit_radius, 0.1f, 0, 10, 1, 0.3f),
    TUC("blast.emit", blast_emit, 300, 0, 1000, 400),
    TW("blast.radius", blast_radius, 0, 0, 10, 1),
    TWC("blast.vel", blast_vel, 5, -100000, 100000, 1, 7.5f),
    TW("blast.rand_vel", blast_rand_vel, 0.5f, -100000, 100000, 1),
    TW("droplet.dist_min", droplet_dist_min, 1, 0, 10, 1),
    TW("droplet.dist_max", droplet_dist_max, 2, 0, 10, 1),
    TUC("droplet.emit_min", droplet_emit_min, 10, 0, 30, 15),
    TU("droplet.emit_max", droplet_emit_max, 20, 0, 30),
    TWC("droplet.vel_min", droplet_vel_min, 2, 0, 100000, 1, 4),
    TWC("droplet.vel_max", droplet_vel_max, 6, 0, 100000, 1, 8),
    TW("droplet.vel_perturb", droplet_vel_perturb, 0.25f, 0, 100000, 1),
    TW("droplet.vel_angle", droplet_vel_angle, 60, 0, 100000, kDeg),
    TW("droplet.rot_vel_max", droplet_rot_vel_max, 360, 0, 100000, kDeg),
    TW("hud.glow_size", hud_glow_size, 0.05f, 0.001f, 10, 1),
    TW("hud.time_fade", hud_time_fade, 0.25f, 0.001f, 10, 1),
    TW("hud.time_glow", hud_time_glow, 0.5f, 0.001f, 10, 1),
    TW("hud.wind.size", hud_wind_size, 0.75f, 0, 100, 1),
    TW("hud.wind.du", hud_wind_du, 0, -1e9f, 1e9f, 1),
    TW("hud.wind.dv", hud_wind_dv, 4, -1e9f, 1e9f, 1),
    TW("hud.reticle.size", hud_reticle_size, 0.1f, 0, 100, 1),
    TW("hud.target.size", hud_target_size, 0.1f, 0, 100, 1),
    TI("hud.timer.font", hud_timer_font, 2, 0, 4),
    TW("hud.timer.font_width", hud_timer_font_width, 0.0275f, 0.001f, 1, 1),
    TW("hud.timer.font_height", hud_timer_font_height, 0.047f, 0.001f, 1, 1),
    TW("hud.timer.x", hud_timer_x, 0.78f, 0, 1, 1),
    TW("hud.timer.y", hud_timer_y, 0.86f, 0, 1, 1),
    TW("hud.timer.glow_size", hud_timer_glow_size, 0.01f, 0, 10, 1),
    TW("dialog.freq", dialog_freq, 1, 0, 1, 1),
    TW("dialog.decay", dialog_decay, 0.75f, 0, 1, 1),
    TW("dialog.min_freq", dialog_min_freq, 0.1f, 0, 1, 1),
};
#undef TW
#undef TWC
#undef TI
#undef TU
#undef TUC

// An entry with a name plays through its hashed id. One without a name uses the player's own sound
// slots, first to last inclusive. A rumble of 0 means none.
struct sound_entry {
    const char* name;
    float volume, inner, outer;
    bool stream;
    int32_t rumble;
    uint32_t first, last;
    uint32_t id;
    uint32_t handle;
};
sound_entry sSounds[4] = {
    {"WX_cruise_start", 1, 5, 20, false, 14, 0, 0, 0, 0},
    {"WX_cruise_hit", 1, 15, 60, false, 15, 0, 0, 0, 0},
    {"WX_cruise_nav_loop", 1, 0, 10, false, 0, 0, 0, 0, 0},
    {nullptr, 1, 0, 0, true, 0, 23, 25, 0, 0},
};



const char* current_anim_name()
{
    const xModelInstance* m = globals.player.model;
    const xAnimState* st = m && m->anim && m->anim->single ? m->anim->single->state : nullptr;
    return st ? st->name : nullptr;
}

// Without an active pad the stick reads as centred.
xVec2 pad_stick()
{
    const _tagxPad* pad = globals.activePad;
    return pad ? pad->analog[0].offset : xVec2{0.0f, 0.0f};
}

// An id of 0 is what sends the play, stop and pitch functions to the slot range instead.
void init_sound()
{
    for (sound_entry& s : sSounds) {
        s.id = s.name ? xStrHash(s.name) : 0;
        s.handle = 0;
    }
}

void init_states()
{
    for (int32_t i = 0; i < MAX_STATE; ++i) {
        // State objects are made once and kept, so running init again reuses them.
        if (shared.states[i]) continue;
        const state_enum s = state_enum(i);
        // Relies on the order of state_enum: player states up to PLAYER_WAIT, then missile states
        // up to MISSLE_EXPLODE, then camera states. A new state has to go inside its own range or
        // the wrong maker is called.
        shared.states[i] = i <= PLAYER_WAIT ? make_player_state(s)
                           : i <= MISSLE_EXPLODE ? make_missle_state(s)
                                                 : make_camera_state(s);
    }
}

// Ends the run when the player is disturbed while the bubble is out: the minimal update asks for
// it, health falls below its value at launch, or he is moved too far by something else.
void update_player(xScene* scene, float dt)
{
    // Has to be a copy, because get_player_loc returns a reference into the live matrix that the
    // update below may change.
    const xVec3 before = get_player_loc();
    xVec3 drive = {0.0f, 0.0f, 0.0f};
    if (zEntPlayer_MinimalUpdate(&globals.player, scene, dt, &drive) || globals.health < shared.player_health) {
        kill();
        return;
    }
    // Sums movement over the whole run, less what the update reports in drive. Pushes in opposite
    // directions cancel out.
    shared.player_motion += get_player_loc() - before - drive;
    // The limit is 0.5 units, compared squared. Two pushes of 0.3 the same way give 0.6, and 0.36
    // is over 0.25, so the run ends.
    if (shared.player_motion.length2() > 0.25f) kill();
}

// Run once a frame: a second call would make last_stick equal to the current stick and lose the
// change between frames.
void refresh_controls()
{
    shared.last_stick = shared.stick;
    shared.stick = pad_stick();
}

bool trigger_has_link(const xBase& b, uint32_t event)
{
    if (!b.links) return false;
    for (uint32_t i = 0; i < b.linkCount; ++i)
        if (b.links[i].sourceEvent == event) return true;
    return false;
}

struct notify_data {
    const xSphere* sphere;
    const xVec3* vel;
};

// Turns overlap into enter and exit events. The bit in the trigger's stateFlags remembers whether
// the missile was inside at the last test, so staying inside does not send the enter event again.
xBase* cb_notify(xBase* b, zScene*, void* data)
{
    const notify_data& d = *static_cast<notify_data*>(data);
    zEntTrigger* t = zEntTriggerFromEnt(reinterpret_cast<xEnt*>(b));
    if (!t || !xBaseIsEnabled(b)) return b;
    const bool enter = trigger_has_link(*b, kEventEnterCruise);
    const bool leave = trigger_has_link(*b, kEventExitCruise);
    const bool holding = (t->stateFlags & kTriggerHoldsMissle) != 0;
    const bool by_enter = enter && !holding;
    const bool by_leave = leave && holding;
    // Skips the sphere test when no event could come of it, for example when a trigger with just
    // an enter link already holds the missile.
    if (!by_enter && !by_leave) return b;
    const bool hit = zEntTriggerHitsSphere(*t, *d.sphere, *d.vel);
    // The bit is written before the event goes out, so if the event leads to kill, cb_exit already
    // sees the new state.
    if (hit) t->stateFlags |= kTriggerHoldsMissle;
    else t->stateFlags &= ~kTriggerHoldsMissle;
    if (by_enter && hit) zEntEvent(b, kEventEnterCruise);
    else if (by_leave && !hit) zEntEvent(b, kEventExitCruise);
    return b;
}

// A paddle platform turns when the asset lets the missile push it.
void paddle_hit(xEnt& ent, const xVec3& loc, const xVec3& dir, const xVec3& normal, float radius, bool explosive)
{
    const zPlatform& plat = reinterpret_cast<const zPlatform&>(ent);
    if (!plat.passet || !(plat.passet->flags & 0x20)) return;
    xCollis coll = {};
    coll.object = &ent.base;
    coll.model = ent.collModel ? ent.collModel : ent.model;
    // A blast has no contact of its own, so one is found by testing its sphere against the
    // platform. A direct hit brings its normal and direction from the caller.
    if (explosive) {
        const xSphere s = {loc, radius};
        coll.flags = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT;
        xSphereHitsBound(&s, &ent.bound, &coll);
        // The bound is the cheap first test. At collision level 5 the model decides, and the flags
        // are set afresh so that the bound's hit is not taken for a hit on the model.
        if (coll.flags & k_HIT_IT && ent.collLev == 5 && coll.model) {
            coll.flags = k_HIT_CALC_NORMAL | k_HIT_CALC_TOHIT;
            xSphereHitsModel(&s, coll.model, &coll);
        }
        if (!(coll.flags & k_HIT_IT)) return;
        xVec3 d = coll.toHit;
        const float l = d.length();
        // A contact at the blast centre has no direction, so straight up is used and the division
        // by zero is avoided.
        d = l > 0.0f ? d * (1.0f / l) : xVec3{0.0f, 1.0f, 0.0f};
        zPlatform_PaddleCollide(&coll, &loc, &d, 1);
    } else {
        coll.flags = k_HIT_CALC_NORMAL | k_HIT_IT;
        coll.normal = normal;
        zPlatform_PaddleCollide(&coll, &loc, &dir, 1);
    }
}

// Closes the overlap for triggers still holding the missile when a run ends. The bit is cleared
// before the event, so a nested call does not send the exit twice.
xBase* cb_exit(xBase* b, zScene*, void*)
{
    zEntTrigger* t = zEntTriggerFromEnt(reinterpret_cast<xEnt*>(b));
    if (!t || !xBaseIsEnabled(b) || !(t->stateFlags & kTriggerHoldsMissle)) return b;
    t->stateFlags &= ~kTriggerHoldsMissle;
    if (trigger_has_link(*b, kEventExitCruise)) zEntEvent(b, kEventExitCruise);
    return b;
}
}  // namespace

// Fills normal_tweak from the model's parameters, then builds cheat_tweak from it. Changes in the
// asset therefore reach both groups, except in the rows that have a cheat value.
void load_settings(const xModelAssetParam* params, uint32_t size)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(&normal_tweak);
    for (const tweak_row& r : kTweaks) {
        void* field = base + r.offset;
        switch (r.kind) {
        case K_FLOAT: {
            float v = zParamGetFloat(params, size, r.key, r.def);
            // Has to come before the clamp: fmax would turn a NaN into the lower limit instead of
            // the default.
            if (!std::isfinite(v)) v = r.def;
            v = std::fmin(r.hi, std::fmax(r.lo, v));
            *static_cast<float*>(field) = v * r.scale;
            break;
        }
        case K_INT:
        case K_UINT: {
            int32_t v = zParamGetInt(params, size, r.key, int32_t(r.def));
            // Clamped while still signed, so a blast.emit of -5 becomes 0 rather than a huge
            // unsigned count.
            if (v < int32_t(r.lo)) v = int32_t(r.lo);
            if (v > int32_t(r.hi)) v = int32_t(r.hi);
            if (r.kind == K_INT) *static_cast<int32_t*>(field) = v;
            else *static_cast<uint32_t*>(field) = uint32_t(v);
            break;
        }
        case K_VEC: {
            xVec3 v;
            // The vector row's def, lo and hi are not used: the default is written here and
            // nothing is clamped. Another vector row would get this same default.
            zParamGetVector(params, size, r.key, xVec3{-0.049f, 1.728f, 0.922f}, &v);
            *static_cast<xVec3*>(field) = v;
            break;
        }
        }
    }
    normal_tweak.env_texture = xStrHash("rainbowfilm_smooth32");
    normal_tweak.fresnel_texture = xStrHash("gloss_edge");
    // Copy after the loop and the texture hashes, so that the cheat group starts complete and the
    // steps below replace just what differs.
    cheat_tweak = normal_tweak;
    uint8_t* cbase = reinterpret_cast<uint8_t*>(&cheat_tweak);
    for (const tweak_row& r : kTweaks) {
        if (!r.cheat) continue;
        // Cheat rows are either floats or unsigned counts. A signed or vector row marked as cheat
        // would need its own case here.
        if (r.kind == K_FLOAT) *reinterpret_cast<float*>(cbase + r.offset) = r.cheat_value;
        else *reinterpret_cast<uint32_t*>(cbase + r.offset) = uint32_t(r.cheat_value);
    }
    cheat_tweak.env_texture = xStrHash("aura2");
    cheat_tweak.fresnel_texture = xStrHash("par_cruise_explode");
    current_tweak = &normal_tweak;
}

// Prepares the feature for a scene. The settings are loaded first, since the dialogue frequency at
// the end is read through current_tweak.
void init()
{
    if (!(shared.flags & FLAG_ENABLED)) return;
    init_sound();
    shared.flags |= FLAG_INITIALISED;
    uint32_t size = 0;
    const xModelAssetParam* params = zEntGetModelParams(xStrHash("cruise_bubble_bind.MINF"), &size);
    // With no parameter block the size is forced to 0, which leaves the defaults from the table.
    load_settings(params, params ? size : 0);
    init_states();
    init_missle_model();
    init_wake_ribbons();
    init_explode_decal();
    init_shrapnel();
    init_hud();
    // Saved here as well as in launch, because reset can call kill before the first launch and
    // kill writes this value back to the camera.
    shared.fov = xCameraGetFOV(&globals.camera);
    shared.dialog_freq = current_tweak->dialog_freq;
}

// Runs kill even with no bubble out. The test matters because kill sets the initialised bit
// itself, which would mark an unprepared module as ready.
void reset()
{
    if ((shared.flags & (FLAG_ENABLED | FLAG_INITIALISED)) == (FLAG_ENABLED | FLAG_INITIALISED)) kill();
}

// Allows a launch when the controls are on, the player has the move, character 0 is in play, the
// button is newly pressed and the current animation is in start_anim_states. With no animation
// state there is no launch.
bool check_launch()
{
    if (globals.controlOffMask != 0 || !globals.CruiseBubble) return false;
    if (!globals.playerSettings || globals.playerSettings->characterIndex != 0) return false;
    if (!(zEntPlayer_PadPressed() & kPadTrigger)) return false;
    const char* name = current_anim_name();
    if (!name) return false;
    for (const char* s : start_anim_states)
        if (strcasecmp(name, s) == 0) return true;
    return false;
}

void launch()
{
    // Bits 0x1 and 0x2 must be set and 0x10 clear: 0x3 passes, 0x13 is refused.
    if ((shared.flags & 0x13) != 0x3) return;
    if (zGameExtras_CheatFlags() & kCheatCruiseControl) {
        // The settings are chosen before any state starts, so the first start() already reads the
        // right group. kill drops the cheat bit again.
        shared.flags |= FLAG_CHEAT;
        current_tweak = &cheat_tweak;
    } else {
        current_tweak = &normal_tweak;
    }
    reset_wake_ribbons();
    reset_explode_decal();
    shared.flags |= FLAG_ACTIVE | FLAG_DRAWN;
    shared.stick = pad_stick();
    // Both samples start equal, so a stick already held at launch does not count as a sudden move.
    shared.last_stick = shared.stick;
    // The health and the zeroed motion are the baselines that update_player measures against.
    shared.player_health = globals.health;
    shared.player_motion = {0.0f, 0.0f, 0.0f};
    shared.fov = xCameraGetFOV(&globals.camera);
    // kill makes the opposite call, so each way out of a run has to go through it.
    ztalkbox::permit(0, ~0u);
    // Comes last because it runs the state's start() at once, which may read anything set above.
    set_state(THREAD_PLAYER, PLAYER_HALT);
}

// Runs one frame: launch if asked, then the stick, the states, the player, the missile and the
// HUD. The stick is read first so that the states steer with this frame's input. A launch goes
// straight on into its first step in the same frame.
bool update(xScene* scene, float dt)
{
    if ((shared.flags & (FLAG_ENABLED | FLAG_INITIALISED)) != (FLAG_ENABLED | FLAG_INITIALISED)) return false;
    shared.scene = scene;
    if (!(shared.flags & FLAG_ACTIVE)) {
        if (!check_launch()) return false;
        launch();
    }
    // Losing control in mid-flight ends the run.
    if (globals.controlOffMask != 0) {
        kill();
        return false;
    }
    refresh_controls();
    update_state(scene, dt);
    // A state may have ended the run during update_state, and then there is nothing left to move.
    if (!(shared.flags & FLAG_ACTIVE)) return false;
    update_player(scene, dt);
    update_missle(scene, dt);
    update_hud(dt);
    return true;
}

// Stops the thread's state and starts s. A value outside the state range, or one without an
// object, leaves the thread empty.
void set_state(thread_enum thread, state_enum s)
{
    if (state_type* cur = shared.state[thread]) {
        // The slot is emptied before stop(), so a set_state or kill called from inside stop() does
        // not stop the same state again.
        shared.state[thread] = nullptr;
        cur->stop();
    }
    if (s < 0 || s >= MAX_STATE) return;
    shared.state[thread] = shared.states[s];
    if (shared.state[thread]) shared.state[thread]->start();
}

// Steps the threads in index order. A state keeps running by returning its own type and moves on
// by returning another.
void update_state(xScene*, float dt)
{
    for (int32_t t = 0; t < MAX_THREAD; ++t) {
        state_type* cur = shared.state[t];
        if (!cur) continue;
        const state_enum next = cur->update(dt);
        // If the slot changed during update(), through set_state or kill, the returned value is
        // out of date and is dropped. Otherwise it could start a state after the run had ended.
        if (shared.state[t] != cur || next == cur->type) continue;
        shared.state[t] = nullptr;
        cur->stop();
        if (next >= 0 && next < MAX_STATE && shared.states[next]) {
            shared.state[t] = shared.states[next];
            shared.state[t]->start();
        }
    }
    // The player thread carries the run: when it ends, the missile and camera states are stopped
    // with it.
    if (!shared.state[THREAD_PLAYER] && (shared.flags & FLAG_ACTIVE)) kill();
}

// The common way out of a run, also usable when nothing is flying. It stops the states, then
// undoes what a run changes: flags, camera, talk boxes, the things drawn, the listener and the
// animation.
void kill()
{
    for (int32_t t = 0; t < MAX_THREAD; ++t) set_state(thread_enum(t), STATE_INVALID);
    // An assignment rather than a mask, so the active, drawn and cheat bits all go at once.
    shared.flags = FLAG_ENABLED | FLAG_INITIALISED;
    zCameraEnableTracking(CO_MISSILE);
    zCameraEnableInput();
    xCameraSetFOV(&globals.camera, shared.fov);
    ztalkbox::permit(~0u, 0);
    hide_wand();
    hide_missle();
    hide_hud();
    stop_trail();
    xSndSelectListenerMode(SND_LISTENER_MODE_PLAYER);
    const xModelInstance* m = globals.player.model;
    const xAnimState* st = m && m->anim && m->anim->single ? m->anim->single->state : nullptr;
    // Forces the end transition just from the aim, fire and idle states of this move. If another
    // animation has already taken over, it is left to play.
    if (st && shared.atran_end && (st == shared.astate_aim || st == shared.astate_fire || st == shared.astate_idle))
        xAnimPlayStartTransition(m->anim, shared.atran_end);
    // Sent after the active bit is gone, so whatever handles the exit events sees active() return
    // 0.
    exit_triggers(shared.scene);
}

// Returns 1 when the player and missile were drawn here and 0 when nothing was.
int32_t render()
{
    constexpr uint32_t kDrawn = FLAG_ENABLED | FLAG_INITIALISED | FLAG_DRAWN;
    if ((shared.flags & kDrawn) != kDrawn) return 0;
    for (state_type* s : shared.state)
        if (s) s->render();
    zEntPlayer_MinimalRender(&globals.player);
    render_missle();
    return 1;
}

void render_screen()
{
    constexpr uint32_t kDrawn = FLAG_ENABLED | FLAG_INITIALISED | FLAG_DRAWN;
    if ((shared.flags & kDrawn) != kDrawn) return;
    render_hud();
}

int32_t active() { return (shared.flags & FLAG_ACTIVE) ? 1 : 0; }

bool in_state(thread_enum thread, state_enum s)
{
    return shared.state[thread] && shared.state[thread]->type == s;
}

// Seconds of damage left in the blast: with a duration of 0.25, 0.1 seconds in gives 0.15. It goes
// below zero if the state outlasts the duration, so test for more than zero.
float exploding()
{
    if (!in_state(THREAD_MISSLE, MISSLE_EXPLODE)) return 0.0f;
    return current_tweak->explode_hit_duration - explode_time();
}

// Leaves centre and radius untouched when no blast is doing damage, so the caller must set them
// beforehand to a value it can recognise.
void get_explode_sphere(xVec3& centre, float& radius)
{
    if (!in_state(THREAD_MISSLE, MISSLE_EXPLODE)) return;
    const float dur = current_tweak->explode_hit_duration;
    if (explode_time() >= dur) return;
    centre = shared.hit_loc;
    radius = explode_radius();
}

// Hands out the live hit list, not a copy. The count is good until the next hit or start_damaging.
xEnt** get_explode_hits(int32_t& count)
{
    if (in_state(THREAD_MISSLE, MISSLE_EXPLODE) && explode_time() < current_tweak->explode_hit_duration) {
        count = shared.hits_size;
        return shared.hits;
    }
    count = 0;
    return nullptr;
}

// A negative max means the normal life is the cap, and a max of 0 means no cap. With 5 seconds
// left and a normal life of 6, adding 3 gives 6 for max -1 and 8 for max 0.
void add_life(float add, float max)
{
    if (!in_state(THREAD_MISSLE, MISSLE_FLY)) return;
    float life = fly_life() + add;
    const float cap = max < 0.0f ? current_tweak->missle_life : max;
    if (cap > 0.0f && life > cap) life = cap;
    fly_set_life(life);
}

// Unlike add_life this applies no cap.
void set_life(float life)
{
    if (in_state(THREAD_MISSLE, MISSLE_FLY)) fly_set_life(life);
}

void reset_life()
{
    if (in_state(THREAD_MISSLE, MISSLE_FLY)) fly_set_life(current_tweak->missle_life);
}

// Returns 1 for the events it knows and 0 for the rest. Missing parameters read as zeros, so an
// add without them leaves the life as it was. Fired and died are accepted without any action.
int32_t event_handler(xBase*, uint32_t event, const float* params, xBase*)
{
    static const float kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* p = params ? params : kNone;
    switch (event) {
    case kEventCruiseAddLife:
        add_life(p[0], p[1]);
        return 1;
    case kEventCruiseFired:
    case kEventCruiseDied:
        return 1;
    case kEventCruiseSetLife:
        set_life(p[0]);
        return 1;
    case kEventCruiseResetLife:
        reset_life();
        return 1;
    default:
        return 0;
    }
}

// Plays without a position. The returned handle is 0 for sounds from the slot range, which cannot
// be followed one by one.
uint32_t play_sound(int32_t index, float volume)
{
    sound_entry& s = sSounds[index];
    uint32_t handle = 0;
    if (s.id) {
        handle = s.handle = xSndPlay(s.id, s.volume * volume, 0.0f, 128, 0, 0, SND_CAT_GAME, 0.0f);
    } else if (s.first <= s.last) {
        uint32_t slot = s.first;
        const uint32_t n = s.last - s.first + 1;
        // Picks one slot of the range. For slots 23 to 25, n is 3, so a shifted random value of 5
        // leaves 2 and gives slot 25.
        if (n > 1) slot += (xrand() >> 13) % n;
        if (s.stream) zEntPlayer_SNDPlayStream(slot);
        else zEntPlayer_SNDPlay(slot, 0.0f);
    }
    if (s.rumble) zRumbleStart(globals.activePadIndex, s.rumble);
    return handle;
}

// Plays at a point in the world. Entries without an id make no sound here, though their rumble
// still runs.
uint32_t play_sound(int32_t index, float volume, const xVec3& pos)
{
    sound_entry& s = sSounds[index];
    uint32_t handle = 0;
    if (s.id)
        handle = s.handle =
            xSndPlay3D(s.id, s.volume * volume, 0.0f, 128, 0x800, &pos, s.inner, s.outer, SND_CAT_GAME, 0.0f);
    if (s.rumble) zRumbleStart(globals.activePadIndex, s.rumble);
    return handle;
}

void stop_sound(int32_t index, uint32_t handle)
{
    sound_entry& s = sSounds[index];
    if (s.id) {
        // A handle of 0 stands for the voice this entry started last.
        xSndStop(handle ? handle : s.handle);
        s.handle = 0;
    } else if (!s.stream) {
        // The slot picked at random is not remembered, so the whole range is stopped. Streamed
        // entries are left to play out.
        for (uint32_t slot = s.first; slot <= s.last; ++slot) zEntPlayer_SNDStop(slot);
    }
}

// Follows the same handle rule as stop_sound, and for unstreamed slot entries changes the whole
// range.
void set_pitch(int32_t index, float pitch, uint32_t handle)
{
    sound_entry& s = sSounds[index];
    if (s.id) {
        xSndSetPitch(handle ? handle : s.handle, pitch);
    } else if (!s.stream) {
        for (uint32_t slot = s.first; slot <= s.last; ++slot) zEntPlayer_SNDSetPitch(slot, pitch);
    }
}

void signal_event(uint32_t event) { zEntEvent(&globals.player.base, &globals.player.base, event); }

// The triggers keep the inside bit themselves, so this has to be called again as the missile moves
// for them to notice it leaving.
void notify_triggers(xScene*, const xSphere& sphere, const xVec3& vel)
{
    notify_data d = {&sphere, &vel};
    zSceneForAllBase(cb_notify, kBaseTrigger, &d);
}

void exit_triggers(xScene*) { zSceneForAllBase(cb_exit, kBaseTrigger, nullptr); }

// Forgets earlier hits. Without it was_damaged would still report things struck in the round
// before, and the fixed-size list would fill up.
void start_damaging() { shared.hits_size = 0; }

// Tells whether a hit would count. Destroyed objects and NPCs that are no longer healthy are
// turned down, as is anything without the 0x10 bit in moreFlags.
bool can_damage(xEnt* ent)
{
    if (!ent || !(ent->moreFlags & 0x10)) return false;
    if (ent->base.baseType == kBaseDestructObj &&
        zEntDestructObj_isDestroyed(reinterpret_cast<const zEntDestructObj*>(ent)))
        return false;
    if (ent->base.baseType == kBaseNPC) {
        zNPCCommon* npc = zNPCCommon_FromEnt(ent);
        if (npc && !npc->IsHealthy()) return false;
    }
    return true;
}

// Lets a caller spare things already struck, since damage_entity itself does not look for
// duplicates.
bool was_damaged(xEnt* ent)
{
    for (int32_t i = 0; i < shared.hits_size; ++i)
        if (shared.hits[i] == ent) return true;
    return false;
}

// Records the hit, then passes it on in the way the target's type expects. Cases that break out of
// the switch get the general hit event at the end.
void damage_entity(xEnt& ent, const xVec3& loc, const xVec3& dir, const xVec3& normal, float radius, bool explosive)
{
    // With the list full the hit is dropped altogether, because damage that cannot be recorded
    // could be dealt again on the next test.
    if (shared.hits_size >= kMaxHits) return;
    shared.hits[shared.hits_size++] = &ent;
    switch (ent.base.baseType) {
    case kBaseDestructObj:
        zEntDestructObj_Hit(reinterpret_cast<zEntDestructObj*>(&ent), kDestructHitCruise);
        return;
    case kBaseButton:
        zEntButton_Press(&ent, kButtonPressedByCruise);
        return;
    case kBasePlatform:
        if (ent.subtype == kPlatformPaddle) {
            paddle_hit(ent, loc, dir, normal, radius, explosive);
            return;
        }
        break;
    case kBaseNPC:
        if (zNPCCommon* npc = zNPCCommon_FromEnt(&ent)) {
            xVec3 d = dir;
            if (explosive) {
                // A blast pushes away from its centre, so the direction runs from loc to the NPC's
                // centre. A direct hit keeps the direction it was given, and an NPC exactly at the
                // centre is pushed straight up.
                d = *xEntGetCenter(&ent) - loc;
                const float l = d.length();
                d = l > 0.0f ? d * (1.0f / l) : xVec3{0.0f, 1.0f, 0.0f};
            }
            npc->Damage(kDamageCruise, &sDamageBase, &d);
            return;
        }
        break;
    default:
        break;
    }
    zEntEvent(&ent.base, kEventHitCruiseBubble);
}

// Returns the live matrix, so writing to it moves the model. Without one the caller gets a shared
// static matrix that starts at zero. Do not write to that one, as the values would stay for later
// callers.
xMat4x3& get_player_mat()
{
    static xMat4x3 none = {};
    xMat4x3* m = zEntPlayer_ModelMat();
    return m ? *m : none;
}

xVec3& get_player_loc() { return get_player_mat().pos; }

}  // namespace cruise_bubble
