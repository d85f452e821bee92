// The pause menu's map: the worlds and their tasks from the settings file,
// assembled each scene from interface objects found by name, the task states
// read from counters, the second character's socks for the shown world, and
// travel by a built-in portal to a task chosen on the map.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/ini/xIni.h"
#include "engine/objects/xCounter.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/ui/zUI.h"

namespace {

constexpr uint8_t kTypeUI = 32, kTypeUIFont = 33, kTypeCounter = 22, kTypePortal = 16;
constexpr uint32_t kMaskX = 0x10000;
constexpr float kNoTask = -1e9f;
// Saved for a task whose counter is not in the scene and whose state no load
// has given: a load of it leaves the counter with its own count.
constexpr int16_t kStateUnknown = INT16_MIN;

enum : uint32_t {
    kVisible = 3,
    kInvisible = 4,
    kSelect = 79,
    kFocusOn = 81,
    kFocusOnSelect = 94,
    kSetText = 334,
    kRequestSceneSwitch = 162,
};

struct TaskInfo {
    float angle;
    int32_t character;  // 0 the title character, 1 the second, 2 the third
};

// By world and task: where the arrival marker faces, and who plays the task.
constexpr TaskInfo T(float a) { return {a, 0}; }
constexpr TaskInfo O(float a) { return {a, 1}; }
constexpr TaskInfo K(float a) { return {a, 2}; }
constexpr TaskInfo N = {kNoTask, 0};
// Rows 4, 8 and 12 and the last task of row 6 are N. fillPortal copies the angle unchanged, and
// the character is used only when travel starts.
constexpr TaskInfo sWorldInfo[ZUI_WORLDS][ZUI_TASKS] = {
    {T(322), T(322), T(322), T(200), T(45), T(315), T(190), T(270)},
    {T(180), T(55), O(210), T(180), O(180), O(50), T(345), T(105)},
    {T(90), K(180), T(338), K(180), K(180), T(180), T(180), T(270)},
    {T(225), T(300), T(260), O(225), T(270), O(1), O(335), T(350)},
    {N, N, N, N, N, N, N, N},
    {T(90), T(90), T(90), K(345), T(180), T(280), K(1), K(305)},
    {T(90), T(225), T(30), O(210), O(180), T(45), T(45), N},
    {T(270), K(270), T(120), T(120), T(130), T(130), T(180), T(180)},
    {N, N, N, N, N, N, N, N},
    {T(1), T(90), O(180), O(138), T(160), T(160), T(200), T(200)},
    {T(225), T(50), T(180), T(225), T(60), T(250), T(250), K(130)},
    {T(315), T(315), K(180), K(70), T(135), T(180), T(1), T(90)},
    {N, N, N, N, N, N, N, N},
    {T(180), T(180), T(180), T(180), T(180), T(180), T(180), T(180)},
    {T(150), T(150), T(150), T(150), T(150), T(150), T(150), T(150)},
};

// The object pointers belong to the scene and are dropped by forgetScene; the code and the portal
// are the map's own. portal.passet points at the portalAsset of the same Task, so a Task must not
// be copied or moved once fillPortal has run.
struct Task {
    zUI* glow;
    zUIFont* desc;
    _xCounter* counter;
    int16_t kept;  // the state last loaded, for a scene without the counter
    char code[2];
    _zPortal portal;
    xPortalAsset portalAsset;
    bool hasPortal;
};

struct World {
    zUI* ui;
    char code[2];
    int32_t task_count;
    Task tasks[ZUI_TASKS];
};

World sWorld[ZUI_WORLDS];
bool sParsed = false;
// The shared state icons of the eight task places: not found, open, done.
zUI* sTaskNone[ZUI_TASKS];
zUI* sTaskOpen[ZUI_TASKS];
zUI* sTaskDone[ZUI_TASKS];
zUIFont* sTakeTaxi = nullptr;
zUIFont* sNoneTaskDesc = nullptr;
zUIFont* sPauseManager = nullptr;
zUIFont* sConfirmation = nullptr;
xBase* sTaxiConfirmGrp = nullptr;
zUI* sSockIcon = nullptr;
zUIFont* sSockText = nullptr;
// Room for the longest text, "99/99", and its null.
char sSockBuffer[6];
// -1 matches no world, so the next refresh_orlsocks writes the text.
int32_t sSockWorld = -1, sSockCount = -1;
int32_t sCurrWorld = 0, sCurrTask = 0;
zUIFont* sCurrTaskDesc = nullptr;

// Also fixes the saved record: twelve worlds of 8 tasks, two of 1 and one of 2 make 100 values, so
// changing a count makes existing saves read out of step.
int32_t taskCountOf(int32_t world) {
    if (world == 4 || world == 8) return 1;
    return world == 12 ? 2 : ZUI_TASKS;
}

// "00" is the code hasTask takes as no task, so a place the settings leave out gets no portal.
void setDefaults() {
    for (int32_t w = 0; w < ZUI_WORLDS; ++w) {
        World& world = sWorld[w];
        std::memcpy(world.code, "QH", 2);
        world.task_count = taskCountOf(w);
        for (Task& t : world.tasks) std::memcpy(t.code, "00", 2);
    }
}

// The type check guards the casts in findIcon and findText: an object of the right name but
// another type counts as not found.
xBase* find(const char* name, uint8_t type) {
    xBase* b = zSceneFindObject(xStrHash(name));
    return b && b->baseType == type ? b : nullptr;
}

zUI* findIcon(const char* name) { return reinterpret_cast<zUI*>(find(name, kTypeUI)); }
zUIFont* findText(const char* name) { return reinterpret_cast<zUIFont*>(find(name, kTypeUIFont)); }

bool visible(const zUI* ui) { return ui && xEntIsVisible(ui); }

// Null is accepted, so a scene may lack any of the map's objects. The manager is told after the
// visibility has changed, since it files by it; a text object only marks the render list.
void show(zUI* ui) {
    if (!ui) return;
    xEntShow(ui);
    if (ui->base.baseType == kTypeUI) gUIMgr.Touch(ui);
    zUIRenderListMark();
}

void hide(zUI* ui) {
    if (!ui) return;
    xEntHide(ui);
    if (ui->base.baseType == kTypeUI) gUIMgr.Touch(ui);
    zUIRenderListMark();
}

// No counter reads as 0, the state of a task not found yet.
int32_t stateOf(const Task& t) { return t.counter ? t.counter->count : 0; }

bool hasTask(const char code[2]) { return code[0] != '0' || code[1] != '0'; }

void fillPortal(int32_t w, int32_t i) {
    World& world = sWorld[w];
    Task& t = world.tasks[i];
    t.hasPortal = hasTask(t.code);
    // portal and portalAsset keep their old contents here, so hasPortal is what must be tested
    // before using them.
    if (!t.hasPortal) return;
    char marker[32];
    // Markers are numbered from 1 and use the world's own code even for the last two worlds, whose
    // scene code is replaced below: world "AB" with task index 2 gives "AB_SPAT_MARKER_03".
    std::snprintf(marker, sizeof(marker), "%c%c_SPAT_MARKER_%02d", world.code[0], world.code[1], i + 1);
    xPortalAsset& a = t.portalAsset;
    a = {};
    a.base.baseType = kTypePortal;
    a.assetCameraID = xStrHash("STARTCAM");
    a.assetMarkerID = xStrHash(marker);
    a.ang = sWorldInfo[w][i].angle;
    // Kept backwards, as a portal asset on the disc may be; the hub's code
    // stands for the last two worlds.
    const char* wc = w >= 13 ? "QH" : world.code;
    // World "AB" and task "03" are stored as '3', '0', 'B', 'A'.
    a.sceneID[0] = t.code[1];
    a.sceneID[1] = t.code[0];
    a.sceneID[2] = wc[1];
    a.sceneID[3] = wc[0];
    t.portal = {};
    t.portal.base.baseType = kTypePortal;
    t.portal.passet = &a;
}

// Runs before the new scene's lookups, so that no pointer into the old scene is left even when
// zUI_ScenePortalInit stops early. Resetting kept means a load has to come after this, or its
// states are lost.
void forgetScene() {
    for (World& world : sWorld) {
        world.ui = nullptr;
        for (Task& t : world.tasks) {
            t.glow = nullptr;
            t.desc = nullptr;
            t.counter = nullptr;
            t.kept = kStateUnknown;
        }
    }
    for (int32_t i = 0; i < ZUI_TASKS; ++i) sTaskNone[i] = sTaskOpen[i] = sTaskDone[i] = nullptr;
    sTakeTaxi = sNoneTaskDesc = sPauseManager = sConfirmation = nullptr;
    sTaxiConfirmGrp = nullptr;
    sSockIcon = nullptr;
    sSockText = nullptr;
    sCurrTaskDesc = nullptr;
}

// The text object's text is the sock buffer, held in a text asset's form:
// its length in the first word, the characters after it.
struct SockText {
    uint32_t length;
    char text[sizeof(sSockBuffer)];
};
// Static because sSockText keeps a pointer into it after setSockText returns.
SockText sSockAsset;

void setSockText(const char* text) {
    std::snprintf(sSockBuffer, sizeof(sSockBuffer), "%s", text);
    if (!sSockText) return;
    std::memcpy(sSockAsset.text, sSockBuffer, sizeof(sSockBuffer));
    sSockAsset.length = uint32_t(std::strlen(sSockBuffer));
    sSockText->text = sSockAsset.text;
    sSockText->textSize = sSockAsset.length;
}

int32_t cap99(int32_t n) { return n < 0 ? 0 : n > 99 ? 99 : n; }

bool taskDone(int32_t w, int32_t i) { return stateOf(sWorld[w].tasks[i]) == 2; }

}  // namespace

