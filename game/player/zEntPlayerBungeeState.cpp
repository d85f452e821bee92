/*
 * Runs the player's bungee ride: it finds a hook in reach of an airborne player, hands the frame
 * to the ride's current state and fades the hook's model out and back in. load() fills in the
 * hooks and init() then gathers them with the drop points, so init() has to come after the scene's
 * hooks are loaded. From there update() drives the ride: it advances the fade, waits out the pause
 * after the last ride, tries to start a new one and steps the states. The parts share the record
 * in shared and the tuning in fixed. shared.hook stays set after stop(), so that the hook's model
 * can still be found while it fades back in.
 */
#include "game/player/zEntPlayerBungeeState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/asset/xMarker.h"
#include "engine/debug/xDebug.h"
#include "engine/ini/xIni.h"
#include "engine/model/xModel.h"
#include "engine/objects/xDynAsset.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayerBungeeStateInternal.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/scene/zScene.h"
#include "platform/scrfx/iScrFX.h"
#include "sdk/os/os.h"

namespace bungee_state {
// Ready once a scene initialises the ride.
shared_type shared = [] {
    shared_type s = {};
    // One of the two bits of FLAG_READY: ready() wants both, so update() and reset() do nothing
    // until init() has set the pair.
    s.flags = 0x1;
    return s;
}();
// Starts as zeros, which init() takes as the sign that no settings were loaded.
fixed_type fixed;
xVec3 tweak_cord_off = {0.0f, 0.0f, 0.0f};
}  // namespace bungee_state

namespace {
using namespace bungee_state;

constexpr uint32_t kDynaType = 0x44594E41;  // 'DYNA'
constexpr uint32_t kBaseHook = 61;
constexpr uint32_t kTranslucent = 0x4000;
constexpr uint32_t kTranslucentPipe = 0x30;

uint32_t hookTypeHash() { return xStrHash("game_object:bungee_hook"); }
uint32_t dropTypeHash() { return xStrHash("game_object:bungee_drop"); }

// The version and handle, then the hook's words; the links begin after them.
int32_t hookLayout(uint8_t* data, uint32_t size)
{
    // The 31 words are the 124 bytes of hook_asset after its 16-byte header: 140 - 16 = 31 * 4. A
    // field added to the struct has to be counted here too, or it stays unswapped.
    static const xSwapField fields[] = {{2, 2}, {4, 31}};
    if (size < sizeof(hook_asset)) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - uint32_t(sizeof(xDynAsset)), fields, 2)) return -1;
    return int32_t(sizeof(hook_asset));
}

int32_t dropLayout(uint8_t* data, uint32_t size)
{
    // Three words: the marker id and the two values.
    static const xSwapField fields[] = {{2, 2}, {4, 3}};
    if (size < sizeof(drop_asset)) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - uint32_t(sizeof(xDynAsset)), fields, 2)) return -1;
    return int32_t(sizeof(drop_asset));
}
// Registered before any scene counts its dynamic assets.
const bool kLayoutsRegistered =
    (xObjAssetSetDynaLayout(hookTypeHash(), hookLayout), xObjAssetSetDynaLayout(dropTypeHash(), dropLayout), true);

// An inclusive range of sound ids. Voice groups are played as streams, and stop_sound() and
// set_volume() pass them over.
struct sound_group {
    uint32_t first, last;
    bool voice;
};
// Indexed by the group number given to play_sound(). Group 4 runs from 1 to 0 and is therefore
// empty, and groups 6 and 7 share the ids 27 to 30, so stopping one also stops the other's sounds.
constexpr sound_group kSoundGroups[9] = {
    {40, 40, false}, {97, 97, true},   {41, 41, false}, {43, 44, false},   {1, 0, false},
    {39, 39, false}, {27, 30, false},  {27, 30, false}, {100, 117, true},
};

struct setting {
    const char* key;
    float def, lo, hi;
    float* value;
    const char* tweak;
};

bool ready() { return (shared.flags & FLAG_READY) == FLAG_READY; }

// Judges by the name of the animation state that is playing, not by height or speed. A missing
// model, animation or state counts as not airborne.
bool airborneState()
{
    const xModelInstance* m = globals.player.model;
    const xAnimState* st = m && m->anim && m->anim->single ? m->anim->single->state : nullptr;
    if (!st || !st->name) return false;
    static const char* const kNames[] = {"JumpStart01", "JumpLift01",   "JumpApex01", "DJumpStart01",
                                         "DJumpLift01", "Fall01", "FallHigh01"};
    for (const char* n : kNames)
        if (std::strcmp(st->name, n) == 0) return true;
    return false;
}

