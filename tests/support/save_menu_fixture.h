#pragma once
// The save and load menus over a hand-made scene: interface objects by the
// menus' row names that log what they receive, a scripted player that
// answers when a named object is focused and selected (as its links would),
// a disc that holds the scenes a save may name, and a formatted card.

#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "engine/serial/xserializer_svgame.h"
#include "engine/util/xString.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "sdk/card/card_host.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/event_scene_fixture.h"

#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace testmenu {

constexpr uint32_t code(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// An answer the dispatcher would pass on: event and first parameter.
struct Answer {
    uint32_t event;
    float param = 0.0f;
    int delay = 0;  // frames after the one that answers first
};

// Per object, the answers of each time it is shown.
inline std::map<uint32_t, std::deque<std::vector<Answer>>>& answers() {
    static std::map<uint32_t, std::deque<std::vector<Answer>>> a;
    return a;
}
inline std::vector<Answer>& pending() {
    static std::vector<Answer> p;
    return p;
}
inline std::map<uint32_t, std::string>& names() {
    static std::map<uint32_t, std::string> n;
    return n;
}
// The names of the objects focused and selected (94), in order.
inline std::vector<std::string>& shown() {
    static std::vector<std::string> s;
    return s;
}
inline int& frames() {
    static int f = 0;
    return f;
}

inline int32_t uiEvent(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget) {
    recordEvent(from, to, event, param, widget);
    if (event == 94) {
        shown().push_back(names()[to->id]);
        auto it = answers().find(to->id);
        if (it != answers().end() && !it->second.empty()) {
            for (const Answer& a : it->second.front()) pending().push_back(a);
            it->second.pop_front();
        }
    }
    return 1;
}

// Every name the menus send to, so a test can see what was shown.
inline const char* const kMenuNames[] = {
    "ld gameslot group", "ld memcards group", "ld format prompt group", "ld mc missing group", "mnu3 ld mc1",
    "mnu3 ld mc2", "ld gameslot 0", "ld gameslot 1", "ld gameslot 2", "ld mc missing", "ld nogames",
    "mnu3 start group", "sv gameslot group", "sv memcards group", "sv mc1", "sv mc2", "sv gameslot 0",
    "sv gameslot 1", "sv gameslot 2", "sv overwrite", "sv overwrite damaged", "sv mc missing", "sv nospace",
    "ld mc dontremove", "sv mc dontremove", "ld badload", "sv badsave", "sv format group", "mnu3 disk free",
    "mnu4 disk free", "sv card damaged", "sv badsavenocard", "ld damaged card", "sv damaged card",
    "ld wrong device", "sv wrong device", "ld damaged save game", "MNU4 SAVE COMPLETED", "MNU4 AUTO SAVE FAILED",
    "SAVING GAME ICON UI", "MNU3 THUMBICON", "MNU4 THUMBICON", "mnu3 badformat", "mnu4 badformat",
};

// One frame of the scripted player: the answers due are given.
inline void PlayerFrame() {
    if (++frames() > 2000) throw std::runtime_error("the menu waits for an answer no one gives");
    std::vector<Answer> now, later;
    for (Answer& a : pending()) (a.delay-- > 0 ? later : now).push_back(a);
    pending().swap(later);
    for (const Answer& a : now) zSaveLoad_DispatchCB(a.event, &a.param);
}

class MenuScene {
public:
    explicit MenuScene(uint32_t sceneID) {
        scene_.scene().id = sceneID;
        answers().clear();
        pending().clear();
        names().clear();
        shown().clear();
        frames() = 0;
        for (const char* n : kMenuNames) {
            const uint32_t id = xStrHash(n);
            if (names().count(id)) continue;
            names()[id] = n;
            xBase* b = scene_.add(id, 32);
            b->eventHandler = uiEvent;
        }
        // A player who answers on the next frame; a menu left waiting ends
        // the test rather than hang it.
        zSaveLoad_SetFrameHook([] { PlayerFrame(); });
    }
    ~MenuScene() { zSaveLoad_SetFrameHook(nullptr); }

    // When the named object is focused and selected, the player answers so;
    // `also` adds the answer to the one given for the same showing before.
    void on(const char* name, Answer a, bool also = false) {
        auto& list = answers()[xStrHash(name)];
        if (also && !list.empty())
            list.back().push_back(a);
        else
            list.push_back({a});
    }
    zScene& scene() { return scene_.scene(); }

private:
    MiniScene scene_;
};

// A save written straight through the save-game service: its own room and
// preference blocks and the serializer's.
struct CraftedSave {
    std::string label = "Quillane Deep";
    std::string room = "DM01";
    bool withRoom = true;
    uint32_t soundMode = 1;
    float music = 0.5f, effects = 0.5f;
    int32_t rumble = 1;
};

inline int32_t craftRoomSize(void*, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) {
    *f = *b = 6;
    return 1;
}
inline int32_t craftRoomWrite(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    return xSGWriteData(xsg, ctx, static_cast<CraftedSave*>(u)->room.c_str(), 4) == 4;
}
inline int32_t craftPrefSize(void*, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) {
    *f = *b = 16;
    return 1;
}
inline int32_t craftPrefWrite(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    auto* c = static_cast<CraftedSave*>(u);
    const float v[2] = {c->music, c->effects};
    return xSGWriteData(xsg, ctx, &c->soundMode, 1) == 1 && xSGWriteData(xsg, ctx, v, 2) == 2 &&
           xSGWriteData(xsg, ctx, &c->rumble, 1) == 1;
}

inline bool WriteCrafted(int32_t slot, CraftedSave& c, int32_t cardSlot = 0) {
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    if (!xsg) return false;
    bool ok = xSGTgtSelect(xsg, cardSlot) >= 0;
    xSGGameSet(xsg, slot);
    if (c.withRoom) xSGAddSaveClient(xsg, code("ROOM"), &c, craftRoomSize, craftRoomWrite);
    xSGAddSaveClient(xsg, code("PREF"), &c, craftPrefSize, craftPrefWrite);
    xSerial_svgame_register(xsg, XSG_MODE_SAVE);
    ok = ok && xSGSetup(xsg, slot, c.label.c_str(), 7, 0, 2) && xSGProcess(xsg) &&
         xSGAsyncStatus(xsg, 1, nullptr, nullptr) == XSG_ASTAT_DONE && xSGWrapup(xsg) == 1;
    xSGDone(xsg);
    return ok;
}

// A disc with the scenes a save may name.
inline void MakeDiscWith(std::initializer_list<const char*> scenes) {
    const std::string dir = testdisc::MakeDisc("savemenu");
    for (const char* s : scenes) testdisc::WriteFile(dir, std::string(s, 2) + "/" + s + ".QAV", {0, 1, 2, 3});
}

}  // namespace testmenu
