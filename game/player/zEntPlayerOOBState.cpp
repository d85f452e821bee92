/*
 * Holds the out-of-bounds rescue's shared record and tuning and drives its state machine once a
 * frame. The tuning is loaded first, then init builds the state objects and clears the record;
 * until then update does nothing. The states talk to each other and to the drawing code through
 * shared, and update moves between them by the state each one returns, stopping the old and
 * starting the new. A forced start jumps straight to the grab, or leaves a pending flag that
 * update acts on after a cutscene. The tutorial flags live apart from that record and go through
 * the save data.
 */
#include "game/player/zEntPlayerOOBState.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/ini/xIni.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayerBungeeState.h"
#include "game/player/zEntPlayerInternal.h"
#include "game/player/zEntPlayerOOBStateInternal.h"
#include "game/scene/zScene.h"
#include "game/shell/zSaveLoad.h"

namespace oob_state {
// Enabled but not initialised, which makes update and the drawing return early until init has run.
// The hand direction points from the right edge inwards and serves as the fallback when the two
// hand positions coincide.
shared_type shared = {FLAG_ENABLED, nullptr, 0, {}, 0.0f, 9.0f, 0.0f, nullptr, {1.0f, 0.0f}, {-1.0f, 0.0f},
                      1.0f, 0, 0.0f, 0.0f, nullptr};
fixed_type fixed;
xMat4x3 shared_target;
}  // namespace oob_state

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
constexpr const char* kPrefix = "player.state.out_of_bounds.";

float readFloat(xIniFile& ini, const char* key, float def)
{
    char full[96];
    std::snprintf(full, sizeof full, "%s%s", kPrefix, key);
    return xIniGetFloat(&ini, full, def);
}

// A time or distance the rescue divides by: a value from the settings file
// at or below zero would stall the hand or fill it with infinities.
float readDivisor(xIniFile& ini, const char* key, float def)
{
    // A setting of 0 or -2 becomes 0.001, while a NaN or an infinity has no usable size and falls
    // back to the default.
    const float v = readFloat(ini, key, def);
    return std::isfinite(v) && v >= oob_state::kMinDivisor ? v : (std::isfinite(v) ? oob_state::kMinDivisor : def);
}

// The scenes where the tutorial shows once more; row 0 stands for anywhere.
constexpr uint32_t kIdiotScenes[6] = {0, 0x51483031 /* QH01 */, 0x56483031 /* VH01 */,
                                      0x56483033 /* VH03 */, 0x51443031 /* QD01 */, 0x5A433031 /* ZC01 */};
uint8_t sShown[6];

constexpr uint32_t kBaseTalkBox = 52;
}  // namespace

void oob_state::default_settings()
{
    fixed = {};
    std::snprintf(fixed.hand_model, sizeof fixed.hand_model, "%s", "hand");
    fixed.out_time = 9.0f;
    fixed.reset_time = 3.0f;
    fixed.cam_dist = 3.0f;
    fixed.cam_height = 1.0f;
    fixed.cam_pitch = 10.0f * kDegToRad;
    fixed.reorient_time = 0.25f;
    fixed.in_loc = {0.2f, 0.0f};
    fixed.out_loc = {1.0f, 0.0f};
    // These lists fill the structs by position, so they follow the field order of grab_fixed and
    // drop_fixed. The values repeat the defaults in load_settings, and a change to one belongs in
    // the other too.
    fixed.grab = {0.0f, 2.0f, 0.05f, 0.5f, 0.5f, 0.1f, 0.0f, 2.0f};
    fixed.drop = {0.5f, 0.1f, 0.5f, 2.0f, 0.05f, 0.0f, 1.5f};
    fixed.hand_size = {0.4f, 0.4f};
    fixed.hand_ypr = {0.0f, 0.0f, 90.0f * kDegToRad};
}

