// The built-in tags that change the text style, break lines and pages, and
// the table of all 48 built-in tags.

#include <cstdlib>
#include <cstring>

#include "engine/util/xString.h"
#include "game/text/xTextTagTable.h"

namespace {

using tb_t = xtextbox;
using jot = xtextbox::jot;
using split_tag = xtextbox::split_tag;

// The first four are bytes of the font colour, the rest floats. channel() and number() split them
// between them, so a new value needs a case in one of the two, or current(), apply() and
// copyField() would dereference null.
enum class field { alpha, red, green, blue, width, height, xspace, yspace, left_indent, right_indent, tab_stop };

// What a numeric tag changes and how. The tag's table entry points at one of these through its
// context, so one parse and one reset function serve all the numeric tags. lo and hi bound the
// final value, after any '*' or '+' has been worked out.
struct numeric_desc {
    field f;
    float lo, hi;
    bool drawn;  // applied while drawing as well as during layout
};

// Null means the field is not a colour byte; callers take that as the sign to use number()
// instead.
uint8_t* channel(tb_t& tb, field f) {
    switch (f) {
        case field::alpha: return &tb.font.color.a;
        case field::red: return &tb.font.color.r;
        case field::green: return &tb.font.color.g;
        case field::blue: return &tb.font.color.b;
        default: return nullptr;
    }
}

float* number(tb_t& tb, field f) {
    switch (f) {
        case field::width: return &tb.font.width;
        case field::height: return &tb.font.height;
        case field::xspace: return &tb.font.space;
        case field::yspace: return &tb.line_space;
        case field::left_indent: return &tb.left_indent;
        case field::right_indent: return &tb.right_indent;
        case field::tab_stop: return &tb.tab_stop;
        default: return nullptr;
    }
}

// Colour bytes are scaled to 0..1, so '*' and '+' work in the same units as the tag's value: a
// byte of 51 reads as 0.2. The const_cast only lets channel() and number() be shared; nothing is
// written through it.
float current(const tb_t& tb, field f) {
    tb_t& m = const_cast<tb_t&>(tb);
    if (uint8_t* c = channel(m, f)) return *c / 255.0f;
    return *number(m, f);
}

// Expects a colour value already clamped to 0..1, as parseNumeric leaves it, or the cast could not
// hold it in a byte. The added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 and is stored as
// 128.
void apply(tb_t& tb, field f, float v) {
    if (uint8_t* c = channel(tb, f)) *c = static_cast<uint8_t>(v * 255.0f + 0.5f);
    else *number(tb, f) = v;
}

// Copies the byte itself instead of going through current() and apply(), so a reset restores the
// exact colour.
void copyField(tb_t& tb, const tb_t& from, field f) {
    if (uint8_t* c = channel(tb, f)) *c = *channel(const_cast<tb_t&>(from), f);
    else *number(tb, f) = *number(const_cast<tb_t&>(from), f);
}

// Holds only for jots whose tag entry carries a numeric_desc as its context; the cast checks
// nothing.
const numeric_desc* descOf(const jot& j) { return static_cast<const numeric_desc*>(j.tag->context); }

// Stores an absolute value. parseNumeric has already resolved '*' and '+', so running this in
// layout and again in drawing does not apply the change twice.
void numericUpdate(const jot& j, tb_t& tb, const tb_t&) {
    float v;
    std::memcpy(&v, j.context, sizeof v);
    apply(tb, descOf(j)->f, v);
}
void numericReset(const jot& j, tb_t& tb, const tb_t& ctb) { copyField(tb, ctb, descOf(j)->f); }

// The second slot runs in layout and the third in drawing. The _l forms leave the third empty, for
// fields whose descriptor has drawn set to false.
const xtextbox::callback cb_numeric_lr = {nullptr, numericUpdate, numericUpdate};
const xtextbox::callback cb_numeric_l = {nullptr, numericUpdate, nullptr};
const xtextbox::callback cb_numeric_reset_lr = {nullptr, numericReset, numericReset};
const xtextbox::callback cb_numeric_reset_l = {nullptr, numericReset, nullptr};

// strtof needs a NUL, which a substr does not promise, so the text is copied first. Empty text and
// text of 64 characters or more fail. Trailing characters do not: "0.5x" reads as 0.5.
bool readFloat(const substr& s, float& out) {
    char buf[64];
    if (s.size == 0 || s.size >= sizeof buf) return false;
    std::memcpy(buf, s.text, s.size);
    buf[s.size] = 0;
    char* stop = nullptr;
    out = std::strtof(buf, &stop);
    return stop != buf;
}

// A tag without an action, such as {w}, gives 0, which matches none of the operators the parse
// functions accept.
char actionOf(const split_tag& ti) { return ti.action.size == 1 ? ti.action.text[0] : 0; }

// The size test keeps a value that is merely the start of the word, or runs on past it, from
// matching.
bool valueIs(const split_tag& ti, const char* word) {
    const substr w{word, static_cast<uint32_t>(std::strlen(word))};
    return ti.value.size == w.size && icompare(ti.value, w) == 0;
}

// Works out the final value from the working box as it stands at this tag and keeps it in the jot.
// With a width of 0.5, {w*0.5} stores 0.25, while {w+0.7} reaches 1.2 and is clamped to 1. With
// another action, an unreadable number or no room for the context, no callback is set here.
void parseNumeric(jot& j, const tb_t& tb, const tb_t&, const split_tag& ti) {
    const numeric_desc* d = descOf(j);
    float v;
    const char op = actionOf(ti);
    if ((op != '=' && op != '*' && op != '+') || !readFloat(ti.value, v)) return;
    if (op == '*') v *= current(tb, d->f);
    else if (op == '+') v += current(tb, d->f);
    if (!(v >= d->lo)) v = d->lo;  // NaN clamps low
    if (v > d->hi) v = d->hi;
    if (!xtextbox_set_context(j, &v, sizeof v)) return;
    // Set last, so that the callback is attached only once the context it reads has been written.
    j.cb = d->drawn ? &cb_numeric_lr : &cb_numeric_l;
}

// Needs no context, since the callback takes the value from ctb when it runs.
void resetNumeric(jot& j, const tb_t&, const tb_t&, const split_tag&) {
    j.cb = descOf(j)->drawn ? &cb_numeric_reset_lr : &cb_numeric_reset_l;
}

// Colours, sizes and the tab stop are held to 0..1, spacing and indents to -1..1, so those may be
// negative. Line spacing, indents and the tab stop are applied in layout alone.
const numeric_desc d_alpha{field::alpha, 0, 1, true}, d_red{field::red, 0, 1, true},
    d_green{field::green, 0, 1, true}, d_blue{field::blue, 0, 1, true}, d_width{field::width, 0, 1, true},
    d_height{field::height, 0, 1, true}, d_xspace{field::xspace, -1, 1, true}, d_yspace{field::yspace, -1, 1, false},
    d_left{field::left_indent, -1, 1, false}, d_right{field::right_indent, -1, 1, false},
    d_tab{field::tab_stop, 0, 1, false};

// Colour: AARRGGBB, or RRGGBB (six or seven digits) with the current alpha.
void colorUpdate(const jot& j, tb_t& tb, const tb_t&) { std::memcpy(&tb.font.color, j.context, sizeof(iColor_tag)); }
void colorReset(const jot&, tb_t& tb, const tb_t& ctb) { tb.font.color = ctb.font.color; }
// Layout applies the colour as well, because a later '*' or '+' reads it from the working box.
const xtextbox::callback cb_color = {nullptr, colorUpdate, colorUpdate};
const xtextbox::callback cb_color_reset = {nullptr, colorReset, colorReset};

// Treats b as a fraction of 255: 255 leaves a unchanged, and 128 * 128 / 255 gives 64. The product
// is formed in 32 bits, so it cannot wrap before the division.
uint8_t mulChannel(uint8_t a, uint32_t b) { return static_cast<uint8_t>(a * b / 255u); }
// Saturates: 200 + 100 gives 255 instead of wrapping to 44.
uint8_t addChannel(uint8_t a, uint32_t b) { return static_cast<uint8_t>(a + b > 255u ? 255u : a + b); }

// Splits the hex value into bytes: 80FF4020 gives alpha 128, red 255, green 64 and blue 32. With
// fewer than six digits the tag is ignored. The result is stored as a finished colour, so the
// callback only has to copy it.
void parseColor(jot& j, const tb_t& tb, const tb_t&, const split_tag& ti) {
    const char op = actionOf(ti);
    if (op != '=' && op != '*' && op != '+') return;
    uint32_t digits = 0;
    const uint32_t v = atox(ti.value, digits);
    if (digits < 6) return;
    const bool withAlpha = digits >= 8;
    // Without alpha digits, '=' keeps the present alpha through na, while '*' and '+' leave alpha
    // out altogether.
    const uint32_t na = withAlpha ? (v >> 24) : tb.font.color.a;
    const uint32_t nr = (v >> 16) & 0xFF, ng = (v >> 8) & 0xFF, nb = v & 0xFF;
    iColor_tag c = tb.font.color;
    if (op == '=') {
        c = iColor_tag{uint8_t(nr), uint8_t(ng), uint8_t(nb), uint8_t(na)};
    } else if (op == '*') {
        c.r = mulChannel(c.r, nr), c.g = mulChannel(c.g, ng), c.b = mulChannel(c.b, nb);
        if (withAlpha) c.a = mulChannel(c.a, na);
    } else {
        c.r = addChannel(c.r, nr), c.g = addChannel(c.g, ng), c.b = addChannel(c.b, nb);
        if (withAlpha) c.a = addChannel(c.a, na);
    }
    if (xtextbox_set_context(j, &c, sizeof c)) j.cb = &cb_color;
}
void resetColor(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.cb = &cb_color_reset; }

// Font.
void fontUpdate(const jot& j, tb_t& tb, const tb_t&) { std::memcpy(&tb.font.id, j.context, sizeof(uint32_t)); }
void fontReset(const jot&, tb_t& tb, const tb_t& ctb) { tb.font.id = ctb.font.id; }
const xtextbox::callback cb_font = {nullptr, fontUpdate, fontUpdate};
const xtextbox::callback cb_font_reset = {nullptr, fontReset, fontReset};

// The id is read as a float and its fraction cut off, so 2.7 selects font 2.
void parseFont(jot& j, const tb_t&, const tb_t&, const split_tag& ti) {
    float v;
    // Checked as a number first: one past the ids (or not a number) has no whole value to cast to.
    if (actionOf(ti) != '=' || !readFloat(ti.value, v) || !(v >= 0.0f && v < float(xfont_count()))) return;
    const uint32_t id = static_cast<uint32_t>(v);
    if (xtextbox_set_context(j, &id, sizeof id)) j.cb = &cb_font;
}
void resetFont(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.cb = &cb_font_reset; }

// Flag fields: wrapping (layout), horizontal and vertical justification (drawing).
struct flag_desc {
    // The bits of tb.flags that belong to this field. The values must lie inside it, or flagUpdate
    // would set bits of another field.
    uint32_t mask;
    const char* words[3];
    uint32_t values[3];
    bool layout;
};
// words and values pair up by index: "char" at 1 selects XTB_WRAP_CHAR at 1.
const flag_desc d_wrap{XTB_WRAP_MASK, {"word", "char", "none"}, {XTB_WRAP_WORD, XTB_WRAP_CHAR, XTB_WRAP_NONE}, true};
const flag_desc d_xjustify{XTB_XJUSTIFY_MASK,
                           {"left", "center", "right"},
                           {XTB_XJUSTIFY_LEFT, XTB_XJUSTIFY_CENTER, XTB_XJUSTIFY_RIGHT},
                           false};
const flag_desc d_yjustify{XTB_YJUSTIFY_MASK,
                           {"top", "center", "bottom"},
                           {XTB_YJUSTIFY_TOP, XTB_YJUSTIFY_CENTER, XTB_YJUSTIFY_BOTTOM},
                           false};

const flag_desc* flagDescOf(const jot& j) { return static_cast<const flag_desc*>(j.tag->context); }
void flagUpdate(const jot& j, tb_t& tb, const tb_t&) {
    uint32_t v;
    std::memcpy(&v, j.context, sizeof v);
    // The field's old bits are cleared first, so two choices never mix, and the flags outside the
    // mask survive.
    tb.flags = (tb.flags & ~flagDescOf(j)->mask) | v;
}
void flagReset(const jot& j, tb_t& tb, const tb_t& ctb) {
    const uint32_t m = flagDescOf(j)->mask;
    tb.flags = (tb.flags & ~m) | (ctb.flags & m);
}
const xtextbox::callback cb_flag_l = {nullptr, flagUpdate, nullptr};
const xtextbox::callback cb_flag_r = {nullptr, nullptr, flagUpdate};
const xtextbox::callback cb_flag_reset_l = {nullptr, flagReset, nullptr};
const xtextbox::callback cb_flag_reset_r = {nullptr, nullptr, flagReset};

// A word that matches none of the three leaves the jot without a callback from here, so the
// setting in force stays.
void parseFlag(jot& j, const tb_t&, const tb_t&, const split_tag& ti) {
    const flag_desc* d = flagDescOf(j);
    if (actionOf(ti) != '=') return;
    for (int i = 0; i < 3; ++i)
        if (valueIs(ti, d->words[i])) {
            if (xtextbox_set_context(j, &d->values[i], sizeof(uint32_t))) j.cb = d->layout ? &cb_flag_l : &cb_flag_r;
            return;
        }
}
void resetFlag(jot& j, const tb_t&, const tb_t&, const split_tag&) {
    j.cb = flagDescOf(j)->layout ? &cb_flag_reset_l : &cb_flag_reset_r;
}

// {~:all}: the whole working box back to the box being laid out.
void allReset(const jot&, tb_t& tb, const tb_t& ctb) { tb = ctb; }
// Runs in both passes, since the box holds layout fields as well as drawn ones.
const xtextbox::callback cb_all_reset = {nullptr, allReset, allReset};
void resetAll(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.cb = &cb_all_reset; }

// Breaks and marks.
void parseNewline(jot& j, const tb_t& tb, const tb_t&, const split_tag&) {
    // Unlike the tab and the other breaks below, a newline drops the ethereal flag and gets
    // bounds, those of '\n' in the font in force at the tag.
    j.flags = static_cast<uint16_t>((j.flags & ~XJOT_ETHEREAL) | XJOT_LINE_BREAK);
    j.bounds = tb.font.bounds('\n');
}
void parseTab(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.flags |= XJOT_TAB; }
void parseWordBreak(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.flags |= XJOT_WORD_BREAK; }
void parsePageBreak(jot& j, const tb_t&, const tb_t&, const split_tag&) { j.flags |= XJOT_PAGE_BREAK; }

// {}: a literal opening brace.
void parseBrace(jot& j, const tb_t& tb, const tb_t&, const split_tag&) {
    // One character is kept, so the closing brace of the tag is not shown. With the two flags
    // cleared and the box's text callback set, the jot is handled as ordinary text.
    j.s.size = 1;
    j.flags &= static_cast<uint16_t>(~(XJOT_ETHEREAL | XJOT_INVISIBLE));
    j.bounds = tb.font.bounds('{');
    j.cb = tb.text_cb;
}

constexpr substr name(const char* s, uint32_t n) { return substr{s, n}; }
// sizeof counts the NUL, hence the minus one. It needs a string literal; a pointer would give the
// size of the pointer.
#define TAG(n) name(n, sizeof(n) - 1)
void* ctx(const void* p) { return const_cast<void*>(p); }

// Must stay sorted by name as icompare orders them: find_format_tag searches the table by halves
// and register_tags merges it in one pass, so an entry out of place may not be found. parseNumeric
// and parseFlag cast the context unchecked, so each must be paired with its own kind of
// descriptor.
const xtextbox::tag_type kBuiltin[] = {
    {TAG(""), parseBrace, nullptr, nullptr},
    {TAG("a"), parseNumeric, resetNumeric, ctx(&d_alpha)},
    {TAG("all"), nullptr, resetAll, nullptr},
    {TAG("alpha"), parseNumeric, resetNumeric, ctx(&d_alpha)},
    {TAG("b"), parseNumeric, resetNumeric, ctx(&d_blue)},
    {TAG("blue"), parseNumeric, resetNumeric, ctx(&d_blue)},
    {TAG("c"), parseColor, resetColor, nullptr},
    {TAG("color"), parseColor, resetColor, nullptr},
    {TAG("f"), parseFont, resetFont, nullptr},
    {TAG("font"), parseFont, resetFont, nullptr},
    {TAG("g"), parseNumeric, resetNumeric, ctx(&d_green)},
    {TAG("green"), parseNumeric, resetNumeric, ctx(&d_green)},
    {TAG("h"), parseNumeric, resetNumeric, ctx(&d_height)},
    {TAG("height"), parseNumeric, resetNumeric, ctx(&d_height)},
    {TAG("i"), xtextbox_parse_insert, nullptr, nullptr},
    {TAG("ih"), xtextbox_parse_insert_hash, nullptr, nullptr},
    {TAG("insert"), xtextbox_parse_insert, nullptr, nullptr},
    {TAG("left_indent"), parseNumeric, resetNumeric, ctx(&d_left)},
    {TAG("li"), parseNumeric, resetNumeric, ctx(&d_left)},
    {TAG("model"), xtextbox_parse_model, xtextbox_reset_model, nullptr},
    {TAG("n"), parseNewline, nullptr, nullptr},
    {TAG("newline"), parseNewline, nullptr, nullptr},
    {TAG("page_break"), parsePageBreak, nullptr, nullptr},
    {TAG("pb"), parsePageBreak, nullptr, nullptr},
    {TAG("pop"), nullptr, nullptr, nullptr},
    {TAG("r"), parseNumeric, resetNumeric, ctx(&d_red)},
    {TAG("red"), parseNumeric, resetNumeric, ctx(&d_red)},
    {TAG("ri"), parseNumeric, resetNumeric, ctx(&d_right)},
    {TAG("right_indent"), parseNumeric, resetNumeric, ctx(&d_right)},
    {TAG("t"), parseTab, nullptr, nullptr},
    {TAG("tab"), parseTab, nullptr, nullptr},
    {TAG("tab_stop"), parseNumeric, resetNumeric, ctx(&d_tab)},
    {TAG("tex"), xtextbox_parse_tex, xtextbox_reset_tex, nullptr},
    {TAG("timer"), xtextbox_parse_timer, nullptr, nullptr},
    {TAG("ts"), parseNumeric, resetNumeric, ctx(&d_tab)},
    {TAG("w"), parseNumeric, resetNumeric, ctx(&d_width)},
    {TAG("wb"), parseWordBreak, nullptr, nullptr},
    {TAG("width"), parseNumeric, resetNumeric, ctx(&d_width)},
    {TAG("word_break"), parseWordBreak, nullptr, nullptr},
    {TAG("wrap"), parseFlag, resetFlag, ctx(&d_wrap)},
    {TAG("xj"), parseFlag, resetFlag, ctx(&d_xjustify)},
    {TAG("xjustify"), parseFlag, resetFlag, ctx(&d_xjustify)},
    {TAG("xs"), parseNumeric, resetNumeric, ctx(&d_xspace)},
    {TAG("xspace"), parseNumeric, resetNumeric, ctx(&d_xspace)},
    {TAG("yj"), parseFlag, resetFlag, ctx(&d_yjustify)},
    {TAG("yjustify"), parseFlag, resetFlag, ctx(&d_yjustify)},
    {TAG("ys"), parseNumeric, resetNumeric, ctx(&d_yspace)},
    {TAG("yspace"), parseNumeric, resetNumeric, ctx(&d_yspace)},
};
// ensureTable copies the whole table into a half of 128 entries, so the count must not grow beyond
// that.
static_assert(sizeof(kBuiltin) / sizeof(kBuiltin[0]) == 48);
#undef TAG

}  // namespace

const xtextbox::tag_type* xtextbox_builtin_tags() { return kBuiltin; }
size_t xtextbox_builtin_tag_count() { return sizeof(kBuiltin) / sizeof(kBuiltin[0]); }

bool xtextbox_set_context(xtextbox::jot& j, const void* data, size_t n) {
    // context_size has 16 bits, so a larger n would be cut short: 65536 would be stored as 0. A
    // failure leaves the jot untouched.
    if (n > 0xFFFF || xtextbox_context_room(j) < n) return false;
    std::memcpy(j.context, data, n);
    j.context_size = static_cast<uint16_t>(n);
    return true;
}
