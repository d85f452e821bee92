// The ride's animation states in the title character's table and the
// hanging state's requests for them: a bounce cycle blended by height and
// speed, top and bottom poses, a dive, a hit reaction and a death.
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/model/xModel.h"
#include "engine/scrfx/xScrFx.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "platform/math/iColor.h"

namespace bungee_state {
namespace {
// Each pose has a request bit and a state bit. kDive, kTop and kBottom are worked out afresh in
// update_animation and cleared before it ends, while kDiving, kAtTop and kAtBottom stay set from
// entering a pose until it is left. The whole word is compared there, so a set kHit or kDead holds
// back the pose changes.
constexpr uint32_t kDive = 0x1, kDiving = 0x2, kTop = 0x4, kAtTop = 0x8, kBottom = 0x10, kAtBottom = 0x20;
constexpr uint32_t kHit = 0x40, kDead = 0x80;

// The from argument may name several states, separated by spaces.
xAnimTransition* add(xAnimTable& table, const char* from, const char* to, xAnimTransitionConditionalCallback test,
                     float blend)
{
    return xAnimTableNewTransition(&table, from, to, test, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0, 0, blend,
                                   nullptr);
}

// The current single of the player's animation, or null.
xAnimSingle* player_single()
{
    xModelInstance* m = shared.player_model;
    return m && m->anim && m->anim->single ? m->anim->single : nullptr;
}

// Does nothing for a null transition or a player without an animation, so the callers need not
// check.
void play_transition(xAnimTransition* t)
{
    xModelInstance* m = shared.player_model;
    if (t && m && m->anim) xAnimPlayStartTransition(m->anim, t);
}
}  // namespace

uint32_t check_anim_start(xAnimTransition*, xAnimSingle*, void*) { return 0; }

// The five hit tests choose where the hit reaction goes. Each clears kHit even when it answers no,
// which lets update_animation change poses again, then decides from the bits left: 0x42, hit while
// diving, becomes 0x02 and passes here but in none of the others.
uint32_t check_anim_hit_to_dive(xAnimTransition*, xAnimSingle*, void*)
{
    shared.anim_flags &= ~kHit;
    return (shared.anim_flags & kDiving) && !(shared.anim_flags & kDead);
}

uint32_t check_anim_hit_to_top(xAnimTransition*, xAnimSingle*, void*)
{
    shared.anim_flags &= ~kHit;
    return (shared.anim_flags & kAtTop) && !(shared.anim_flags & kDead);
}

uint32_t check_anim_hit_to_bottom(xAnimTransition*, xAnimSingle*, void*)
{
    shared.anim_flags &= ~kHit;
    return (shared.anim_flags & kAtBottom) && !(shared.anim_flags & kDead);
}

// The fallback when no pose bit is set: 0x40 becomes 0 and the player returns to the cycle.
uint32_t check_anim_hit_to_cycle(xAnimTransition*, xAnimSingle*, void*)
{
    shared.anim_flags &= ~kHit;
    return !(shared.anim_flags & (kDiving | kAtTop | kAtBottom | kDead));
}

// kDead outranks the pose bits, since the other four tests refuse while it is set. The sound
// starts inside the test, so each passing call plays it.
uint32_t check_anim_hit_to_death(xAnimTransition*, xAnimSingle*, void*)
{
    shared.anim_flags &= ~kHit;
    if (!(shared.anim_flags & kDead)) return 0;
    play_sound(8, 1.0f);
    return 1;
}

// A hook_fade_time of 0 is taken to mean the settings are not filled in yet, so the defaults are
// loaded before the blend times are read.
void insert_animations(xAnimTable& table)
{
    // The blend times come from the settings as they are when the table is
    // built.
    if (fixed.hook_fade_time == 0.0f) default_settings();
    static const struct {
        const char* name;
        uint32_t flags;
    } kStates[] = {
        {"bungee_bottom_0", kAnimStateLoop}, {"bungee_top_0", kAnimStateLoop},    {"bungee_dive_0", 0},
        {"bungee_hit_0", kAnimStateDefault}, {"bungee_mount_0", kAnimStateDefault}, {"bungee_cycle_0", kAnimStateLoop},
        {"bungee_death_0", 0},
    };
    // The states go in before the transitions, which refer to them by name.
    for (const auto& s : kStates)
        xAnimTableNewState(&table, s.name, s.flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    static const char kMountFrom[] = "JumpStart01 JumpLift01 JumpApex01 DJumpStart01 DJumpLift01 Fall01 FallHigh01";
    // The hit and death states are left out, so shared.hit and shared.fall are not made from
    // either.
    static const char kPoses[] = "bungee_cycle_0 bungee_dive_0 bungee_top_0 bungee_bottom_0";
    // Each build stores its own table's transitions, so a table built again
    // leaves no pointer into the old one.
    shared.mount = add(table, kMountFrom, "bungee_cycle_0", check_anim_start, 0.5f);
    // These have no test and are kept in shared, so that update_animation can start them as a pose
    // is entered or left.
    shared.dive = add(table, "bungee_cycle_0", "bungee_dive_0", nullptr, fixed.dive.time);
    shared.undive = add(table, "bungee_dive_0", "bungee_cycle_0", nullptr, fixed.dive.anim_out_time);
    shared.top = add(table, "bungee_cycle_0", "bungee_top_0", nullptr, fixed.top_anim_time);
    shared.untop = add(table, "bungee_top_0", "bungee_cycle_0", nullptr, fixed.top_anim_time);
    shared.bottom = add(table, "bungee_cycle_0", "bungee_bottom_0", nullptr, fixed.bottom_anim_time);
    shared.unbottom = add(table, "bungee_bottom_0", "bungee_cycle_0", nullptr, fixed.bottom_anim_time);
    shared.hit = add(table, kPoses, "bungee_hit_0", nullptr, fixed.hit_anim_time);
    // The transitions out of the hit state are not kept, as their tests do the choosing.
    add(table, "bungee_hit_0", "bungee_dive_0", check_anim_hit_to_dive, fixed.hit_anim_time);
    add(table, "bungee_hit_0", "bungee_top_0", check_anim_hit_to_top, fixed.hit_anim_time);
    add(table, "bungee_hit_0", "bungee_bottom_0", check_anim_hit_to_bottom, fixed.hit_anim_time);
    add(table, "bungee_hit_0", "bungee_cycle_0", check_anim_hit_to_cycle, fixed.hit_anim_time);
    add(table, "bungee_hit_0", "bungee_death_0", check_anim_hit_to_death, fixed.hit_anim_time);
    shared.fall = add(table, kPoses, "Fall01", nullptr, 0.5f);
}

void hanging_state::update_animation(float dt)
{
    xModelInstance* pm = shared.player_model;
    xAnimSingle* single = player_single();
    // Waits until the current animation has stopped before fading to black. The fading check keeps
    // the fade from being started again on each frame while it runs.
    if ((shared.anim_flags & kDead) && single && single->currentSpeed == 0.0f && !xScrFxIsFading()) {
        globals.hurtTimer = fixed.death_time;
        const iColor_tag from = {0, 0, 0, 0}, to = {0, 0, 0, 255};
        xScrFxFade(&from, &to, fixed.death_time, nullptr, 1);
    }
    if (pm && pm->mat) {
        xMat3x3Euler(reinterpret_cast<xMat3x3*>(&pm->mat[0]), heading, 0.0f, 0.0f);
        pm->mat[0].pos = loc + shared.hook_loc;
    }
    // Height as a fraction, 0 at the top and 1 at the bottom: with top 0 and bottom -10, a loc.y
    // of -2.5 gives 0.25. An empty span counts as the top.
    const float span = bottom - top;
    const float frac = span != 0.0f ? (loc.y - top) / span : 0.0f;
    uint32_t& f = shared.anim_flags;
    // A dive wins over the height zones. Each mask drops the bits of the other two poses but keeps
    // its own state bit, so a pose already entered is not requested as new.
    if (dive_timer > 0.0f) f = (f & ~0x3cu) | kDive;
    else if (frac <= fixed.top_anim_frac) f = (f & ~0x33u) | kTop;
    else if (frac >= 1.0f - fixed.bottom_anim_frac) f = (f & ~0x0fu) | kBottom;
    // Entering the top zone gives 0x04, which starts the blend and leaves 0x08. Staying there
    // gives 0x0c, which matches no case. Leaving gives 0x08 alone, which starts the way back and
    // leaves 0.
    switch (f) {
    case kDive:
        play_sound(3, 0.0f);
        play_sound(0, 0.0f);
        play_transition(shared.dive);
        f |= kDiving;
        break;
    case kDiving:
        play_transition(shared.undive);
        f &= ~kDiving;
        break;
    case kTop:
        play_sound(4, 0.0f);
        play_transition(shared.top);
        f |= kAtTop;
        break;
    case kAtTop:
        play_transition(shared.untop);
        f &= ~kAtTop;
        break;
    case kBottom:
        play_transition(shared.bottom);
        f |= kAtBottom;
        break;
    case kAtBottom:
        play_transition(shared.unbottom);
        f &= ~kAtBottom;
        break;
    default:
        break;
    }
    f &= ~(kDive | kTop | kBottom);
    // Only the plain cycle is blended. The single is read again because a transition may have been
    // started since the first read.
    if (f == 0 && (single = player_single())) {
        const float rest_speed = spring_velocity(rest, 1.0f, max_energy);
        single->bilinearLerp[0] = 3.0f * frac;
        single->bilinearLerp[1] = rest_speed > 0.0f ? 2.0f * std::fabs(vel.y) / rest_speed : 0.0f;
    }
    move_wedgie(shared.hook_loc);
    if (pm) {
        xModelUpdate(pm, dt);
        xModelEval(pm);
    }
}

}  // namespace bungee_state