void hideWorld() {
    // Goes over all eight places, not the shown world's count: the world before may have had 8
    // tasks and the next only 1.
    for (int32_t i = 0; i < ZUI_TASKS; ++i) {
        hide(sTaskNone[i]);
        hide(sTaskOpen[i]);
        hide(sTaskDone[i]);
    }
}

void showWorld(int32_t w) {
    if (w < 0 || w >= ZUI_WORLDS) return;
    const World& world = sWorld[w];
    for (int32_t i = 0; i < world.task_count; ++i) {
        // States 1 and 3 share the open icon; a value outside 0 to 3 shows none. Icons already
        // visible are not hidden here, so hideWorld has to run first.
        switch (stateOf(world.tasks[i])) {
        case 0: show(sTaskNone[i]); break;
        case 1:
        case 3: show(sTaskOpen[i]); break;
        case 2: show(sTaskDone[i]); break;
        default: break;
        }
    }
}

void enable_ui(xBase* ui) {
    if (!ui) return;
    // Takes any object: the casts to xEnt and zUI are made only after the flag or type allows
    // them.
    xBaseEnable(ui);
    if (ui->flags & XBASE_ENTITY) xEntShow(reinterpret_cast<xEnt*>(ui));
    if (ui->baseType == kTypeUI) gUIMgr.Touch(reinterpret_cast<zUI*>(ui));
    zUIRenderListMark();
}

