// The pause menu's map: worlds and tasks from the settings file, the task
// icons and texts of the shown world, the sock count, travel by a task's
// portal, and the task states in a save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ini/xIni.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xCounter.h"
#include "engine/serial/xserializer.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/portal/zPortal.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/ui/zUI.h"

namespace {

// The first character sits in the top byte. The leading DM matches the code given to Menu01 in
// SetUp, which makes world 0 the current one.
constexpr uint32_t kSceneDM05 = 0x444D3035;  // "DM05"

// Type 32 is also the index under which make() lists these objects in the scene. The shown
// argument sets only the starting visibility, so a test can tell an icon the map changed from one
// it left alone.
zUIAsset uiAsset(const char* name, uint32_t flags, bool shown) {
    zUIAsset a{};
    a.ent.base.id = xStrHash(name);
    a.ent.base.flags = 0x1;
    a.ent.base.baseType = 32;
    a.ent.flags = shown ? 0x1 : 0x0;
    a.ent.scale = {1, 1, 1};
    a.uiFlags = ZUI_SCREEN | flags;
    a.dim[0] = 40;
    a.dim[1] = 40;
    return a;
}

// Starts from the plain interface asset and then replaces type 32 by 33, the index of the text
// objects in the scene's lists.
zUIFontAsset fontAsset(const char* name, bool shown) {
    zUIFontAsset a{};
    a.ui = uiAsset(name, 0, shown);
    a.ui.ent.base.baseType = 33;
    return a;
}

// The vectors own the assets and objects, while the scene's lists and the object hash table hold
// bare pointers into them. The vectors must therefore not be resized between make() and the end of
// the test, except by another make() after the table has been closed.
class PauseMap : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the memory base before anything is allocated, so that TearDown can drop the test's
        // allocations in one step.
        mark_ = xMemPushBase();
        // A key holds the world's code and then one scene number per task. Keys count from 1 and
        // worlds from 0, so Menu01 is world 0 with scenes 01, 05, none and 03.
        parse("Menu01 = DM 01 05 00 03\nMenu05 = BX 01\nMenu15 = XK 02 04\n");
        scene_.id = kSceneDM05;
        zSceneSetCurrent(&scene_);
        gTrcPad[0].state = TRC_PadInserted;
        // The sock counts are globals and would otherwise carry over from the test before.
        std::memset(globals.levelSocks, 0, sizeof(globals.levelSocks));
        std::memset(globals.levelSockTotals, 0, sizeof(globals.levelSockTotals));
        // A starting value that differs from the 0 a journey to the first task sets, so both a
        // change and the lack of one can be seen.
        gPendingPlayer = 3;
    }
    void TearDown() override {
        // The table points at objects in the fixture's vectors, so it is closed while they still
        // exist.
        zSceneObjHashtableExit();
        zSceneSetCurrent(nullptr);
        gTrcPad[0].state = TRC_Unknown;
        gGameMode = 0;
        gGameState = 6;
        gPendingPlayer = 3;
        zUIRenderListMark();
        // Comes last, after the table and the scene pointer have been let go.
        xMemPopBase(mark_);
    }
    // The parser takes a writable buffer, hence the copy, which outlives the xIniFile. The file is
    // destroyed at once, so zUI_ParseINI has to take what it needs during the call. A test may
    // call this again to give other settings.
    void parse(const char* text) {
        std::string copy = text;
        xIniFile* ini = xIniParse(copy.data(), int32_t(copy.size()));
        zUI_ParseINI(ini);
        xIniDestroy(ini);
    }
    // The scene of the map's objects: world 1's icon and the first four
    // task places of it, world 15's icon, the helpers, four counters.
    void make(std::vector<int16_t> counts = {1, 0, 2, 3}) {
        // The world icons start hidden and react to focus, so seeing one means that a focus event
        // reached it.
        uiAssets_ = {uiAsset("LEVEL ON UI 01", ZUI_SHOW_ON_FOCUS | ZUI_HIDE_ON_UNFOCUS, false),
                     uiAsset("LEVEL ON UI 15", ZUI_SHOW_ON_FOCUS | ZUI_HIDE_ON_UNFOCUS, false),
                     uiAsset("UI_LEVEL_ORLSOCK", 0, true)};
        // Four icons for each task: the glow, which takes input and shows on focus, and one for
        // each state: none, open and done. The three state icons all start shown, so the map has
        // to hide two of them.
        for (int i = 1; i <= 4; ++i) {
            const std::string n = "0" + std::to_string(i);
            uiAssets_.push_back(uiAsset(("TASK GLOW UI " + n).c_str(), ZUI_TAKES_INPUT | ZUI_SHOW_ON_FOCUS | ZUI_HIDE_ON_UNFOCUS, false));
            uiAssets_.push_back(uiAsset(("TASK NONE UI " + n).c_str(), 0, true));
            uiAssets_.push_back(uiAsset(("TASK UI " + n).c_str(), 0, true));
            uiAssets_.push_back(uiAsset(("TASK GOLDEN UI " + n).c_str(), 0, true));
        }
        fontAssets_ = {fontAsset("PAUSE TASK UIF 0101", false), fontAsset("PAUSE TASK UIF 0102", false),
                       fontAsset("PAUSE TASK NONE UIF", false), fontAsset("PAUSE TAKE BUS UIF", false),
                       fontAsset("PAUSE MGR UIF", true),        fontAsset("TAXI CONFIRM UIF", false),
                       fontAsset("UIF_LEVEL_ORLSOCK", true)};
        // The asset lists are complete by now, and the objects get their final size before any is
        // set up. Growing a vector later would move its elements and leave the pointers handed to
        // the init calls dangling.
        uis_.assign(uiAssets_.size(), zUI{});
        fonts_.assign(fontAssets_.size(), zUIFont{});
        for (size_t i = 0; i < uis_.size(); ++i) zUI_Init(&uis_[i], &uiAssets_[i]);
        for (size_t i = 0; i < fonts_.size(); ++i) zUIFont_Init(&fonts_[i], &fontAssets_[i]);
        counterAssets_.assign(counts.size(), xCounterAsset{});
        counters_.assign(counts.size(), _xCounter{});
        zSceneObjHashtableInit(128);  // a power of two, as the scene sizes it
        for (size_t i = 0; i < counts.size(); ++i) {
            // The name must start with the code of world 0 from the settings; the number is the
            // task's place counted from 1.
            const std::string name = "DM_TASK_COUNTER_0" + std::to_string(i + 1);
            counterAssets_[i].base.id = xStrHash(name.c_str());
            counterAssets_[i].base.baseType = 22;
            counterAssets_[i].base.flags = 0x1;
            counterAssets_[i].count = counts[i];
            xCounterInit(&counters_[i], &counterAssets_[i]);
            zSceneObjHashtableAdd(counters_[i].base.id, &counters_[i].base);
        }
        for (zUI& u : uis_) zSceneObjHashtableAdd(u.base.id, &u.base);
        for (zUIFont& f : fonts_) zSceneObjHashtableAdd(f.base.id, &f.base);
        scene_.typeObjects[32] = uis_.data();
        scene_.typeCount[32] = uint32_t(uis_.size());
        scene_.typeObjects[33] = fonts_.data();
        scene_.typeCount[33] = uint32_t(fonts_.size());
        // These two run last, when the hash table and the scene's lists are filled. A test that
        // adds objects afterwards has to call zUI_ScenePortalInit again, as the test with the
        // markers of world 14 does.
        gUIMgr.Setup(&scene_);
        zUI_ScenePortalInit(&scene_);
    }
    zUI* ui(const char* name) {
        for (zUI& u : uis_)
            if (u.base.id == xStrHash(name)) return &u;
        return nullptr;
    }
    zUIFont* font(const char* name) {
        for (zUIFont& f : fonts_)
            if (f.base.id == xStrHash(name)) return &f;
        return nullptr;
    }
    // Looks among the interface objects first and then among the texts; the name must belong to
    // one that make() built.
    bool shown(const char* name) {
        if (zUI* u = ui(name)) return xEntIsVisible(u) != 0;
        return xEntIsVisible(font(name)) != 0;
    }
    // The pause screen opens on the map: the manager is selected.
    void open() { zEntEvent(&font("PAUSE MGR UIF")->base, 79); }
    // Event 95 takes focus and selection from the old task before event 94 gives both to the new
    // one, so two tasks are not selected at once. The numbers count from 1, as in the object
    // names, and must be single digits.
    void selectTask(int from, int to) {
        zEntEvent(&ui(("TASK GLOW UI 0" + std::to_string(from)).c_str())->base, 95);
        zEntEvent(&ui(("TASK GLOW UI 0" + std::to_string(to)).c_str())->base, 94);
    }

    int32_t mark_ = 0;
    zScene scene_{};
    std::vector<zUIAsset> uiAssets_;
    std::vector<zUIFontAsset> fontAssets_;
    std::vector<zUI> uis_;
    std::vector<zUIFont> fonts_;
    std::vector<xCounterAsset> counterAssets_;
    std::vector<_xCounter> counters_;
};

