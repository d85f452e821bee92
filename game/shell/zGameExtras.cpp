// Cheats entered as button sequences on the pause screen, and the calendar's
// holiday bits.
#include "game/shell/zGameExtras.h"

#include <algorithm>
#include <cstring>

#include "engine/objects/xCounter.h"
#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "engine/entity/xEnt.h"
#include "engine/math/xMath.h"
#include "engine/util/xString.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "platform/system/iTime.h"

namespace {

// Turns O and Square presses made in pause mode into cheats, and the calendar date into holiday
// bits. Accepted presses are shifted into a 16-word history that is compared whole with the rows
// of a cheat table; a matching row sets or flips its flag bits and then runs its callback. The
// cheat flags sit in one word, which is partly saved and is ORed back on load. Separately, scene
// set-up reads the date and ORs that day's bits into a second word. The scene calls share one
// basket of items and one enable switch, so set-up has to run before reset, update and exit.
constexpr uint32_t kL1 = 0x100, kR1 = 0x1000, kX = 0x10000, kO = 0x20000, kSquare = 0x40000;
constexpr uint32_t kAllowed = kL1 | kR1 | kX | kO | kSquare;
constexpr float kCheatWindow = 0.3f;
// The longest sequences below have 16 presses and fill the history exactly. A longer string would
// make Sequence index below word 0, which a constexpr object rejects at compile time.
constexpr int kHistory = 16;
constexpr uint8_t kCounterType = 22, kUIType = 32;

uint32_t g_flg_chEnabled = 0;
// The newest press is in the last word. Words not yet reached since the last clear are 0, and
// short sequences depend on those zeros to match.
uint32_t sCheatPressed[kHistory] = {};
float sCheatTimer = 0.0f;
// Presses accepted since the last reset. A match does not zero it at once; the reset on the next
// frame without a press does.
int32_t sCheatInputCount = 0;

int32_t g_enableGameExtras = 0;
int32_t g_currDay = 0, g_currMonth = 0;
// Bits are only ever ORed in, so those of an earlier date stay set when a later scene is set up on
// another day.
uint32_t g_gameExtraFlags = 0;
xBase* sGalleryTitle = nullptr;

// A sequence of O ('o') and Square ('s') presses, right-aligned in 16 words.
struct Sequence {
    // Unused leading words stay 0: an 8-press sequence fills words 8 to 15, a 12-press one words 4
    // to 15.
    uint32_t words[kHistory];
    constexpr explicit Sequence(const char* presses) : words{} {
        int n = 0;
        while (presses[n]) ++n;
        for (int i = 0; i < n; ++i) words[kHistory - n + i] = presses[i] == 'o' ? kO : kSquare;
    }
};

// The sequences are the game's own; only their lengths are fixed.
constexpr Sequence sCheatAddShiny("osssooso");
constexpr Sequence sCheatAddSpatulas("soososso");
constexpr Sequence sCheatBubbleBowl("ssoosoos");
constexpr Sequence sCheatCruiseBubble("oossosso");
constexpr Sequence sCheatMonsterGallery("sosssoos");
constexpr Sequence sCheatArtTheatre("ososssoo");
constexpr Sequence sCheatChaChing("oooossssoososoos");
constexpr Sequence sCheatExpertMode("sssooosososssooo");
constexpr Sequence sCheatSwapCCLR("ossosoos");
constexpr Sequence sCheatSwapCCUD("soosssoo");
constexpr Sequence sCheatRestoreHealth("oosososssoso");
constexpr Sequence sCheatShrapVub("ssosososoooo");
constexpr Sequence sCheatNoPants("sooossosssoo");
constexpr Sequence sCheatCruiseControl("osososssosss");
constexpr Sequence sCheatBigGrutt("ssssoooossoo");
constexpr Sequence sCheatSmallPeep("oooossssosso");
constexpr Sequence sCheatSmallCoStars("sosooossooso");
constexpr Sequence sCheatRichPeep("ossoossoosso");
constexpr Sequence sCheatPanHandle("sossoososoos");
constexpr Sequence sCheatMedics("ooosssooosss");
constexpr Sequence sCheatDogTrix("sososoosssoo");

void playSound(const char* name) {
    const uint32_t id = name ? xStrHash(name) : 0;
    // A null name, which choose gives for an empty table, and a zero hash both end in silence.
    if (id) xSndPlay(id, 1.0f, 0.0f, 128, 0, 0, SND_CAT_GAME, 0.0f);
}

// Index truncate(r × n), at most n − 1, of a uniform r in [0, 1).
const char* choose(const char* const* names, int n) {
    if (n <= 0) return nullptr;
    // With r = 0.5 and n = 7 the product 3.5 gives index 3. The min keeps the index inside the
    // table should the product ever reach n.
    return names[std::min(n - 1, int(xurand() * float(n)))];
}

void GEC_dfltSound() {
    // A repeated name is a weight: the first one holds three of the seven slots, so it is picked
    // about three times in seven.
    static const char* const kNames[] = {"WXG01030", "WXG01030", "WXG01030", "WXG01017_a",
                                         "WXG01017_b", "WXG01018", "WXG01016"};
    // The count is written by hand and must follow the table; too large a number would read past
    // its end.
    playSound(choose(kNames, 7));
}

void GEC_villSound() {
    static const char* const kNames[] = {"WXG01066_c", "WXG01066_a", "WXG01067",
                                         "WXG01068_a", "WXG01068_d", "WXG01069"};
    playSound(choose(kNames, 6));
}

// Sets a counter object to 1. A name that is not found, or that belongs to another type of object,
// changes nothing; the type has to be tested before the cast.
void setCounter(const char* name) {
    xBase* b = zSceneFindObject(xStrHash(name));
    if (b && b->baseType == kCounterType) reinterpret_cast<_xCounter*>(b)->count = 1;
}

void GEC_cb_AddShiny() {
    // 49500 becomes 50000, while a count already above 50000 is left alone instead of being cut
    // down to the cap.
    if (globals.shinyCount <= 50000) globals.shinyCount = std::min(globals.shinyCount + 1000, 50000);
    playSound("WXG01019");
}
void GEC_cb_AddSpatulas() {
    // 95 becomes 100. There is no guard as for the shinies, so a count above 100 would come down
    // to 100.
    globals.spatulaCount = std::min(globals.spatulaCount + 10, 100);
    playSound("gspatula_wx");
}
void GEC_cb_BubbleBowl() {
    globals.BubbleBowl = 1;
    playSound("WXG01092");
}
void GEC_cb_CruiseBubble() {
    globals.CruiseBubble = 1;
    playSound("WX_cruise_hit");
}
void GEC_cb_MonsterGallery() {
    // A local array and not a pointer to the literal, because the loop overwrites its last two
    // characters.
    char name[] = "QH09 ROBOT COUNTER 01";
    const size_t last = std::strlen(name) - 1;
    for (int i = 1; i <= 15; ++i) {
        // Tens digit, then units digit: i = 12 writes '1' and '2', so the name ends in "12". The
        // two-digit form holds up to 99.
        name[last - 1] = char('0' + i / 10);
        name[last] = char('0' + i % 10);
        setCounter(name);
    }
    zEntPlayer_SNDPlay(36, 0.0f);
}
void GEC_cb_UnlockArtTheatre() {
    setCounter("QH01_FREE_MOVIE_PASS");
    zEntPlayer_SNDPlay(37, 0.0f);
}
// Changes the worth of each colour and not the count already held. zGameExtras_NewGameReset puts
// the lower values back, for example 50 for purple against 100 here.
void GEC_cb_ChaChing() {
    globals.ShinyValuePurple = 100;
    globals.ShinyValueBlue = 50;
    globals.ShinyValueGreen = 25;
    globals.ShinyValueYellow = 10;
    globals.ShinyValueRed = 5;
    playSound("WXG01019");
}
void GEC_cb_RestoreHealth() {
    globals.health = globals.maxHealth;
    static const char* const kNames[] = {"WXG01021", "WXG01022"};
    playSound(choose(kNames, 2));
}
void GEC_cb_NoPantsMode() { playSound("WXG01023"); }
// Cheats whose only effect is their flag: a voice line.
void GEC_cb_ExpertMode() { GEC_dfltSound(); }
void GEC_cb_SwapCCLR() { GEC_dfltSound(); }
void GEC_cb_SwapCCUD() { GEC_dfltSound(); }
void GEC_cb_ShrapVubMode() { GEC_dfltSound(); }
void GEC_cb_BigGrutt() { GEC_villSound(); }
void GEC_cb_Medics() { GEC_villSound(); }
void GEC_cb_DogTrix() { GEC_villSound(); }
void GEC_cb_SmallPeep() { GEC_villSound(); }
void GEC_cb_SmallCostars() { GEC_villSound(); }
void GEC_cb_RichPeep() { GEC_villSound(); }
void GEC_cb_PanHandle() { GEC_villSound(); }
void GEC_cb_CruiseControl() {
    static const char* const kNames[] = {"WXG01060_c", "WXG01058_b", "WXG01054_b"};
    playSound(choose(kNames, 3));
}

// One cheat: what to press, what to run and which flag bits to change. The flags are changed
// before the action runs, so an action can already see them.
struct CheatRow {
    // Points at all 16 words of a Sequence. Null marks the end of the table.
    const uint32_t* sequence;
    void (*action)();
    // 0 is allowed and leaves the flags as they are, so the callback is the cheat's whole effect.
    uint32_t flags;
    uint32_t mode;  // bit 0: toggle, else add
};

// Bits may be shared: two rows add 0x2, and 0x20100 includes the 0x100 of another row, so a set
// bit does not always tell which cheat was entered. No sequence may begin with the whole of a
// shorter one, since the shorter would match first and clear the history. Bits above 0xFFFF are
// not saved.
const CheatRow cheatList[] = {
    {sCheatAddShiny.words, GEC_cb_AddShiny, 0x2, 0},
    {sCheatAddSpatulas.words, GEC_cb_AddSpatulas, 0x1, 0},
    {sCheatBubbleBowl.words, GEC_cb_BubbleBowl, 0x200, 0},
    {sCheatCruiseBubble.words, GEC_cb_CruiseBubble, 0x400, 0},
    {sCheatMonsterGallery.words, GEC_cb_MonsterGallery, 0, 0},
    {sCheatArtTheatre.words, GEC_cb_UnlockArtTheatre, 0, 0},
    {sCheatChaChing.words, GEC_cb_ChaChing, 0x2, 0},
    {sCheatExpertMode.words, GEC_cb_ExpertMode, 0x800, 0},
    {sCheatSwapCCLR.words, GEC_cb_SwapCCLR, 0x1000, 1},
    {sCheatSwapCCUD.words, GEC_cb_SwapCCUD, 0x2000, 1},
    {sCheatRestoreHealth.words, GEC_cb_RestoreHealth, 0x100, 0},
    {sCheatShrapVub.words, GEC_cb_ShrapVubMode, 0x2000000, 1},
    {sCheatNoPants.words, GEC_cb_NoPantsMode, 0x10000000, 1},
    {sCheatCruiseControl.words, GEC_cb_CruiseControl, 0x20000000, 1},
    {sCheatBigGrutt.words, GEC_cb_BigGrutt, 0x10000, 1},
    {sCheatSmallPeep.words, GEC_cb_SmallPeep, 0x40000, 1},
    {sCheatSmallCoStars.words, GEC_cb_SmallCostars, 0x80000, 1},
    {sCheatRichPeep.words, GEC_cb_RichPeep, 0x100000, 0},
    {sCheatPanHandle.words, GEC_cb_PanHandle, 0x200000, 0},
    {sCheatMedics.words, GEC_cb_Medics, 0x20100, 0},
    {sCheatDogTrix.words, GEC_cb_DogTrix, 0x400000, 0},
    {nullptr, nullptr, 0, 0},
};

bool TestCheat(const uint32_t* sequence) {
    // A real sequence ends in a press. Without this test an all-zero one would match a cleared
    // history.
    if (sequence[kHistory - 1] == 0) return false;
    // All 16 words count, so an 8-press cheat needs eight zero words before it: one extra press
    // ahead of the right eight prevents the match. A 16-press cheat matches on the latest 16
    // presses whatever came before them.
    return std::memcmp(sequence, sCheatPressed, sizeof sCheatPressed) == 0;
}

void AddToCheatPressed(uint32_t mask) {
    // Drops the oldest word and moves the other 15 down by one. Source and target overlap, which
    // memmove allows and memcpy does not.
    std::memmove(sCheatPressed, sCheatPressed + 1, sizeof(uint32_t) * (kHistory - 1));
    sCheatPressed[kHistory - 1] = mask;
}

void clearHistory() { std::memset(sCheatPressed, 0, sizeof sCheatPressed); }

// Holiday bits by date; the basket item is never enabled.
int32_t EGG_check_ExtrasFlags(struct EGGItem*) {
    const int d = g_currDay;
    uint32_t bits = 0;
    // Different dates can give the same bit: month 7 day 4 and month 9 day 8 both give 0x2. Dates
    // not listed give 0 and leave the flags unchanged.
    switch (g_currMonth) {
    case 1: bits = d == 1 ? 0x1 : 0; break;
    case 2: bits = d == 2 ? 0x100 : 0; break;
    case 3: bits = d == 15 ? 0x8 : d == 17 ? 0x4 : (d == 18 || d == 21 || d == 22) ? 0x100 : 0; break;
    case 4: bits = d == 1 ? 0x80 : 0; break;
    case 6: bits = d == 6 ? 0x40 : 0; break;
    case 7: bits = d == 4 ? 0x2 : 0; break;
    case 8: bits = d == 8 ? 0x100 : 0; break;
    case 9: bits = d == 8 ? 0x2 : 0; break;
    case 10: bits = d == 31 ? 0x20 : (d == 5 || d == 14 || d == 22) ? 0x100 : 0; break;
    case 11: bits = d == 5 ? 0x100 : 0; break;
    default: break;
    }
    g_gameExtraFlags |= bits;
    // zGameExtras_SceneInit stores this as the item's enabled value, so 0 also keeps the extras
    // switch off and the item's callbacks from running. The bits set above are the lasting result.
    return 0;
}

}  // namespace

