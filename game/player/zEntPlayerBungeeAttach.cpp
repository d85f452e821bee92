// The first state of a bungee ride, the flight onto the hook, and the ride's
// models (the cord is the title character's underwear part).
#include <cmath>

#include "engine/anim/xAnim.h"
#include "engine/debug/xDebug.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/math/xMath.h"
#include "engine/model/xModel.h"
#include "engine/shadow/xShadow.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/shell/zGameExtras.h"

namespace bungee_state {
namespace {
constexpr uint32_t kEventMount = 32;
constexpr int kSeatPart = 3;
constexpr int kUnderwearPart = 4;
constexpr uint32_t kCheatNoPants = 0x10000000;
// The flight never goes faster than this, in units per second.
constexpr float kMaxAttachSpeed = 10.0f;

// The player keeps flying freely from where he was, under gravity, while a growing weight pulls
// him from that path onto the hook.
struct attaching_state_type : state_type {
    // Both point into the player's frame and are set by start(), which must run before update() or
    // stop().
    xVec3* loc = nullptr;
    xVec3* vel = nullptr;
    xVec3 target = {0.0f, 0.0f, 0.0f};
    float elapsed = 0.0f;
    float duration = 0.0f;
    // Not a fixed starting point: update() moves this position and velocity along the free path on
    // each call.
    xVec3 from_loc = {0.0f, 0.0f, 0.0f};
    xVec3 from_vel = {0.0f, 0.0f, 0.0f};

    attaching_state_type() : state_type(STATE_ATTACHING) {}

    void start() override
    {
        xEntFrame* f = globals.player.frame;
        loc = &f->mat.pos;
        vel = &f->vel;
        // Must come before the uses of shared.player_model below.
        init_models();
        if (const xMat4x3* m = zEntPlayer_ModelMat()) *loc = m->pos;
        update_hook_loc();
        target = shared.hook_loc;
        elapsed = 0.0f;
        duration = shared.hook->asset->attach_time;
        from_loc = *loc;
        const float ft = globals.frameTime;
        // The velocity comes from the last frame's movement: 0.1 units in 0.02 seconds is 5 units
        // per second. The model's position has already been copied into the frame, so it is the
        // end point measured here.
        from_vel = ft > 0.0f ? (f->mat.pos - f->oldmat.pos) * (1.0f / ft) : xVec3{0.0f, 0.0f, 0.0f};
        // The speed tested is the average over the flight: 30 units in 2 seconds would be 15 per
        // second, so the flight is stretched to 3 seconds.
        const float dist = (from_loc - shared.hook_loc).length();
        // A zero or negative attach time would divide by zero: such a hook
        // takes the fastest flight.
        if (!(duration > 0.0f) || dist / duration > kMaxAttachSpeed) duration = dist / kMaxAttachSpeed;
        if (shared.mount && shared.player_model && shared.player_model->anim)
            xAnimPlayStartTransition(shared.player_model->anim, shared.mount);
        trigger(kEventMount);
    }

    int32_t update(xScene&, float& dt) override
    {
        // Read again on each call, so the flight still ends on a hook that moves.
        update_hook_loc();
        elapsed += dt;
        if (elapsed >= duration) {
            // Hands back the time left over after arrival: a flight of 1 second reached at 1.02
            // leaves a dt of 0.02.
            dt = elapsed - duration;
            return STATE_HANGING;
        }
        const float g = globals.Gravity;
        from_loc.x += from_vel.x * dt;
        from_loc.z += from_vel.z * dt;
        // The height uses the velocity from before this step's gravity, so the velocity is lowered
        // afterwards. With gravity 10, a dt of 0.1 and no speed, the drop is 0.05; the other order
        // would make it 0.15.
        from_loc.y += from_vel.y * dt - 0.5f * g * dt * dt;
        from_vel.y -= g * dt;
        // The duration is above zero here, because a zero one has already returned through the
        // arrival test.
        const float s = xSCurve(elapsed / duration);
        *loc = from_loc + (shared.hook_loc - from_loc) * s;
        *vel = {0.0f, 0.0f, 0.0f};
        if (xMat4x3* m = zEntPlayer_ModelMat()) m->pos = *loc;
        if (shared.player_model) {
            xModelUpdate(shared.player_model, dt);
            xModelEval(shared.player_model);
        }
        return STATE_ATTACHING;
    }

