#include "game/shell/zGameState.h"

#include "sdk/host/host_input.h"

#include <iterator>

#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "game/event/zEntEvent.h"
#include "game/shell/zGlobals.h"
#include "sdk/os/os.h"

int gGameMode = 0;
int gGameState = 6;

namespace {

constexpr uint32_t kDispatcherType = 30;
constexpr uint32_t kEventPlay = 24;

// Entry events by state, and the request events that select each state.
struct ModeTable {
    int mode;
    const uint32_t* entry;
    const int* request;
    int count;
};

constexpr uint32_t kIntroEntry[] = {110, 111, 112, 113};
constexpr int kIntroRequest[] = {137, 138, 139, 140};
constexpr uint32_t kTitleEntry[] = {115, 116};
constexpr int kTitleRequest[] = {142, 143};
constexpr uint32_t kLoadEntry[] = {118, 119, 120};
constexpr int kLoadRequest[] = {145, 146, 147};
constexpr uint32_t kOptionsEntry[] = {122};
constexpr int kOptionsRequest[] = {149};
constexpr uint32_t kSaveEntry[] = {124, 125, 126};
constexpr int kSaveRequest[] = {151, 152, 153};
constexpr uint32_t kPauseEntry[] = {128, 129};
constexpr int kPauseRequest[] = {155, 156};
// The two game tables part company from state 4 on: state 5 announces
// "GameState_Dead" and states 6 and 7 announce nothing.
constexpr uint32_t kGameEntry[] = {131, 132, 133, 134, 135, 136, 0, 0};
constexpr int kGameRequest[] = {158, 159, 160, 161, 296, 162, 163, 166};

#define MODE_ROW(m, e, r) {m, e, r, int(std::size(e))}
// In the order request events are looked up.
constexpr ModeTable kTables[] = {
    MODE_ROW(eGameMode_Game, kGameEntry, kGameRequest),     MODE_ROW(eGameMode_Pause, kPauseEntry, kPauseRequest),
    MODE_ROW(eGameMode_Save, kSaveEntry, kSaveRequest),     MODE_ROW(eGameMode_Options, kOptionsEntry, kOptionsRequest),
    MODE_ROW(eGameMode_Load, kLoadEntry, kLoadRequest),     MODE_ROW(eGameMode_Title, kTitleEntry, kTitleRequest),
    MODE_ROW(eGameMode_Intro, kIntroEntry, kIntroRequest),
};
#undef MODE_ROW

// Every mode change announces this mode's entry, "Unknown" for all of them.
constexpr uint32_t kModeEvents[13] = {};

bool pausedMode(int mode) { return mode == eGameMode_Save || mode == eGameMode_Pause || mode == eGameMode_Stall; }

const ModeTable* tableOf(int mode) {
    for (const ModeTable& t : kTables)
        if (t.mode == mode) return &t;
    return nullptr;
}

void clearPadEdges() {
    _tagxPad* pad = globals.activePad;
    if (!pad) return;
    pad->pressed = 0;
    pad->released = 0;
    pad->stickX = pad->stickY = 0;
    pad->cstickX = pad->cstickY = 0;
}

}  // namespace

int zGameModeGet() { return gGameMode; }

int zGameStateGet() { return gGameState; }

int zGameIsPaused() { return pausedMode(gGameMode) ? 1 : 0; }

uint32_t zGameStateEntryEvent(int mode, int state) {
    const ModeTable* t = tableOf(mode);
    if (!t || state < 0 || state >= t->count) return 0;
    return t->entry[state];
}

bool zGameStateForRequest(int event, int* mode, int* state) {
    for (const ModeTable& t : kTables)
        for (int i = 0; i < t.count; ++i)
            if (t.request[i] == event) {
                *mode = t.mode;
                *state = i;
                return true;
            }
    return false;
}

void zGameModeSwitch(int mode) {
    const int old = gGameMode;
    if (old == eGameMode_Game && pausedMode(mode)) {
        xSndPauseAll(1, 1);
    } else if (mode == eGameMode_Game && pausedMode(old)) {
        xSndPauseAll(0, 0);
        // The button that closed the menu must not act in play.
        clearPadEdges();
    }
    gGameMode = mode;
    // Scripted input can wait for the title screen ("@TITLE+N", each time it comes).
    if (mode == eGameMode_Title && old != eGameMode_Title) HostInputMark("TITLE");
    const uint32_t event = (mode >= 0 && mode < int(std::size(kModeEvents))) ? kModeEvents[mode] : 0;
    zEntEventAllOfType(event, kDispatcherType);
}

void zGameStateSwitch(int state) {
    gGameState = state;
    if (const uint32_t event = zGameStateEntryEvent(gGameMode, state)) zEntEventAllOfType(event, kDispatcherType);
}

void zGameStateSwitchEvent(int event) {
    int mode = 0, state = 0;
    if (!zGameStateForRequest(event, &mode, &state)) {
        OSReport("zGameStateSwitchEvent: event %d requests no game state\n", event);
        return;
    }
    const bool modeChanged = mode != gGameMode;
    if (modeChanged) zGameModeSwitch(mode);
    if (!modeChanged && state == gGameState) return;
    zGameStateSwitch(state);
    if (state == eGameState_Exit) {
        zEntEvent("MNU4 CONFIRM SFX", kEventPlay);
        // Leaving for the menu forgets what was saved since the game began.
        xSerialWipeMainBuffer();
    }
}
