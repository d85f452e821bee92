// One save or load of a game slot, the room and preference blocks, and the
// autosave.
#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "engine/serial/xserializer_svgame.h"
#include "engine/sound/xSnd.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "game/shell/zSaveLoadInternal.h"
#include "platform/trc/iTRCDisk.h"
#include "sdk/card/card.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zsaveload {

namespace {

constexpr uint32_t kRoomTag = 0x524F4F4D;   // 'ROOM'
constexpr uint32_t kPrefTag = 0x50524546;   // 'PREF'
constexpr uint32_t kPG12 = 0x50473132;      // 'PG12'
constexpr uint32_t kQH01 = 0x51483031;      // 'QH01'
// Four values of 4 bytes as prefWrite puts them out: sound mode, two volumes, rumble flag, 4 + 8 +
// 4 = 16. A value added there has to be counted here and read in prefRead as well.
constexpr int32_t kPrefBytes = 16;
constexpr int32_t kMenuFramesBeforeAccess = 5;

// True while an autosave is imminent; while it is false, zSaveLoadAutoSaveUpdate leaves the card
// and the icons alone.
bool preAutoSaving = false;

// What a load read, applied only once the whole load worked.
struct Loaded {
    // Set last, after the id has passed its checks, so true means that room holds a usable scene
    // id.
    bool roomRead = false;
    char room[5] = {};
    bool prefRead = false;
    uint32_t soundMode = 0;
    float musicVolume = 0.0f;
    float effectsVolume = 0.0f;
    int32_t rumbleOn = 0;
};
// Cleared by AddLoadClients, filled by the two readers and taken over by ApplyLoaded once the
// session is closed. Until then the game's own settings are untouched.
Loaded sLoaded;

// The scene a save resumes in ('PG12' resumes in 'QH01').
uint32_t savedSceneID() {
    // With no current scene the id is 0, which idText turns into an empty string.
    zScene* s = zSceneGetCurrent();
    const uint32_t id = s ? s->id : 0;
    return id == kPG12 ? kQH01 : id;
}

// Highest byte first, so 0x51483031 gives "QH01". The terminator makes five bytes, which out must
// have room for.
void idText(uint32_t id, char* out) {
    for (int i = 0; i < 4; ++i) out[i] = char(id >> (24 - 8 * i));
    out[4] = 0;
}

// The reverse of idText: "QH01" gives 0x51483031. Going through uint8_t keeps a character above
// 127 from being sign-extended over the higher bytes.
uint32_t packed(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

bool sceneCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int32_t roomSize(void*, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    *first = xSGWriteStrLen(currSceneStr);
    *block = 2 * *first;
    return 1;
}

// Refreshes currSceneStr from the current scene before writing, so the text stored is the scene to
// resume in. A normal id has four characters, the count roomRead insists on; a short write fails
// the block.
int32_t roomWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    idText(savedSceneID(), currSceneStr);
    const int32_t n = int32_t(std::strlen(currSceneStr));
    return xSGWriteData(xsg, ctx, currSceneStr, n) == n;
}

// Only a scene id the disc holds is taken: anything else is a damaged save,
// which would otherwise start a scene that cannot load.
int32_t roomRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t) {
    // No room for a terminator: packed and the copy below both work on exactly four characters, so
    // no string function may be used on it.
    char text[4];
    if (xSGReadData(xsg, ctx, text, 4) != 4) return 0;
    for (char c : text)
        if (!sceneCharacter(c)) return 0;
    if (!zSceneIsOnDisc(packed(text))) return 0;
    // Goes to sLoaded and not to sceneRead, so a load that fails later leaves the menu's scene
    // text as it was.
    std::memcpy(sLoaded.room, text, 4);
    sLoaded.roomRead = true;
    return 1;
}

int32_t prefSize(void*, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    *first = kPrefBytes;
    *block = 2 * kPrefBytes;
    return 1;
}

// The chain fixes the order of the block and stops at the first short write. Counts are in
// elements, so the two volumes pass 2 and not 8. prefRead must read in the same order.
int32_t prefWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    // Copied into 32-bit locals so that the block keeps its layout whatever type the globals have.
    const uint32_t mode = gSnd.stereo;
    const float volumes[2] = {gSnd.categoryVolFader[SND_CAT_MUSIC], gSnd.categoryVolFader[SND_CAT_GAME]};
    const int32_t rumble = int32_t(globals.rumbleOn);
    return xSGWriteData(xsg, ctx, &mode, 1) == 1 && xSGWriteData(xsg, ctx, volumes, 2) == 2 &&
           xSGWriteData(xsg, ctx, &rumble, 1) == 1;
}