// Any of the four may be null; the callers test each pointer before the call.
struct EGGItemFuncs {
    void (*update)(EGGItem*, EGGItemFuncs*, float);
    void (*init)(EGGItem*);
    void (*reset)(EGGItem*, EGGItemFuncs*);
    void (*exit)(EGGItem*, EGGItemFuncs*);
};

struct EGGItem {
    // Run at each scene set-up, its result becoming enabled. A null test ends the basket, so a new
    // item goes before the last row.
    int32_t (*test)(EGGItem*);
    EGGItemFuncs* funcs;
    int32_t enabled;
    int32_t spare;
};

namespace {
EGGItemFuncs EGGEmpty = {nullptr, nullptr, nullptr, nullptr};
EGGItem g_eggBasket[] = {{EGG_check_ExtrasFlags, &EGGEmpty, 0, 0}, {nullptr, nullptr, 0, 0}};

// Holds the basket still during a cutscene and in the modes that count as paused.
bool basketRuns() { return g_enableGameExtras && !globals.activeCutsceneMgr && !zGameIsPaused(); }
}  // namespace

void GEC_CheatFlagAdd(uint32_t bits) { g_flg_chEnabled |= bits; }
// Entering a toggled cheat a second time switches it off again, whereas an added one stays on.
void GEC_CheatFlagToggle(uint32_t bits) { g_flg_chEnabled ^= bits; }

