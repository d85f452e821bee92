// The scene's save and load: the player's inventory ('PLYR'), the game-wide
// counters ('CNTR') and the scene's own client of its persistent objects.
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayer.h"
#include "game/player/zEntPlayerOOBState.h"
#include "game/scene/zScene.h"
#include "game/scene/zSceneFrame.h"
#include "game/scene/zScenePersist.h"
#include "game/shell/zGameExtras.h"
#include "game/shell/zGlobals.h"
#include "game/ui/zUI.h"
#include "game/worldobj/zCutsceneMgr.h"
#include "game/worldobj/zEntPickup.h"
#include "sdk/os/os.h"

#include <cstring>

namespace {

constexpr int kLevels = 15;
constexpr uint8_t kCounterType = 22;

uint32_t blockBits(const xSerial& s) { return s.client ? uint32_t(s.client->size) * 8 : 0; }

// The counter object of a saved name, or null when the scene lacks it.
_xCounter* savedCounter(int32_t index) {
    xBase* b = zSceneFindObject(xStrHash(zSceneSavedCounterName(index)));
    return b && b->baseType == kCounterType ? reinterpret_cast<_xCounter*>(b) : nullptr;
}

// The scene's id as text, for messages.
void idText(uint32_t id, char out[5]) {
    for (int i = 0; i < 4; ++i) {
        const char c = char(id >> (24 - 8 * i));
        out[i] = c >= 32 && c < 127 ? c : '?';
    }
    out[4] = 0;
}

bool persistent(const xBase* b) {
    return b && ((b->flags & XBASE_PERSISTENT) || zSceneTypeAlwaysPersistent(b->baseType));
}

void savePlayer(xSerial& s) {
    s.setClient(kSerialPlayerClient);
    s.Write_b1(1);
    s.Write(uint32_t(globals.maxHealth));
    s.Write(int32_t(gCurrentPlayer));
    s.Write(uint32_t(globals.shinyCount));
    s.Write(uint32_t(globals.spatulaCount));
    s.Write(uint8_t(globals.BubbleBowl));
    s.Write(uint8_t(globals.CruiseBubble));
    for (int i = 0; i < kLevels; ++i) {
        s.Write(uint32_t(globals.levelSocks[i]));
        s.Write(uint32_t(globals.levelPickups[i]));
    }
    s.Write(uint32_t(globals.sockCount));
    zCutsceneMgrSave(nullptr, &s);
    oob_state::write_persistent(s);
}

void loadPlayer(xSerial& s) {
    s.setClient(kSerialPlayerClient);
    int32_t present = 0;
    s.Read_b1(&present);
    if (!present) return;
    uint32_t maxHealth = 0, shiny = 0, spatula = 0, total = 0, socks[kLevels] = {}, pickups[kLevels] = {};
    int32_t player = 0;
    uint8_t bowl = 0, cruise = 0;
    s.Read(&maxHealth);
    s.Read(&player);
    s.Read(&shiny);
    s.Read(&spatula);
    s.Read(&bowl);
    s.Read(&cruise);
    for (int i = 0; i < kLevels; ++i) {
        s.Read(&socks[i]);
        s.Read(&pickups[i]);
    }
    s.Read(&total);
    if (s.error) return;
    globals.maxHealth = maxHealth;
    globals.health = maxHealth;
    // A character number from outside the three is no character.
    if (player >= 0 && player <= 2) gCurrentPlayer = player;
    globals.shinyCount = int32_t(shiny);
    globals.spatulaCount = int32_t(spatula);
    globals.BubbleBowl = bowl;
    globals.CruiseBubble = cruise;
    for (int i = 0; i < kLevels; ++i) {
        globals.levelSocks[i] = int32_t(socks[i]);
        globals.levelPickups[i] = int32_t(pickups[i]);
    }
    globals.sockCount = int32_t(total);
    zCutsceneMgrLoad(nullptr, &s);
    oob_state::read_persistent(s);
}

void saveCounters(xSerial& s) {
    s.setClient(kSerialCounterClient);
    s.Write_b1(1);
    zUI_ScenePortalSave(&s);
    // A scene without one of the counters keeps its place in the block.
    for (int32_t i = 0; i < kSceneSavedCounters; ++i) {
        _xCounter* c = savedCounter(i);
        s.Write(int16_t(c ? c->count : 0));
    }
    zGameExtras_Save(&s);
}

void loadCounters(xSerial& s) {
    s.setClient(kSerialCounterClient);
    int32_t present = 0;
    s.Read_b1(&present);
    if (!present) return;
    zUI_ScenePortalLoad(&s);
    for (int32_t i = 0; i < kSceneSavedCounters; ++i) {
        int16_t count = 0;
        s.Read(&count);
        // A missing counter's count is read and dropped.
        if (_xCounter* c = savedCounter(i); c && !s.error) c->count = count;
    }
    if (!s.error) zGameExtras_Load(&s);
}

void saveScene(zScene* sc, xSerial& s) {
    s.setClient(sc->id);
    s.Write_b1(1);
    xSceneSave(sc, &s);
    s.Write(offsetx);
    s.Write(offsety);
    for (uint32_t i = 0; i < sc->objectCount; ++i) {
        xBase* b = sc->objects[i];
        if (!persistent(b)) continue;
        const uint32_t bits = zSceneObjectSaveBits(b);
        if (bits == 0) continue;
        // Only whole objects go in: the load stops at the same one.
        if (uint32_t(s.bitsUsed) + bits > blockBits(s)) {
            char text[5];
            idText(sc->id, text);
            OSReport("zSceneSave: scene %s's saved state is full at object 0x%08X; it and the objects after it "
                     "are not saved\n", text, b->id);
            return;
        }
        zSceneSaveObject(b, &s);
    }
}

void loadScene(zScene* sc, xSerial& s) {
    s.setClient(sc->id);
    int32_t present = 0;
    s.Read_b1(&present);
    if (!present) return;
    xSceneLoad(sc, &s);
    float x = 0, y = 0;
    s.Read(&x);
    s.Read(&y);
    if (s.error) return;
    offsetx = x;
    offsety = y;
    for (uint32_t i = 0; i < sc->objectCount; ++i) {
        xBase* b = sc->objects[i];
        if (!persistent(b)) continue;
        const uint32_t bits = zSceneObjectSaveBits(b);
        // Past the block's end there is nothing saved: the object, and all
        // after it, keep what their assets made them.
        if (uint32_t(s.bitsUsed) + bits > blockBits(s)) {
            char text[5];
            idText(sc->id, text);
            OSReport("zSceneLoad: scene %s's saved state ends before object 0x%08X; it and the objects after it "
                     "keep their asset state\n", text, b->id);
            return;
        }
        zSceneLoadObject(b, &s);
        if (s.error) return;
    }
}

}  // namespace

void zSceneSave(zScene* s, xSerial*) {
    // Nothing is saved in mid-flight.
    zEntPickup_FlushGrabbed();
    xSerial cursor;
    savePlayer(cursor);
    saveCounters(cursor);
    if (!s) s = zSceneGetCurrent();
    if (s) saveScene(s, cursor);
}

void zSceneLoad(zScene* s, xSerial*) {
    xSerial cursor;
    loadPlayer(cursor);
    loadCounters(cursor);
    if (!s) s = zSceneGetCurrent();
    if (s) loadScene(s, cursor);
}