// Mode and rumble are read straight into sLoaded, so a read that breaks off may leave them
// changed. That does no harm, as prefRead stays false and applyPrefs is then not called.
int32_t prefRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t) {
    float volumes[2];
    if (xSGReadData(xsg, ctx, &sLoaded.soundMode, 1) != 1 || xSGReadData(xsg, ctx, volumes, 2) != 2 ||
        xSGReadData(xsg, ctx, &sLoaded.rumbleOn, 1) != 1)
        return 0;
    sLoaded.musicVolume = volumes[0];
    sLoaded.effectsVolume = volumes[1];
    sLoaded.prefRead = true;
    return 1;
}

// A stored volume within 0..1; one that is no number keeps the current one.
float clampVolume(float v, float current) {
    // Has to come before the range test: comparisons with NaN are false, so the next line would
    // pass it through. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(v)) return current;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void applyPrefs() {
    // The sound output mode stays as the console's settings have it.
    const float music = clampVolume(sLoaded.musicVolume, gSnd.categoryVolFader[SND_CAT_MUSIC]);
    const float effects = clampVolume(sLoaded.effectsVolume, gSnd.categoryVolFader[SND_CAT_GAME]);
    xSndSetCategoryVol(SND_CAT_MUSIC, music);
    // One stored volume serves three categories. prefWrite keeps the game category's, so after a
    // load dialog and interface sounds are set to that same level.
    for (sound_category c : {SND_CAT_GAME, SND_CAT_DIALOG, SND_CAT_UI}) xSndSetCategoryVol(c, effects);
    // Any value but 0 counts as on, and the result is handed to the active pad at once.
    globals.rumbleOn = sLoaded.rumbleOn ? 1 : 0;
    xPadRumbleEnable(globals.activePadIndex, int32_t(globals.rumbleOn));
}

// The card's target and physical slot for the autosave cache, once the
// session is closed (the cache keeps a watch of its own).
void cacheCard(int32_t target, int32_t game, int32_t physical) {
    XSGAutoData* cache = xSGAutoSave_GetCache();
    // A refused SetCache leaves the autosave flag as it was; DoAutoSave therefore asks the cache
    // again afterwards.
    if (cache->SetCache(target, game, physical)) globals.autoSaveEnabled = 1;
}

}  // namespace

// Belongs between opening the session and xSGSetup, as in WriteSave. The tags must match those in
// AddLoadClients, or the blocks would not find their readers.
void AddSaveClients(st_XSAVEGAME_DATA* xsg) {
    xSGAddSaveClient(xsg, kRoomTag, nullptr, roomSize, roomWrite);
    xSGAddSaveClient(xsg, kPrefTag, nullptr, prefSize, prefWrite);
}

void AddLoadClients(st_XSAVEGAME_DATA* xsg) {
    // Without this, the room of an earlier load could pass for this one's when a save has no room
    // block.
    sLoaded = Loaded{};
    xSGAddLoadClient(xsg, kRoomTag, nullptr, roomRead);
    xSGAddLoadClient(xsg, kPrefTag, nullptr, prefRead);
}

// The room is required but the preferences are not: a save whose preference block was not read
// still loads and keeps the current volumes and rumble.
bool ApplyLoaded() {
    if (!sLoaded.roomRead) return false;
    std::memcpy(sceneRead, sLoaded.room, 4);
    sceneRead[4] = 0;
    if (sLoaded.prefRead) applyPrefs();
    return true;
}

// Expects an open session with target and game already selected, and leaves closing it to the
// caller, on failure too.
bool WriteSave(st_XSAVEGAME_DATA* xsg, int32_t game, en_XSGASYNC_ERR* reason) {
    *reason = XSG_ASTAT_NOERR;
    zSceneSave(zSceneGetCurrent(), nullptr);
    AddSaveClients(xsg);
    xSerial_svgame_register(xsg, XSG_MODE_SAVE);
    const uint32_t room = savedSceneID();
    const char* label = zSceneGetLevelName(room);
    bool ok = xSGSetup(xsg, game, label, zSceneCalcProgress(), 0, zSceneGetLevelIndex(room)) == 1;
    if (ok) {
        const bool started = xSGProcess(xsg) == 1;
        // The status is asked for before started is tested, so reason gets filled in even when the
        // process did not start.
        ok = xSGAsyncStatus(xsg, 1, reason, nullptr) == XSG_ASTAT_DONE && started;
        // The call stands left of "&& ok" so that the wrap-up also runs after a failed process;
        // swapped round, it would be skipped.
        ok = xSGWrapup(xsg) == 1 && ok;
    }
    // A failed setup or wrap-up may have left no reason yet, so the status is asked once more.
    if (!ok && *reason == XSG_ASTAT_NOERR) xSGAsyncStatus(xsg, 1, reason, nullptr);
    return ok;
}

