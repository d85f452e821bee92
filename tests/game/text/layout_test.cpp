/*
 * Checks how a text box breaks its text into lines and jots, when an earlier layout is reused, and
 * where fixed capacities cut a text off. Each test builds a box, asks it for temp_layout and
 * compares the lines, jots or page heights found there with the expected ones. Widths to wrap at
 * are mostly measured with the box's own font, so those expected breaks do not rest on particular
 * glyph sizes. Layouts can be shared between boxes, so the fixture empties the cache before each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/text/xTextBox.h"
#include "text_env.h"

namespace {

using textenv::Box;
using textenv::LineText;

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        textenv::UseFonts();
        xtextbox::clear_layout_cache();
    }
    // Copies the lines into strings, so the result outlives both a temporary box and a layout
    // whose storage another box may take over.
    static std::vector<std::string> Lines(const xtextbox& tb) {
        const xtextbox::layout& l = tb.temp_layout(false);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < l.lines_size(); ++i) out.push_back(LineText(l, i));
        return out;
    }
    // Width of a text in the box's font.
    static float Width(const xtextbox& tb, const char* text) { return tb.font.bounds(text).w; }
};

using Strings = std::vector<std::string>;

TEST_F(Layout, WrapsByWord) {
    xtextbox probe = Box("", 1.0f);
    // The extra 0.001 keeps rounding from pushing out a text that should just fit.
    const float w = Width(probe, "aaa bbb") + 0.001f;
    EXPECT_EQ(Lines(Box("aaa bbb ccc", w)), (Strings{"aaa bbb", "ccc"}));
    // Two spaces at the break: each line loses one.
    EXPECT_EQ(Lines(Box("aaa bbb  ccc", w)), (Strings{"aaa bbb", " ccc"}));
    // A hyphen lets the line break after it.
    const float h = Width(probe, "aaa-bb") + 0.001f;
    // Six characters fit and the last b overflows, so the break goes back to just after the
    // hyphen, which stays on its line.
    EXPECT_EQ(Lines(Box("aaa-bbb", h)), (Strings{"aaa-", "bbb"}));
}

TEST_F(Layout, AWordWiderThanTheBoxEndsAfterTheCharacterThatOverflowed) {
    xtextbox probe = Box("", 1.0f);
    const float w = Width(probe, "aaaa");
    // Just too narrow for four characters, so the fourth one overflows and still stays on the
    // line.
    const xtextbox tb = Box("aaaaaaaaaa", w - 0.001f);
    const Strings lines = Lines(tb);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "aaaa");  // wider than the box: no break point before the overflow
    // A forced break loses nothing, unlike a break at a space, which drops that space.
    EXPECT_EQ(lines[0] + lines[1] + lines[2], "aaaaaaaaaa");
}

TEST_F(Layout, CharacterWrapMovesOneJotEachTime) {
    xtextbox probe = Box("", 1.0f);
    const float w = Width(probe, "abc") + 0.001f;
    // Here the character that overflows moves down instead of staying: d starts the second line
    // and g the third.
    EXPECT_EQ(Lines(Box("abcdefgh", w, XTB_WRAP_CHAR)), (Strings{"abc", "def", "gh"}));
}

TEST_F(Layout, NoWrapEndsTheLayoutAtTheFirstOverflow) {
    xtextbox probe = Box("", 1.0f);
    const float w = Width(probe, "abc") + 0.001f;
    // The second line overflows at its d. Neither its beginning nor the third line is kept, only
    // the line already finished.
    EXPECT_EQ(Lines(Box("ab\nabcdef\nab", w, XTB_WRAP_NONE)), (Strings{"ab\n"}));
}

TEST_F(Layout, NewlinesAndPlainRunsMerge) {
    const xtextbox tb = Box("one two\nthree", 1.0f);
    const xtextbox::layout& l = tb.temp_layout(false);
    ASSERT_EQ(l.lines_size(), 2u);
    EXPECT_EQ(LineText(l, 0), "one two\n");
    EXPECT_EQ(LineText(l, 1), "three");
    // Each line is one merged run of characters.
    uint32_t drawn = 0;
    for (uint32_t i = l.lines()[1].first; i < l.lines()[1].last; ++i)
        if (!l.jots()[i].has(XJOT_ETHEREAL)) ++drawn;
    EXPECT_EQ(drawn, 1u);
    EXPECT_GT(l.lines()[1].bounds.y, l.lines()[0].bounds.y);
}

TEST_F(Layout, NoMergeKeepsEveryCharacterItsOwnJot) {
    const xtextbox tb = Box("abc", 1.0f, XTB_NO_MERGE);
    const xtextbox::layout& l = tb.temp_layout(false);
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < l.jots_size(); ++i)
        if (!l.jots()[i].has(XJOT_ETHEREAL)) ++drawn;
    // Merged, the same text would be a single drawn jot.
    EXPECT_EQ(drawn, 3u);
}

TEST_F(Layout, EmptyAndClearedTexts) {
    xtextbox tb = Box("abc", 1.0f);
    EXPECT_NE(tb.text_hash, 0u);
    tb.set_text(nullptr);
    EXPECT_EQ(tb.texts_size, 0u);
    EXPECT_EQ(tb.text_hash, 0u);
    // An explicit size of 0 counts as empty even though the pointer leads to characters.
    tb.set_text("abc", 0);
    EXPECT_EQ(tb.text_hash, 0u);
    EXPECT_EQ(tb.temp_layout(false).jots_size(), 0u);
    // The hash runs over every segment.
    const char* two[] = {"ab", "c"};
    xtextbox a = Box("", 1.0f), b = Box("", 1.0f);
    a.set_text(two, 2);
    b.set_text("abc");
    // The hash so far is multiplied by 131 before the next segment's hash is added, so the order
    // of segments counts.
    EXPECT_EQ(a.text_hash, xStrHash("ab") * 131u + xStrHash("c"));
}

TEST_F(Layout, CopiedBoxesKeepTheirOwnSegment) {
    xtextbox a = Box("", 1.0f);
    a.set_text("hello world", 5);
    xtextbox b = a;
    // A box with a single text points texts at its own member. A copy that kept the old pointer
    // would still depend on box a.
    EXPECT_EQ(b.texts, &b.text);
    EXPECT_EQ(b.segment(0).size, 5u);
}

TEST_F(Layout, CachedLayoutIsReusedWhenOnlyPositionOrColourChange) {
    xtextbox tb = Box("some text to lay out", 0.5f);
    struct Case {
        const char* what;
        void (*change)(xtextbox&);
        bool relaid;
    } cases[] = {
        {"position", [](xtextbox& t) { t.bounds.x += 0.1f, t.bounds.y += 0.2f; }, false},
        {"colour", [](xtextbox& t) { t.font.color = iColor_tag{1, 2, 3, 4}; }, false},
        {"height", [](xtextbox& t) { t.bounds.h = 0.1f; }, false},
        {"width", [](xtextbox& t) { t.bounds.w = 0.3f; }, true},
        {"wrap mode", [](xtextbox& t) { t.flags |= XTB_WRAP_CHAR; }, true},
        {"text", [](xtextbox& t) { t.set_text("other text"); }, true},
        {"font size", [](xtextbox& t) { t.font.width = 0.03f; }, true},
        {"line space", [](xtextbox& t) { t.line_space = 0.1f; }, true},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty cache, so the layout that may be reused is the one made
        // and marked just below.
        xtextbox::clear_layout_cache();
        xtextbox::layout& first = tb.temp_layout(true);
        const uint32_t jots = first.jots_size();
        first._jots[0].bounds.w = 123.0f;  // marks this layout
        xtextbox changed = tb;
        c.change(changed);
        xtextbox::layout& again = changed.temp_layout(true);
        EXPECT_EQ(&again, &first);
        // The address is the same either way, so only the marker tells: laying out again
        // overwrites the width of 123, reuse leaves it.
        EXPECT_EQ(again._jots[0].bounds.w != 123.0f, c.relaid) << c.what;
        // Even a reused layout must take over the new box's position, or the text would be drawn
        // at the old place.
        EXPECT_EQ(again.tb.bounds.x, changed.bounds.x) << c.what;
        (void)jots;
    }
}

TEST_F(Layout, ExtentGivesThePagesOfText) {
    const xtextbox tb = Box("one{pb}two three four five six seven", 0.12f);
    const xtextbox::layout& l = tb.temp_layout(false);
    // The last check below needs a line after the two that fit.
    ASSERT_GE(l.lines_size(), 4u);
    int32_t jots = 0;
    // The first page ends at its page break.
    const float h = tb.yextent(10.0f, jots, l, 0, -1);
    // The page break ends this page, not the allowed height of 10.
    EXPECT_FLOAT_EQ(h, l.lines()[0].bounds.h);
    EXPECT_EQ(jots, static_cast<int32_t>(l.lines()[0].last));
    // A page that must fit half a line fits none.
    EXPECT_EQ(tb.yextent(l.lines()[0].bounds.h * 0.5f, jots, l, 0, -1), 0.0f);
    EXPECT_EQ(jots, 0);
    // From the second line on, as many lines as fit.
    const float two = l.lines()[1].bounds.h + l.lines()[2].bounds.h;
    tb.yextent(two + 0.0001f, jots, l, static_cast<int32_t>(l.lines()[1].first), -1);
    // The count starts at the jot passed in, not at the beginning of the layout.
    EXPECT_EQ(jots, static_cast<int32_t>(l.lines()[2].last - l.lines()[1].first));
}

TEST_F(Layout, LongTextsAreCutAtTheLayoutCapacities) {
    // More jots than the layout holds: every character its own jot.
    std::string many(3000, 'x');
    // Merged, these characters would take few jots; the wide box keeps wrapping from being what
    // limits them.
    xtextbox tb = Box(many.c_str(), 100.0f, XTB_NO_MERGE);
    const xtextbox::layout& l = tb.temp_layout(false);
    EXPECT_EQ(l.jots_size(), XTL_MAX_JOTS);
    // More lines than it holds.
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "a\n";
    xtextbox tl = Box(lines.c_str(), 1.0f);
    EXPECT_EQ(tl.temp_layout(false).lines_size(), XTL_MAX_LINES);
    // More dynamic tags than it follows.
    std::string vars;
    for (int i = 0; i < 70; ++i) vars += "{var:ShinyCount}";
    xtextbox tv = Box(vars.c_str(), 100.0f);
    EXPECT_EQ(tv.temp_layout(false).dynamics_size, XTL_MAX_DYNAMICS);
}

}  // namespace
