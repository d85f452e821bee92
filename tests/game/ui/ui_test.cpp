// Interface objects and interface text objects: focus and selection events,
// the manager's lists, the pad's buttons as events, the drawing order, the
// text objects' styles, texts and dimming.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/pad/xPad.h"
#include "engine/trc/xTRC.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetTypes.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/ui/zUI.h"
#include "platform/memory/iHeapHooks.h"

namespace {

// The services the tests share, started once before the first test of the program. Memory comes
// first, ahead of the calls that follow it.
class Services : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
        xMath3Init();
        zAssetStartup();
    }
};
// Initialising this constant registers the environment before main runs the tests. Google Test
// takes ownership of the object, so nothing here deletes it.
const auto* const kServices = ::testing::AddGlobalTestEnvironment(new Services);

// The depth is stored as the z of the position, which the drawing order sorts by. A texture of 0
// makes the object count as a model rather than a picture.
zUIAsset uiAsset(const char* name, uint32_t flags, float x, float y, float depth, uint32_t texture = 0) {
    zUIAsset a{};
    a.ent.base.id = xStrHash(name);
    a.ent.base.flags = 0x1;  // enabled
    a.ent.base.baseType = 32;
    a.ent.flags = 0x1;  // visible
    a.ent.pos = {x, y, depth};
    a.ent.scale = {1, 1, 1};
    a.uiFlags = flags;
    a.dim[0] = 100;
    a.dim[1] = 40;
    a.textureID = texture;
    return a;
}

// The style test compares against the fixed x of 200 and width of 100. The alpha of 200 halves
// evenly to 100 and 50, the values the dimming test expects.
zUIFontAsset fontAsset(const char* name, uint16_t textFlags, uint8_t mode, float depth) {
    zUIFontAsset a{};
    a.ui = uiAsset(name, ZUI_SCREEN, 200, 100, depth);
    a.ui.ent.base.baseType = 33;
    a.uiFontFlags = textFlags;
    a.mode = mode;
    a.fontID = 0;
    const uint8_t white[4] = {255, 255, 255, 200};
    std::memcpy(a.color, white, 4);
    a.cdim[0] = 16;
    a.cdim[1] = 20;
    a.space = 18;
    return a;
}

// Events an object received, in order (the object's own handler still runs).
std::vector<uint32_t> sReceived;
// Notes the event before passing it on, so an event sent while this one is being handled is listed
// after it.
int32_t recordUI(xBase* from, xBase* to, uint32_t event, const float* param, xBase* widget) {
    sReceived.push_back(event);
    return zUIEventCB(from, to, event, param, widget);
}

// The scene and the manager work on pointers into these vectors, so the objects must stay in place
// until the next make() or the end of the test.
class UI : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.id = xStrHash("MNU3");
        zSceneSetCurrent(&scene_);
        // zUI_Update sends no button events unless the port reports an inserted pad.
        gTrcPad[0].state = TRC_PadInserted;
        sReceived.clear();
    }
    void TearDown() override {
        zSceneSetCurrent(nullptr);
        gTrcPad[0].state = TRC_Unknown;
        zUIRenderListMark();
    }
    // Builds the scene's interface objects from the assets and sets the manager up.
    void make(std::vector<zUIAsset> uis, std::vector<zUIFontAsset> fonts = {}) {
        uiAssets_ = std::move(uis);
        fontAssets_ = std::move(fonts);
        // Sized in full before the init calls, which receive the addresses of the elements.
        // Calling make() again replaces all objects, so references taken earlier are no longer
        // valid.
        uis_.assign(uiAssets_.size(), zUI{});
        fonts_.assign(fontAssets_.size(), zUIFont{});
        for (size_t i = 0; i < uis_.size(); ++i) zUI_Init(&uis_[i], &uiAssets_[i]);
        for (size_t i = 0; i < fonts_.size(); ++i) zUIFont_Init(&fonts_[i], &fontAssets_[i]);
        // An empty vector's data() may be non-null, so an empty list is given as a plain null with
        // a count of 0.
        scene_.typeObjects[32] = uis_.empty() ? nullptr : uis_.data();
        scene_.typeCount[32] = uint32_t(uis_.size());
        scene_.typeObjects[33] = fonts_.empty() ? nullptr : fonts_.data();
        scene_.typeCount[33] = uint32_t(fonts_.size());
        // Comes after the scene's lists are filled, since the scene is all that the manager is
        // given.
        gUIMgr.Setup(&scene_);
    }
    zScene scene_{};
    std::vector<zUIAsset> uiAssets_;
    std::vector<zUIFontAsset> fontAssets_;
    std::vector<zUI> uis_;
    std::vector<zUIFont> fonts_;
};