TEST_F(PauseMap, TheSettingsGiveEachWorldItsCodeAndEachTaskAPortalIntoItsScene) {
    make();
    // Room for the two letters and the terminating zero.
    char code[3];
    zUI_MapWorldCode(0, code);
    EXPECT_STREQ(code, "DM");
    zUI_MapWorldCode(1, code);  // no key: the hub's code
    EXPECT_STREQ(code, "QH");
    // Both arguments count from 0: task 1 of world 0 is the second number of Menu01, 05. The
    // marker's name counts from 1, hence 02.
    const xPortalAsset* p = zUI_MapTaskPortal(0, 1);
    ASSERT_NE(p, nullptr);
    // Kept backwards: the task's second character first.
    EXPECT_EQ(std::string(p->sceneID, 4), "50MD");
    EXPECT_EQ(p->assetMarkerID, xStrHash("DM_SPAT_MARKER_02"));
    EXPECT_EQ(p->assetCameraID, xStrHash("STARTCAM"));
    EXPECT_FLOAT_EQ(p->ang, 322.0f);
    // The "00" before it still takes a place, so scene 03 belongs to task 3 and to marker 04.
    p = zUI_MapTaskPortal(0, 3);
    ASSERT_NE(p, nullptr);
    // The length is given because the id is four bare characters, compared without relying on a
    // terminator.
    EXPECT_EQ(std::string(p->sceneID, 4), "30MD");
    EXPECT_EQ(p->assetMarkerID, xStrHash("DM_SPAT_MARKER_04"));
    EXPECT_FLOAT_EQ(p->ang, 200.0f);
    EXPECT_EQ(zUI_MapTaskPortal(0, 2), nullptr);  // "00": no task
    EXPECT_EQ(zUI_MapTaskPortal(0, 4), nullptr);  // no code given
    // The last two worlds travel into the hub's scenes.
    p = zUI_MapTaskPortal(14, 1);
    ASSERT_NE(p, nullptr);
    // Menu15 has the code XK, yet its second number 04 leads to QH04, here in its reversed form.
    EXPECT_EQ(std::string(p->sceneID, 4), "40HQ");
    // World 5 has one task.
    EXPECT_NE(zUI_MapTaskPortal(4, 0), nullptr);
    EXPECT_EQ(zUI_MapTaskPortal(4, 1), nullptr);
    // The current scene's world is shown.
    EXPECT_EQ(zUI_MapWorld(), 0);
}