void zGameCheats(float dt) {
    if (zGameModeGet() != eGameMode_Pause) return;
    const _tagxPad* pad = globals.activePad;
    // Without a pad no button reads as held, so the shoulder test below fails and the history is
    // cleared.
    const uint32_t held = pad ? pad->on : 0, pressed = pad ? pad->pressed : 0;
    bool reset;
    // Any button outside the five allowed breaks the sequence, whether newly pressed or merely
    // held. X is allowed but never recorded, so pressing it neither breaks nor advances a
    // sequence.
    if (pressed & ~kAllowed)
        reset = true;
    else if (held & ~kAllowed)
        reset = true;
    else if ((held & (kL1 | kR1)) != (kL1 | kR1))
        reset = true;
    else if (pressed & (kO | kSquare))
        reset = false;
    else {
        // Only a frame without an O or Square press uses up time. The history survives until the
        // window runs out.
        sCheatTimer -= dt;
        if (sCheatTimer > 0.0f) return;
        reset = true;
    }
    if (!reset) {
        // A 34th press in a row clears the history instead.
        if (sCheatInputCount > 32) reset = true;
        ++sCheatInputCount;
    }
    // A press that ends up here is dropped and does not become the first of a new sequence.
    if (reset) {
        sCheatTimer = kCheatWindow;
        sCheatInputCount = 0;
        clearHistory();
        return;
    }
    // O and Square pressed in the same frame give 0x60000, a word no sequence contains, so that
    // history cannot match until the word has been shifted out or cleared.
    AddToCheatPressed(pressed & (kO | kSquare));
    sCheatTimer = kCheatWindow;
    int matched = 0;
    for (const CheatRow* row = cheatList; row->sequence; ++row) {
        if (!TestCheat(row->sequence)) continue;
        ++matched;
        if (row->mode & 1)
            GEC_CheatFlagToggle(row->flags);
        else
            GEC_CheatFlagAdd(row->flags);
        // Runs again each time the cheat is entered, even if its added flag was already set; that
        // is how the shiny cheat can be repeated.
        if (row->action) row->action();
    }
    if (matched) {
        // The presses just used cannot count towards another cheat. The negative timer makes the
        // next frame without an O or Square press take the reset path, which also zeroes the press
        // count.
        sCheatTimer = -1.0f;
        clearHistory();
    }
}

