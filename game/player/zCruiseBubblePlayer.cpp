// The bubble missile's player thread: the player halts, turns toward the
// camera while the trigger is held, plays the firing animation and sends the
// missile off, then waits for the mode to end; and the animation states the
// mode adds to the title character's table and the missile's own table.
#include <cmath>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "game/player/zCruiseBubbleInternal.h"
#include "game/player/zEntPlayerInternal.h"

namespace cruise_bubble {
namespace {
constexpr uint32_t kPadTrigger = 0x100;
constexpr int kWandPart = 5;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kBlend = 0.15f;



// The result is null when the model, its animation or the single is absent, so both callers test
// it before use.
xAnimSingle* player_single()
{
    xModelInstance* m = globals.player.model;
    return m && m->anim && m->anim->single ? m->anim->single : nullptr;
}

// A null transition or a player without an animated model is passed over silently, and the calling
// start() still does the rest of its work.
void start_player_transition(xAnimTransition* t)
{
    xModelInstance* m = globals.player.model;
    if (t && m && m->anim) xAnimPlayStartTransition(m->anim, t);
}

// Holds the mode back until the player's motion has settled. An update that returns its own type
// stays in the state; another value names the state to go to.
struct state_player_halt : state_type {
    bool first = true;
    float time = 0.0f;
    xVec3 motion = {0.0f, 0.0f, 0.0f};
    state_player_halt() : state_type(PLAYER_HALT) {}
    void start() override
    {
        first = true;
        time = 0.0f;
    }
    state_enum update(float dt) override
    {
        time += dt;
        // The first update only takes the sample that later updates compare with, so aiming can
        // begin on the second update at the earliest.
        if (first) {
            first = false;
            motion = shared.player_motion;
            return type;
        }
        // The squared length is compared, so 0.0001 means a difference under 0.01. This test comes
        // before the time limit: a frame that meets both still goes on to aim.
        if ((shared.player_motion - motion).length2() < 0.0001f) return PLAYER_AIM;
        if (time > current_tweak->player_halt_time) return STATE_INVALID;
        return type;
    }
    void stop() override { shared.flags &= ~FLAG_AIMING; }
};

// Turns the player with the camera while the trigger is held. The heading lives in yaw, and the
// player's matrix is rebuilt from it on each update.
struct state_player_aim : state_type {
    float yaw = 0.0f, yaw_vel = 0.0f, time = 0.0f;
    state_player_aim() : state_type(PLAYER_AIM) {}
    void start() override
    {
        shared.flags |= FLAG_AIMING;
        const xMat4x3& m = get_player_mat();
        // Taking the yaw from the facing as atan2(x, z) is the inverse of the sine and cosine in
        // apply_yaw, so the first rebuild keeps the heading the player had.
        yaw = std::atan2(m.at.x, m.at.z);
        yaw_vel = 0.0f;
        time = 0.0f;
        start_player_transition(shared.atran_aim);
        set_state(THREAD_CAMERA, CAMERA_AIM);
    }
    state_enum update(float dt) override
    {
        time += dt;
        // Before the delay has passed yaw stays as start() set it and yaw_vel stays 0. face_camera
        // has to run ahead of the next two calls, which read the yaw and the turn speed it leaves.
        if (time >= current_tweak->aim_delay) face_camera(dt);
        apply_yaw();
        update_animation();
        return (zEntPlayer_PadHeld() & kPadTrigger) ? type : PLAYER_FIRE;
    }
    void stop() override { shared.flags &= ~FLAG_AIMING; }