st_XSAVEGAME_DATA* zSaveLoadSGInit(en_SAVEGAME_MODE mode) {
    zSaveLoad_UIEvent(mode == XSG_MODE_LOAD ? kLdMcDontremove : kSvMcDontremove, kFocusOn);
    // Gives the notice its menu ticks before xSGInit starts on the card.
    for (int32_t i = 0; i < kMenuFramesBeforeAccess; ++i) zSaveLoad_Tick();
    return xSGInit(mode);
}

// Needs the mode given to zSaveLoadSGInit, since that picks which notice is taken down. A null
// session is accepted, so callers use this to remove the notice after a failed init.
void zSaveLoadSGDone(st_XSAVEGAME_DATA* xsg, en_SAVEGAME_MODE mode) {
    zSaveLoad_UIEvent(mode == XSG_MODE_LOAD ? kLdMcDontremove : kSvMcDontremove, kFocusOff);
    if (xsg) xSGDone(xsg);
}

}  // namespace zsaveload

using namespace zsaveload;

// Returns 1 for saved, 7 for damaged, 8 for a missing card or failed write, 10 for no space and -1
// for the rest; zSaveLoad_SaveLoop picks its prompt by these numbers.
int32_t zSaveLoad_SaveGame() {
    XSGAutoData* cache = xSGAutoSave_GetCache();
    autoSaveCard = currentCard;
    // The cache is emptied first and filled again only after a successful save, so a failed one
    // leaves no remembered card.
    cache->Discard();
    st_XSAVEGAME_DATA* xsg = zSaveLoadSGInit(XSG_MODE_SAVE);
    if (!xsg) {
        zSaveLoadSGDone(nullptr, XSG_MODE_SAVE);
        return -1;
    }
    const int32_t target = CardtoTgt(xsg, currentCard);
    if (target < 0 || xSGCheckMemoryCard(xsg, currentCard) != 1) {
        zSaveLoadSGDone(xsg, XSG_MODE_SAVE);
        return 8;
    }
    xSGTgtSelect(xsg, target);
    xSGGameSet(xsg, currentGame);
    en_XSGASYNC_ERR reason = XSG_ASTAT_NOERR;
    const bool ok = WriteSave(xsg, currentGame, &reason);
    // Card presence and physical slot both need the session, so they are fetched before it is
    // closed.
    const bool present = xSGCheckMemoryCard(xsg, currentCard) == 1;
    const int32_t physical = xSGTgtPhysSlotIdx(xsg, target);
    zSaveLoadSGDone(xsg, XSG_MODE_SAVE);
    // Comes before ok is looked at: a card gone by the end gives 8 whatever WriteSave answered.
    if (!present) return 8;
    if (ok) {
        cacheCard(target, currentGame, physical);
        globals.autoSaveEnabled = 1;
        return 1;
    }
    switch (reason) {
    case XSG_ASTAT_DAMAGED:
    case XSG_ASTAT_OTHER: return 7;
    case XSG_ASTAT_NOCARD:
    case XSG_ASTAT_WRITE: return 8;
    case XSG_ASTAT_NOSPACE: return 10;
    default: return -1;
    }
}

