// The save and load menus: slot labels, the room and preference blocks, the
// menus' prompts driven by a scripted player, and the autosave.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/pad/xPad.h"
#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "engine/sound/xSnd.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "platform/trc/iTRCDisk.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "game/shell/zSaveLoadInternal.h"
#include "sdk/card/card_host.h"
#include "tests/support/save_fixture.h"
#include "tests/support/save_menu_fixture.h"

namespace {

using testmenu::Answer;
using testmenu::code;
using testmenu::CraftedSave;
using testmenu::MenuScene;

// Event numbers for the scripted answers. The preference test also passes the two select events
// straight to zSaveLoad_DispatchCB, with the card or slot number as the first float of the
// parameters.
constexpr uint32_t kBack = 168, kOK = 173, kSelectCard = 171, kSelectSlot = 172;

// Focused (81) or focused and selected (94).
bool wasFocused(const char* name) {
    // The whole log is searched, so an event from an earlier menu run in the same test counts too
    // unless the log was cleared.
    for (const Received& r : receivedLog())
        if (r.to == xStrHash(name) && (r.event == 81 || r.event == 94)) return true;
    return false;
}

// Tells whether a prompt came up since testmenu::shown() was last cleared. A test that runs a
// second menu clears the list first, or the prompts of the first run would satisfy the check.
bool wasShown(const char* name) {
    const auto& s = testmenu::shown();
    return std::find(s.begin(), s.end(), name) != s.end();
}

// Gives the tests a formatted card, a disc with three scenes and the autosave switched off. The
// two helpers drive a complete save or load through the menus and hand back the loop's own result.
class SaveMenu : public ::testing::Test {
protected:
    void SetUp() override {
        testsave::StartOnFormattedCard();
        testmenu::MakeDiscWith({"DM01", "DM02", "QH01"});
        zSaveLoadInit();
        // Starts at 0 so that a later 1 can be traced to a finished save, and a later 0 shows that
        // a failed one did not switch it on.
        globals.autoSaveEnabled = 0;
        globals.rumbleOn = 1;
        zSaveLoadPreAutoSave(false);
        gGameMode = eGameMode_Save;
        gGameState = eGameState_Play;
    }
    // Runs after a failed ASSERT too, so a test that stops with the pre-autosave flag set does not
    // leave it, or the disabled reset button, to the next test.
    void TearDown() override {
        zSaveLoadPreAutoSave(false);
        testsave::StopSaveGame();
    }

