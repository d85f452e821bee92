// The save and load menus' state, their interface, prompts and frame, and the
// slot labels.
#include "game/shell/zSaveLoad.h"

#include "engine/camera/xCamera.h"
#include "engine/draw/xDraw.h"
#include "engine/entity/xEntFrame.h"
#include "engine/env/xEnv.h"
#include "engine/pad/xPad.h"
#include "engine/particles/xPar.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/camera/zCamera.h"
#include "game/event/zEntEvent.h"
#include "game/hud/xhud.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/shell/zGame.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoadInternal.h"
#include "game/ui/zUI.h"
#include "platform/env/iEnv.h"
#include "platform/system/iTime.h"
#include "platform/trc/iTRCDisk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

zSaveLoadGame zSaveLoadGameTable[ZSAVELOAD_GAME_SLOTS];

namespace zsaveload {

int32_t currentCard = -1;
int32_t currentGame = -1;
// The answer the menu loops wait for: -1 while there is none, set by zSaveLoad_DispatchCB or by
// zSaveLoad_poll when the card is gone.
int32_t promptSel = -1;
int32_t badCard = 0;
int32_t sNeeded = 0;
int32_t sAvailable = 0;
int32_t sAccessType = 0;
// Seconds until the card may be polled again. Each menu frame counts it down and zSaveLoad_poll
// sets it back to kPollSeconds.
float dontPoll = 1.0f;
int32_t saveSuccess = 0;
int32_t autoSaveCard = -1;
char currSceneStr[32] = "TEMP";
char sceneRead[32] = "0000";
// Selects the load menu's interface rows and card rules when true, the save menu's when false.
bool loadMenu = true;
int32_t menuState = 0;

namespace {

struct UIRow {
    uint32_t hash;
    const char* name;
};

// The row constants index this table, and slot rows are reached as the first slot's row plus the
// slot number, so the order must match the constants. The hashes stay 0 until zSaveLoadUITableInit
// fills them.
UIRow zSaveLoadUITable[kRowCount] = {
    {0, "ld gameslot group"}, {0, "ld memcards group"}, {0, "ld format prompt group"}, {0, "ld mc missing group"},
    {0, "mnu3 ld mc1"}, {0, "mnu3 ld mc2"}, {0, "ld gameslot 0"}, {0, "ld gameslot 1"}, {0, "ld gameslot 2"},
    {0, "ld gameslot 3"}, {0, "ld gameslot 4"}, {0, "ld gameslot 5"}, {0, "ld gameslot 6"}, {0, "ld gameslot 7"},
    {0, "ld format prompt"}, {0, "ld format yes"}, {0, "ld format no"}, {0, "ld mc missing"}, {0, "ld nogames"},
    {0, "ld nogames"}, {0, "mnu3 start group"}, {0, "sv gameslot group"}, {0, "sv memcards group"}, {0, "sv mc1"},
    {0, "sv mc2"}, {0, "sv gameslot 0"}, {0, "sv gameslot 1"}, {0, "sv gameslot 2"}, {0, "sv gameslot 3"},
    {0, "sv gameslot 4"}, {0, "sv gameslot 5"}, {0, "sv gameslot 6"}, {0, "sv gameslot 7"}, {0, "sv format prompt"},
    {0, "sv overwrite"}, {0, "sv overwrite damaged"}, {0, "sv mc missing"}, {0, "sv nospace"},
    {0, "sv nospacegame"}, {0, "ld mc dontremove"}, {0, "sv mc dontremove"}, {0, "mnu4 mc dontremove"},
    {0, "ld badload"}, {0, "sv badsave"}, {0, "mnu3 badformat"}, {0, "mnu3 badformatnocard"},
    {0, "mnu4 badformat"}, {0, "mnu4 badformatnocard"}, {0, "mnu3 format confirm"}, {0, "mnu4 format confirm"},
    {0, "sv format group"}, {0, "mnu3 disk free"}, {0, "mnu4 disk free"}, {0, "sv card damaged"},
    {0, "sv badsavenocard"}, {0, "ld damaged card"}, {0, "sv damaged card"}, {0, "ld wrong device"},
    {0, "sv wrong device"}, {0, "ld damaged save"}, {0, "ld damaged save game"},
};

// Indexed by a slot's thumb value. The last two entries repeat the first.
const char* const thumbIconMap[15] = {
    "ThumbIconQH", "ThumbIconVH", "ThumbIconQD", "ThumbIconZC", "ThumbIconB1", "ThumbIconYD", "ThumbIconWV",
    "ThumbIconYR", "ThumbIconB2", "ThumbIconVG", "ThumbIconWY", "ThumbIconDY", "ThumbIconB3", "ThumbIconQH",
    "ThumbIconQH",
};

constexpr float kPollSeconds = 1.0f;
constexpr float kStepFallback = 0.02f;
constexpr float kStepMax = 0.1f;

std::function<void()> sFrameHook;
float time_last = 0.0f;
bool sClockStarted = false;
// Compared by address, not by text, which works because the names come from string literals that
// stay in place.
const char* sThumbShown = nullptr;

float now() { return iTimeDiffSec(iTimeGet()); }

void zSaveLoadUITableInit() {
    // The first row's hash doubles as the flag that the table is already filled.
    if (zSaveLoadUITable[0].hash) return;
    for (UIRow& r : zSaveLoadUITable) r.hash = xStrHash(r.name);
}

// The thumbnail object shows the named texture.
void zChangeThumbIcon(const char* name) {
    const char* icon = loadMenu ? "MNU3 THUMBICON" : "MNU4 THUMBICON";
    zEntEvent(xStrHash(icon), kChangeTexture, float(xStrHash(name)), 0.0f, 0.0f, 0.0f);
}

// The slot whose list row is focused shows its thumbnail.
void zUpdateThumbIcon() {
    const int32_t first = row(kLdGameslot0, kSvGameslot0);
    for (int32_t slot = 0; slot < ZSAVELOAD_GAME_SLOTS; ++slot) {
        xBase* b = zSceneFindObject(zSaveLoadUITable[first + slot].hash);
        if (!b || !zUI_IsFocused(b)) continue;
        // A thumb of -1 or one past the map gives the empty name.
        const int8_t t = zSaveLoadGameTable[slot].thumb;
        const char* name = t >= 0 && t < int8_t(std::size(thumbIconMap)) ? thumbIconMap[t] : "";
        // The texture event is sent only when the focused slot's name changes, not on each frame.
        if (name == sThumbShown) return;
        sThumbShown = name;
        zChangeThumbIcon(name);
        return;
    }
}

// One pass of the menu's own loop: it measures the step, updates pad, scene and sound, then draws.
// The menus block the game loop, so whatever must keep running meanwhile has to be driven from
// here.
void frame() {
    float t = now();
    if (!sClockStarted) {
        // Makes the first step come out as 0.02 seconds, since there is no earlier frame to
        // measure from.
        time_last = t - kStepFallback;
        sClockStarted = true;
    }
    float step = t - time_last;
    // A clock that ran backwards or a long stall, such as a slow card access, counts as one
    // ordinary frame. A measured 0.4 seconds becomes 0.02.
    if (step < 0.0f || step > kStepMax) step = kStepFallback;
    time_last = t;
    dontPoll -= step;
    // The game's clock goes on with the menu's, so play does not take the
    // menu's time as one long frame.
    sTimeCurrent = iTimeGet();
    sTimeLast = sTimeCurrent;

    xPadUpdate(globals.activePadIndex, step);
    iTRCDisk::CheckDVDAndResetState();
    xDrawBegin();
    xParMgrUpdate(step);
    zScene* s = zSceneGetCurrent();
    zSceneUpdate(step);
    xSndSetListenerData(SND_LISTENER_CAMERA, &globals.camera.mat);
    if (xEnt* p = zEntPlayer_Entity(); p && p->frame) {
        // A copy, so that raising the ear by 0.6 does not move the player's own frame.
        xMat4x3 ear = p->frame->mat;
        ear.pos.y += 0.6f;
        xSndSetListenerData(SND_LISTENER_PLAYER, &ear);
    }
    xSndUpdate();
    // In the save menu the HUD is updated only while menuState is nonzero.
    if (loadMenu || menuState != 0) zhud::update(step);
    zCameraUpdate(&globals.camera, step);
    xCameraBegin(&globals.camera, 1);
    zUpdateThumbIcon();
    zSceneRender();
    xDrawEnd();
    xCameraEnd(&globals.camera, step, 1);
    iEnvEndRenderFX(s && s->env ? s->env->geom : nullptr);
    xCameraShowRaster(&globals.camera);
    ++gFrameCount;
}

}  // namespace

// Sends an event to the interface object of a table row. A row out of range is ignored, and the
// hashes are filled on first use.
void zSaveLoad_UIEvent(int32_t r, uint32_t event) {
    if (r < 0 || r >= kRowCount) return;
    zSaveLoadUITableInit();
    zEntEvent(zSaveLoadUITable[r].hash, event);
}

void zSendEventToThumbIcon(uint32_t event) { zEntEvent(loadMenu ? "MNU3 THUMBICON" : "MNU4 THUMBICON", event); }

// Shows one or two rows, runs menu frames until promptSel is set, then hides the rows and returns
// the answer. A nonzero pollCode also watches the card and becomes the answer when the card is
// gone: with pollCode 5, pulling the card returns 5. With pollCode 0 only the player can end the
// wait.
int32_t Prompt(int32_t first, int32_t second, int32_t pollCode) {
    zSaveLoad_UIEvent(first, kFocusOnSelect);
    if (second >= 0) zSaveLoad_UIEvent(second, kFocusOnSelect);
    // Cleared after the rows are shown, so an answer left from an earlier prompt cannot end this
    // one at once.
    promptSel = -1;
    while (promptSel == -1) {
        zSaveLoad_Tick();
        if (pollCode) zSaveLoad_poll(pollCode);
    }
    zSaveLoad_UIEvent(first, kFocusOffUnselect);
    if (second >= 0) zSaveLoad_UIEvent(second, kFocusOffUnselect);
    return promptSel;
}

}  // namespace zsaveload