TEST_F(UI, FocusingAnObjectThatShowsOnFocusMovesItToTheFrontOfBothLists) {
    make({uiAsset("A", ZUI_SCREEN | ZUI_TAKES_INPUT, 0, 0, 1), uiAsset("B", ZUI_SCREEN | ZUI_TAKES_INPUT, 0, 0, 1),
          uiAsset("HINT", ZUI_SCREEN | ZUI_TAKES_INPUT | ZUI_SHOW_ON_FOCUS | ZUI_HIDE_ON_UNFOCUS, 0, 0, 1)});
    zUI& hint = uis_[2];
    zEntEvent(&hint.base, 4);  // hidden to start with
    // Each list has a front part, and these calls give its length. A and B are visible and make up
    // the update list's front; no object has focus yet, so the other list's front is empty.
    EXPECT_EQ(zUIMgr_UpdateFront(), 2);
    EXPECT_EQ(zUIMgr_PreUpdateFront(), 0);
    zEntEvent(&hint.base, 81);
    EXPECT_TRUE(xEntIsVisible(&hint));
    EXPECT_TRUE(hint.uiFlags & ZUI_FOCUSED);
    EXPECT_EQ(zUIMgr_PreUpdateFront(), 1);
    EXPECT_EQ(zUIMgr_PreUpdateAt(0), &hint);
    EXPECT_EQ(zUIMgr_UpdateFront(), 3);
    // An index below the front's length means the object is in the front part; its exact place
    // there does not matter.
    EXPECT_LT(hint.updateIndex, 3);
    // Focus off hides it again and files it at the back.
    zEntEvent(&hint.base, 82);
    EXPECT_FALSE(xEntIsVisible(&hint));
    EXPECT_EQ(zUIMgr_PreUpdateFront(), 0);
    EXPECT_EQ(zUIMgr_UpdateFront(), 2);
    EXPECT_EQ(zUIMgr_UpdateAt(hint.updateIndex), &hint);
    // At or beyond the front's length of 2, hence in the back part.
    EXPECT_GE(hint.updateIndex, 2);
    // Each object keeps its place in the lists.
    for (int i = 0; i < 3; ++i) {
        // Moving an object shifts others as well, so the index stored in every object must still
        // lead back to that object in both lists.
        EXPECT_EQ(zUIMgr_PreUpdateAt(uis_[size_t(i)].preUpdateIndex), &uis_[size_t(i)]);
        EXPECT_EQ(zUIMgr_UpdateAt(uis_[size_t(i)].updateIndex), &uis_[size_t(i)]);
    }
}

TEST_F(UI, FocusAndSelectTogetherAndApart) {
    make({uiAsset("A", ZUI_SCREEN, 0, 0, 1)});
    zUI& a = uis_[0];
    // Event 94 sets focus and selection together and 95 clears both, unlike 81 and 82 in the test
    // above, which are used for focus alone.
    zEntEvent(&a.base, 94);
    EXPECT_EQ(a.uiFlags & (ZUI_FOCUSED | ZUI_SELECTED), ZUI_FOCUSED | ZUI_SELECTED);
    EXPECT_EQ(zUIMgr_PreUpdateFront(), 1);  // focused and selected
    zEntEvent(&a.base, 95);
    EXPECT_EQ(a.uiFlags & (ZUI_FOCUSED | ZUI_SELECTED), 0u);
    EXPECT_EQ(zUIMgr_PreUpdateFront(), 0);
    zEntEvent(&a.base, 10);  // reset: the asset's flags
    EXPECT_EQ(a.uiFlags, uint32_t(ZUI_SCREEN));
}

TEST_F(UI, ButtonsPressedInOneFrameSendOnlyTheFirstEventOfTheOrder) {
    // Each row gives the buttons held in one frame, the one event expected, and what is left in
    // uiButton afterwards. Most rows keep all their bits; the rows with 0x1000 and 0x2000 drop the
    // others.
    const struct {
        uint32_t buttons, event, after;
    } kCases[] = {
        {0x10 | 0x10000, 73, 0x10 | 0x10000},    // up before X
        {0x40 | 0x80, 74, 0x40 | 0x80},          // down before left
        {0x20 | 0x1, 75, 0x20 | 0x1},            // right before start
        {0x10000 | 0x20000, 63, 0x10000 | 0x20000},
        {0x80000 | 0x40000, 66, 0x80000 | 0x40000},
        {0x40000, 64, 0x40000},
        {0x1000 | 0x100 | 0x10000, 69, 0x1000},  // R1 keeps only itself
        {0x2000 | 0x10000, 70, 0x2000},
    };
    make({uiAsset("A", ZUI_SCREEN | ZUI_TAKES_INPUT | ZUI_FOCUSED, 0, 0, 1)});
    zUI& a = uis_[0];
    // Put in after make(), so that the object's setup cannot replace it.
    a.base.eventHandler = recordUI;
    for (const auto& c : kCases) {
        sReceived.clear();
        // Written directly into the object, so the pad itself takes no part in this test.
        a.uiButton = c.buttons;
        zUI_Update(&a, &scene_, 1.0f / 60.0f);
        // Compares the whole list, so a second event in the same frame fails the test as surely as
        // a wrong one.
        EXPECT_EQ(sReceived, std::vector<uint32_t>{c.event}) << std::hex << c.buttons;
        EXPECT_EQ(a.uiButton, c.after) << std::hex << c.buttons;
        EXPECT_EQ(a.uiFlags & ZUI_PRESSED, 0u);
    }
    // Without a confirmed pad nothing is sent.
    gTrcPad[0].state = TRC_PadMissing;
    sReceived.clear();
    a.uiButton = 0x10000;
    zUI_Update(&a, &scene_, 1.0f / 60.0f);
    EXPECT_TRUE(sReceived.empty());
}