void disable_ui(xBase* ui) {
    if (!ui) return;
    xBaseDisable(ui);
    if (ui->flags & XBASE_ENTITY) xEntHide(reinterpret_cast<xEnt*>(ui));
    if (ui->baseType == kTypeUI) gUIMgr.Touch(reinterpret_cast<zUI*>(ui));
    zUIRenderListMark();
}

void zUI_ParseINI(xIniFile* ini) {
    // Defaults come first, so a world whose line is missing or blank keeps "QH" and no tasks.
    setDefaults();
    sParsed = true;
    for (int32_t w = 0; w < ZUI_WORLDS; ++w) {
        char key[16];
        std::snprintf(key, sizeof(key), "Menu%02d", w + 1);
        const char* value = xIniGetString(ini, key, nullptr);
        if (!value) continue;
        // Two-character words: the world's code, then a code per task; a
        // word of another length is taken no further than its two first.
        char words[1 + ZUI_TASKS][2];
        int32_t n = 0;
        for (const char* p = value; *p && n < 1 + ZUI_TASKS;) {
            while (*p == ' ' || *p == '\t') ++p;
            if (!*p) break;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t') ++p;
            words[n][0] = start[0];
            // A one-character word is filled up with '0', so "5" becomes "50".
            words[n][1] = p - start >= 2 ? start[1] : '0';
            ++n;
        }
        if (n == 0) continue;
        World& world = sWorld[w];
        std::memcpy(world.code, words[0], 2);
        // Stops at the shorter of the words given and the world's tasks: a one-task world takes
        // the first code and ignores the rest.
        for (int32_t i = 0; i + 1 < n && i < world.task_count; ++i) std::memcpy(world.tasks[i].code, words[i + 1], 2);
    }
}

