/*
 * Turns live game state into text for the {var:name} markup tag and into numbers for a table of
 * conditional values. var_init registers the tag; from then on parse_tag_var passes the name to
 * var_text, which finds it by binary search in a sorted table and calls the reader stored beside
 * it. Readers that format their text do so in static buffers, so a result lasts only until the
 * same reader runs again. The numeric side is separate: zVarEntryTable pairs names with callbacks
 * that take a context pointer, and zVarInit fills in the name hashes.
 */
#include "game/text/zVar.h"

#include <cstdio>
#include <cstring>

#include "engine/entity/xEnt.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/save/xSaveGame.h"
#include "engine/sound/xSnd.h"
#include "engine/sound/xSndEnt.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xUtil.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMenu.h"
#include "game/shell/zSaveLoad.h"
#include "game/text/xTextBox.h"
#include "platform/system/iTime.h"

namespace {

using text_op = const char* (*)();

// get_text returns a pointer the caller does not own: a literal, a static buffer or text held by
// another module. Whoever needs it for longer must copy it.
struct var_entry {
    substr name;
    text_op get_text;
};

// "%d" of a value into a buffer of its own.
template <size_t N>
const char* number(char (&buf)[N], int32_t v) {
    // The smallest buffer passed in is 12 bytes, which just holds the longest case, -2147483648
    // and its NUL.
    std::snprintf(buf, N, "%d", v);
    return buf;
}

uint32_t soundVolume(int category) {
    // Gives tenths, rounded to nearest: a fader at 0.75 becomes 7.5 + 0.5 and returns 8.
    return static_cast<uint32_t>(gSnd.categoryVolFader[category] * 10.0f + 0.5f);
}

const char* var_ActivePad() {
    static char b[12];
    // The stored index counts from 0, the number shown from 1.
    return number(b, globals.activePadIndex + 1);
}
const char* var_BadCard() {
    static char b[12];
    // Cards count from 1 here, so 1 + 64 gives 'A'; a value below 1 names both cards.
    const int v = zMenuGetBadCard();
    if (v < 1) return "A or B";
    std::snprintf(b, sizeof b, "%c", v + 64);
    return b;
}
const char* var_BadCardAvailable() {
    static char b[12];
    return number(b, bad_card_available);
}
const char* var_BadCardNeeded() {
    static char b[12];
    return number(b, bad_card_needed);
}
const char* var_CorruptFileName() {
    static char b[128];
    char names[3][64] = {};
    int n = zMenuGetCorruptFiles(names, 3);
    // The count returned may exceed the rows passed in, and the loop must not read past them.
    if (n > 3) n = 3;
    size_t used = 0;
    b[0] = 0;
    for (int i = 0; i < n; ++i) {
        // Names that do not fit whole are left out: the text stays within its buffer.
        const size_t len = strnlen(names[i], sizeof names[i]);
        // Makes room for the name, its newline and the NUL. With two names of 63 characters the
        // first brings used to 64, then 64 + 63 + 1 reaches 128 and the second is left out, along
        // with anything after it.
        if (used + len + 1 >= sizeof b) break;
        std::memcpy(b + used, names[i], len);
        used += len;
        b[used++] = '\n';
        b[used] = 0;
    }
    return b;
}
const char* var_CurrentArea() {
    // With no current scene, the area name is looked up for id 0.
    const zScene* s = zSceneGetCurrent();
    return zSceneGetAreaname(s ? s->id : 0);
}
// The platform's date or time text, cut to the variable's 32 characters.
const char* clockText(char (&b)[32], int (*write)(char*)) {
    // Zeroed, so the text comes out empty if the platform call writes nothing; its return value is
    // not used.
    char full[64] = {};
    write(full);
    std::snprintf(b, sizeof b, "%.31s", full);
    return b;
}
const char* var_CurrentDate() {
    static char b[32];
    return clockText(b, iGetCurrFormattedDate);
}
const char* var_CurrentTime() {
    static char b[32];
    return clockText(b, iGetCurrFormattedTime);
}
const char* var_CurrentLevelCollectable() {
    static char b[12];
    return number(b, globals.currentLevelPickups);
}
const char* var_CurrentLevelOrlsSocks() {
    static char b[12];
    return number(b, globals.currentLevelSocks);
}
const char* var_TotalOrlsSocks() {
    static char b[12];
    return number(b, globals.sockCount);
}
const char* var_CurrentScene() {
    static char b[32];
    const zScene* s = zSceneGetCurrent();
    std::snprintf(b, sizeof b, "%s", s ? xUtil_idtag2string(s->id, 0) : "");
    return b;
}

template <int Slot>
const char* var_GameSlot() {
    // Each Slot is an instantiation with a buffer of its own, so the texts of several slots can be
    // held at the same time.
    static char b[64];
    b[0] = 0;
    // Only the first slots have a row in the menu's game table.
    if (Slot >= ZSAVELOAD_GAME_SLOTS) return b;
    const zSaveLoadGame& g = zSaveLoadGameTable[Slot];
    char label[65] = {};
    // The label may fill its field without a NUL. The zeroed buffer supplies one, provided the
    // field is no larger than 64 bytes.
    std::memcpy(label, g.label, sizeof g.label);
    if (xStricmp(label, "Empty") == 0) return "Empty";
    zSaveLoad_BuildName(b, Slot);
    return b;
}

const char* var_MCAccessType() {
    switch (zSaveLoad_getMCAccessType()) {
        case 1: return "Loading data";
        case 2: return "Saving data";
        case 3: return "Formatting memory card";
        default: return "Accessing";
    }
}
const char* var_MCAutoSaveCard() {
    static char b[12];
    // Cards count from 0 here, unlike in var_BadCard, so 0 + 65 gives 'A'.
    std::snprintf(b, sizeof b, "%c", zSaveLoadGetAutoSaveCard() + 65);
    return b;
}
const char* var_MCName() {
    // The result is markup again: an insert tag that stands for the card's name, not the name
    // itself.
    switch (zSaveLoad_getcard()) {
        case 0: return "{i:LD MC1 TXT}";
        case 1: return "{i:LD MC2 TXT}";
        default: return "";
    }
}
const char* var_Zero() { return "0"; }
const char* var_MCSelectedCard() {
    static char b[12];
    std::snprintf(b, sizeof b, "%c", zSaveLoad_getcard() + 65);
    return b;
}
const char* var_MCSelectedGame() {
    static char b[12];
    return number(b, zSaveLoad_getgame() + 1);
}
const char* var_PlayerHeShe() { return gCurrentPlayer == 2 ? "{i:text_player_she}" : "{i:text_player_he}"; }
const char* var_PlayerName() {
    switch (gCurrentPlayer) {
        case 1: return "{i:text_orlup_name}";
        case 2: return "{i:text_kessra_name}";
        default: return "{i:text_wexley_name}";
    }
}
const char* var_PlayerPosition() {
    static char b[48];
    const xVec3* p = xEntGetPos(zEntPlayer_Entity());
    // The casts cut toward zero, so -3.7 shows as -3. Three ints of up to 11 characters, two
    // commas and the NUL need 36 of the 48 bytes.
    std::snprintf(b, sizeof b, "%d,%d,%d", static_cast<int>(p->x), static_cast<int>(p->y), static_cast<int>(p->z));
    return b;
}
const char* var_ShinyCount() {
    static char b[12];
    return number(b, globals.shinyCount);
}
const char* var_ShinyCountText() {
    static char b[64];
    // Zero and one have wordings of their own; other counts put the number in front of the plural
    // insert tag.
    if (globals.shinyCount == 0) return "{i:text_noshinies}";
    if (globals.shinyCount == 1) return "1 {i:text_shiny}";
    std::snprintf(b, sizeof b, "%d {i:text_shinies}", globals.shinyCount);
    return b;
}
const char* var_SoundFXVolume() {
    static char b[12];
    return number(b, static_cast<int32_t>(soundVolume(SND_CAT_GAME)));
}
const char* var_SoundMusicVolume() {
    static char b[12];
    return number(b, static_cast<int32_t>(soundVolume(SND_CAT_MUSIC)));
}
const char* var_SpaceAvailable() {
    static char b[12];
    return number(b, zSaveLoad_getMCavailable());
}
const char* var_SpaceAvailableString() {
    static char b[64];
    return number(b, zSaveLoad_getMCavailable());
}
const char* var_SpaceNeeded() {
    static char b[12];
    return number(b, zSaveLoad_getMCneeded());
}

// Takes the length from the literal, less its NUL, so n must be a string literal and not a
// pointer.
#define VAR(n, op) {substr{n, sizeof(n) - 1}, op}
// Sorted as the tag table sorts names; "SpaceNeeded" stands twice.
const var_entry vars[] = {
    VAR("ActivePad", var_ActivePad),
    VAR("BadCard", var_BadCard),
    VAR("BadCardAvailable", var_BadCardAvailable),
    VAR("BadCardNeeded", var_BadCardNeeded),
    VAR("CorruptFileName", var_CorruptFileName),
    VAR("CurrentArea", var_CurrentArea),
    VAR("CurrentDate", var_CurrentDate),
    VAR("CurrentLevelCollectable", var_CurrentLevelCollectable),
    VAR("CurrentLevelOrlsSocks", var_CurrentLevelOrlsSocks),
    VAR("CurrentScene", var_CurrentScene),
    VAR("CurrentTime", var_CurrentTime),
    VAR("GameSlot0", var_GameSlot<0>),
    VAR("GameSlot1", var_GameSlot<1>),
    VAR("GameSlot2", var_GameSlot<2>),
    VAR("GameSlot3", var_GameSlot<3>),
    VAR("GameSlot4", var_GameSlot<4>),
    VAR("GameSlot5", var_GameSlot<5>),
    VAR("GameSlot6", var_GameSlot<6>),
    VAR("GameSlot7", var_GameSlot<7>),
    VAR("MCAccessType", var_MCAccessType),
    VAR("MCAutoSaveCard", var_MCAutoSaveCard),
    VAR("MCName", var_MCName),
    VAR("MCOtherMaxSpace", var_Zero),
    VAR("MCOtherMinSpace", var_Zero),
    VAR("MCSelectedCard", var_MCSelectedCard),
    VAR("MCSelectedGame", var_MCSelectedGame),
    VAR("PlayerHeShe", var_PlayerHeShe),
    VAR("PlayerName", var_PlayerName),
    VAR("PlayerPosition", var_PlayerPosition),
    VAR("SelectedArea", var_CurrentArea),
    VAR("ShinyCount", var_ShinyCount),
    VAR("ShinyCountText", var_ShinyCountText),
    VAR("SoundFXVolume", var_SoundFXVolume),
    VAR("SoundMusicVolume", var_SoundMusicVolume),
    VAR("SpaceAvailable", var_SpaceAvailable),
    VAR("SpaceAvailableString", var_SpaceAvailableString),
    VAR("SpaceNeeded", var_SpaceNeeded),
    VAR("SpaceNeeded", var_SpaceNeeded),
    VAR("TotalOrlsSocks", var_TotalOrlsSocks),
};
#undef VAR
constexpr uint32_t kVarCount = sizeof(vars) / sizeof(vars[0]);
// A new row needs this count raised, and must go in at its sorted place for find_var to reach it.
static_assert(kVarCount == 39);

// Relies on vars being in icompare order. The two "SpaceNeeded" rows share one reader, so it makes
// no difference which of them the search lands on.
const var_entry* find_var(const substr& name) {
    uint32_t lo = 0, hi = kVarCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const int c = icompare(name, vars[mid].name);
        if (c == 0) return &vars[mid];
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return nullptr;
}

// Accepts the form {var:ShinyCount} only: the action must be ':' and the name longer than one
// character. Otherwise the jot is left as it was.
void parse_tag_var(xtextbox::jot& j, const xtextbox&, const xtextbox&, const xtextbox::split_tag& ti) {
    if (ti.action.size != 1 || ti.action.text[0] != ':' || ti.value.size <= 1) return;
    const char* text = var_text(ti.value);
    // The jot points straight at the reader's text instead of a copy. Another call of the same
    // reader before the text is used would therefore change what this jot shows.
    j.context = const_cast<char*>(text);
    j.context_size = 0;
    if (!text) return;
    // The size is not measured; this marker says that the context runs to its NUL. An unknown name
    // returns before this point, with a null context and no insert flags.
    j.context_size = XJOT_CONTEXT_TO_NUL;
    j.flags |= XJOT_INSERT | XJOT_DYNAMIC;
}

// Conditional values.
uint32_t letterValue(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // Gives the place in the alphabet, in either case: 'c' becomes 'C', 67, and returns 3.
    return static_cast<uint32_t>(static_cast<uint8_t>(c) - 64);
}
const char* sceneIdText() {
    const zScene* s = zSceneGetCurrent();
    return xUtil_idtag2string(s ? s->id : 0, 0);
}
uint32_t zVarEntryCB_SndMode(void*) { return gSnd.stereo; }
uint32_t zVarEntryCB_SndMusicVol(void*) { return soundVolume(SND_CAT_MUSIC); }
uint32_t zVarEntryCB_SndFXVol(void*) { return soundVolume(SND_CAT_GAME); }
// One bit per card: 1 if the first is not empty, 2 if the second is not, so 3 means both.
uint32_t zVarEntryCB_MCAvailable(void*) {
    uint32_t v = 0;
    if (!xSGGameIsEmpty(nullptr, 0)) v |= 1;
    if (!xSGGameIsEmpty(nullptr, 1)) v |= 2;
    return v;
}
// Masked so that the result is 0 or 1, whatever other bits rumbleOn holds.
uint32_t zVarEntryCB_VibrationOn(void*) { return globals.rumbleOn & 1; }
uint32_t zVarEntryCB_CurrentSceneLetter(void*) { return letterValue(sceneIdText()[0]); }
// Combines the letter at index 0 with the digits at 2 and 3, skipping index 1: an id of AB12 gives
// 1 * 100 + 1 * 10 + 2 = 112. The id text must have at least four characters, with digits in the
// last two of them.
uint32_t zVarEntryCB_CurrentRoom(void*) {
    const char* id = sceneIdText();
    return letterValue(id[0]) * 100 + static_cast<uint32_t>(id[2] - '0') * 10 + static_cast<uint32_t>(id[3] - '0');
}
uint32_t zVarEntryCB_CurrentLevelPickup(void*) { return static_cast<uint32_t>(globals.currentLevelPickups); }
uint32_t zVarEntryCB_CurrentLevelOSocks(void*) { return static_cast<uint32_t>(globals.currentLevelSocks); }
uint32_t zVarEntryCB_TotalOSocks(void*) { return static_cast<uint32_t>(globals.sockCount); }
uint32_t zVarEntryCB_Shinies(void*) { return static_cast<uint32_t>(globals.shinyCount); }
uint32_t zVarEntryCB_Spatulas(void*) { return static_cast<uint32_t>(globals.spatulaCount); }
// Packs month and day into one number that rises through the year: 25 December gives 1225.
uint32_t zVarEntryCB_Date(void*) { return static_cast<uint32_t>(iGetMonth() * 100 + iGetDay()); }
uint32_t zVarEntryCB_Hour(void*) { return static_cast<uint32_t>(iGetHour()); }
uint32_t zVarEntryCB_Minute(void*) { return static_cast<uint32_t>(iGetMinute()); }
// The context must be a counter, as the cast is unchecked; null counts as 0. Going through int32_t
// keeps the sign, so a count of -1 returns 0xFFFFFFFF.
uint32_t zVarEntryCB_CounterValue(void* context) {
    const _xCounter* c = static_cast<const _xCounter*>(context);
    return c ? static_cast<uint32_t>(static_cast<int32_t>(c->count)) : 0;
}
// The context must point at an xBase; null reads as not enabled.
uint32_t zVarEntryCB_IsEnabled(void* context) {
    const xBase* b = static_cast<const xBase*>(context);
    return b && xBaseIsEnabled(b) ? 1 : 0;
}
// The context must point at an xEnt, or be null, which reads as not visible.
uint32_t zVarEntryCB_IsVisible(void* context) {
    const xEnt* e = static_cast<const xEnt*>(context);
    return e && xEntIsVisible(e) ? 1 : 0;
}

}  // namespace