TEST_F(UI, PicturesAreDrawnDeepestFirstThenModelsThenTexts) {
    // MODEL has no texture, so it comes after all pictures despite its depth of 50. Among the
    // pictures the order is 10, 5, 2, and WORLD, which lacks ZUI_SCREEN, is sorted in with the
    // others. The texts come last, 80 before 1.
    make({uiAsset("NEAR", ZUI_SCREEN, 0, 0, 2, 0x1234), uiAsset("MODEL", ZUI_SCREEN, 0, 0, 50),
          uiAsset("FAR", ZUI_SCREEN, 0, 0, 10, 0x1234), uiAsset("WORLD", 0, 0, 0, 5, 0x1234)},
         {fontAsset("TEXT LOW", 0, 0, 1), fontAsset("TEXT HIGH", 0, 0, 80)});
    zUIRenderListBuild();
    std::vector<uint32_t> order;
    for (int32_t i = 0; i < zUIRenderCount(); ++i) order.push_back(zUIRenderAt(i)->base.id);
    const std::vector<uint32_t> expected = {xStrHash("FAR"), xStrHash("WORLD"), xStrHash("NEAR"), xStrHash("MODEL"),
                                            xStrHash("TEXT HIGH"), xStrHash("TEXT LOW")};
    EXPECT_EQ(order, expected);
}

TEST_F(UI, ChangingToAMissingTextureFallsBackToTheModel) {
    make({uiAsset("A", ZUI_SCREEN, 0, 0, 1, 0x1234)});
    // Event parameters are floats, so the texture id travels as one. A value this small is held
    // exactly.
    const float missing[4] = {float(0x7777), 0, 0, 0};
    zEntEvent(&uis_[0].base, 501, missing);
    // The event changes the asset itself, and 0 is the value that marks an object as a model.
    EXPECT_EQ(uis_[0].sasset->textureID, 0u);
}

TEST_F(UI, BeforeAControllerIsChosenOnlyThePressStartObjectsTakeStart) {
    // The state before any controller has been chosen.
    globals.activePadChosen = 0;
    gTrcPad[0].state = TRC_Unknown;
    make({uiAsset("MNU3 PRESS START 02 UIF", ZUI_SCREEN | ZUI_TAKES_INPUT | ZUI_FOCUSED, 0, 0, 1),
          uiAsset("MNU3 START NEWGAME UIF", ZUI_SCREEN | ZUI_TAKES_INPUT | ZUI_FOCUSED, 0, 0, 1)});
    _tagxPad* pad = xPadEnable(0);
    ASSERT_NE(pad, nullptr);
    pad->state = XPAD_STATE_CONNECTED;
    // Start and X together, to show below that only Start gets through.
    pad->pressed = 0x1 | 0x10000;
    gTrcPad[0].state = TRC_Unknown;  // binding the port reports it
    // The ordinary object goes first: once the other one has accepted Start, a controller is
    // chosen and this check would mean nothing.
    zUI_PreUpdate(&uis_[1], &scene_, 0.0f);
    EXPECT_EQ(uis_[1].uiButton, 0u);
    EXPECT_EQ(globals.activePadChosen, 0);
    zUI_PreUpdate(&uis_[0], &scene_, 0.0f);
    EXPECT_EQ(uis_[0].uiButton, 0x1u);
    // Accepting Start also chooses the controller: the port counts as inserted and the pad becomes
    // the active one.
    EXPECT_EQ(globals.activePadChosen, 1);
    EXPECT_EQ(gTrcPad[0].state, TRC_PadInserted);
    EXPECT_EQ(globals.activePad, pad);
    // The pad and the globals outlive the test, so the buttons are released and the controller is
    // left as chosen for the tests that follow.
    pad->pressed = 0;
    globals.activePadChosen = 1;
}