TEST_F(PauseMap, OpeningShowsTheWorldsTaskIconsByStateAndTheChosenTasksText) {
    make({1, 0, 2, 3});
    open();
    EXPECT_TRUE(shown("LEVEL ON UI 01"));
    EXPECT_TRUE(shown("TASK GLOW UI 01"));
    // The two icons above already show from the selection event alone. The state icons and texts
    // below are checked after an update.
    zUI_ScenePortalUpdate();
    EXPECT_EQ(zUI_MapWorld(), 0);
    EXPECT_EQ(zUI_MapTask(), 0);
    const struct {
        const char* none;
        const char* open;
        const char* done;
        bool noneShown, openShown, doneShown;
    } kIcons[] = {
        {"TASK NONE UI 01", "TASK UI 01", "TASK GOLDEN UI 01", false, true, false},  // 1: open
        {"TASK NONE UI 02", "TASK UI 02", "TASK GOLDEN UI 02", true, false, false},  // 0: not found
        {"TASK NONE UI 03", "TASK UI 03", "TASK GOLDEN UI 03", false, false, true},  // 2: done
        {"TASK NONE UI 04", "TASK UI 04", "TASK GOLDEN UI 04", false, true, false},  // 3: open
    };
    // The state comes from the task's counter: 0 shows the "none" icon, 2 the golden one, and both
    // 1 and 3 the plain one. In each row exactly one of the three is visible.
    for (const auto& c : kIcons) {
        EXPECT_EQ(shown(c.none), c.noneShown) << c.none;
        EXPECT_EQ(shown(c.open), c.openShown) << c.open;
        EXPECT_EQ(shown(c.done), c.doneShown) << c.done;
    }
    // The text's name joins world and task, both counted from 1: 0101 is task 0 of world 0.
    EXPECT_TRUE(shown("PAUSE TASK UIF 0101"));
    EXPECT_TRUE(shown("PAUSE TAKE BUS UIF"));
    EXPECT_FALSE(shown("PAUSE TASK NONE UIF"));
}