    // The save menu through card A and the slot.
    static uint32_t saveThroughMenu(MenuScene& m, int32_t slot) {
        // Answers are registered before the loop starts, because zSaveLoad_SaveLoop returns only
        // when the menu is over. It gives 1 for a finished save and 0 when the player backs out.
        m.on("sv mc1", {kSelectCard, 0});
        m.on("sv gameslot 0", {kSelectSlot, float(slot)});
        // Set again for each call, since a previous menu run leaves the mode at Game, Pause or
        // Title.
        gGameMode = eGameMode_Save;
        return zSaveLoad_SaveLoop();
    }
    static uint32_t loadThroughMenu(MenuScene& m, int32_t slot) {
        m.on("mnu3 ld mc1", {kSelectCard, 0});
        // The load menu opens on the first slot that holds a game, so the row that comes up
        // depends on the card. Answering on all three rows picks the wanted slot in any case: with
        // a game in slot 1 alone, "ld gameslot 1" is the row that asks.
        for (const char* row : {"ld gameslot 0", "ld gameslot 1", "ld gameslot 2"}) m.on(row, {kSelectSlot, float(slot)});
        gGameMode = eGameMode_Load;
        // Returns the code of the loaded room, or code("0000") when the player leaves without
        // loading.
        return zSaveLoad_LoadLoop();
    }
    static std::string slotLine(int32_t slot) {
        // 64 bytes is the room zSaveLoad_BuildName fills at most: 63 characters and the
        // terminator.
        char text[64];
        zSaveLoad_BuildName(text, slot);
        return text;
    }
};

TEST(SaveLabels, OnlyBlanksApostrophesDigitsAndLettersMakeAValidName) {
    struct Case {
        const char* label;
        bool valid;
    };
    // An empty label is invalid. Square brackets pass: in ASCII they lie between 'Z' and 'a',
    // while '{' and '~' come after 'z'.
    const Case cases[] = {
        {"Quillane Deep", true}, {"Skarvel's Wreckyard", true}, {"PLAYGROUND 12", true}, {"", false},
        {"Bad#Label", false},    {"tilde~", false},             {"a{b", false},           {"[z]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(zsaveload::IsValidName(c.label), c.valid) << c.label;
}

// Fills the slot table by hand, so the text building is tested without a card or a menu.
TEST(SaveLabels, TheSlotLineShowsProgressDateBlocksAndNumbersTheSameLabel) {
    zSaveLoadInit();
    auto set = [](int32_t slot, const char* label, const char* date, int32_t progress, int32_t size) {
        zSaveLoadGame& g = zSaveLoadGameTable[slot];
        std::snprintf(g.label, sizeof g.label, "%s", label);
        std::snprintf(g.date, sizeof g.date, "%s", date);
        g.progress = progress;
        g.size = size;
    };
    set(0, "Zellow Cove", "14.03.2027 10:20:30", 12, 10);
    set(1, "Zellow Cove", "01.12.2026 08:00:00", 40, 1);
    set(2, "Bad#Label", "01.12.2026 08:00:00", 40, 10);
    char line[128];
    // The date shrinks to day, month and the last two digits of the year: "14.03.2027 10:20:30"
    // becomes "14.03/27". The first line is 28 characters, the line break one and the label 11,
    // which makes the 40 checked below.
    zsaveload::BuildIt(line, 0);
    EXPECT_STREQ(line, "12%  14.03/27    (10 blocks)\nZellow Cove");
    EXPECT_EQ(std::string(line).size(), 40u);
    char name[64];
    zSaveLoad_BuildName(name, 0);
    EXPECT_STREQ(name, "12%  14.03/27    (10 blocks)\nZellow Cove");
    // Slot 1 repeats the label of slot 0 and gets " (1)", while slot 0 stays plain although it has
    // the same label. A size of 1 also switches the text to the singular "block".
    zSaveLoad_BuildName(name, 1);
    EXPECT_STREQ(name, "40%  01.12/26    (1 block)\nZellow Cove (1)");
    // An invalid label replaces the complete text, even though the date, progress and size of this
    // slot are well formed.
    zSaveLoad_BuildName(name, 2);
    EXPECT_STREQ(name, "Corrupt Save File\n\n");
    // A long label is cut to the 63 characters the text holds.
    set(0, std::string(63, 'A').c_str(), "14.03.2027 10:20:30", 100, 10);
    // "100%  14.03/27    (10 blocks)" and its line break take 30 characters, so 33 of the label's
    // letters fit before the limit of 63.
    zSaveLoad_BuildName(name, 0);
    EXPECT_EQ(std::strlen(name), 63u);
}

TEST(SaveLabels, ASaveTakesItsBytesInWholeBlocksPlusThree) {
    struct Case {
        int64_t bytes;
        int32_t blocks;
    };
    // Bytes are rounded up to 8192-byte blocks and 3 are added: 52224 / 8192 is 6.375, so 7 + 3 =
    // 10, and 8193 needs 2 + 3 = 5. Exactly 8192 stays at 1 + 3, and a negative size counts as
    // zero.
    const Case cases[] = {{52224, 10}, {57344, 10}, {0, 3}, {1, 4}, {8192, 4}, {8193, 5}, {-5, 3}};
    for (const Case& c : cases) EXPECT_EQ(zsaveload::SlotBlocks(c.bytes), c.blocks) << c.bytes;
}

TEST_F(SaveMenu, ASavedGameIsListedWithItsBlocksAndLoadsBackItsScene) {
    MenuScene m(code("DM02"));
    // This count is what the slot shows as its progress, read back as 3 after the load.
    globals.spatulaCount = 3;
    ASSERT_EQ(saveThroughMenu(m, 1), 1u);
    EXPECT_EQ(zGameModeGet(), eGameMode_Game);
    EXPECT_EQ(zGameStateGet(), eGameState_Play);
    EXPECT_TRUE(wasFocused("sv mc dontremove"));
    EXPECT_EQ(globals.autoSaveEnabled, 1);

    // The list reads the file's size: whole 8192-byte blocks plus 3.
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    ASSERT_NE(xsg, nullptr);
    ASSERT_GE(xSGTgtSelect(xsg, 0), 0);
    const int32_t bytes = xSGGameSize(xsg, 1);
    xSGDone(xsg);
    ASSERT_GT(bytes, 0);

    // Clears the count and the serializer's buffer, so that what the load brings back has to come
    // from the card and not from memory left by the save.
    globals.spatulaCount = 0;
    xSerialWipeMainBuffer();
    // Without this, the row check at the end could be met by a prompt of the save menu's run.
    testmenu::shown().clear();
    const uint32_t room = loadThroughMenu(m, 1);
    EXPECT_EQ(room, code("DM02"));
    EXPECT_EQ(zGameModeGet(), eGameMode_Game);
    EXPECT_STREQ(zSaveLoadGameTable[0].label, "Empty");
    EXPECT_TRUE(zSaveLoad_slotIsEmpty(0));
    EXPECT_FALSE(zSaveLoad_slotIsEmpty(1));
    EXPECT_STREQ(zSaveLoadGameTable[1].label, zSceneGetLevelName(code("DM02")));
    // Adding 8191 before the integer division rounds up: 57344 bytes give 7 blocks, and 7 + 3 =
    // 10.
    EXPECT_EQ(zSaveLoadGameTable[1].size, (bytes + 8191) / 8192 + 3);
    EXPECT_EQ(zSaveLoadGameTable[1].progress, 3);
    EXPECT_TRUE(wasShown("ld gameslot 1"));  // the first slot that holds a game
}

TEST_F(SaveMenu, ASaveOfFiftyTwoThousandBytesShowsTenBlocks) {
    // 52,224 bytes take 7 sectors on the card: 7 + 3 blocks.
    CraftedSave c;
    MenuScene m(code("DM01"));
    ASSERT_TRUE(testmenu::WriteCrafted(0, c));
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    ASSERT_GE(xSGTgtSelect(xsg, 0), 0);
    const int32_t bytes = xSGGameSize(xsg, 0);
    xSGDone(xsg);
    ASSERT_EQ(bytes, 57344) << "the serializer's buffer sets the save's size";
    m.on("mnu3 ld mc1", {kSelectCard, 0});
    // Back on the slot row returns to the card prompt, which then takes its second answer, also
    // Back, and the menu ends. Answers registered twice under one name are used in order.
    m.on("ld gameslot 0", {kBack});
    m.on("mnu3 ld mc1", {kBack});
    EXPECT_EQ(zSaveLoad_LoadLoop(), code("0000"));
    // The table was filled when the card was selected and keeps its contents after the menu is
    // left, so it can be checked without loading a game.
    EXPECT_EQ(zSaveLoadGameTable[0].size, 10);
    EXPECT_NE(slotLine(0).find("(10 blocks)"), std::string::npos) << slotLine(0);
    EXPECT_EQ(zGameModeGet(), eGameMode_Title);
}

TEST_F(SaveMenu, TheRoomOfThePlaygroundIsSavedAsTheHub) {
    // PG12 is not among the disc's scenes. The save stores QH01 in its place, so both the room
    // loaded and the slot's label are the hub's.
    MenuScene m(code("PG12"));
    ASSERT_EQ(saveThroughMenu(m, 0), 1u);
    EXPECT_EQ(loadThroughMenu(m, 0), code("QH01"));
    EXPECT_STREQ(zSaveLoadGameTable[0].label, "Quillane Deep");
}

TEST_F(SaveMenu, LoadingThePreferencesKeepsTheSoundModeAndClampsTheVolumes) {
    struct Case {
        float music, effects;
        float expectMusic, expectEffects;
        int32_t rumble;
    };
    // Volumes are held to the range 0 to 1: 3.5 becomes 1, -2 becomes 0. Rumble is a flag, so a
    // stored 7 turns it on as 1.
    const Case cases[] = {
        {0.25f, 0.75f, 0.25f, 0.75f, 0},
        {3.5f, -2.0f, 1.0f, 0.0f, 1},
        {-0.5f, 1.5f, 0.0f, 1.0f, 7},
    };
    MenuScene m(code("DM01"));
    for (const Case& c : cases) {
        CraftedSave s;
        // The save says 1 while gSnd.stereo is set to 0 below, so a load that applied the stored
        // mode would show.
        s.soundMode = 1;
        s.music = c.music;
        s.effects = c.effects;
        s.rumble = c.rumble;
        ASSERT_TRUE(testmenu::WriteCrafted(2, s));
        gSnd.stereo = 0;
        // 0.6 matches none of the expected music volumes, so a load that leaves the volume alone
        // fails. The cutscene volume is the control: no preference may move it.
        xSndSetCategoryVol(SND_CAT_MUSIC, 0.6f);
        xSndSetCategoryVol(SND_CAT_CUTSCENE, 1.0f);
        // Starts from the opposite of the expected flag, for the same reason.
        globals.rumbleOn = c.rumble ? 0 : 1;
        // The card and slot are chosen through the callback, without the menu loop, and this has
        // to come before zSaveLoad_LoadGame, which loads that choice. The temporary array lives
        // until the end of the statement, so its pointer is valid during the call.
        zSaveLoad_DispatchCB(kSelectCard, std::array<float, 4>{0, 0, 0, 0}.data());
        const float slot[4] = {2, 0, 0, 0};
        zSaveLoad_DispatchCB(kSelectSlot, slot);
        ASSERT_EQ(zSaveLoad_LoadGame(), 1) << c.music;
        EXPECT_EQ(gSnd.stereo, 0u);
        EXPECT_FLOAT_EQ(gSnd.categoryVolFader[SND_CAT_MUSIC], c.expectMusic);
        // The one effects volume of the save drives these three categories together.
        for (sound_category k : {SND_CAT_GAME, SND_CAT_DIALOG, SND_CAT_UI})
            EXPECT_FLOAT_EQ(gSnd.categoryVolFader[k], c.expectEffects) << int(k);
        EXPECT_FLOAT_EQ(gSnd.categoryVolFader[SND_CAT_CUTSCENE], 1.0f);
        EXPECT_EQ(globals.rumbleOn, c.rumble ? 1u : 0u);
    }
    // The sound volumes are global and outlive the test, so the clamped values of the last case
    // are replaced before other tests run.
    xSndSetCategoryVol(SND_CAT_MUSIC, 0.7f);
    for (sound_category k : {SND_CAT_GAME, SND_CAT_DIALOG, SND_CAT_UI}) xSndSetCategoryVol(k, 1.0f);
    globals.rumbleOn = 1;
}

TEST_F(SaveMenu, ASaveNamingNoSceneOfTheDiscIsDamagedAndChangesNothing) {
    struct Case {
        const char* room;
        bool withRoom;
    };
    // An unknown scene, a known one in lower case (names are matched by case), four control bytes,
    // and a good name whose room block is left out of the save.
    const Case cases[] = {{"ZZ99", true}, {"dm01", true}, {"\x01\x02\x03\x04", true}, {"DM01", false}};
    MenuScene m(code("DM01"));
    for (const Case& c : cases) {
        CraftedSave s;
        s.room = c.room;
        s.withRoom = c.withRoom;
        ASSERT_TRUE(testmenu::WriteCrafted(0, s));
        std::vector<uint8_t> before(xSerialBuffer(), xSerialBuffer() + xSerialBufferSize());
        // Writes a pattern into the serializer's buffer before the snapshot is taken. A refused
        // load that still copied the save's data into the buffer would then differ from it.
        std::memset(xSerialBuffer(), 0x5A, 64);
        before.assign(xSerialBuffer(), xSerialBuffer() + xSerialBufferSize());
        testmenu::shown().clear();
        m.on("mnu3 ld mc1", {kSelectCard, 0});
        m.on("ld gameslot 0", {kSelectSlot, 0});
        // OK on the damaged prompt leads back to the card prompt, where Back ends the menu and
        // returns to the title.
        m.on("ld damaged save game", {kOK});
        m.on("mnu3 ld mc1", {kBack});
        gGameMode = eGameMode_Load;
        EXPECT_EQ(zSaveLoad_LoadLoop(), code("0000")) << c.room;
        EXPECT_TRUE(wasShown("ld damaged save game")) << c.room;
        EXPECT_EQ(zGameModeGet(), eGameMode_Title) << c.room;
        EXPECT_EQ(std::vector<uint8_t>(xSerialBuffer(), xSerialBuffer() + xSerialBufferSize()), before) << c.room;
        EXPECT_EQ(globals.autoSaveEnabled, 0) << c.room;
    }
}

// The save starts at slot 0, is turned away at the overwrite question and ends in slot 1. Answers
// are looked up by prompt name, so prompts may be registered in another order than they appear.
TEST_F(SaveMenu, OverwritingAsksAndAnInvalidLabelAsksWithTheDamagedPrompt) {
    MenuScene m(code("DM01"));
    CraftedSave good, bad;
    bad.label = "Bad#Label";
    ASSERT_TRUE(testmenu::WriteCrafted(0, good));
    ASSERT_TRUE(testmenu::WriteCrafted(1, bad));
    // Back at the first question, then (a frame later) another slot, then yes.
    m.on("sv overwrite", {kBack});
    // A slot can be picked while the question is up. Slot 1 holds the invalid label, so the next
    // question is the damaged one.
    m.on("sv overwrite", {kSelectSlot, 1, 2}, true);
    m.on("sv overwrite damaged", {kOK});
    m.on("sv mc1", {kSelectCard, 0});
    m.on("sv gameslot 0", {kSelectSlot, 0});
    gGameMode = eGameMode_Save;
    ASSERT_EQ(zSaveLoad_SaveLoop(), 1u);
    EXPECT_TRUE(wasShown("sv overwrite"));
    EXPECT_TRUE(wasShown("sv overwrite damaged"));
    EXPECT_EQ(loadThroughMenu(m, 1), code("DM01"));
    // Slot 1 held "Bad#Label" before, so a valid label here shows that it was the slot rewritten.
    // The room alone would not tell, as both saves load as DM01.
    EXPECT_TRUE(zsaveload::IsValidName(zSaveLoadGameTable[1].label));
    EXPECT_TRUE(zsaveload::IsValidName(zSaveLoadGameTable[0].label));
}

TEST_F(SaveMenu, ACardPulledDuringTheOverwriteQuestionEndsItAndNothingIsWritten) {
    MenuScene m(code("DM01"));
    CraftedSave s;
    ASSERT_TRUE(testmenu::WriteCrafted(0, s));
    const CardImage before = *CARDHostImage(0);
    bool pulled = false;
    // The hook runs once a frame. It has to call testmenu::PlayerFrame itself, or the scripted
    // answers would no longer be given.
    zSaveLoad_SetFrameHook([&] {
        testmenu::PlayerFrame();
        const auto& sh = testmenu::shown();
        // Pulls the card once, as soon as the question is the latest prompt. No answer is
        // registered for "sv overwrite", so the menu has to leave that question by noticing the
        // missing card.
        if (!pulled && !sh.empty() && sh.back() == "sv overwrite") {
            CARDHostRemove(0);
            pulled = true;
        }
    });
    m.on("sv mc1", {kSelectCard, 0});
    m.on("sv gameslot 0", {kSelectSlot, 0});
    m.on("sv mc missing", {kBack});
    m.on("sv mc1", {kBack});
    gGameMode = eGameMode_Save;
    EXPECT_EQ(zSaveLoad_SaveLoop(), 0u);
    EXPECT_TRUE(pulled);
    EXPECT_TRUE(wasShown("sv mc missing"));
    EXPECT_EQ(zGameModeGet(), eGameMode_Pause);  // Back returns to the pause menu
    // The image can still be read after the removal, which allows the comparison with the copy
    // taken before the menu.
    ASSERT_NE(CARDHostImage(0), nullptr);
    EXPECT_EQ(cardImageSerialize(*CARDHostImage(0)), cardImageSerialize(before));
}

TEST_F(SaveMenu, ACardPulledWhileSavingIsReportedAndKeepsTheOtherSlots) {
    MenuScene m(code("DM01"));
    CraftedSave s;
    ASSERT_TRUE(testmenu::WriteCrafted(0, s));
    ASSERT_TRUE(testmenu::WriteCrafted(2, s));
    // The card goes at the first write of the new copy.
    CARDHostSetCallHook([](int chan, const char* call) {
        if (chan == 0 && std::strcmp(call, "CARDWriteAsync") == 0) CARDHostRemove(0);
    });
    m.on("sv mc1", {kSelectCard, 0});
    m.on("sv gameslot 0", {kSelectSlot, 1});
    m.on("sv badsavenocard", {kOK});
    m.on("sv mc1", {kBack});
    gGameMode = eGameMode_Save;
    EXPECT_EQ(zSaveLoad_SaveLoop(), 0u);
    // Removed before the card goes back in, so that a later write cannot pull it again.
    CARDHostSetCallHook(nullptr);
    EXPECT_TRUE(wasShown("sv badsavenocard"));
    EXPECT_FALSE(wasShown("MNU4 SAVE COMPLETED"));
    EXPECT_EQ(globals.autoSaveEnabled, 0);
    ASSERT_TRUE(CARDHostReinsert(0));
    EXPECT_EQ(loadThroughMenu(m, 0), code("DM01"));
    EXPECT_EQ(loadThroughMenu(m, 2), code("DM01"));
    // The interrupted copy does not show up as a game: slot 1 is still listed as empty after both
    // loads.
    EXPECT_STREQ(zSaveLoadGameTable[1].label, "Empty");
}

// Runs the save menu against five states of slot A and checks the prompt asked, the loop's result
// and the mode left behind.
TEST_F(SaveMenu, EachCardStateAsksItsQuestion) {
    struct Case {
        const char* card;  // what slot A holds
        std::vector<std::pair<const char*, Answer>> answers;
        const char* asked;
        uint32_t saved;
    };
    // An answer holds the event, its value and the frames to wait. The delayed Back follows a
    // first Back on the same prompt, as needed when no card or no space is found.
    const Answer back{kBack}, backLater{kBack, 0, 1}, ok{kOK}, cardA{kSelectCard, 0};
    const Case cases[] = {
        {"none", {{"sv mc1", cardA}, {"sv mc missing", back}, {"sv mc missing", backLater}}, "sv mc missing", 0},
        {"device", {{"sv mc1", cardA}, {"sv wrong device", ok}, {"sv mc1", back}}, "sv wrong device", 0},
        {"damaged", {{"sv mc1", cardA}, {"sv damaged card", ok}, {"sv mc1", back}}, "sv damaged card", 0},
        {"full", {{"sv mc1", cardA}, {"sv nospace", back}, {"sv nospace", backLater}}, "sv nospace", 0},
        // A card formatted at the question saves in its first slot at once.
        {"unformatted", {{"sv mc1", cardA}, {"sv format group", ok}}, "sv format group", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        MenuScene m(code("DM01"));
        // Takes out the formatted card that SetUp inserted. For "none" nothing more is done.
        CARDHostReset();
        const std::string state = c.card;
        if (state == "device") {
            CARDHostInsertDevice(0);
        } else if (state != "none") {
            CardImage img;
            ASSERT_TRUE(cardImageForState(state, img));
            CARDHostInsertImage(0, img);
        }
        // An answer with a delay is passed on as a follow-up to the one before it.
        for (const auto& [name, a] : c.answers) m.on(name, a, a.delay > 0);
        gGameMode = eGameMode_Save;
        gGameState = eGameState_Play;
        // 9 is neither of the results expected from the loop, 0 or 1.
        uint32_t saved = 9;
        // An exception out of the loop is turned into a failure that lists the prompts seen so
        // far, and the remaining card states still run.
        try {
            saved = zSaveLoad_SaveLoop();
        } catch (const std::exception& e) {
            std::string seen;
            for (const std::string& n : testmenu::shown()) seen += n + "; ";
            ADD_FAILURE() << e.what() << " after " << seen;
            continue;
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_TRUE(wasShown(c.asked));
        EXPECT_EQ(zGameModeGet(), c.saved ? eGameMode_Game : eGameMode_Pause);
        if (c.saved) {
            // Loading from slot 0 confirms where the save went, since no slot was ever chosen by
            // the script.
            EXPECT_EQ(loadThroughMenu(m, 0), code("DM01"));
        }
    }
}

TEST_F(SaveMenu, ACardWithoutGamesAndAnEmptySlotAskBeforeLoading) {
    MenuScene m(code("DM01"));
    // No games on the card: the question, then Back to the title.
    m.on("mnu3 ld mc1", {kSelectCard, 0});
    m.on("ld nogames", {kBack});
    m.on("ld nogames", {kBack, 0, 1}, true);
    gGameMode = eGameMode_Load;
    EXPECT_EQ(zSaveLoad_LoadLoop(), code("0000"));
    EXPECT_TRUE(wasShown("ld nogames"));
    EXPECT_EQ(zGameModeGet(), eGameMode_Title);
    // An empty slot chosen: its question, then another slot that holds a game.
    CraftedSave s;
    ASSERT_TRUE(testmenu::WriteCrafted(1, s));
    testmenu::shown().clear();
    m.on("mnu3 ld mc1", {kSelectCard, 0});
    // The menu opens on slot 1, the one game on the card, and the script picks the empty slot 2
    // from that row.
    m.on("ld gameslot 1", {kSelectSlot, 2});
    m.on("ld nogames", {kOK});
    m.on("ld nogames", {kSelectSlot, 1, 1}, true);
    gGameMode = eGameMode_Load;
    EXPECT_EQ(zSaveLoad_LoadLoop(), code("DM01"));
    EXPECT_TRUE(wasShown("ld nogames"));
    EXPECT_EQ(zGameModeGet(), eGameMode_Game);
    // The first slot's row, disabled while the slot was empty, takes its game.
    CraftedSave first;
    // A room other than slot 1's DM01, so the result tells which slot was loaded.
    first.room = "DM02";
    ASSERT_TRUE(testmenu::WriteCrafted(0, first));
    testmenu::shown().clear();
    EXPECT_EQ(loadThroughMenu(m, 0), code("DM02"));
    EXPECT_TRUE(wasShown("ld gameslot 0"));
}

// Uses a card kept in a file on the host's disk, makes the writing of that file fail during a
// save, and then restarts from the file to show that the older saves survived.
TEST_F(SaveMenu, AHostDiskThatRefusesTheCardsWritesFailsTheSaveAndKeepsTheFile) {
    namespace fs = std::filesystem;
    // The process number keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test_cards" / ("refused." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "card-a.img").string();
    CARDHostReset();
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    MenuScene m(code("DM01"));
    CraftedSave s;
    ASSERT_TRUE(testmenu::WriteCrafted(0, s));
    ASSERT_TRUE(testmenu::WriteCrafted(2, s));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // From the first write of the new copy on, the disk takes nothing: the
    // image cannot be written beside the card's file.
    CARDHostSetCallHook([path](int, const char* call) {
        // A directory of this name stands where a file would have to be created. Making it again
        // at later writes does no harm, as create_directories accepts one that exists.
        if (std::strcmp(call, "CARDWriteAsync") == 0) fs::create_directories(path + ".tmp");
    });
    m.on("sv mc1", {kSelectCard, 0});
    m.on("sv gameslot 0", {kSelectSlot, 1});
    // All three failure prompts get an answer, so the script can finish whichever comes up. The
    // check after the loop then pins down which one it was.
    for (const char* failed : {"sv card damaged", "sv badsavenocard", "sv badsave"}) m.on(failed, {kOK});
    m.on("sv mc1", {kBack});
    gGameMode = eGameMode_Save;
    EXPECT_EQ(zSaveLoad_SaveLoop(), 0u);
    CARDHostSetCallHook(nullptr);
    EXPECT_FALSE(wasShown("MNU4 SAVE COMPLETED"));
    // A write the card did not take is reported as the card pulled mid-save.
    EXPECT_TRUE(wasShown("sv badsavenocard"));
    EXPECT_EQ(globals.autoSaveEnabled, 0);
    // The file on the disk keeps the other slots as they were.
    std::ifstream again(path, std::ios::binary);
    const std::vector<uint8_t> after{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
    CardImage was, is;
    std::string why;
    ASSERT_TRUE(cardImageParse(before.data(), before.size(), was, why)) << why;
    ASSERT_TRUE(cardImageParse(after.data(), after.size(), is, why)) << why;
    // The saves are compared by file name inside the parsed images, not as raw bytes of the card,
    // so the rest of the image may differ.
    for (int slot : {0, 2}) {
        const char* name = iSGMakeName(ISG_NAME_GAMEFILE, nullptr, slot);
        ASSERT_GE(is.find(name), 0) << name;
        EXPECT_EQ(is.files[size_t(is.find(name))]->data, was.files[size_t(was.find(name))]->data) << name;
    }
    // The next start reads the card as it was.
    fs::remove_all(path + ".tmp");
    // The order follows a real restart: the save system shuts down, the card is inserted again
    // from its file, and the system starts on it.
    xSGShutdown();
    CARDHostReset();
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    xSGStartup();
    EXPECT_EQ(loadThroughMenu(m, 0), code("DM01"));
    EXPECT_STREQ(zSaveLoadGameTable[1].label, "Empty");
    EXPECT_EQ(loadThroughMenu(m, 2), code("DM01"));
    // Lets go of the card's file before its directory is deleted.
    CARDHostReset();
    fs::remove_all(dir);
}

TEST_F(SaveMenu, NoAutosaveBeforeTheFirstSaveOrLoad) {
    MenuScene m(code("DM01"));
    const std::vector<uint8_t> before = cardImageSerialize(*CARDHostImage(0));
    // Even with the pre-autosave flag set and the game running, both the frame update and the
    // direct call must decline: no event is sent, the result is -1 and the card stays the same.
    zSaveLoadPreAutoSave(true);
    gGameMode = eGameMode_Game;
    zSaveLoadAutoSaveUpdate();
    EXPECT_EQ(zSaveLoad_DoAutoSave(), -1);
    EXPECT_EQ(globals.autoSaveEnabled, 0);
    EXPECT_FALSE(wasShown("SAVING GAME ICON UI"));
    EXPECT_TRUE(receivedLog().empty());
    EXPECT_EQ(cardImageSerialize(*CARDHostImage(0)), before);
}

TEST_F(SaveMenu, AfterASaveTheAutosaveWritesTheSameSlot) {
    MenuScene m(code("DM01"));
    ASSERT_EQ(saveThroughMenu(m, 2), 1u);
    // Changed after the menu's save, so a progress of 9 in the slot can come only from the
    // autosave.
    globals.spatulaCount = 9;
    gGameMode = eGameMode_Game;
    zSaveLoadPreAutoSave(true);
    // Setting the flag also disables the reset button, and clearing it below enables the button
    // again.
    EXPECT_TRUE(zSaveLoadGetPreAutoSave());
    EXPECT_EQ(ResetButton::mResetEnabled, 0);
    receivedLog().clear();
    zSaveLoadAutoSaveUpdate();
    ASSERT_FALSE(receivedLog().empty());
    EXPECT_EQ(receivedLog().back().to, xStrHash("SAVING GAME ICON UI"));
    EXPECT_EQ(receivedLog().back().event, 3u);
    // 1 means the save was written, against -1 when the autosave declines.
    EXPECT_EQ(zSaveLoad_DoAutoSave(), 1);
    zSaveLoadPreAutoSave(false);
    EXPECT_EQ(ResetButton::mResetEnabled, 1);
    EXPECT_EQ(globals.autoSaveEnabled, 1);
    EXPECT_EQ(zSaveLoadGetAutoSaveCard(), 0);
    globals.spatulaCount = 0;
    EXPECT_EQ(loadThroughMenu(m, 2), code("DM01"));
    EXPECT_EQ(zSaveLoadGameTable[2].progress, 9);
    EXPECT_STREQ(zSaveLoadGameTable[0].label, "Empty");
    EXPECT_STREQ(zSaveLoadGameTable[1].label, "Empty");
}

TEST_F(SaveMenu, APulledCardShowsTheAutosaveFailureOnTheNextFrameAndTurnsItOff) {
    MenuScene m(code("DM01"));
    ASSERT_EQ(saveThroughMenu(m, 0), 1u);
    gGameMode = eGameMode_Game;
    zSaveLoadPreAutoSave(true);
    // One update with the card still in. The log is cleared after the removal, so the two events
    // checked below belong to the frame that notices it.
    zSaveLoadAutoSaveUpdate();
    CARDHostRemove(0);
    receivedLog().clear();
    zSaveLoadAutoSaveUpdate();
    ASSERT_EQ(receivedLog().size(), 2u);
    // The order counts: the icon gets its event first, then the failure message.
    EXPECT_EQ(receivedLog()[0].to, xStrHash("SAVING GAME ICON UI"));
    EXPECT_EQ(receivedLog()[0].event, 4u);
    EXPECT_EQ(receivedLog()[1].to, xStrHash("MNU4 AUTO SAVE FAILED"));
    EXPECT_EQ(receivedLog()[1].event, 3u);
    EXPECT_EQ(globals.autoSaveEnabled, 0);
    // The failure also clears the pre-autosave flag, and with it the reset button works again
    // without a call from the test.
    EXPECT_FALSE(zSaveLoadGetPreAutoSave());
    EXPECT_EQ(ResetButton::mResetEnabled, 1);
    EXPECT_EQ(zSaveLoad_DoAutoSave(), -1);
}

TEST_F(SaveMenu, AnotherCardInTheSlotIsNeverAutosavedTo) {
    MenuScene m(code("DM01"));
    ASSERT_EQ(saveThroughMenu(m, 0), 1u);
    CARDHostRemove(0);
    CardImage other;
    ASSERT_TRUE(cardImageForState("card", other));
    CARDHostInsertImage(0, other);
    const std::vector<uint8_t> before = cardImageSerialize(*CARDHostImage(0));
    gGameMode = eGameMode_Game;
    zSaveLoadPreAutoSave(true);
    // No frame update runs between the swap and this call, so zSaveLoad_DoAutoSave has to notice
    // the other card by itself.
    EXPECT_EQ(zSaveLoad_DoAutoSave(), -1);
    zSaveLoadPreAutoSave(false);
    EXPECT_EQ(globals.autoSaveEnabled, 0);
    EXPECT_EQ(cardImageSerialize(*CARDHostImage(0)), before);
}

TEST_F(SaveMenu, ThePauseModeSuspendsTheAutosaveWatch) {
    MenuScene m(code("DM01"));
    ASSERT_EQ(saveThroughMenu(m, 0), 1u);
    zSaveLoadPreAutoSave(true);
    CARDHostRemove(0);
    // In pause mode the update neither sends an event nor switches the autosave off, though the
    // card is gone. The same call back in game mode finds the removal.
    gGameMode = eGameMode_Pause;
    receivedLog().clear();
    zSaveLoadAutoSaveUpdate();
    EXPECT_TRUE(receivedLog().empty());
    EXPECT_EQ(globals.autoSaveEnabled, 1);
    gGameMode = eGameMode_Game;
    zSaveLoadAutoSaveUpdate();
    EXPECT_EQ(globals.autoSaveEnabled, 0);
}

}  // namespace