void oob_state::load_settings(xIniFile& ini)
{
    default_settings();
    // A longer name is cut to 63 characters and still ends in a zero.
    std::snprintf(fixed.hand_model, sizeof fixed.hand_model, "%s",
                  xIniGetString(&ini, "player.state.out_of_bounds.hand_model", "hand"));
    fixed.out_time = readFloat(ini, "out_time", 9.0f);
    fixed.reset_time = readFloat(ini, "reset_time", 3.0f);
    fixed.cam_dist = readFloat(ini, "cam_dist", 3.0f);
    fixed.cam_height = readFloat(ini, "cam_height", 1.0f);
    // Angles are written in degrees in the settings file and kept in radians: 10 becomes about
    // 0.1745.
    fixed.cam_pitch = readFloat(ini, "cam_pitch", 10.0f) * kDegToRad;
    fixed.reorient_time = readFloat(ini, "reorient_time", 0.25f);
    fixed.in_loc = {readFloat(ini, "in_loc.x", 0.2f), readFloat(ini, "in_loc.y", 0.0f)};
    fixed.out_loc = {readFloat(ini, "out_loc.x", 1.0f), readFloat(ini, "out_loc.y", 0.0f)};
    grab_fixed& g = fixed.grab;
    g.in_wait_time = readFloat(ini, "grab.in_wait_time", 0.0f);
    g.in_vel = readFloat(ini, "grab.in_vel", 2.0f);
    g.in_stop_dist = readDivisor(ini, "grab.in_stop_dist", 0.05f);
    g.out_wait_time = readFloat(ini, "grab.out_wait_time", 0.5f);
    g.out_vel = readFloat(ini, "grab.out_vel", 0.5f);
    g.out_start_dist = readDivisor(ini, "grab.out_start_dist", 0.1f);
    g.fade_start_time = readFloat(ini, "grab.fade_start_time", 0.0f);
    g.fade_time = readDivisor(ini, "grab.fade_time", 2.0f);
    drop_fixed& d = fixed.drop;
    d.in_vel = readFloat(ini, "drop.in_vel", 0.5f);
    d.in_stop_dist = readDivisor(ini, "drop.in_stop_dist", 0.1f);
    d.out_wait_time = readFloat(ini, "drop.out_wait_time", 0.5f);
    d.out_vel = readFloat(ini, "drop.out_vel", 2.0f);
    d.out_start_dist = readDivisor(ini, "drop.out_start_dist", 0.05f);
    d.fade_start_time = readFloat(ini, "drop.fade_start_time", 0.0f);
    d.fade_time = readDivisor(ini, "drop.fade_time", 1.5f);
    fixed.hand_size = {readFloat(ini, "hand_size_x", 0.4f), readFloat(ini, "hand_size_y", 0.4f)};
    fixed.hand_ypr = {readFloat(ini, "hand_yaw", 0.0f) * kDegToRad, readFloat(ini, "hand_pitch", 0.0f) * kDegToRad,
                      readFloat(ini, "hand_roll", 90.0f) * kDegToRad};
}

void oob_state::init()
{
    // A program that never read the settings file still rescues with the defaults.
    if (fixed.hand_model[0] == '\0' && fixed.out_time == 0.0f) default_settings();
    if (!(shared.flags & FLAG_ENABLED)) return;
    shared.flags |= FLAG_INITIALISED;
    // The four objects are made together, so testing the first is enough. Later calls reuse them
    // instead of allocating again.
    if (!shared.states[STATE_IN]) {
        shared.states[STATE_IN] = make_in_state();
        shared.states[STATE_OUT] = make_out_state();
        shared.states[STATE_GRAB] = make_grab_state();
        shared.states[STATE_DROP] = make_drop_state();
    }
    shared.flags &= ~(FLAG_RESCUE | FLAG_FORCE_PENDING);
    // The state is set without calling its start(), so the lines below clear the timers and the
    // ownership themselves.
    shared.state = shared.states[STATE_IN];
    shared.max_out_time = fixed.out_time;
    shared.out_timer = shared.reset_timer = 0.0f;
    shared.fade = 1.0f;
    shared.hand_shown = 0;
    shared.owns_player = 0;
    // Cleared before the lookup so that a missing asset leaves null. The grab and the drop then
    // end on their first update, and the rescue becomes a plain move to the checkpoint.
    shared.hand_model = nullptr;
    if (RpAtomic* atomic = static_cast<RpAtomic*>(xSTFindAsset(xStrHash(fixed.hand_model), nullptr)))
        shared.hand_model = xEntLoadModel(nullptr, atomic);
}