TEST_F(PauseMap, ATaskNeverFoundShowsNoTaskAndCannotBeTravelledTo) {
    make({1, 0, 2, 3});
    open();
    zUI_ScenePortalUpdate();
    // Task 2 has the count 0, so it can be selected but has not been found.
    selectTask(1, 2);
    zUI_ScenePortalUpdate();
    EXPECT_EQ(zUI_MapTask(), 1);
    EXPECT_FALSE(shown("PAUSE TASK UIF 0101"));  // the last one shown is hidden
    EXPECT_FALSE(shown("PAUSE TASK UIF 0102"));
    EXPECT_TRUE(shown("PAUSE TASK NONE UIF"));
    EXPECT_FALSE(shown("PAUSE TAKE BUS UIF"));
    // X, even with the confirmation up, goes nowhere.
    zEntEvent(&font("TAXI CONFIRM UIF")->base, 3);
    ui("TASK GLOW UI 02")->uiButton = 0x10000;
    zUI_ScenePortalUpdate();
    // No portal is pending and the player is still the 3 from SetUp, so the press had no effect at
    // all.
    EXPECT_EQ(scene_.pendingPortal, nullptr);
    EXPECT_EQ(gPendingPlayer, 3);
}

TEST_F(PauseMap, ConfirmingAFoundTaskTravelsThroughItsPortalWithItsCharacter) {
    // The first count is 1, an open task, which is what allows the journey.
    make({1, 1, 2, 3});
    // Set so that the change to eGameMode_Game on departure can be seen.
    gGameMode = eGameMode_Pause;
    open();
    zUI_ScenePortalUpdate();
    // The first X asks (the confirmation is not up yet): nothing moves.
    ui("TASK GLOW UI 01")->uiButton = 0x10000;
    zUI_ScenePortalUpdate();
    EXPECT_EQ(scene_.pendingPortal, nullptr);
    EXPECT_EQ(gGameMode, eGameMode_Pause);
    zEntEvent(&font("TAXI CONFIRM UIF")->base, 3);
    // The button is not written again between the two updates; what the test changes is that the
    // confirmation is now visible.
    zUI_ScenePortalUpdate();
    ASSERT_NE(scene_.pendingPortal, nullptr);
    // The switch turned the id round to read it.
    EXPECT_EQ(std::string(scene_.pendingPortal->passet->sceneID, 4), "DM01");
    EXPECT_EQ(gGameMode, eGameMode_Game);
    EXPECT_EQ(gGameState, eGameState_SceneSwitch);
    // Task 0 brings character 0 in place of the 3 from SetUp.
    EXPECT_EQ(gPendingPlayer, 0);
}

