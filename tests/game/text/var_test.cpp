/*
 * Exercises the table of text variables from three sides: names looked up through var_text,
 * variables inserted by tags in a text box, and the number callbacks of single table entries. The
 * tests store a value in shared state such as globals.shinyCount, the current scene or the sound
 * faders, then read it back as text or as a number. That state outlives a test, so a test sets
 * what it needs before reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/xBase.h"

#include "engine/sound/xSnd.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/zVar.h"
#include "text_env.h"

namespace {

// A null result becomes "<null>", so an unknown name can be told from a variable whose text is
// empty, and no std::string is built from a null pointer.
std::string Var(const char* name) {
    const char* t = var_text(substr{name, uint32_t(std::strlen(name))});
    return t ? t : "<null>";
}

class Vars : public ::testing::Test {
protected:
    void SetUp() override { textenv::UseFonts(); }
};

TEST_F(Vars, NamesAreSortedAndCompareWithoutCase) {
    uint32_t n = 0;
    const substr* names = zVarNames(&n);
    ASSERT_EQ(n, 39u);
    // Checking neighbours is enough to prove the whole table ordered. Equal names would pass too,
    // since the comparison may give 0.
    for (uint32_t i = 1; i < n; ++i) EXPECT_LE(icompare(names[i - 1], names[i]), 0) << i;
    globals.shinyCount = 7;
    EXPECT_EQ(Var("shinycount"), "7");
    EXPECT_EQ(Var("SHINYCOUNT"), "7");
    EXPECT_EQ(Var("NoSuchVariable"), "<null>");
}

// Zero has a wording without a number, one takes the singular and larger counts the plural; the
// braces come back unexpanded.
TEST_F(Vars, ShinyCountText) {
    struct Case {
        int32_t count;
        const char* text;
    } cases[] = {{0, "{i:text_noshinies}"}, {1, "1 {i:text_shiny}"}, {2, "2 {i:text_shinies}"},
                 {1234, "1234 {i:text_shinies}"}};
    for (const Case& c : cases) {
        globals.shinyCount = c.count;
        EXPECT_EQ(Var("ShinyCountText"), c.text) << c.count;
    }
}

TEST_F(Vars, VarTagInsertsTheTextAndOnlyWithAColonAndALongerName) {
    globals.shinyCount = 42;
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {{"[{var:ShinyCount}]", "[42]"}, {"[{var:shinycount}]", "[42]"}, {"[{var=ShinyCount}]", "[]"},
                 {"[{var:X}]", "[]"},             {"[{var:Nothing}]", "[]"}};
    for (const Case& c : cases) {
        xtextbox tb = textenv::Box(c.text, 10.0f);
        EXPECT_EQ(textenv::LineText(tb.temp_layout(false), 0), c.line) << c.text;
    }
    // The cached layout follows the value.
    xtextbox::clear_layout_cache();
    xtextbox tb = textenv::Box("{var:ShinyCount}", 10.0f);
    EXPECT_EQ(textenv::LineText(tb.temp_layout(true), 0), "42");
    // Same box, same tag, cache in use: only the changed count can turn "42" into "1000".
    globals.shinyCount = 1000;
    EXPECT_EQ(textenv::LineText(tb.temp_layout(true), 0), "1000");
}

// Entries are matched by hash after zVarInit has run, and the walk stops at the entry with a null
// name. A miss records a failure and returns a static empty entry, because the reference must stay
// valid after the return.
const zVarEntry& Entry(const char* name) {
    zVarInit(zVarEntryTable);
    for (const zVarEntry* e = zVarEntryTable; e->name; ++e)
        if (e->nameHash == xStrHash(name)) return *e;
    static const zVarEntry none{};
    ADD_FAILURE() << name;
    return none;
}

// The letter is the first character's place in the alphabet, in either case: Q is 17. The room is
// that times 100 plus the two digits, so QH01 gives 17 * 100 + 1 = 1701; the second character
// plays no part.
TEST_F(Vars, RoomAndLetterOfTheScene) {
    zScene scene{};
    zSceneSetCurrent(&scene);
    struct Case {
        const char* id;
        uint32_t letter, room;
    } cases[] = {{"QH01", 17, 1701}, {"qh01", 17, 1701}, {"AB23", 1, 123}};
    for (const Case& c : cases) {
        // The first character goes into the top byte. The uint8_t casts keep a signed char from
        // spreading its sign over the other bytes.
        scene.id = (uint32_t(uint8_t(c.id[0])) << 24) | (uint32_t(uint8_t(c.id[1])) << 16) |
                   (uint32_t(uint8_t(c.id[2])) << 8) | uint32_t(uint8_t(c.id[3]));
        EXPECT_EQ(Entry("Letter of scene").valueCB(nullptr), c.letter) << c.id;
        EXPECT_EQ(Entry("Room").valueCB(nullptr), c.room) << c.id;
    }
    // The scene still holds the id of the last case in the loop.
    EXPECT_EQ(Var("CurrentScene"), "AB23");
    EXPECT_EQ(Var("CurrentArea"), "Temp");
    // The scene is a local, so the global pointer is cleared before it goes out of scope.
    zSceneSetCurrent(nullptr);
}

TEST_F(Vars, VolumesRoundToTenSteps) {
    struct Case {
        float volume;
        uint32_t value;
        const char* text;
    } cases[] = {{0.75f, 8, "8"}, {0.74f, 7, "7"}, {0.0f, 0, "0"}, {1.0f, 10, "10"}};
    for (const Case& c : cases) {
        gSnd.categoryVolFader[SND_CAT_MUSIC] = c.volume;
        gSnd.categoryVolFader[SND_CAT_GAME] = c.volume;
        EXPECT_EQ(Entry("Music Volume").valueCB(nullptr), c.value) << c.volume;
        EXPECT_EQ(Entry("SFX Volume").valueCB(nullptr), c.value) << c.volume;
        EXPECT_EQ(Var("SoundMusicVolume"), c.text) << c.volume;
        EXPECT_EQ(Var("SoundFXVolume"), c.text) << c.volume;
    }
}

TEST_F(Vars, CardAndPlayerTexts) {
    EXPECT_EQ(Var("MCAutoSaveCard"), "@");  // no autosave card: the character before A
    EXPECT_EQ(Var("BadCard"), "A or B");
    EXPECT_EQ(Var("MCName"), "");
    EXPECT_EQ(Var("MCOtherMaxSpace"), "0");
    EXPECT_EQ(Var("MCAccessType"), "Accessing");
    EXPECT_EQ(Var("CorruptFileName"), "");
    EXPECT_EQ(Var("GameSlot7"), "");  // past the game table: nothing read
    EXPECT_EQ(Var("PlayerName"), "{i:text_wexley_name}");
    EXPECT_EQ(Var("PlayerHeShe"), "{i:text_player_he}");
}

TEST_F(Vars, ObjectEntriesReadTheirContext) {
    xBase enabled{};
    enabled.flags = XBASE_ENABLED;
    xBase disabled{};
    EXPECT_EQ(Entry("Is Enabled (0=No, 1=Yes)").valueCB(&enabled), 1u);
    EXPECT_EQ(Entry("Is Enabled (0=No, 1=Yes)").valueCB(&disabled), 0u);
    EXPECT_EQ(Entry("Counter Value").valueCB(nullptr), 0u);
    // An entry's stored number must equal its position. The element after the last one has a null
    // name, which is what ends the loop in Entry.
    for (int i = 0; i < ZVAR_ENTRY_COUNT; ++i) EXPECT_EQ(zVarEntryTable[i].entry, uint32_t(i));
    EXPECT_EQ(zVarEntryTable[ZVAR_ENTRY_COUNT].name, nullptr);
}

}  // namespace