// Scene resets leave a running rescue alone: the lost chance it reports
// resets the scene while the hand still holds the player.
void oob_state::reset() {}

bool oob_state::update(xScene* sc, float dt)
{
    if (!(shared.flags & FLAG_ENABLED) || !(shared.flags & FLAG_INITIALISED) || !sc || !shared.state) return false;
    if (zSaveLoadGetPreAutoSave()) return false;
    // A teleport since the request has already moved the player, so the waiting start is dropped
    // before the next line can act on it.
    if (oob_player_teleported) shared.flags &= ~FLAG_FORCE_PENDING;
    if ((shared.flags & FLAG_FORCE_PENDING) && !(globals.controlOffMask & CONTROL_OWNER_CUTSCENE)) force_start();
    // Each state runs at most once a frame: a rescue without a hand ends at
    // once, and stale out-of-bounds ground under the dropped player must not
    // start the next one in the same frame.
    uint32_t ran = 0;
    for (;;) {
        state_type* s = shared.state;
        // One bit per state that has run. Without a hand, one frame can go out, grab, drop, in; if
        // the in state then asks for out again, that state is started but its bit is set, so its
        // update waits for the next frame.
        ran |= 1u << s->type;
        const state_enum next = s->update(*sc, dt);
        if (next == s->type || next < 0 || next >= MAX_STATE) break;
        s->stop();
        shared.state = shared.states[next];
        shared.state->start();
        if (ran & (1u << next)) break;
    }
    return shared.owns_player != 0;
}

void oob_state::force_start()
{
    // The masked comparison demands enabled and initialised and refuses a rescue that is already
    // running, so the state stopped below is the in or the out state.
    if ((shared.flags & (FLAG_ENABLED | FLAG_INITIALISED | FLAG_RESCUE)) != (FLAG_ENABLED | FLAG_INITIALISED)) return;
    if (bungee_state::active() || !shared.state) return;
    if (globals.controlOffMask & CONTROL_OWNER_CUTSCENE) {
        shared.flags |= FLAG_FORCE_PENDING;
        // Cleared here so that only a teleport after this request cancels it.
        oob_player_teleported = false;
        return;
    }
    shared.flags &= ~FLAG_FORCE_PENDING;
    shared.state->stop();
    shared.state = shared.states[STATE_GRAB];
    shared.state->start();
}

bool oob_state::IsPlayerInControl() { return shared.owns_player == 0; }

float oob_state::oob_timer()
{
    // The out state refills reset_timer with exactly this value on each frame spent out of bounds,
    // so plain equality works on these floats. Once the player is off that ground the timer falls
    // below it and the countdown is hidden.
    if (shared.state && shared.state->type == STATE_OUT && shared.reset_timer == fixed.reset_time) return shared.out_timer;
    return -1.0f;
}

bool oob_state::assume_player_is_stupid()
{
    // Without the talk box nothing is marked as shown, so the talk stays available for a later
    // rescue.
    xBase* box = zSceneFindObject(xStrHash("OUT_OF_BOUNDS_TLKBX"));
    if (!box || box->baseType != kBaseTalkBox) return false;
    shared.tutorial_box = reinterpret_cast<ztalkbox*>(box);
    const bool first = sShown[0] == 0;
    sShown[0] = 1;
    const uint32_t scene = globals.sceneCur ? globals.sceneCur->id : 0;
    for (int i = 1; i < 6; ++i) {
        if (kIdiotScenes[i] != scene) continue;
        // A listed scene shows the talk once of its own, even after it was shown elsewhere. A
        // first rescue in such a scene marks both row 0 and the scene's row, so the second one
        // there shows nothing.
        const bool result = first || sShown[i] == 0;
        sShown[i] = 1;
        return result;
    }
    return first;
}

uint8_t* oob_state::tutorial_shown() { return sShown; }

void oob_state::write_persistent(xSerial& s)
{
    // Six bits in row order with no count or tag, so read_persistent has to read the same number
    // in the same order.
    for (uint8_t shown : sShown) s.Write_b1(shown ? 1 : 0);
}

void oob_state::read_persistent(xSerial& s)
{
    for (uint8_t& shown : sShown) {
        int32_t bit = 0;
        s.Read_b1(&bit);
        shown = bit ? 1 : 0;
    }
}