using namespace zsaveload;

void zSaveLoadInit() {
    zSaveLoadUITableInit();
    for (zSaveLoadGame& g : zSaveLoadGameTable) {
        std::memset(&g, 0, sizeof g);
        // Zero is a valid thumbnail index, so the cleared record needs -1 to mean none.
        g.thumb = -1;
    }
}

int32_t zSaveLoad_getgame() { return currentGame; }
int32_t zSaveLoad_getcard() { return currentCard; }
int32_t zSaveLoad_getMCavailable() { return sAvailable; }
int32_t zSaveLoad_getMCneeded() { return sNeeded; }
int32_t zSaveLoad_getMCAccessType() { return sAccessType; }
int32_t zSaveLoadGetAutoSaveCard() { return autoSaveCard; }

// A slot number out of range counts as empty.
bool zSaveLoad_slotIsEmpty(int32_t slot) {
    if (slot < 0 || slot >= ZSAVELOAD_GAME_SLOTS) return true;
    // The slot list names an empty slot "Empty".
    const char* label = zSaveLoadGameTable[slot].label;
    return label[0] == 0 || std::strcmp(label, "Empty") == 0;
}

// An empty label or one with a character outside the accepted set is invalid; a single '-' or '.'
// is enough. BuildIt then shows the slot as corrupt, and the save menu asks its damaged-overwrite
// question.
bool zsaveload::IsValidName(const char* label) {
    if (!label || !label[0]) return false;
    for (const char* c = label; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch != ' ' && ch != '\'' && !(ch >= '0' && ch <= '9') && !(ch >= 'A' && ch <= 'z')) return false;
    }
    return true;
}