int32_t zSaveLoad_LoadGame() {
    XSGAutoData* cache = xSGAutoSave_GetCache();
    autoSaveCard = currentCard;
    cache->Discard();
    st_XSAVEGAME_DATA* xsg = zSaveLoadSGInit(XSG_MODE_LOAD);
    if (!xsg) {
        zSaveLoadSGDone(nullptr, XSG_MODE_LOAD);
        return -1;
    }
    // The game's saved state as it was, should the save turn out unusable.
    std::vector<uint8_t> kept(xSerialBuffer(), xSerialBuffer() + xSerialBufferSize());
    const int32_t target = CardtoTgt(xsg, currentCard);
    // With no target, setup is skipped and wrapup stays 0, which ends in -1 below.
    bool ok = target >= 0 && xSGTgtSelect(xsg, target) >= 0;
    xSGGameSet(xsg, currentGame);
    AddLoadClients(xsg);
    xSerial_svgame_register(xsg, XSG_MODE_LOAD);
    int32_t wrapup = 0;
    if (ok && xSGSetup(xsg) == 1) {
        const bool started = xSGProcess(xsg) == 1;
        ok = xSGAsyncStatus(xsg, 1, nullptr, nullptr) == XSG_ASTAT_DONE && started;
        // Kept apart from ok because its sign matters later: 1 is needed for success, and a
        // negative value means damaged even when the process itself failed.
        wrapup = xSGWrapup(xsg);
    } else {
        ok = false;
    }
    const int32_t physical = target >= 0 ? xSGTgtPhysSlotIdx(xsg, target) : -1;
    zSaveLoadSGDone(xsg, XSG_MODE_LOAD);
    // A save whose blocks are whole but name no scene the disc holds is as
    // damaged as one that fails its checks.
    if (ok && wrapup == 1 && ApplyLoaded()) {
        cacheCard(target, currentGame, physical);
        globals.autoSaveEnabled = 1;
        return 1;
    }
    // Runs on every failure after the session opened, including those where nothing was read, so
    // no half-loaded state stays in the buffer.
    std::memcpy(xSerialBuffer(), kept.data(), kept.size());
    // Read whole but a reader refused it, or no room in it: damaged as well.
    const bool damaged = wrapup < 0 || ok;
    // A wrap-up of -1 gives 7, and so does a complete read whose room was refused. A failed setup
    // leaves wrapup 0 and ok false, which gives -1.
    return damaged ? 7 : -1;
}

// Holds off the console's reset button while an autosave is near. Each call with true needs a
// later one with false, or reset stays disabled.
void zSaveLoadPreAutoSave(bool imminent) {
    preAutoSaving = imminent;
    if (imminent)
        ResetButton::DisableReset();
    else
        ResetButton::EnableReset();
}

bool zSaveLoadGetPreAutoSave() { return preAutoSaving; }

// Saves without notice or prompt to the card and game the cache remembers, opening the session
// with xSGInit directly. Any failure empties the cache and turns autosaving off until something
// enables it again.
int32_t zSaveLoad_DoAutoSave() {
    XSGAutoData* cache = xSGAutoSave_GetCache();
    const bool valid = cache->IsValid() != 0;
    // Slot and game are copied out before Discard, which drops what the cache remembers.
    const int32_t physical = cache->LastPhysicalSlot();
    const int32_t game = cache->LastGame();
    cache->Discard();
    bool ok = false;
    int32_t target = -1;
    if (valid && physical >= 0 && game >= 0) {
        if (st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE)) {
            target = CardtoTgt(xsg, physical);
            if (target >= 0 && xSGTgtSelect(xsg, target) >= 0) {
                xSGGameSet(xsg, game);
                en_XSGASYNC_ERR reason = XSG_ASTAT_NOERR;
                ok = WriteSave(xsg, game, &reason);
            }
            xSGDone(xsg);
        }
    }
    if (ok) {
        cacheCard(target, game, physical);
        // A cache that did not take the card counts as failure even after a good write, since the
        // next autosave would have no slot to go to.
        if (xSGAutoSave_GetCache()->IsValid()) {
            globals.autoSaveEnabled = 1;
            return 1;
        }
    }
    xSGAutoSave_GetCache()->Discard();
    globals.autoSaveEnabled = 0;
    return -1;
}

// Watches the card while an autosave is imminent and play is not paused; it shows the icon but
// writes nothing itself.
void zSaveLoadAutoSaveUpdate() {
    if (!globals.autoSaveEnabled || zGameModeGet() == eGameMode_Pause || !preAutoSaving) return;
    const int32_t slot = xSGAutoSave_GetCache()->LastPhysicalSlot();
    if (slot < 0) return;
    autoSaveCard = slot;
    // Only the result matters, so both size pointers are null. Busy counts as present, because a
    // card in use or still being probed answers that way.
    const int32_t r = CARDProbeEx(slot, nullptr, nullptr);
    if (r == CARD_BUSY || r == CARD_READY) {
        zEntEvent("SAVING GAME ICON UI", kVisible);
        return;
    }
    zEntEvent("SAVING GAME ICON UI", kInvisible);
    zEntEvent("MNU4 AUTO SAVE FAILED", kVisible);
    globals.autoSaveEnabled = 0;
    // Gives the reset button back and clears the flag, so the failure is announced once and not on
    // every update.
    zSaveLoadPreAutoSave(false);
}