TEST_F(UI, BothDimmingConditionsTogetherGiveAQuarterOfTheAlpha) {
    // Each unmet condition halves the alpha: neither selected nor focused gives 200 / 2 / 2 = 50,
    // one of them missing gives 100. Without ZUIFONT_DIM_INACTIVE the other two flags have no
    // effect, as the last row shows.
    const struct {
        uint16_t flags;
        bool selected, focused;
        uint8_t alpha;
        bool dimmed;
    } kCases[] = {
        {ZUIFONT_DIM_INACTIVE | ZUIFONT_DIM_UNSELECTED | ZUIFONT_DIM_UNFOCUSED, false, false, 50, true},
        {ZUIFONT_DIM_INACTIVE | ZUIFONT_DIM_UNSELECTED | ZUIFONT_DIM_UNFOCUSED, true, false, 100, true},
        {ZUIFONT_DIM_INACTIVE | ZUIFONT_DIM_UNSELECTED | ZUIFONT_DIM_UNFOCUSED, true, true, 200, false},
        {ZUIFONT_DIM_INACTIVE | ZUIFONT_DIM_UNSELECTED, false, false, 100, true},
        {ZUIFONT_DIM_UNSELECTED | ZUIFONT_DIM_UNFOCUSED, false, false, 200, false},  // no dimming at all
    };
    for (const auto& c : kCases) {
        make({}, {fontAsset("T", c.flags, 0, 1)});
        zUIFont& t = fonts_[0];
        // Set directly on the object after make(), as no event is needed to test the colour.
        if (c.selected) t.uiFlags |= ZUI_SELECTED;
        if (c.focused) t.uiFlags |= ZUI_FOCUSED;
        EXPECT_EQ(zUIFont_Colour(&t).a, c.alpha) << c.flags << c.selected << c.focused;
        // Read after zUIFont_Colour has run, so the flag is checked against the same state as the
        // alpha.
        EXPECT_EQ((t.uiFontFlags & ZUIFONT_DIMMED) != 0, c.dimmed);
    }
}

TEST_F(UI, StylesOverrideTheAssetsFontColourAndPlace) {
    // Styles 1 and 2 replace font, colour and place, moving x to 50 and widening to 540. Style 4
    // replaces only font and colour, and 0 and 7 leave the asset as it was.
    const struct {
        uint8_t mode;
        uint8_t font;
        float x;
        uint16_t width;
        uint8_t red;
    } kCases[] = {{0, 0, 200, 100, 255}, {1, 1, 50, 540, 255}, {2, 1, 50, 540, 255}, {4, 1, 200, 100, 255},
                  {7, 0, 200, 100, 255}};
    for (const auto& c : kCases) {
        zUIFontAsset a = fontAsset("T", 0, c.mode, 1);
        a.color[0] = 255, a.color[1] = 255, a.color[2] = 255;
        make({}, {a});
        // Read through the object, because the vector holds a copy and the local asset would not
        // show the overrides.
        const zUIFontAsset& s = *fonts_[0].fasset;
        EXPECT_EQ(s.fontID, c.font) << int(c.mode);
        EXPECT_FLOAT_EQ(s.ui.ent.pos.x, c.x) << int(c.mode);
        EXPECT_EQ(s.ui.dim[0], c.width) << int(c.mode);
        // The rows with a style in this range are 1, 2 and 4; they turn white into 255, 230, 0.
        const bool yellow = c.mode >= 1 && c.mode <= 6;
        EXPECT_EQ(s.color[1], yellow ? 230 : 255) << int(c.mode);
        EXPECT_EQ(s.color[2], yellow ? 0 : 255) << int(c.mode);
    }
}

TEST_F(UI, TextEventsSetAndClearTheText) {
    make({}, {fontAsset("T", ZUIFONT_BACKDROP, 0, 1)});
    zUIFont& t = fonts_[0];
    EXPECT_EQ(t.text, nullptr);  // its text id names no asset
    // The backdrop is on from the asset, so event 78 has to clear it before 77 can be seen to
    // bring it back.
    zEntEvent(&t.base, 78);
    EXPECT_EQ(t.uiFontFlags & ZUIFONT_BACKDROP, 0);
    zEntEvent(&t.base, 77);
    EXPECT_NE(t.uiFontFlags & ZUIFONT_BACKDROP, 0);
    zEntEvent(&t.base, 339);
    EXPECT_EQ(t.text, nullptr);
    EXPECT_EQ(t.textSize, 0u);
    // Hidden first, so that the visibility after event 503 is that event's doing.
    zEntEvent(&t.base, 4);
    EXPECT_FALSE(xEntIsVisible(&t));
    zEntEvent(&t.base, 503);
    EXPECT_TRUE(xEntIsVisible(&t));
    // Focus and selection are the interface object's.
    zEntEvent(&t.base, 94);
    EXPECT_EQ(t.uiFlags & (ZUI_FOCUSED | ZUI_SELECTED), ZUI_FOCUSED | ZUI_SELECTED);
}

}  // namespace