void init_orlsocks(zScene*) {
    sSockIcon = findIcon("UI_LEVEL_ORLSOCK");
    sSockText = findText("UIF_LEVEL_ORLSOCK");
    sSockWorld = sSockCount = -1;
}

void refresh_orlsocks(int32_t w) {
    if (w < 0 || w >= ZUI_WORLDS) return;
    const int32_t count = globals.levelSocks[w], total = globals.levelSockTotals[w];
    if (w == sSockWorld && count == sSockCount) return;
    sSockWorld = w;
    sSockCount = count;
    if (total == 0) {
        disable_ui(sSockIcon ? &sSockIcon->base : nullptr);
        disable_ui(sSockText ? &sSockText->base : nullptr);
        setSockText("");
        return;
    }
    char text[sizeof(sSockBuffer)];
    // Both numbers are held to 0 to 99 to fit the buffer: 120 of 150 reads "99/99".
    std::snprintf(text, sizeof(text), "%d/%d", cap99(count), cap99(total));
    setSockText(text);
    enable_ui(sSockIcon ? &sSockIcon->base : nullptr);
    enable_ui(sSockText ? &sSockText->base : nullptr);
}

void zUI_ScenePortalInit(zScene* scene) {
    forgetScene();
    if (!sParsed) setDefaults();
    // A scene without interface objects ends here with the map's object pointers null, which the
    // update, save and event functions accept.
    if (!scene || (!scene->typeCount[kTypeUI] && !scene->typeCount[kTypeUIFont])) return;
    init_orlsocks(scene);
    for (int32_t w = 0; w < ZUI_WORLDS; ++w) {
        sWorld[w].task_count = taskCountOf(w);
        for (int32_t i = 0; i < sWorld[w].task_count; ++i) fillPortal(w, i);
    }
    char name[48];
    for (int32_t w = 0; w < ZUI_WORLDS; ++w) {
        World& world = sWorld[w];
        std::snprintf(name, sizeof(name), "LEVEL ON UI %02d", w + 1);
        world.ui = findIcon(name);
        for (int32_t i = 0; i < world.task_count; ++i) {
            Task& t = world.tasks[i];
            std::snprintf(name, sizeof(name), "%c%c_TASK_COUNTER_%02d", world.code[0], world.code[1], i + 1);
            t.counter = reinterpret_cast<_xCounter*>(find(name, kTypeCounter));
            // A task's state is kept whatever else counts it down.
            if (t.counter) t.counter->counterFlags |= XCOUNTER_HOLD_AT_2;
            // The glow icons are shared by worlds with the same number of tasks, while the
            // descriptions are one per world and task: world index 2, task index 4 uses "TASK GLOW
            // UI 05" and "PAUSE TASK UIF 0305".
            if (world.task_count == ZUI_TASKS)
                std::snprintf(name, sizeof(name), "TASK GLOW UI %02d", i + 1);
            else if (world.task_count == 2)
                std::snprintf(name, sizeof(name), "TASK GLOW UI BOSS %02d", i + 1);
            else
                std::snprintf(name, sizeof(name), "TASK GLOW UI SMALLBOSS %02d", i + 1);
            t.glow = findIcon(name);
            std::snprintf(name, sizeof(name), "PAUSE TASK UIF %02d%02d", w + 1, i + 1);
            t.desc = findText(name);
        }
    }
    for (int32_t i = 0; i < ZUI_TASKS; ++i) {
        std::snprintf(name, sizeof(name), "TASK NONE UI %02d", i + 1);
        sTaskNone[i] = findIcon(name);
        std::snprintf(name, sizeof(name), "TASK UI %02d", i + 1);
        sTaskOpen[i] = findIcon(name);
        std::snprintf(name, sizeof(name), "TASK GOLDEN UI %02d", i + 1);
        sTaskDone[i] = findIcon(name);
    }
    sTakeTaxi = findText("PAUSE TAKE BUS UIF");
    sNoneTaskDesc = findText("PAUSE TASK NONE UIF");
    sPauseManager = findText("PAUSE MGR UIF");
    sConfirmation = findText("TAXI CONFIRM UIF");
    sTaxiConfirmGrp = zSceneFindObject(xStrHash("TAXI CONFIRM GROUP"));
    // Replaces the handler the text object was given at its init; zUIPortalEventCB calls that one
    // first, so ordinary text events still work.
    if (sPauseManager) sPauseManager->base.eventHandler = zUIPortalEventCB;
    zUI_ScenePortalSetToCurrentLevel(scene);
}