// In each named row the first number equals the row's index, so new rows go at the end, before the
// closing one. That last row's null name is what stops a walk such as zVarInit's.
zVarEntry zVarEntryTable[ZVAR_ENTRY_COUNT + 1] = {
    {0, 0, "Sound mode", zVarEntryCB_SndMode},
    {1, 0, "Music Volume", zVarEntryCB_SndMusicVol},
    {2, 0, "SFX Volume", zVarEntryCB_SndFXVol},
    {3, 0, "Memory Card Available", zVarEntryCB_MCAvailable},
    {4, 0, "Vibration is on", zVarEntryCB_VibrationOn},
    {5, 0, "Letter of scene", zVarEntryCB_CurrentSceneLetter},
    {6, 0, "Room", zVarEntryCB_CurrentRoom},
    {7, 0, "Current Level Collectable", zVarEntryCB_CurrentLevelPickup},
    {8, 0, "Orl's Socks", zVarEntryCB_CurrentLevelOSocks},
    {9, 0, "Total Orl's Socks", zVarEntryCB_TotalOSocks},
    {10, 0, "Shiny Objects", zVarEntryCB_Shinies},
    {11, 0, "Golden Spatulas", zVarEntryCB_Spatulas},
    {12, 0, "Current Date", zVarEntryCB_Date},
    {13, 0, "Current Hour", zVarEntryCB_Hour},
    {14, 0, "Current Minute", zVarEntryCB_Minute},
    {15, 0, "Counter Value", zVarEntryCB_CounterValue},
    {16, 0, "Is Enabled (0=No, 1=Yes)", zVarEntryCB_IsEnabled},
    {17, 0, "Is Visible (0=No, 1=Yes)", zVarEntryCB_IsVisible},
    {0, 0, nullptr, nullptr},
};