unsigned int zGameExtras_CheatFlags() { return g_flg_chEnabled; }

void zGameExtras_NewGameReset() {
    g_flg_chEnabled = 0;
    globals.ShinyValuePurple = 50;
    globals.ShinyValueBlue = 10;
    globals.ShinyValueGreen = 5;
    globals.ShinyValueYellow = 2;
    globals.ShinyValueRed = 1;
}

// For example 0x12000 is written as 0x2000, so the 0x10000 toggle does not outlast the save.
void zGameExtras_Save(xSerial* s) { s->Write(int32_t(g_flg_chEnabled & 0xFFFF)); }

void zGameExtras_Load(xSerial* s) {
    int32_t v = 0;
    // A failed read counts as no flags and leaves the current ones unchanged.
    if (!s->Read(&v)) v = 0;
    // Loading can set cheats but not clear them. Flags from the game before stay unless
    // zGameExtras_NewGameReset ran first.
    g_flg_chEnabled |= uint32_t(v);
}

void zGameExtras_SceneInit() {
    g_enableGameExtras = 0;
    // The date has to be in place before the loop, because the item's test reads it from these
    // globals.
    g_currDay = iGetDay();
    g_currMonth = iGetMonth();
    int enabled = 0;
    for (EGGItem* item = g_eggBasket; item->test; ++item) {
        item->enabled = item->test(item);
        if (!item->enabled) continue;
        ++enabled;
        if (item->funcs && item->funcs->init) item->funcs->init(item);
    }
    if (enabled) g_enableGameExtras = 1;
}