// Begins a ride if the player may take one and a hook is in reach; otherwise shared.state stays
// null and update() tries again on a later frame.
void startRide()
{
    if ((shared.flags & (FLAG_READY | FLAG_ACTIVE)) != FLAG_READY) return;
    // A hook left over from the last ride also refuses the start. It is cleared just below, so the
    // next ride can begin one call later at the earliest. Control taken away by the hurt owner
    // alone does not stand in the way, while another owner's hold does.
    const bool may = !shared.hook && globals.playerSettings && globals.playerSettings->characterIndex == 0 &&
                     airborneState() && !(globals.controlOffMask & ~uint32_t(CONTROL_OWNER_HURT));
    shared.hook = nullptr;
    if (!may || !globals.player.frame) return;
    const xVec3 p = zEntPlayer_ModelMat() ? zEntPlayer_ModelMat()->pos : globals.player.frame->mat.pos;
    const int32_t i = find_nearest_hook(p);
    if (i < 0) return;
    shared.hook = shared.hooks[i];
    zEntPlayerControlOn(CONTROL_OWNER_HURT);
    // Needs shared.hook, which get_hook_model() reads to find the model to fade.
    fade_hook_out();
    shared.flags |= FLAG_ACTIVE;
    shared.state = shared.states[STATE_ATTACHING];
    shared.state->start();
}

void setTranslucent(xModelInstance* m, bool on)
{
    if (on) {
        m->flags |= kTranslucent;
        m->pipeFlags |= kTranslucentPipe;
    } else {
        m->flags &= ~kTranslucent;
        m->pipeFlags &= ~kTranslucentPipe;
    }
}
}  // namespace

// Fills in a hook from its asset, which is kept by pointer and has to outlive the hook. The
// storage behind data must be a whole hook_type, whose first member is the base.
void bungee_state::load(xBase& data, xDynAsset& asset, size_t size)
{
    hook_type& hook = reinterpret_cast<hook_type&>(data);
    xBaseInit(&hook.base, &asset.base);
    hook.asset = nullptr;
    hook.entity = nullptr;
    if (size < sizeof(hook_asset)) {
        OSReport("bungee hook %08X: %zu bytes, too short for a hook; it is ignored\n", asset.base.id, size);
        hook.base.links = nullptr;
        hook.base.linkCount = 0;
        return;
    }
    const hook_asset* a = reinterpret_cast<const hook_asset*>(&asset);
    hook.asset = a;
    const size_t links = size - sizeof(hook_asset);
    // The links are used if the bytes after the 140 hold as many whole records as the count
    // claims. Otherwise the count drops to zero, so that nobody walks past the end of the asset.
    if (hook.base.linkCount && links >= hook.base.linkCount * sizeof(xLinkAsset))
        hook.base.links =
            reinterpret_cast<const xLinkAsset*>(reinterpret_cast<const uint8_t*>(&asset) + sizeof(hook_asset));
    else {
        hook.base.links = nullptr;
        hook.base.linkCount = 0;
    }
    // Looked up once, here, so the entity must already be in the scene. cache_hook() leaves out a
    // hook whose entity was not found.
    hook.entity = reinterpret_cast<xEnt*>(zSceneFindObject(a->entity));
}

// The values are matched to fixed_type by position, so both must keep the same order. The same
// numbers stand as defaults in the table of load_settings(), and a change has to be made in both
// places.
void bungee_state::default_settings()
{
    fixed = {0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 10.0f, 1.5f, 0.0f, 2.0f, 1.0f, 0.3f, 1.0f,
             {0.0f, 3.0f, 0.91f}, {0.5f, 0.5f, 0.0f, 0.6f}, {10.0f}, {25.0f, 0.95f}};
}