void zUI_ScenePortalSetToCurrentLevel(zScene* scene) {
    if (scene) {
        const char code[2] = {char(scene->id >> 24), char(scene->id >> 16)};
        // The scene id's two high bytes are its world code. The first match wins when several
        // worlds share a code, and with no match sCurrWorld stays as it was.
        for (int32_t w = 0; w < ZUI_WORLDS; ++w)
            if (std::memcmp(sWorld[w].code, code, 2) == 0) {
                sCurrWorld = w;
                break;
            }
    }
    sCurrTask = 0;
    if (sCurrTaskDesc) hide(sCurrTaskDesc);
    sCurrTaskDesc = nullptr;
}

// The visible icons decide what is chosen: the first visible world icon, then the first visible
// glow among that world's tasks. With no world icon visible nothing changes; with no glow visible
// the chosen task and its texts stay.
void zUI_ScenePortalUpdate() {
    int32_t w = 0;
    while (w < ZUI_WORLDS && !visible(sWorld[w].ui)) ++w;
    if (w == ZUI_WORLDS) return;
    refresh_orlsocks(w);
    hideWorld();
    showWorld(w);
    sCurrWorld = w;
    World& world = sWorld[w];

    int32_t i = 0;
    while (i < world.task_count && !visible(world.tasks[i].glow)) ++i;
    if (i == world.task_count) return;
    sCurrTask = i;
    Task& t = world.tasks[i];
    // The old description is hidden here only when the description changes; the state below
    // decides whether the new one shows.
    if (sCurrTaskDesc != t.desc) hide(sCurrTaskDesc);
    sCurrTaskDesc = t.desc;

    const int32_t state = stateOf(t);
    if (state == 0) {
        hide(t.desc);
        show(sNoneTaskDesc);
        hide(sTakeTaxi);
    } else {
        show(t.desc);
        hide(sNoneTaskDesc);
        show(sTakeTaxi);
    }

    // X counts only on the glow's own buttons, and only for a task with a portal and a state above
    // 0. The first press sends focus to the confirmation group; a press while the confirmation is
    // visible travels.
    if (!(t.glow->uiButton & kMaskX) || !t.hasPortal || state <= 0) return;
    if (visible(sConfirmation)) {
        // The marker is chosen before zSceneSwitch is given the portal, so the arrival uses it.
        if (w == 14) zUI_PortalToClattock(w, i);
        zSceneSwitch(&t.portal, 0);
        zGameStateSwitchEvent(kRequestSceneSwitch);
        gPendingPlayer = sWorldInfo[w][i].character;
    } else if (sTaxiConfirmGrp) {
        zEntEvent(sTaxiConfirmGrp, kFocusOn);
    }
}