// Writes the slot's line without the duplicate number. The text buffer must hold 128 bytes, which
// is more than zSaveLoad_BuildName's callers provide, hence the local buffer there.
void zsaveload::BuildIt(char* text, int32_t slot) {
    if (!text) return;
    text[0] = 0;
    if (slot < 0 || slot >= ZSAVELOAD_GAME_SLOTS) return;
    const zSaveLoadGame& g = zSaveLoadGameTable[slot];
    // One byte longer than the field, so a label that fills all of it still ends in a NUL.
    char label[sizeof g.label + 1] = {};
    std::memcpy(label, g.label, sizeof g.label);
    if (!IsValidName(label)) {
        std::snprintf(text, 128, "%s", "Corrupt Save File\n\n");
        return;
    }
    char date[sizeof g.date + 1] = {};
    std::memcpy(date, g.date, sizeof g.date);
    // Month and day, then the year's last two digits ("dd.mm.yyyy ..." on the card).
    char shortDate[16];
    const size_t len = std::strlen(date);
    // "25.12.2003" becomes "25.12/03". A date too short to have a year gets spaces in place of the
    // digits.
    std::snprintf(shortDate, sizeof shortDate, "%.5s/%c%c", date, len > 8 ? date[8] : ' ', len > 9 ? date[9] : ' ');
    // Progress 40, size 10 and that date give "40%  25.12/03    (10 blocks)" with the label on the
    // second line.
    std::snprintf(text, 128, "%d%%  %s    (%d %s)\n%s", g.progress, shortDate, g.size, g.size == 1 ? "block" : "blocks",
                  label);
}