// Reads the tuning by one table: key, default, limits, destination and the name of the debug
// tweak.
void bungee_state::load_settings(xIniFile& ini)
{
    default_settings();
    const setting table[] = {
        {"WX.state.bungee.bottom_anim_frac", 0.05f, 0.0f, 0.5f, &fixed.bottom_anim_frac, "Bungee|Globals|Anim Bottom Fraction"},
        {"WX.state.bungee.top_anim_frac", 0.1f, 0.0f, 0.5f, &fixed.top_anim_frac, "Bungee|Globals|Anim Top Fraction"},
        {"WX.state.bungee.bottom_anim_time", 0.1f, 0.0f, 2.0f, &fixed.bottom_anim_time, "Bungee|Globals|Anim Trans Bottom-Time"},
        {"WX.state.bungee.top_anim_time", 0.1f, 0.0f, 2.0f, &fixed.top_anim_time, "Bungee|Globals|Anim Trans Top-Time"},
        {"WX.state.bungee.hit_anim_time", 0.1f, 0.0f, 2.0f, &fixed.hit_anim_time, "Bungee|Globals|Anim Trans Hit-Time"},
        {"WX.state.bungee.damage_rot", 10.0f, 10.0f, 1000.0f, &fixed.damage_rot, "Bungee|Globals|Damage Rotation"},
        {"WX.state.bungee.death_time", 1.5f, 0.0f, 20.0f, &fixed.death_time, "Bungee|Globals|Death Fade-Out Time"},
        {"WX.state.bungee.vel_blur", 0.0f, 0.0f, 1.0f, &fixed.vel_blur, "Bungee|Globals|Velocity Blur"},
        {"WX.state.bungee.fade_dist", 2.0f, 1.0f, 10000.0f, &fixed.fade_dist, "Bungee|Globals|Cord Fade Distance"},
        {"WX.state.bungee.player_radius", 1.0f, 0.0f, 10.0f, &fixed.player_radius, "Bungee|Globals|Player Radius"},
        {"WX.state.bungee.hook_fade_alpha", 0.3f, 0.0f, 1.0f, &fixed.hook_fade_alpha, "Bungee|Globals|Hook Fade Alpha"},
        {"WX.state.bungee.hook_fade_time", 1.0f, 0.01f, 10.0f, &fixed.hook_fade_time, "Bungee|Globals|Hook Fade Time"},
        {"WX.state.bungee.horizontal.edge_zone", 0.0f, 0.0f, 0.25f, &fixed.horizontal.edge_zone, "Bungee|Globals|Horz Edge Zone"},
        {"WX.state.bungee.horizontal.sway", 3.0f, 0.0f, 10000.0f, &fixed.horizontal.sway, "Bungee|Globals|Horz Sway Force"},
        {"WX.state.bungee.horizontal.decay", 0.91f, 0.0f, 1.0f, &fixed.horizontal.decay, "Bungee|Globals|Horz Velocity Decay"},
        {"WX.state.bungee.dive.time", 0.5f, 0.01f, 5.0f, &fixed.dive.time, "Bungee|Globals|Dive Time"},
        {"WX.state.bungee.dive.anim_out_time", 0.5f, 0.0f, 5.0f, &fixed.dive.anim_out_time, "Bungee|Globals|Dive Anim Out-Time"},
        {"WX.state.bungee.dive.min_dist", 0.0f, 0.0f, 1.0f, &fixed.dive.min_dist, "Bungee|Globals|Dive Min Distance"},
        {"WX.state.bungee.dive.max_dist", 0.6f, 0.51f, 1.0f, &fixed.dive.max_dist, "Bungee|Globals|Dive Max Distance"},
        {"WX.state.bungee.camera.speed", 10.0f, 0.0f, 1e9f, &fixed.camera.speed, "Bungee|Globals|Camera Speed"},
        {"WX.state.bungee.turn.spring", 25.0f, 0.0f, 100000.0f, &fixed.turn.spring, "Bungee|Globals|Turn Spring"},
        {"WX.state.bungee.turn.decay", 0.95f, 0.0f, 1.0f, &fixed.turn.decay, "Bungee|Globals|Turn Decay"},
    };
    for (const setting& s : table) {
        // std::clamp() would pass a NaN through, since comparisons with it are false, hence the
        // test before it. The limits matter to later code: a hook_fade_time of 0 becomes 0.01,
        // which keeps fade_hook_update() from dividing by zero.
        const float v = xIniGetFloat(&ini, s.key, s.def);
        // A value that is no number keeps the default.
        *s.value = std::isnan(v) ? s.def : std::clamp(v, s.lo, s.hi);
        // The tweak holds the address of the live value, so it needs storage that lasts, as fixed
        // has.
        xDebugAddTweak(s.tweak, s.value, s.lo, s.hi, nullptr, nullptr, 0);
    }
}