// A scene without a task's counter passes on the state it loaded, so a task
// keeps its state through the scenes that do not show it.
void zUI_ScenePortalSave(xSerial* s) {
    for (int32_t w = 0; w < ZUI_WORLDS; ++w)
        for (int32_t i = 0; i < taskCountOf(w); ++i) {
            const Task& t = sWorld[w].tasks[i];
            s->Write(t.counter ? t.counter->count : t.kept);
        }
}

void zUI_ScenePortalLoad(xSerial* s) {
    for (int32_t w = 0; w < ZUI_WORLDS; ++w)
        for (int32_t i = 0; i < taskCountOf(w); ++i) {
            int16_t count = 0;
            s->Read(&count);
            if (s->error) return;
            Task& t = sWorld[w].tasks[i];
            // Stored even when the counter is present. kStateUnknown is stored too but not put in
            // the counter, whose own count stands.
            t.kept = count;
            if (t.counter && count != kStateUnknown) t.counter->count = count;
        }
}

void zUI_PortalToClattock(int32_t world, int32_t task) {
    if (world < 0 || world >= ZUI_WORLDS || task < 0 || task >= taskCountOf(world)) return;
    const bool first = taskDone(4, 0), second = taskDone(8, 0);
    // Both done gives marker 3, only world 4's gives 2, and anything else gives 1, also when only
    // world 8's is done.
    const int32_t marker = first && second ? 3 : first ? 2 : 1;
    char name[20];
    std::snprintf(name, sizeof(name), "XK_SPAT_MARKER_0%d", marker);
    // Only the marker changes; it stays until fillPortal builds the portal again at a later scene
    // init.
    sWorld[world].tasks[task].portalAsset.assetMarkerID = xStrHash(name);
}

int32_t zUIPortalEventCB(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget) {
    // The text object's handling comes first, and its result is returned whatever the focus events
    // do.
    const int32_t result = zUIFontEventCB(from, to, event, param, widget);
    if (event == kSelect) {
        World& world = sWorld[sCurrWorld];
        if (world.ui) zEntEvent(&world.ui->base, kFocusOnSelect);
        if (sCurrTask < world.task_count && world.tasks[sCurrTask].glow)
            zEntEvent(&world.tasks[sCurrTask].glow->base, kFocusOnSelect);
    }
    return result;
}

int32_t zUI_MapWorld() { return sCurrWorld; }
int32_t zUI_MapTask() { return sCurrTask; }
const char* zUI_MapSockText() { return sSockBuffer; }

// The pointer leads into the map's own table, so a later scene init rewrites what it points at;
// null stands for a task out of range or without a code.
const xPortalAsset* zUI_MapTaskPortal(int32_t world, int32_t task) {
    if (world < 0 || world >= ZUI_WORLDS || task < 0 || task >= sWorld[world].task_count) return nullptr;
    const Task& t = sWorld[world].tasks[task];
    return t.hasPortal ? &t.portalAsset : nullptr;
}

// out needs 3 bytes and holds an empty string when the world is out of range.
void zUI_MapWorldCode(int32_t world, char out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (world < 0 || world >= ZUI_WORLDS) return;
    out[0] = sWorld[world].code[0];
    out[1] = sWorld[world].code[1];
}