TEST_F(PauseMap, TheShopOwnersWorldArrivesAtTheMarkerTheFirstTasksOpened) {
    make();
    // The columns are the states of the first tasks of worlds 4 and 8, where 2 means done. World 4
    // alone moves the arrival to marker 02 and both together to 03. World 8 alone changes nothing,
    // so the marker is not a plain count of finished tasks.
    const struct {
        int16_t world4, world8;
        const char* marker;
    } kCases[] = {
        {0, 0, "XK_SPAT_MARKER_01"},
        {2, 0, "XK_SPAT_MARKER_02"},
        {0, 2, "XK_SPAT_MARKER_01"},
        {2, 2, "XK_SPAT_MARKER_03"},
    };
    // The first tasks of worlds 4 and 8 counted by counters of their codes.
    parse("Menu05 = BX 01\nMenu09 = CX 01\nMenu15 = XK 02\nMenu01 = DM 01\n");
    // The counters made by make() carry only the DM code, so worlds 4 and 8, which are Menu05 and
    // Menu09, need their own.
    xCounterAsset assets[2] = {};
    _xCounter counters[2] = {};
    const char* names[2] = {"BX_TASK_COUNTER_01", "CX_TASK_COUNTER_01"};
    for (int i = 0; i < 2; ++i) {
        assets[i].base.id = xStrHash(names[i]);
        assets[i].base.baseType = 22;
        xCounterInit(&counters[i], &assets[i]);
        zSceneObjHashtableAdd(assets[i].base.id, &counters[i].base);
    }
    // Run again because the counters were added and the settings replaced after make() had called
    // it.
    zUI_ScenePortalInit(&scene_);
    for (const auto& c : kCases) {
        counters[0].count = c.world4;
        counters[1].count = c.world8;
        // Called for each case after the counts change and before the portal is read. World 14 is
        // Menu15, and task 0 is its first.
        zUI_PortalToClattock(14, 0);
        EXPECT_EQ(zUI_MapTaskPortal(14, 0)->assetMarkerID, xStrHash(c.marker)) << c.marker;
    }
}

TEST_F(PauseMap, SocksShowCappedAt99AndHideWhenTheWorldHasNone) {
    make();
    globals.levelSocks[0] = 15;
    // A total over 99 is shown as 99, while the 15 found stays as it is.
    globals.levelSockTotals[0] = 120;
    open();
    zUI_ScenePortalUpdate();
    EXPECT_STREQ(zUI_MapSockText(), "15/99");
    zUIFont* text = font("UIF_LEVEL_ORLSOCK");
    // Built from pointer and length, as the text object keeps its size separately.
    EXPECT_EQ(std::string(text->text, text->textSize), "15/99");
    EXPECT_TRUE(shown("UI_LEVEL_ORLSOCK"));
    // Over 99 found is 99 as well.
    globals.levelSocks[0] = 250;
    zUI_ScenePortalUpdate();
    EXPECT_STREQ(zUI_MapSockText(), "99/99");
    // A world without socks: both hidden, the text empty.
    globals.levelSockTotals[0] = 0;
    globals.levelSocks[0] = 0;
    zUI_ScenePortalUpdate();
    EXPECT_STREQ(zUI_MapSockText(), "");
    EXPECT_FALSE(shown("UI_LEVEL_ORLSOCK"));
    EXPECT_FALSE(shown("UIF_LEVEL_ORLSOCK"));
    // The picture is not only hidden but disabled as well.
    EXPECT_FALSE(xBaseIsEnabled(&ui("UI_LEVEL_ORLSOCK")->base));
}

TEST_F(PauseMap, WithNoWorldShownTheFrameChangesNothing) {
    make({1, 0, 2, 3});
    // open() has not been called, so no world is selected. Had the states been applied, task 1
    // with count 1 would have lost its "none" icon and task 4 with count 3 its golden one.
    zUI_ScenePortalUpdate();
    // The state icons keep what their assets gave them.
    EXPECT_TRUE(shown("TASK NONE UI 01"));
    EXPECT_TRUE(shown("TASK GOLDEN UI 04"));
    EXPECT_FALSE(shown("PAUSE TASK UIF 0101"));
}