void bungee_state::init()
{
    // Both ways of setting the tuning leave at least 0.01 here, so zero means that neither has
    // run.
    if (fixed.hook_fade_time == 0.0f) default_settings();
    shared.flags = FLAG_READY;
    shared.state = nullptr;
    shared.hook = nullptr;
    shared.post_ride_timer = 0.0f;
    shared.anim_flags = 0;
    // The two states are made once and reused by later scenes, so they must set themselves up
    // again in start().
    if (!shared.states[STATE_ATTACHING]) {
        shared.states[STATE_ATTACHING] = make_attaching_state();
        shared.states[STATE_HANGING] = make_hanging_state();
    }
    init_cache();
}

// Puts the ride back to its state after init(), keeping the gathered hooks and drop points.
void bungee_state::reset()
{
    if (!ready()) return;
    // The order counts. stop() turns a running ride's fade round to fade in, fade_hook_reset()
    // finishes that fade at once, and it can do so only while the fade bits are set, which the
    // last line clears.
    stop();
    fade_hook_reset();
    iCameraSetBlurriness(0.0f);
    zCameraEnableTracking(CO_BUNGEE);
    xCameraDoCollisions(1, 4);
    shared.flags = FLAG_READY;
}

// Makes the same camera calls as reset(), but without asking whether init() has run; stop()
// returns at once when there is no ride.
void bungee_state::destroy()
{
    stop();
    iCameraSetBlurriness(0.0f);
    zCameraEnableTracking(CO_BUNGEE);
    xCameraDoCollisions(1, 4);
    shared.flags = FLAG_READY;
}

bool bungee_state::update(xScene* sc, float dt)
{
    if (!ready() || !sc) return false;
    // Comes before the early return below, so the hook goes on fading during the pause after a
    // ride.
    fade_hook_update(dt);
    const float before = shared.post_ride_timer;
    shared.post_ride_timer -= dt;
    if (shared.post_ride_timer > 0.0f) return false;
    // Holds on the one frame in which the pause runs out: with 0.01 s left and a dt of 0.02 the
    // timer goes to -0.01. On later frames the old value is already at or below zero.
    if (before > 0.0f) xCameraDoCollisions(1, 4);
    // Comes before startRide(), which refuses while controlOffMask names an owner other than the
    // hurt one.
    zEntPlayerControlOn(CONTROL_OWNER_BUNGEE);
    startRide();
    if (!shared.state) return false;
    // A state can hand over within the frame: it takes dt by reference and may lower it, and the
    // next state is run with what is left. The loop ends when a state returns its own type or a
    // number outside 0 to 1, so two states must not keep passing the frame to each other.
    for (;;) {
        state_type* s = shared.state;
        const int32_t r = s->update(*sc, dt);
        if (r == s->type) break;
        if (r < 0 || r >= MAX_STATE) {
            stop();
            break;
        }
        // Stops just the old state. The namespace's stop() would also end the ride, clearing
        // FLAG_ACTIVE and fading the hook back in.
        s->stop();
        shared.state = shared.states[r];
        shared.state->start();
    }
    // Also runs on the frame in which the ride ends, though update() then returns false.
    zEntPlayerCollTrigger(&globals.player, sc);
    return shared.state != nullptr;
}

void bungee_state::render()
{
    if (shared.state) shared.state->render();
}

bool bungee_state::active() { return shared.state != nullptr; }

bool bungee_state::landed() { return !shared.state && shared.post_ride_timer <= 0.0f; }

// Ends the ride and may be called without one. shared.hook is left alone, because the fade begun
// here goes on over later frames and needs its model.
void bungee_state::stop()
{
    if (!shared.state) return;
    fade_hook_in();
    shared.state->stop();
    shared.state = nullptr;
    shared.flags &= ~FLAG_ACTIVE;
}

