/*
 * Checks text boxes as objects of a loaded scene: their asset fields, the events that drive them,
 * the list of active boxes and the pixels they draw. Each test enters the scene "TXT1" afresh,
 * finds its boxes by hashed name and changes them by direct calls or by events. Results are read
 * from the public fields, through get_text, or as a checksum of the frame buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztextbox.h"
#include "sdk/gx/gx_host.h"
#include "sdk/rw/rw.h"
#include "text_env.h"

namespace {

// Gives null for a name the scene does not hold, which the test of the refused box relies on. The
// object's type is not checked, so the name must belong to a text box.
ztextbox* Box(const char* name) { return reinterpret_cast<ztextbox*>(zSceneFindObject(xStrHash(name))); }

// Returning through c_str cuts the string at the first zero byte, so its length is the number of
// characters get_text delivered and not the buffer size.
std::string Text(const ztextbox* b, size_t size = 256) {
    std::string buf(size, '\0');
    b->get_text(buf.data(), size);
    return buf.c_str();
}

// Event parameters are floats, but an asset id travels in the first one as raw bits. Converting
// the number instead would round a 32-bit hash to the 24 bits of precision a float has.
void Send(ztextbox* b, uint32_t event, uint32_t id = 0) {
    float p[4] = {};
    std::memcpy(&p[0], &id, sizeof id);
    zEntEvent(&b->base, event, p);
}

class TextBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        textenv::EnterScene();
        // Layouts cached by an earlier test must not stand in for those of the newly loaded scene.
        xtextbox::clear_layout_cache();
    }
    void TearDown() override { textenv::LeaveScene(); }
};

TEST_F(TextBoxes, LoadedFromTheirAssets) {
    EXPECT_EQ(zSceneGetCurrent()->typeCount[51], 4u);  // the short one is refused
    ztextbox* b = Box("TB_GOLDEN");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->base.baseType, 51);
    EXPECT_EQ(b->asset->max_height, 0.0f);
    EXPECT_FLOAT_EQ(b->asset->bounds.w, 0.6f);
    EXPECT_EQ(b->asset->backdrop_color.b, 120);
    EXPECT_EQ(Text(Box("TB_SHORT")), "Short.");
    EXPECT_EQ(b->flags & ztextbox::ACTIVE, 0);
    EXPECT_NE(b->flags & ztextbox::BACKDROP, 0);
    EXPECT_NE(Box("TB_EMPTY")->bgtex, nullptr);
    EXPECT_EQ(Box("TB_BAD"), nullptr);  // too short: refused
}

TEST_F(TextBoxes, ExpandingBoxesGrowBothWaysOnlyForLongTexts) {
    ztextbox* lng = Box("TB_EXPAND");
    ztextbox* shrt = Box("TB_SHORT");
    lng->refresh();
    shrt->refresh();
    const ztextbox::asset_type& a = *lng->asset;
    // The text area is the asset's height less its top and bottom insets, and growth is measured
    // against that.
    const float inner = a.bounds.h - a.inset_top - a.inset_bottom;
    ASSERT_GT(lng->tb.bounds.h, inner);
    EXPECT_LE(lng->tb.bounds.h, a.max_height - a.inset_top - a.inset_bottom);
    const float growth = lng->tb.bounds.h - inner;
    // Half of the growth goes above and half below, so the centre stays put: an inner height of
    // 0.2 that grows to 0.3 moves the top up by 0.05.
    EXPECT_FLOAT_EQ(lng->tb.bounds.y, a.bounds.y + a.inset_top - growth / 2);
    EXPECT_FLOAT_EQ(shrt->tb.bounds.h, inner);
    EXPECT_FLOAT_EQ(shrt->tb.bounds.y, shrt->asset->bounds.y + shrt->asset->inset_top);
    EXPECT_EQ(lng->tb.flags & XTB_XJUSTIFY_MASK, XTB_XJUSTIFY_CENTER);
    // The clip is the outer rectangle.
    EXPECT_FLOAT_EQ(lng->tb.font.clip.y, lng->tb.bounds.y - a.inset_top);
}

TEST_F(TextBoxes, EventsShowHideAndChangeTheText) {
    ztextbox* b = Box("TB_EMPTY");
    EXPECT_EQ(Text(b), "");
    Send(b, 3, xStrHash("TXT_OTHER"));  // Visible with a text
    EXPECT_NE(b->flags & ztextbox::ACTIVE, 0);
    EXPECT_EQ(Text(b), "Other text");
    Send(b, 3, xStrHash("TXT_SHORT"));  // Visible on an active box still sets the text
    EXPECT_EQ(Text(b), "Short.");
    Send(b, 338, xStrHash("TXT_OTHER"));  // Add Text
    EXPECT_EQ(Text(b), "Short.Other text");
    Send(b, 338, xStrHash("NO_SUCH_TEXT"));
    EXPECT_EQ(Text(b), "Short.Other text");
    Send(b, 334, xStrHash("NO_SUCH_TEXT"));  // Set Text of a missing asset clears
    // An unknown id behaves differently in the two events: Add Text leaves the text as it was,
    // while Set Text empties the box.
    EXPECT_EQ(Text(b), "");
    Send(b, 334, xStrHash("TXT_SHORT"));
    Send(b, 334, 0);  // an id of 0 does nothing
    EXPECT_EQ(Text(b), "Short.");
    Send(b, 339);  // Clear Text
    EXPECT_EQ(Text(b), "");
    // Event 78 turns the backdrop off and 77 turns it on again.
    Send(b, 78);
    EXPECT_EQ(b->flags & ztextbox::BACKDROP, 0);
    Send(b, 77);
    EXPECT_NE(b->flags & ztextbox::BACKDROP, 0);
    Send(b, 4);  // Invisible
    EXPECT_EQ(b->flags & (ztextbox::ACTIVE | ztextbox::VISIBLE), 0);
}

TEST_F(TextBoxes, ResetHidesAndRestoresTheDefaults) {
    ztextbox* b = Box("TB_SHORT");
    Send(b, 3, xStrHash("TXT_OTHER"));
    Send(b, 78);
    ASSERT_EQ(Text(b), "Other text");
    // Reset undoes both changes made above, the replaced text and the hidden backdrop, and also
    // takes the box off the active list, which is then empty.
    Send(b, 10);
    EXPECT_EQ(b->flags & ztextbox::ACTIVE, 0);
    EXPECT_NE(b->flags & ztextbox::BACKDROP, 0);
    EXPECT_EQ(Text(b), "Short.");
    EXPECT_EQ(ztextbox::head(), nullptr);
}

TEST_F(TextBoxes, LastActivatedIsDrawnFirst) {
    ztextbox* a = Box("TB_SHORT");
    ztextbox* b = Box("TB_EXPAND");
    a->activate();
    b->activate();
    // The list is b, a at this point. Activating a again must not move it to the front.
    a->activate();  // already active: no change
    EXPECT_EQ(ztextbox::head(), b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, nullptr);
    b->deactivate();
    EXPECT_EQ(ztextbox::head(), a);
    EXPECT_EQ(a->prev, nullptr);
}

TEST_F(TextBoxes, GetTextIsCutToItsBuffer) {
    ztextbox* b = Box("TB_EXPAND");
    struct Case {
        size_t size;
        size_t length;
    } cases[] = {{10, 9}, {1, 0}, {4096, std::strlen("A much longer text that needs several lines in a narrow box, so that the box grows.")}};
    for (const Case& c : cases) EXPECT_EQ(Text(b, c.size).size(), c.length) << c.size;
    // With a size of 0 there is no room even for the terminator, so the byte must keep its value.
    char untouched = 'q';
    b->get_text(&untouched, 0);
    EXPECT_EQ(untouched, 'q');
}

TEST_F(TextBoxes, SegmentsPastSixteenAreDropped) {
    ztextbox* b = Box("TB_EMPTY");
    // The box starts empty, so sixteen of the twenty pieces fit: 16 times "ab" makes the 32
    // characters expected below.
    for (int i = 0; i < 20; ++i) b->add_text("ab");
    EXPECT_EQ(b->segments_size, ztextbox::MAX_SEGMENTS);
    EXPECT_EQ(Text(b), std::string(32, 'a').replace(0, 32, "abababababababababababababababab"));
}

// A deterministic picture of a text box: a backdrop, wrapped words in two
// colours, an inline texture and a variable.
TEST_F(TextBoxes, GoldenFrame) {
    // Fixed here so that the picture does not depend on a count left by another test.
    globals.shinyCount = 42;
    // Graphics state left over from earlier tests would change the pixels and with them the
    // checksum.
    gxHostReset();
    rwRenderStateReset();
    RwCamera* cam = RwCameraCreate();
    RwFrame* frame = RwFrameCreate();
    RwCameraSetFrame(cam, frame);
    RwRaster* raster = RwRasterCreate(kGxEfbWidth, kGxEfbHeight, 32, rwRASTERTYPECAMERA);
    RwCameraSetRaster(cam, raster);
    RwCameraSetNearClipPlane(cam, 0.1f);
    RwCameraSetFarClipPlane(cam, 100.0f);
    Box("TB_GOLDEN")->activate();
    // Activated second and therefore drawn first, so TB_GOLDEN lies on top wherever the two
    // overlap. The event that follows finds the box already active and only sets its text.
    Box("TB_EMPTY")->activate();
    Send(Box("TB_EMPTY"), 3, xStrHash("TXT_OTHER"));

    RwCameraBeginUpdate(cam);
    RwRGBA bg = {30, 30, 30, 255};
    // Clearing gives every pixel a known value, since the checksum also covers the area outside
    // the boxes.
    RwCameraClear(cam, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    ztextbox::render_all();
    RwCameraEndUpdate(cam);
    // Saved before the comparison, so the picture can be looked at when the checksum differs. An
    // intended change in drawing needs a new expected value.
    textenv::SaveFrame("text_box_golden");
    EXPECT_EQ(textenv::FrameChecksum(), 2727799688u);

    // The camera goes first because it still refers to the frame and the raster.
    RwCameraDestroy(cam);
    RwFrameDestroy(frame);
    RwRasterDestroy(raster);
}

}  // namespace