void zGameExtras_SceneReset() {
    // Unlike the update, a reset also goes through during a cutscene or a pause.
    if (!g_enableGameExtras) return;
    for (EGGItem* item = g_eggBasket; item->test; ++item)
        if (item->enabled && item->funcs && item->funcs->reset) item->funcs->reset(item, item->funcs);
}

void zGameExtras_SceneUpdate(float dt) {
    if (!basketRuns()) return;
    for (EGGItem* item = g_eggBasket; item->test; ++item)
        if (item->enabled && item->funcs && item->funcs->update) item->funcs->update(item, item->funcs, dt);
}

void zGameExtras_SceneExit() {
    if (!basketRuns()) return;
    for (EGGItem* item = g_eggBasket; item->test; ++item) {
        if (!item->enabled) continue;
        item->enabled = 0;
        if (item->funcs && item->funcs->exit) item->funcs->exit(item, item->funcs);
    }
    g_enableGameExtras = 0;
    g_currDay = 0;
    g_currMonth = 0;
}

uint32_t zGameExtras_ExtrasFlags() { return g_gameExtraFlags; }

// Either pointer may be null. Both values are 0 until the first scene set-up.
void zGameExtras_MoDay(int32_t* month, int32_t* day) {
    if (month) *month = g_currMonth;
    if (day) *day = g_currDay;
}

// The pointer is refreshed only here, so this has to be called for the scene in question before
// zGame_HackIsGallery is asked. If the object is not found, the answer there is 0.
void zGame_HackGalleryInit() { sGalleryTitle = zSceneFindObject(xStrHash("KIOSK SELECT UIF")); }

int zGame_HackIsGallery() {
    if (!sGalleryTitle) return 0;
    // The gallery title is an interface object, an entity.
    if (sGalleryTitle->baseType == kUIType) return xEntIsVisible(reinterpret_cast<const xEnt*>(sGalleryTitle)) ? 1 : 0;
    return 0;
}