// Gathers hooks, then drop points, then throws out the hooks without a drop point in reach, so the
// third step needs the first two complete.
void bungee_state::init_cache()
{
    shared.hooks_size = 0;
    for (int32_t i = 0;; ++i) {
        xBase* b = zSceneGetObject(int32_t(kBaseHook), i);
        if (!b) break;
        cache_hook(*reinterpret_cast<hook_type*>(b));
    }
    shared.drops_size = 0;
    const int32_t count = xSTAssetCountByType(kDynaType);
    const uint32_t hash = dropTypeHash();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        const xDynAsset* a = static_cast<const xDynAsset*>(xSTFindAssetByType(kDynaType, i, &size));
        // Dynamic assets of other kinds share the DYNA type and are told apart by the hash. The
        // size is checked first, since a shorter asset has no type to read.
        if (a && size >= sizeof(xDynAsset) && a->type == hash) cache_drop(*a, size);
    }
    // A ride on a hook with no drop point in reach could only end in death.
    int32_t kept = 0;
    for (int32_t i = 0; i < shared.hooks_size; ++i) {
        hook_type* h = shared.hooks[i];
        const xVec3 loc = *xEntGetPos(h->entity) + h->asset->offset;
        // Distances are compared squared, and the edge is out of reach: with a radius of 10, a
        // drop point 6 across and 8 below gives 36 + 64 = 100, which is not less than 100.
        // find_drop_off() applies the same strict test.
        const float r2 = h->asset->drop_off_radius * h->asset->drop_off_radius;
        bool reach = false;
        for (int32_t d = 0; d < shared.drops_size && !reach; ++d) reach = (shared.drop_locs[d] - loc).length2() < r2;
        if (!reach) {
            OSReport("bungee hook %08X has no drop point within %g; it is ignored\n", h->base.id,
                     double(h->asset->drop_off_radius));
            continue;
        }
        // Closes the gaps in place and keeps the order; kept is at most i, so no hook is
        // overwritten before it is looked at.
        shared.hooks[kept++] = h;
    }
    shared.hooks_size = kept;
}

// The entries it adds have both asset and entity, which init_cache() and find_nearest_hook() rely
// on when they read the asset. A hook without an asset was already reported by load().
void bungee_state::cache_hook(hook_type& hook)
{
    if (!hook.asset) return;
    if (!hook.entity) {
        OSReport("bungee hook %08X hangs from no object; it is ignored\n", hook.base.id);
        return;
    }
    // Hooks past the eighth are dropped without a message. The limit applies before the reach
    // test, so a hook out of reach takes up a place too.
    if (shared.hooks_size >= kMaxHooks) return;
    shared.hooks[shared.hooks_size++] = &hook;
}

void bungee_state::cache_drop(const xDynAsset& asset, uint32_t size)
{
    if (size < sizeof(drop_asset)) {
        OSReport("bungee drop %08X: %u bytes, too short for a drop point; it is ignored\n", asset.base.id, size);
        return;
    }
    const drop_asset& d = reinterpret_cast<const drop_asset&>(asset);
    uint32_t markerSize = 0;
    const void* marker = xSTFindAsset(d.marker, &markerSize);
    if (!marker || markerSize != sizeof(xVec3)) {
        OSReport("bungee drop %08X: its marker %08X is missing or not a position; it is ignored\n", asset.base.id,
                 d.marker);
        return;
    }
    if (shared.drops_size >= kMaxDrops) return;
    // The asset and its decoded position share one index, and the count goes up after both are
    // written.
    shared.drops[shared.drops_size] = &d;
    // Markers stay in the disc's byte order where they lie.
    xMarkerPosition(marker, markerSize, &shared.drop_locs[shared.drops_size]);
    ++shared.drops_size;
}

// Returns an index into shared.hooks, or -1. Each hook is measured against its own radius: one 3
// away with a radius of 2 loses to one 4 away with a radius of 5. On a tie the earlier one stays.
int32_t bungee_state::find_nearest_hook(const xVec3& p)
{
    int32_t best = -1;
    float bestD2 = 1e10f;
    for (int32_t i = 0; i < shared.hooks_size; ++i) {
        const hook_type* h = shared.hooks[i];
        if (!h->entity) continue;
        const xVec3 loc = *xEntGetPos(h->entity) + h->asset->offset;
        const float d2 = (loc - p).length2();
        const float r = h->asset->detect_radius;
        if (d2 <= r * r && d2 < bestD2) {
            best = i;
            bestD2 = d2;
        }
    }
    return best;
}

// Picks the drop point nearest to shared.hook_loc, so update_hook_loc() should have run for the
// current hook. When it returns false, the drop values of the last choice are left as they were.
bool bungee_state::find_drop_off()
{
    if (!shared.hook) return false;
    // Starting from the squared radius makes one comparison serve both as the reach test and as
    // the search for the nearest.
    float best = shared.hook->asset->drop_off_radius * shared.hook->asset->drop_off_radius;
    int32_t found = -1;
    for (int32_t i = 0; i < shared.drops_size; ++i) {
        const float d2 = (shared.drop_locs[i] - shared.hook_loc).length2();
        if (d2 < best) {
            best = d2;
            found = i;
        }
    }
    if (found < 0) return false;
    shared.drop_loc = shared.drop_locs[found];
    shared.drop_value0 = shared.drops[found]->value0;
    shared.drop_value1 = shared.drops[found]->value1;
    return true;
}