void zSaveLoad_BuildName(char* text, int32_t slot) {
    if (!text) return;
    text[0] = 0;
    if (slot < 0 || slot >= ZSAVELOAD_GAME_SLOTS) return;
    char own[128];
    BuildIt(own, slot);
    const zSaveLoadGame& g = zSaveLoadGameTable[slot];
    int32_t same = 0;
    // Only earlier slots are counted, so three equal labels show as no number, (1) and (2).
    // Corrupt labels are not numbered.
    if (IsValidName(g.label))
        for (int32_t i = 0; i < slot; ++i)
            if (std::strncmp(zSaveLoadGameTable[i].label, g.label, sizeof g.label) == 0) ++same;
    char full[160];
    if (same > 0)
        std::snprintf(full, sizeof full, "%s (%d)", own, same);
    else
        std::snprintf(full, sizeof full, "%s", own);
    const size_t n = std::min<size_t>(std::strlen(full), 63);  // cut to the 64 bytes the caller holds
    std::memcpy(text, full, n);
    text[n] = 0;
}

// Turns the interface's events into the shared choices that the menu loops test after each frame.
// It only records them; the loops act on them.
void zSaveLoad_DispatchCB(uint32_t event, const float* params) {
    switch (event) {
    case 168: promptSel = kAnswerBack; break;
    case 170:
    case 173: promptSel = kAnswerOK; break;
    case 171: {
        const int32_t c = params ? int32_t(params[0]) : 0;
        if (c < 0 || c > 1) break;  // no such card slot
        // Set whether or not the room test below succeeds; zSaveLoad_CardPick does the real checks
        // once it sees the card.
        currentCard = c;
        // The room test behind the free-space text.
        if (st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD)) {
            const int32_t target = CardtoTgt(xsg, c);
            if (target >= 0 && xSGTgtHasGameDir(xsg, target) >= 0)
                xSGTgtHaveRoom(xsg, target, ZSAVELOAD_SAVE_BYTES, -1, &sNeeded, &sAvailable, nullptr);
            xSGDone(xsg);
        }
        break;
    }
    case 172: {
        const int32_t g = params ? int32_t(params[0]) : 0;
        // A slot number out of range leaves the earlier choice in place.
        if (g >= 0 && g < ZSAVELOAD_GAME_SLOTS) currentGame = g;
        break;
    }
    default: break;  // 169 "Cancel" does nothing
    }
}

void zSaveLoad_Tick() {
    if (sFrameHook) {
        // The hook has no measured step, so a fixed one keeps the card poll running, about once in
        // 50 hooked frames.
        dontPoll -= kStepFallback;
        sFrameHook();
        return;
    }
    frame();
}

void zSaveLoad_SetFrameHook(std::function<void()> hook) { sFrameHook = std::move(hook); }

// Looks for the chosen card at most once per kPollSeconds, and does nothing while the wait is
// still running or no session can be opened.
void zsaveload::zSaveLoad_poll(int32_t code) {
    if (dontPoll > 0.0f) return;
    dontPoll = kPollSeconds;
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    if (!xsg) return;
    const bool present = xSGCheckMemoryCard(xsg, currentCard) == 1;
    xSGDone(xsg);
    if (!present) {
        // Both waits are released: the code ends a Prompt loop, and slot 0 as the choice makes
        // zSaveLoad_GameSelect run its card checks, which then notice the missing card.
        promptSel = code;
        currentGame = 0;
    }
}