// Has to run before text with {var:...} is parsed, or the tag is not in the table. register_tags
// copies the entry, and a list of one is sorted by nature.
void var_init() {
    static const xtextbox::tag_type tags[] = {{substr{"var", 3}, parse_tag_var, nullptr, nullptr}};
    xtextbox::register_tags(tags, 1);
}

// Null means that no such variable exists, which differs from a variable whose text is empty.
const char* var_text(const substr& name) {
    const var_entry* v = find_var(name);
    return v ? v->get_text() : nullptr;
}

// Hashes names up to the first null one or ZVAR_ENTRY_COUNT rows, whichever comes first. Until it
// has run, the hashes in zVarEntryTable are 0.
void zVarInit(zVarEntry* table) {
    if (!table) return;
    for (int i = 0; i < ZVAR_ENTRY_COUNT && table[i].name; ++i) table[i].nameHash = xStrHash(table[i].name);
}

void zVarNewGame() {}

// The array is static and stays with this function. It keeps the table's sorted order, so
// "SpaceNeeded" appears twice, and count may be null if the caller does not need it.
const substr* zVarNames(uint32_t* count) {
    static substr names[kVarCount];
    for (uint32_t i = 0; i < kVarCount; ++i) names[i] = vars[i].name;
    if (count) *count = kVarCount;
    return names;
}