// The entity may move, so the place is worked out anew on each call. The offset is added along the
// world's axes and does not turn with the entity.
void bungee_state::update_hook_loc()
{
    if (shared.hook && shared.hook->entity) shared.hook_loc = *xEntGetPos(shared.hook->entity) + shared.hook->asset->offset;
}

void bungee_state::trigger(uint32_t event)
{
    if (shared.hook) zEntEvent(&shared.hook->base, &shared.hook->base, event);
}

xModelInstance* bungee_state::get_hook_model()
{
    return shared.hook && shared.hook->entity ? shared.hook->entity->model : nullptr;
}

// Leaves alpha alone, so a fade that is turned round goes on from where it stands. The two fade
// bits are cleared before one is set, so they do not stand together.
void bungee_state::fade_hook_out()
{
    xModelInstance* m = get_hook_model();
    if (!m || (shared.flags & FLAG_FADING_OUT)) return;
    shared.flags &= ~(FLAG_FADING_IN | FLAG_FADING_OUT);
    setTranslucent(m, true);
    shared.flags |= FLAG_FADING_OUT;
}

void bungee_state::fade_hook_in()
{
    xModelInstance* m = get_hook_model();
    if (!m || (shared.flags & FLAG_FADING_IN)) return;
    shared.flags &= ~(FLAG_FADING_IN | FLAG_FADING_OUT);
    setTranslucent(m, true);
    shared.flags |= FLAG_FADING_IN;
}

void bungee_state::fade_hook_update(float dt)
{
    xModelInstance* m = get_hook_model();
    if (!m || !(shared.flags & (FLAG_FADING_IN | FLAG_FADING_OUT))) return;
    // A full fade takes hook_fade_time: with the defaults (1 - 0.3) / 1 = 0.7 a second, so a dt of
    // 0.1 changes alpha by 0.07.
    const float rate = (1.0f - fixed.hook_fade_alpha) / fixed.hook_fade_time;
    if (shared.flags & FLAG_FADING_OUT) {
        m->alpha -= rate * dt;
        if (m->alpha <= fixed.hook_fade_alpha) {
            m->alpha = fixed.hook_fade_alpha;
            // The model stays translucent at the end of the fade-out, as its alpha is held below
            // 1; the flags come off when the fade-in reaches 1.
            shared.flags &= ~FLAG_FADING_OUT;
        }
    } else {
        m->alpha += rate * dt;
        if (m->alpha >= 1.0f) {
            m->alpha = 1.0f;
            shared.flags &= ~FLAG_FADING_IN;
            setTranslucent(m, false);
        }
    }
}

void bungee_state::fade_hook_reset()
{
    // A fade-out that has run its course has no bit left, so a faded hook is restored here only
    // after fade_hook_in() has set its own.
    if (!(shared.flags & (FLAG_FADING_IN | FLAG_FADING_OUT))) return;
    shared.flags &= ~(FLAG_FADING_IN | FLAG_FADING_OUT);
    if (xModelInstance* m = get_hook_model()) {
        m->alpha = 1.0f;
        setTranslucent(m, false);
    }
}

// Plays one sound of the group: a random stream for voices, the sound itself when the range holds
// one id, otherwise a random pick. Group 3, for instance, picks 43 or 44. An unknown or empty
// group is silent.
void bungee_state::play_sound(int group, float delay)
{
    if (group < 0 || group >= 9) return;
    const sound_group& g = kSoundGroups[group];
    if (g.first > g.last) return;
    if (g.voice) zEntPlayer_SNDPlayStreamRandom(g.first, g.last, delay);
    else if (g.first == g.last) zEntPlayer_SNDPlay(g.first, delay);
    else zEntPlayer_SNDPlayRandom(g.first, g.last, delay);
}

// Which sound was picked is not recorded, so the whole range is stopped.
void bungee_state::stop_sound(int group)
{
    if (group < 0 || group >= 9 || kSoundGroups[group].voice) return;
    for (uint32_t s = kSoundGroups[group].first; s <= kSoundGroups[group].last; ++s) zEntPlayer_SNDStop(s);
}

void bungee_state::set_volume(int group, float volume)
{
    if (group < 0 || group >= 9 || kSoundGroups[group].voice) return;
    for (uint32_t s = kSoundGroups[group].first; s <= kSoundGroups[group].last; ++s) zEntPlayer_SNDSetVol(s, volume);
}