    void face_camera(float dt)
    {
        const xVec3& c = globals.camera.mat.at;
        // A camera looking straight up or down has no heading on the ground, so the present yaw
        // becomes the target and the turn is zero.
        const float target = std::fabs(c.x) <= 0.00001f && std::fabs(c.z) <= 0.00001f ? yaw : std::atan2(c.x, c.z);
        float d = target - yaw;
        // Takes the short way round: from yaw 3.0 to target -3.0 the difference is -6.0, which
        // becomes about 0.28 instead of nearly a full turn back.
        if (d > kPi) d -= kTwoPi;
        else if (d < -kPi) d += kTwoPi;
        // The cap of 1 keeps a step from passing the target, whatever the tweak value or frame
        // time.
        const float f = std::fmin(1.0f, current_tweak->player_aim_turn_speed * std::exp(dt));
        d *= f;
        // The speed comes from the step really taken, after scaling; a frame of zero length gives
        // 0 rather than a division by zero.
        yaw_vel = dt > 0.0f ? d / dt : 0.0f;
        yaw = xrmod(yaw + d);
    }
    // Writes an upright set of axes, dropping any pitch, roll or scale, and leaves the position
    // alone. Yaw 0 gives at (0, 0, 1) and right (1, 0, 0); a quarter turn gives at (1, 0, 0) and
    // right (0, 0, -1).
    void apply_yaw()
    {
        xMat4x3& m = get_player_mat();
        m.at = {std::sin(yaw), 0.0f, std::cos(yaw)};
        m.right = {m.at.z, 0.0f, -m.at.x};
        m.up = {0.0f, 1.0f, 0.0f};
    }
    void update_animation()
    {
        xAnimSingle* s = player_single();
        if (!s) return;
        const float v = std::fmin(1.0f, std::fmax(-1.0f, yaw_vel * current_tweak->player_aim_anim_delta));
        // Each update moves the blend halfway from its old value to 1 + v, which smooths jumps in
        // turn speed. With v at 0.5 a blend of 1 goes to 1.25, then 1.375, toward 1.5; without
        // turning it settles at 1, and v's clamp keeps the goal within 0 to 2.
        s->bilinearLerp[0] = (1.0f + s->bilinearLerp[0] + v) * 0.5f;
    }
};

// Starts the missile's own thread on entry, then follows the firing animation's clock to bring out
// the wand and to find the end.
struct state_player_fire : state_type {
    bool wand_shown = false;
    state_player_fire() : state_type(PLAYER_FIRE) {}
    void start() override
    {
        wand_shown = false;
        play_sound(0, 1.0f, get_missle_mat().pos);
        start_player_transition(shared.atran_fire);
        set_state(THREAD_MISSLE, MISSLE_APPEAR);
        // Each line spoken scales the chance of the next by the decay, down to the floor. With a
        // chance of 0.5, a decay of 0.5 and a floor of 0.3, the result 0.25 is raised to 0.3.
        if (xurand() <= shared.dialog_freq) {
            play_sound(3, 1.0f);
            shared.dialog_freq *= current_tweak->dialog_decay;
            if (shared.dialog_freq < current_tweak->dialog_min_freq) shared.dialog_freq = current_tweak->dialog_min_freq;
        }
    }
    state_enum update(float dt) override
    {
        xAnimSingle* s = player_single();
        // Until the firing state is the one playing, the single's time belongs to another
        // animation and must not be measured against the delays below.
        if (!s || !s->state || s->state != shared.astate_fire) return type;
        // Adding dt looks one frame ahead of the animation's clock.
        const float t = s->time + dt;
        if (t >= current_tweak->player_fire_delay_wand) {
            show_wand();
            wand_shown = true;
        }
        // A state without data counts as zero seconds long, so the player moves on to waiting at
        // once.
        const float duration = s->state->data ? s->state->data->duration : 0.0f;
        return t >= duration ? PLAYER_WAIT : type;
    }
    void stop() override { hide_wand(); }
};

// Its update never asks for another state, so something outside this state has to end it.
struct state_player_wait : state_type {
    state_player_wait() : state_type(PLAYER_WAIT) {}
    void start() override { hide_wand(); }
    state_enum update(float) override { return type; }
};
}  // namespace

// The states the trigger starts the mode from, in the order of the aim
// transition's source list.
const char* const start_anim_states[37] = {
    "Idle01",     "Idle02",     "Idle03",     "Idle04",     "Idle05",     "Idle06",     "Idle07",     "Idle08",
    "Idle09",     "Idle10",     "Idle11",     "Idle12",     "Idle13",     "SlipIdle01", "Inactive01", "Inactive02",
    "Inactive03", "Inactive04", "Inactive05", "Inactive06", "Inactive07", "Inactive08", "Inactive09", "Inactive10",
    "Walk01",     "Run01",      "Run02",      "Run03",      "Land01",     "LandRun01",  "LandHigh01", "WallLand01",
    "Hit01",      "Hit02",      "Hit03",      "Hit04",      "Hit05",
};

// Refuses every time, so the table never takes the aim transition by itself; state_player_aim
// starts it explicitly.
uint32_t check_anim_aim(xAnimTransition*, xAnimSingle*, void*) { return 0; }

// Each call allocates a new object, which passes to the caller. A state that is not one of the
// player's gives null.
state_type* make_player_state(state_enum s)
{
    switch (s) {
    case PLAYER_HALT: return new state_player_halt;
    case PLAYER_AIM: return new state_player_aim;
    case PLAYER_FIRE: return new state_player_fire;
    case PLAYER_WAIT: return new state_player_wait;
    default: return nullptr;
    }
}

// Sets only the lowest flag bit, so repeated calls from the firing state's updates change nothing
// more. A missing wand part is skipped.
void show_wand()
{
    if (xModelInstance* w = globals.partModel[kWandPart]) w->flags |= 0x1;
}

void hide_wand()
{
    if (xModelInstance* w = globals.partModel[kWandPart]) w->flags &= ~0x1;
}

void insert_player_animations(xAnimTable& table)
{
    // A table built again (its package read again) gets the states anew and
    // the mode keeps that table's pointers, never an old table's.
    if (xAnimTableGetState(&table, "cruise_bubble_aim")) return;
    auto state = [&](const char* name, uint32_t flags) {
        return xAnimTableNewState(&table, name, flags, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                                  xAnimDefaultBeforeEnter, nullptr, nullptr);
    };
    shared.astate_aim = state("cruise_bubble_aim", kAnimStateLoop);
    shared.astate_fire = state("cruise_bubble_fire", kAnimStateDefault);
    shared.astate_idle = state("cruise_bubble_idle", kAnimStateLoop);
    // The transition takes its sources as one string of names parted by spaces. The 37 names need
    // 269 characters, 37 spaces and the terminator, 307 bytes in all.
    char from[592];
    size_t n = 0;
    for (const char* s : start_anim_states) {
        const size_t l = std::strlen(s);
        // Keeps room for the name, its space and the final terminator. If the list outgrew the
        // buffer, the remaining names would be left out and the mode could not be entered from
        // them.
        if (n + l + 2 > sizeof from) break;
        std::memcpy(from + n, s, l);
        n += l;
        from[n++] = ' ';
    }
    from[n] = '\0';
    auto tran = [&](const char* a, const char* b, xAnimTransitionConditionalCallback c, uint32_t flags) {
        return xAnimTableNewTransition(&table, a, b, c, nullptr, flags, 0, 0.0f, 0.0f, 0, 0, kBlend, nullptr);
    };
    // Transitions refer to states by name, so the three new states are made first. The source
    // names and the closing "Idle01" are not created here and have to come from the table itself.
    shared.atran_aim = tran(from, "cruise_bubble_aim", check_anim_aim, 0);
    shared.atran_fire = tran("cruise_bubble_aim", "cruise_bubble_fire", nullptr, 0);
    shared.atran_idle = tran("cruise_bubble_fire", "cruise_bubble_idle", nullptr, kAnimTranDefault);
    shared.atran_end = tran("cruise_bubble_aim cruise_bubble_fire cruise_bubble_idle", "Idle01", nullptr, 0);
    shared.player_table = &table;
}

// Builds a firing state that leads into a looping flight state. When no table can be made it
// returns null and leaves the missile pointers in shared untouched.
xAnimTable* anim_table()
{
    xAnimTable* table = xAnimTableNew("Cruise Bubble", nullptr, 0);
    if (!table) return nullptr;
    shared.missle_fire = xAnimTableNewState(table, "fire", kAnimStateDefault, 0, 1.0f, nullptr, nullptr, 0.0f,
                                            nullptr, nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
    shared.missle_fly = xAnimTableNewState(table, "fly", kAnimStateLoop, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr,
                                           nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
    shared.missle_fire_fly =
        xAnimTableNewTransition(table, "fire", "fly", nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0, 0, kBlend,
                                nullptr);
    return table;
}

}  // namespace cruise_bubble