TEST_F(PauseMap, ASaveKeepsEveryTasksStateAndALoadRestoresItExactly) {
    const st_SERIAL_PERCID_SIZE none[] = {{0, 0}};
    // Repeats until the result is no longer positive, so that startups left over from other tests
    // are undone and the next one begins afresh.
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(4, none);
    // The -2 checks that a negative state keeps its sign through the save.
    make({1, -2, 2, 3});
    xSerial w;
    w.setClient(0x4D415053);
    // Every task place is written, with or without a counter in the scene: 12 * 8 + 2 * 1 + 1 * 2
    // = 100 states of 16 bits, although only four counters exist here.
    zUI_ScenePortalSave(&w);
    // Twelve worlds of 8 tasks, two of 1 and one of 2.
    EXPECT_EQ(w.bitsUsed, 100 * 16);
    EXPECT_EQ(w.error, 0);
    // Cleared so that the values compared below can only come from the load.
    for (_xCounter& c : counters_) c.count = 0;
    xSerial r;
    // The reader has to name the same client as the writer to get its data back.
    r.setClient(0x4D415053);
    zUI_ScenePortalLoad(&r);
    EXPECT_EQ(r.error, 0);
    std::vector<int16_t> loaded;
    for (const _xCounter& c : counters_) loaded.push_back(c.count);
    EXPECT_EQ(loaded, (std::vector<int16_t>{1, -2, 2, 3}));
    xSerialShutdown();
}

TEST_F(PauseMap, AStatePassesUnchangedThroughASceneWithoutItsCounter) {
    const st_SERIAL_PERCID_SIZE none[] = {{0, 0}};
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(4, none);
    // A scene without the counters, never loaded: its save says so, and a
    // load of that leaves a scene's counters with their own counts.
    make({});
    xSerial w1;
    w1.setClient(0x4D415053);
    zUI_ScenePortalSave(&w1);
    // The table is closed before each new make(), which opens it again and replaces the objects it
    // points to.
    zSceneObjHashtableExit();
    make({1, 0, 2, 3});
    xSerial r1;
    r1.setClient(0x4D415053);
    // The loaded save holds no known states, so the counts given to make() must survive it.
    zUI_ScenePortalLoad(&r1);
    std::vector<int16_t> counts;
    for (const _xCounter& c : counters_) counts.push_back(c.count);
    EXPECT_EQ(counts, (std::vector<int16_t>{1, 0, 2, 3}));
    // States saved here pass through a scene without the counters...
    counters_[1].count = 2;
    xSerial w2;
    w2.setClient(0x4D415053);
    // This save holds 1, 2, 2, 3, the second state having just been changed from 0.
    zUI_ScenePortalSave(&w2);
    zSceneObjHashtableExit();
    make({});
    xSerial r2;
    r2.setClient(0x4D415053);
    zUI_ScenePortalLoad(&r2);
    // The scene has no counters to read from, so what is saved here can only be the states kept
    // from the load before.
    xSerial w3;
    w3.setClient(0x4D415053);
    zUI_ScenePortalSave(&w3);
    // ...into the next scene that has them.
    zSceneObjHashtableExit();
    // Starts from zeros, so each state found after the load must have come through the save.
    make({0, 0, 0, 0});
    xSerial r3;
    r3.setClient(0x4D415053);
    zUI_ScenePortalLoad(&r3);
    counts.clear();
    for (const _xCounter& c : counters_) counts.push_back(c.count);
    EXPECT_EQ(counts, (std::vector<int16_t>{1, 2, 2, 3}));
    xSerialShutdown();
}

TEST_F(PauseMap, ASceneWithoutInterfaceObjectsForgetsTheLastScenesMap) {
    make();
    // Has the same id as the full scene but empty object lists, so a map found after this init
    // would have to be the old one.
    zScene empty{};
    empty.id = kSceneDM05;
    zUI_ScenePortalInit(&empty);
    open();  // nothing reaches the old objects
    zUI_ScenePortalUpdate();
    EXPECT_FALSE(shown("LEVEL ON UI 01"));
    // Still as its asset set it, although the count of 1 would hide it if the map were alive.
    EXPECT_TRUE(shown("TASK NONE UI 01"));
}

}  // namespace
