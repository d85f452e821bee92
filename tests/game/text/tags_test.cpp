/*
 * Checks what tags in braces do to a text: how they are split and looked up, how they change the
 * style, and which pictures, inserted texts and timer values they bring in. The style tests mostly
 * go through Draw, which lays a text out and renders it with a callback that notes each drawn run
 * in a static list. Other tests read the layout itself, where jots that are not ethereal are the
 * ones drawn. Tests that need assets or objects enter a scene before they build a layout and leave
 * it at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/memory/xMemMgr.h"
#include "game/scene/zScene.h"
#include "game/text/xTextBox.h"
#include "game/worldobj/xTimer.h"
#include "text_env.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That question sits
// in an inner #if because a preprocessor without __has_feature could not parse the call.
#define TAGS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAGS_TEST_ASAN 1
#endif
#endif
#ifdef TAGS_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using textenv::Box;
using textenv::LineText;

// What the drawing saw: each drawn run with the style it was drawn in.
struct Drawn {
    // Copied, since the jot only points at its characters.
    std::string text;
    iColor_tag color;
    float width;
    uint32_t flags;
    float x;
};
// The callback is a plain function without user data, so the list it fills has to be reachable
// without an argument.
std::vector<Drawn>& drawn() {
    static std::vector<Drawn> d;
    return d;
}
// The box passed in carries the style in force at this run, so its font and flags show the effect
// of the tags before it.
void record(const xtextbox::jot& j, const xtextbox& tb, float x, float) {
    drawn().push_back({std::string(j.s.text, j.s.size), tb.font.color, tb.font.width, tb.flags, x});
}
const xtextbox::callback kRecord = {record, nullptr, nullptr};

class Tags : public ::testing::Test {
protected:
    void SetUp() override {
        textenv::UseFonts();
        xtextbox::clear_layout_cache();
        drawn().clear();
    }
    // Draws the text and returns what was drawn.
    static std::vector<Drawn> Draw(const char* text, uint32_t flags = 0, int32_t begin = 0, int32_t end = -1) {
        // Clears the list first and returns a copy, so the result of one call is not changed by
        // the next.
        drawn().clear();
        xtextbox tb = Box(text, 1.0f, flags);
        // Each channel has its own value, so a test can tell which one a tag changed. These are
        // also the values the colour tests expect after a reset.
        tb.font.color = iColor_tag{10, 20, 30, 200};
        tb.text_cb = &kRecord;
        xtextbox::layout& l = tb.temp_layout(false);
        // The range is given in jot indices of this layout.
        tb.render(l, begin, end);
        return drawn();
    }
};

TEST_F(Tags, SplittingTags) {
    // Blanks around the name and value are trimmed, but the whole tag keeps them and stops at its
    // closing brace. A tag that never closes, or meets a second opening brace first, is refused,
    // and the strings of such a row are not compared.
    struct Case {
        const char* text;
        bool tag;
        const char *name, *action, *value, *whole;
    } cases[] = {
        {"{color=FF0000}x", true, "color", "=", "FF0000", "{color=FF0000}"},
        {"{ a : 0.5 }", true, "a", ":", "0.5", "{ a : 0.5 }"},
        {"{n}", true, "n", "", "", "{n}"},
        {"{}", true, "", "", "", "{}"},
        {"{~:red}", true, "~", ":", "red", "{~:red}"},
        {"{color=FF", false, "", "", "", ""},
        {"{color", false, "", "", "", ""},
        {"{a {b}", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        xtextbox::split_tag ti{};
        const bool ok = xtextbox::parse_split_tag(ti, substr{c.text, uint32_t(std::strlen(c.text))});
        ASSERT_EQ(ok, c.tag) << c.text;
        if (!ok) continue;
        EXPECT_EQ(std::string(ti.name.text, ti.name.size), c.name) << c.text;
        EXPECT_EQ(std::string(ti.action.text, ti.action.size), c.action) << c.text;
        EXPECT_EQ(std::string(ti.value.text, ti.value.size), c.value) << c.text;
        EXPECT_EQ(std::string(ti.tag.text, ti.tag.size), c.whole) << c.text;
    }
}

TEST_F(Tags, ABraceIsWrittenWithEmptyBracesAndAnUnclosedOneStaysText) {
    const auto d = Draw("a{}b");
    // The brace is a run of its own and does not merge with its neighbours.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].text, "{");
    const auto open = Draw("a{b");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, "a{b");
}

TEST_F(Tags, ColourTagsKeepOrSetAlpha) {
    // Results are rounded to the nearest whole number. With 808080 each factor is 128 / 255, so 10
    // becomes 5.02 and is stored as 5. Adding 0.5 to green gives 20 + 127.5 = 147.5, stored as
    // 148, and setting blue to 0.5 gives 127.5, stored as 128. A reset goes back to the box's own
    // colour, not to zero.
    struct Case {
        const char* text;
        uint8_t r, g, b, a;
    } cases[] = {
        {"{color=FF0000}x", 255, 0, 0, 200},     // six digits: the current alpha stays
        {"{color=80FF0000}x", 255, 0, 0, 0x80},  // eight: alpha, red, green, blue
        {"{c=FF0000}x", 255, 0, 0, 200},
        {"{c*808080}x", 5, 10, 15, 200},    // each channel times the value / 255
        {"{c+F0F0F0}x", 250, 255, 255, 200},  // added, capped at 255
        {"{alpha*0.5}x", 10, 20, 30, 100},
        {"{alpha=2}x", 10, 20, 30, 255},  // clamped to 1
        {"{a=-1}x", 10, 20, 30, 0},
        {"{red=1}x", 255, 20, 30, 200},
        {"{g+0.5}x", 10, 148, 30, 200},
        {"{b=0.5}x", 10, 20, 128, 200},
        {"{c=12345}x", 10, 20, 30, 200},  // too few digits: no effect
        {"{c:FF0000}x", 10, 20, 30, 200},  // an action colour does not know
        {"{alpha=}x", 10, 20, 30, 200},
        {"{red=1}{~:red}x", 10, 20, 30, 200},
        {"{red=1}{reset:red}x", 10, 20, 30, 200},
        {"{red=1}{a=0}{~:all}x", 10, 20, 30, 200},
    };
    for (const Case& c : cases) {
        const auto d = Draw(c.text);
        // The tag leaves no run behind, so x is the only one, whether or not the tag had an
        // effect.
        ASSERT_EQ(d.size(), 1u) << c.text;
        EXPECT_EQ(d[0].color.r, c.r) << c.text;
        EXPECT_EQ(d[0].color.g, c.g) << c.text;
        EXPECT_EQ(d[0].color.b, c.b) << c.text;
        EXPECT_EQ(d[0].color.a, c.a) << c.text;
    }
}

TEST_F(Tags, SizeTagsAreClamped) {
    // The box's own width is 0.02: doubled it is 0.04, and with 0.01 added 0.03. Values are held
    // between 0 and 1, and a run of width 0 still reaches the callback. The colon is no action for
    // a size, so that row keeps 0.02.
    struct Case {
        const char* text;
        float width;
    } cases[] = {{"{w=0.05}x", 0.05f}, {"{w=3}x", 1.0f}, {"{w*2}x", 0.04f}, {"{width+0.01}x", 0.03f},
                 {"{w=-1}x", 0.0f},   {"{w:0.5}x", 0.02f}, {"{w=0.05}{~:w}x", 0.02f}};
    for (const Case& c : cases) {
        const auto d = Draw(c.text);
        ASSERT_EQ(d.size(), 1u) << c.text;
        EXPECT_FLOAT_EQ(d[0].width, c.width) << c.text;
    }
}

TEST_F(Tags, TagsWithoutEffect) {
    // A tag that is properly closed vanishes from the text even when its name or value means
    // nothing, and the box's own style stays as it was.
    const char* cases[] = {"{pop}x", "{unknown=1}x", "{wrap=words}x", "{f=9}x", "{xj=middle}x", "{all}x",
                           "{t}x",   "{blahblah}x"};
    for (const char* c : cases) {
        const auto d = Draw(c);
        ASSERT_EQ(d.size(), 1u) << c;
        EXPECT_EQ(d[0].text, "x") << c;
        EXPECT_EQ(d[0].color.a, 200) << c;
        EXPECT_FLOAT_EQ(d[0].width, 0.02f) << c;
        EXPECT_EQ(d[0].flags, 0u) << c;
    }
}

TEST_F(Tags, WrapAndJustifyTags) {
    xtextbox probe = Box("", 1.0f);
    const float w = probe.font.bounds("abc").w + 0.001f;
    const auto lines = [&](const char* text) {
        xtextbox tb = Box(text, w);
        const xtextbox::layout& l = tb.temp_layout(false);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < l.lines_size(); ++i) out.push_back(LineText(l, i));
        return out;
    };
    EXPECT_EQ(lines("{wrap=Char}abcdef"), (std::vector<std::string>{"abc", "def"}));  // case ignored
    // Wrapping by word, the first line ends after d, the character that overflowed, which leaves
    // ef for the second.
    EXPECT_EQ(lines("{wrap=chars}abcdef").size(), 2u);  // no effect: by word, wider than the box
    // Justification applies to the lines that start after the tag.
    const auto right = Draw("{xj=right}a{n}b");
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].flags & XTB_XJUSTIFY_MASK, XTB_XJUSTIFY_RIGHT);
    // The line had already begun when the tag was read, so a stays at the left although its flags
    // say right. Only b, on the line after the break, moves over.
    EXPECT_FLOAT_EQ(right[0].x, 0.1f);
    EXPECT_GT(right[1].x, 0.9f);
    EXPECT_EQ(Draw("{yj=bottom}x")[0].flags & XTB_YJUSTIFY_MASK, XTB_YJUSTIFY_BOTTOM);
    EXPECT_EQ(Draw("{xj=center}x")[0].flags & XTB_XJUSTIFY_MASK, XTB_XJUSTIFY_CENTER);
}

TEST_F(Tags, DrawingFromTheMiddleAppliesTheEarlierTags) {
    const char* text = "{c=FF0000}ab{n}{a=0.5}cd";
    xtextbox tb = Box(text, 1.0f);
    const xtextbox::layout& l = tb.temp_layout(false);
    ASSERT_EQ(l.lines_size(), 2u);
    // The index comes from the separate layout above, which is valid here because Draw lays out
    // the same text at the same width.
    const auto d = Draw(text, 0, static_cast<int32_t>(l.lines()[1].first));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, "cd");
    // The red was set on the first line, so rendering has to apply the tags before the starting
    // jot without drawing the text between them.
    EXPECT_EQ(d[0].color.r, 255);
    EXPECT_EQ(d[0].color.a, 128);
}

TEST_F(Tags, APageBreakEndsTheDrawing) {
    const auto d = Draw("ab{pb}cd");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, "ab");
}

TEST_F(Tags, RegisteringANameOfTheTableReplacesIt) {
    // Static, because a lambda that serves as a plain function pointer cannot capture a local.
    static int parsed = 0;
    static const xtextbox::tag_type mine[] = {
        {substr{"pop", 3}, [](xtextbox::jot&, const xtextbox&, const xtextbox&, const xtextbox::split_tag&) { ++parsed; },
         nullptr, nullptr}};
    int32_t before = -1;
    // Names are found whatever their case. The index noted here is compared after the
    // registration.
    ASSERT_NE(xtextbox::find_format_tag(substr{"POP", 3}, before), nullptr);
    xtextbox::register_tags(mine, 1);
    int32_t index = -1;
    const xtextbox::tag_type* t = xtextbox::find_format_tag(substr{"pop", 3}, index);
    ASSERT_EQ(t->parse_tag, mine[0].parse_tag);
    EXPECT_EQ(index, before);  // in place of the old entry
    Draw("{pop}x");
    // One drawing parses the tag once: rendering the finished layout does not parse it again.
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(xtextbox::find_format_tag(substr{"nosuch", 6}, index), nullptr);
    // A failed search also resets the index, so a value from an earlier search cannot be mistaken
    // for a hit.
    EXPECT_EQ(index, -1);
}

TEST_F(Tags, TheTagTableHoldsAtMostHalfItsBuffer) {
    // Names sorting after every built-in one: what does not fit is dropped.
    static std::vector<std::string> names;
    static std::vector<xtextbox::tag_type> many;
    for (int i = 0; i < 200; ++i) {
        char n[16];
        // Three digits with leading zeros make the alphabetical order the same as the numeric one,
        // so it is known which names come last.
        std::snprintf(n, sizeof n, "zz%03d", i);
        names.push_back(n);
    }
    // The entries are built only once all names are in place. A growing vector moves its strings,
    // and a short string may keep its characters inside the object, so pointers taken earlier
    // could be left dangling.
    for (const std::string& n : names) many.push_back({substr{n.c_str(), uint32_t(n.size())}, nullptr, nullptr, nullptr});
    xtextbox::register_tags(many.data(), many.size());
    int32_t last = -1, index = -1;
    ASSERT_NE(xtextbox::find_format_tag(substr{"yspace", 6}, last), nullptr);  // the last built-in name
    EXPECT_NE(xtextbox::find_format_tag(substr{"zz000", 5}, index), nullptr);
    EXPECT_EQ(index, last + 1);
    // The table holds 128 entries and the built-in ones fill 0 to last. If last were 99, 28 places
    // would be left: zz027 would get index 127 and zz028 would be the first name dropped.
    const int kept = 128 - (last + 1);
    char n[16];
    std::snprintf(n, sizeof n, "zz%03d", kept - 1);
    EXPECT_NE(xtextbox::find_format_tag(substr{n, 5}, index), nullptr);
    EXPECT_EQ(index, 127);
    std::snprintf(n, sizeof n, "zz%03d", kept);
    EXPECT_EQ(xtextbox::find_format_tag(substr{n, 5}, index), nullptr);
}

TEST_F(Tags, ReadingTagArguments) {
    const char* s = "{tex: name ; src = 0.1, 0.2 ,0.3,0.4; off=1;;=;scale=screen}";
    const xtextbox::tag_entry_list list = xtextbox::read_tag(substr{s, uint32_t(std::strlen(s))});
    // The four are tex, src, off and scale. The empty piece between the semicolons and the lone
    // equals sign make no entry.
    ASSERT_EQ(list.size, 4u);
    EXPECT_EQ(std::string(list.entries[0].args[0].text, list.entries[0].args[0].size), "name");
    const xtextbox::tag_entry* src = xtextbox::find_entry(list, substr{"SRC", 3});
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->op, '=');
    float v[4];
    ASSERT_EQ(xtextbox::read_list(*src, v, 4), 4u);
    EXPECT_FLOAT_EQ(v[3], 0.4f);
    int32_t n[2];
    // The result is the number of values read, not the room offered: there is space for two, but
    // the tag gives one.
    EXPECT_EQ(xtextbox::read_list(*xtextbox::find_entry(list, substr{"off", 3}), n, 2), 1u);
    // More values than the reader holds are dropped, never written past.
    std::string many = "{x:";
    for (int i = 0; i < 40; ++i) many += "1,";
    many += "}";
    const xtextbox::tag_entry_list big = xtextbox::read_tag(substr{many.c_str(), uint32_t(many.size())});
    ASSERT_EQ(big.size, 1u);
    // Of the 40 values given, 32 are kept, and the entry itself remains usable.
    EXPECT_EQ(big.entries[0].args_size, 32u);
}

TEST_F(Tags, TextureOptionsCarryToTheNextTextureTag) {
    textenv::EnterScene();
    // The second tag names no options of its own, so whatever size it gets beyond the default
    // comes from the first. The reset then clears what was carried over before the last tag is
    // read.
    xtextbox tb = Box("{tex:pic_checker;scale=screen;off=0.1,0.2}{tex:pic_checker}{~:tex}{tex:nosuch}", 1.0f);
    const xtextbox::layout& l = tb.temp_layout(false);
    std::vector<basic_rect<float>> pics;
    for (uint32_t i = 0; i < l.jots_size(); ++i)
        if (!l.jots()[i].has(XJOT_ETHEREAL)) pics.push_back(l.jots()[i].bounds);
    ASSERT_EQ(pics.size(), 2u);  // after the reset the missing texture draws nothing
    for (const auto& b : pics) {
        EXPECT_FLOAT_EQ(b.w, 0.1f);  // the screen scale of the first tag applies to the second
        EXPECT_FLOAT_EQ(b.h, 0.2f);
    }
    xtextbox fontScaled = Box("{tex:pic_checker}", 1.0f);
    const xtextbox::layout& f = fontScaled.temp_layout(false);
    // Without this flag the loop would pass without checking a thing if the layout held no
    // picture.
    bool found = false;
    for (uint32_t i = 0; i < f.jots_size(); ++i)
        if (!f.jots()[i].has(XJOT_ETHEREAL)) {
            EXPECT_FLOAT_EQ(f.jots()[i].bounds.w, 0.02f);  // one font cell
            found = true;
        }
    EXPECT_TRUE(found);
    textenv::LeaveScene();
}

// The pictures a layout drew: its jots that are not ethereal.
size_t Pictures(const char* text) {
    xtextbox tb = Box(text, 1.0f);
    const xtextbox::layout& l = tb.temp_layout(false);
    size_t n = 0;
    for (uint32_t i = 0; i < l.jots_size(); ++i) n += l.jots()[i].has(XJOT_ETHEREAL) ? 0 : 1;
    return n;
}

// The end of what is in use in the active heap's current state. It falls when a scene's memory is
// given back.
uintptr_t HeapTop() {
    const xMemHeap_tag& h = gxHeap[gActiveHeap];
    return h.state[h.state_idx].curr;
}

// Memory given back is made unreadable where the sanitizer can tell.
void Forbid(uintptr_t from, uintptr_t to, bool on) {
#ifdef TAGS_TEST_ASAN
    // Touching a poisoned byte stops the test with a report. The same range must be released again
    // before the heap hands it out, or the next scene would be stopped for using its own memory.
    if (on) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
    else ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
#else
    (void)from, (void)to, (void)on;
#endif
}

// A model picture's instance goes with the scene it was made in: after the
// scene's end the tag finds no model (the model went with the scene's
// package), and in the scene again it draws once more.
TEST_F(Tags, AModelPictureGoesWithItsScene) {
    textenv::EnterScene();
    ASSERT_NE(zSceneGetCurrent(), nullptr);
    EXPECT_EQ(Pictures("{model:pic_box}"), 1u);
    EXPECT_EQ(Pictures("{model:nosuch}"), 0u);
    // Taken after the picture was laid out, so that memory allocated for its instance lies below
    // this mark.
    const uintptr_t sceneTop = HeapTop();
    zSceneExit(0);
    const uintptr_t after = HeapTop();
    // The range between the two marks is what gets forbidden, so it must not be empty or reversed.
    ASSERT_LT(after, sceneTop);
    Forbid(after, sceneTop, true);
    // A tag that still held the old instance would read forbidden memory here. The result is only
    // stored for now, so the memory is released before anything else runs.
    const size_t afterExit = Pictures("{model:pic_box}");
    Forbid(after, sceneTop, false);
    EXPECT_EQ(afterExit, 0u);
    textenv::EnterScene();
    EXPECT_EQ(Pictures("{model:pic_box}"), 1u);
    zSceneExit(0);
}

TEST_F(Tags, InsertedTexts) {
    textenv::EnterScene();
    // The brackets show exactly where the inserted text begins and ends. Both tag names do the
    // same, the asset's name may be in either case, and only the colon inserts: with an equals
    // sign, or for an unknown asset, nothing appears between the brackets.
    struct Case {
        const char* text;
        const char* lines;
    } cases[] = {
        {"[{i:TXT_INSERTED}]", "[inserted]"},
        {"[{insert:txt_inserted}]", "[inserted]"},
        {"[{i=TXT_INSERTED}]", "[]"},
        {"[{i:NO_SUCH_TEXT}]", "[]"},
        // The asset claims 1000 characters and holds 12: only those are read,
        // not the asset whose bytes follow them.
        {"[{i:TXT_LIAR}]", "[LIAR TEXT!!!]"},
    };
    for (const Case& c : cases) {
        xtextbox tb = Box(c.text, 10.0f);
        const xtextbox::layout& l = tb.temp_layout(false);
        ASSERT_EQ(l.lines_size(), 1u) << c.text;
        EXPECT_EQ(LineText(l, 0), c.lines) << c.text;
    }
    char hex[32];
    // This tag takes the asset's id itself, as eight hexadecimal digits, where the other form
    // takes the name that hashes to it.
    std::snprintf(hex, sizeof hex, "[{ih:%08X}]", xStrHash("TXT_INSERTED"));
    xtextbox tb = Box(hex, 10.0f);
    EXPECT_EQ(LineText(tb.temp_layout(false), 0), "[inserted]");
    textenv::LeaveScene();
}

TEST_F(Tags, InsertsNestAtMostSixteenDeep) {
    textenv::EnterScene();
    // A text that inserts itself: sixteen levels of it, each adding its y.
    xtextbox tb = Box("x{i:TXT_SELF}", 100.0f);
    const xtextbox::layout& l = tb.temp_layout(false);
    EXPECT_LE(l.jots_size(), XTL_MAX_JOTS);
    ASSERT_EQ(l.lines_size(), 1u);
    // The insert one level deeper adds nothing, so the chain ends at the depth limit and the outer
    // x is kept.
    EXPECT_EQ(LineText(l, 0), "x" + std::string(XTL_MAX_INSERT_DEPTH, 'y'));
    textenv::LeaveScene();
}

TEST_F(Tags, TimerTextsAtTheSecondBoundaries) {
    textenv::EnterScene();
    // The lookup goes by hashed name and the cast does not check the type, so TIMER_A has to be a
    // timer in the test scene.
    xTimer* timer = reinterpret_cast<xTimer*>(zSceneFindObject(xStrHash("TIMER_A")));
    ASSERT_NE(timer, nullptr);
    // The fraction is cut off and one second added: 59.5 gives 60, shown as 1:00, and 125.0 gives
    // 126, shown as 2:06 and not 2:05. Below a minute only the two digits of the seconds are
    // shown.
    struct Case {
        float left;
        const char* text;
    } cases[] = {{59.5f, "1:00"}, {58.2f, "59"}, {0.5f, "01"}, {125.0f, "2:06"}, {3599.9f, "60:00"}};
    // One box with an unchanged text serves all cases, so a layout kept from the case before would
    // show the old time.
    xtextbox tb = Box("{timer:TIMER_A}", 10.0f);
    for (const Case& c : cases) {
        timer->secondsLeft = c.left;
        EXPECT_EQ(LineText(tb.temp_layout(true), 0), c.text) << c.left;  // dynamic: laid out anew
    }
    tb.set_text("{timer:NO_TIMER}x");
    // A timer that is not found adds no text, and what follows the tag is still laid out.
    EXPECT_EQ(LineText(tb.temp_layout(true), 0), "x");
    textenv::LeaveScene();
}

TEST_F(Tags, ContextBufferIsNeverOverrun) {
    // Each colour tag takes 4 bytes of the 1 KiB context buffer: past 256 they have no effect.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "{c=FF0000}";
    // The 300 tags before it would need 1200 bytes, so the 1024 are used up long before this green
    // one is read.
    text += "{c=00FF00}x";
    const auto d = Draw(text.c_str());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].color.r, 255);  // the last tags found no room
    EXPECT_EQ(d[0].color.g, 0);
}

}  // namespace