    // Puts the player exactly on the hook, since the update that reports arrival returns without
    // moving him.
    void stop() override
    {
        *loc = shared.hook_loc;
        *vel = {0.0f, 0.0f, 0.0f};
    }

    void render() override { render_player(false); }
};

}  // namespace

// Each call allocates a new state, which the caller then owns.
state_type* make_attaching_state() { return new attaching_state_type; }

// Fills the shared model pointers that the other model functions read, so it has to run before
// them. move_wedgie writes into the underwear model's matrices, which would disturb the parent if
// the two shared one array.
void init_models()
{
    shared.player_model = globals.player.model;
    shared.seat_model = globals.partModel[kSeatPart];
    shared.underwear_model = globals.partModel[kUnderwearPart];
    if (xModelInstance* u = shared.underwear_model)
        xModelInstanceUpgradeBrotherShared(u, (u->flags & ~uint32_t(kModelShareParent)) | kModelCopyParent);
}

void show_models()
{
    if (shared.seat_model) shared.seat_model->flags |= kModelRender | kModelEvaluate;
    if (xModelInstance* u = shared.underwear_model) {
        u->flags = uint16_t((u->flags & ~kModelCopyParent) | 0x22);
    }
}

// Undoes show_models, except that the seat stays visible while the cheat bit is set.
void hide_models()
{
    if (xModelInstance* u = shared.underwear_model) {
        u->flags = uint16_t((u->flags & ~0x23) | kModelCopyParent);
    }
    if (xModelInstance* seat = shared.seat_model) {
        if (zGameExtras_CheatFlags() & kCheatNoPants) seat->flags |= kModelRender | kModelEvaluate;
        else seat->flags &= ~(kModelRender | kModelEvaluate);
    }
}

void render_player(bool with_cord)
{
    xEnt* ent = &globals.player;
    if (ent->model && ent->model->mat) xShadowRender(&ent->model->mat->pos, 100.0f, 0.0f);
    xEntRender(ent);
    // The proximity fade of the cord is not built yet: it is drawn whole.
    if (with_cord && shared.underwear_model) xModelRender(shared.underwear_model);
}

void move_wedgie(const xVec3& hook_loc)
{
    // Registered once, on the first call, even if the models are not ready. The tweaks point at
    // tweak_cord_off itself, so a changed value shows at the next call.
    static const bool registered = [] {
        xDebugAddTweak("Bungee|Hook|temp xoff", &tweak_cord_off.x, -10000.0f, 10000.0f, nullptr, nullptr, 0);
        xDebugAddTweak("Bungee|Hook|temp yoff", &tweak_cord_off.y, -10000.0f, 10000.0f, nullptr, nullptr, 0);
        xDebugAddTweak("Bungee|Hook|temp zoff", &tweak_cord_off.z, -10000.0f, 10000.0f, nullptr, nullptr, 0);
        return true;
    }();
    (void)registered;
    xModelInstance* u = shared.underwear_model;
    xModelInstance* p = shared.player_model;
    // Entries 34 and 2 are indexed below, so models with fewer bones are left alone.
    if (!u || !shared.seat_model || !p || !u->mat || !p->mat || u->boneCount < 34 || p->boneCount < 2) return;
    u->mat[2] = p->mat[2];
    xMat4x3 m;
    xMat4x3Identity(&m);
    m.pos = hook_loc + tweak_cord_off;
    xMat4x3 inv;
    // Turns the hook's world position into one relative to the player's model: with the player
    // unrotated at height 5, the hook at 9 and no offset, the bone sits at 4. The player's matrix
    // must already be placed for this frame and hold no scale.
    xMat4x3OrthoInv(&inv, &p->mat[0]);
    xMat4x3Mul(&u->mat[34], &m, &inv);
}

}  // namespace bungee_state
