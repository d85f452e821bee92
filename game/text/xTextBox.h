#pragma once
// The engine's text box: a font style, a screen rectangle, layout flags and
// one or more pieces of text, laid out into jots (a character, a markup tag,
// or a run of plain characters) on word-wrapped lines and drawn justified.
#include <cstddef>
#include <cstdint>

#include "engine/math/basic_rect.h"
#include "engine/util/xString.h"
#include "game/font/xFont.h"

// Box flags.
enum : uint32_t {
    XTB_XJUSTIFY_MASK = 0x3,  // 0 left, 1 right, 2 centre
    XTB_XJUSTIFY_LEFT = 0x0,
    XTB_XJUSTIFY_RIGHT = 0x1,
    XTB_XJUSTIFY_CENTER = 0x2,
    XTB_YJUSTIFY_MASK = 0xC,  // 0 top, 4 bottom, 8 centre
    XTB_YJUSTIFY_TOP = 0x0,
    XTB_YJUSTIFY_BOTTOM = 0x4,
    XTB_YJUSTIFY_CENTER = 0x8,
    XTB_WRAP_MASK = 0x30,  // 0 by word, 0x10 by character, 0x20 none
    XTB_WRAP_WORD = 0x0,
    XTB_WRAP_CHAR = 0x10,
    XTB_WRAP_NONE = 0x20,
    XTB_LAYOUT_FLAG = 0x40,
    XTB_NO_MERGE = 0x80,  // every character stays its own jot
};

// Jot flags.
enum : uint16_t {
    XJOT_INVISIBLE = 0x8000,
    XJOT_ETHEREAL = 0x4000,  // takes no space; skipped when lines are measured
    XJOT_MERGE = 0x2000,
    XJOT_WORD_BREAK = 0x1000,
    XJOT_HYPHEN = 0x0800,
    XJOT_LINE_BREAK = 0x0400,
    XJOT_STOP = 0x0200,
    XJOT_TAB = 0x0100,
    XJOT_INSERT = 0x0080,  // the context holds text laid out in the jot's place
    XJOT_DYNAMIC = 0x0040,  // parsing again may give another context
    XJOT_PAGE_BREAK = 0x0020,
};

// Context size of inserted text that runs to its NUL.
constexpr uint16_t XJOT_CONTEXT_TO_NUL = 0xFC00;

struct xtextbox {
    struct jot;
    struct layout;

    struct callback {
        void (*render)(const jot& j, const xtextbox& tb, float x, float y);
        void (*layout_update)(const jot& j, xtextbox& tb, const xtextbox& ctb);
        void (*render_update)(const jot& j, xtextbox& tb, const xtextbox& ctb);
    };

    struct split_tag {
        substr tag, name, action, value;
    };

    struct tag_type {
        substr name;
        void (*parse_tag)(jot& j, const xtextbox& tb, const xtextbox& ctb, const split_tag& ti);
        void (*reset_tag)(jot& j, const xtextbox& tb, const xtextbox& ctb, const split_tag& ti);
        void* context;
    };

    struct jot {
        substr s;
        uint16_t flags;
        uint16_t context_size;
        void* context;
        basic_rect<float> bounds;         // x within the line; y the top relative to the baseline
        basic_rect<float> render_bounds;  // carried, not used by the layout
        const callback* cb;
        const tag_type* tag;

        void reset_flags() { flags = 0; }
        bool has(uint16_t f) const { return (flags & f) != 0; }
    };

    struct jot_line {
        basic_rect<float> bounds;  // y from the top of the text
        float baseline;            // from the line top
        uint32_t first, last;      // jot indices, last exclusive
        bool page_break;
    };

    struct tag_entry {
        substr name;
        char op;
        substr* args;
        size_t args_size;
    };

    struct tag_entry_list {
        tag_entry* entries;
        size_t size;
    };

    xfont font;
    basic_rect<float> bounds;
    uint32_t flags;
    float line_space, tab_stop, left_indent, right_indent;
    const callback* text_cb;
    void* owner;
    const char* const* texts;
    const size_t* text_sizes;
    size_t texts_size;
    const char* text;  // the single segment of set_text (text, size)
    size_t text_size;
    uint32_t text_hash;

    static const callback text_cb_default;

    static xtextbox create();
    static xtextbox create(const xfont& font, const basic_rect<float>& bounds, uint32_t flags, float line_space,
                           float tab_stop, float left_indent, float right_indent);

    xtextbox() = default;
    xtextbox(const xtextbox& o) { *this = o; }
    // Copies by value; a box holding its own single segment points the copy
    // at the copy's segment.
    xtextbox& operator=(const xtextbox& o);

    void set_text(const char* t);
    void set_text(const char* t, size_t size);
    void set_text(const char* const* ts, size_t count);
    void set_text(const char* const* ts, const size_t* sizes, size_t count);

    layout& temp_layout(bool cache) const;
    void render(bool cache) const;
    void render(layout& l, int32_t begin, int32_t end) const;
    float yextent(float max, int32_t& size, const layout& l, int32_t begin, int32_t end) const;
    float yextent(float max, int32_t& size, bool cache) const;

    static void clear_layout_cache();
    static void text_render(const jot& j, const xtextbox& tb, float x, float y);

    // Markup tags (the tag table and its argument reader).
    static void register_tags(const tag_type* tags, size_t count);
    static const tag_type* find_format_tag(const substr& name, int32_t& index);
    static tag_entry_list read_tag(const substr& s);
    static const tag_entry* find_entry(const tag_entry_list& list, const substr& name);
    static size_t read_list(const tag_entry& e, float* v, size_t max);
    static size_t read_list(const tag_entry& e, int32_t* v, size_t max);

    // Splits a tag at text (which starts with an opening brace); false when
    // the text does not hold a tag there.
    static bool parse_split_tag(split_tag& ti, const substr& text);
    // Cuts the next jot from the text at `s` (`size` characters left);
    // returns the characters it took.
    static size_t parse_next_jot(jot& a, const xtextbox& tb, const xtextbox& ctb, const char* s, size_t size);

    // The segment i as a range (NUL-terminated segments run to 2^30).
    substr segment(size_t i) const;
};

constexpr uint32_t XTL_MAX_JOTS = 512;
constexpr uint32_t XTL_MAX_LINES = 128;
constexpr uint32_t XTL_CONTEXT_BYTES = 1024;
constexpr uint32_t XTL_MAX_DYNAMICS = 64;
constexpr uint32_t XTL_MAX_INSERT_DEPTH = 16;

struct xtextbox::layout {
    xtextbox tb;  // working style while laying out and drawing
    jot _jots[XTL_MAX_JOTS];
    uint32_t _jots_size;
    jot_line _lines[XTL_MAX_LINES];
    uint32_t _lines_size;
    uint8_t context_buffer[XTL_CONTEXT_BYTES];
    uint32_t context_buffer_size;
    uint16_t dynamics[XTL_MAX_DYNAMICS];
    uint32_t dynamics_size;
    // What the change test compares: the box as it was laid out.
    uint32_t laid_hash;
    xfont laid_font;
    float laid_width, laid_line_space;
    uint32_t laid_flags;
    size_t laid_segments;
    bool laid;

    void refresh(const xtextbox& box, bool force);
    void refresh_end(const xtextbox& box);
    void clear();
    void calc(const xtextbox& box, size_t start_text);
    void render(const xtextbox& box, int32_t begin, int32_t end);
    float yextent(float max, int32_t& size, int32_t begin, int32_t end) const;
    bool changed(const xtextbox& box);
    const jot* jots() const { return _jots; }
    uint32_t jots_size() const { return _jots_size; }
    const jot_line* lines() const { return _lines; }
    uint32_t lines_size() const { return _lines_size; }

    bool fit_line();
    bool next_line();
    void trim_line(jot_line& line);
    void merge_line(jot_line& line);
    void bound_line(jot_line& line);
    void erase_jots(uint32_t first, uint32_t last);
};

// Room left for a jot's context while it is parsed: the bytes from the jot's
// context to the end of the layout's context buffer (0 outside a layout).
size_t xtextbox_context_room(const xtextbox::jot& j);

// Resets the markup's per-layout defaults (textures and models).
void xtextbox_reset_tag_defaults();
// Gives the model cache's instances back to their pools and forgets them:
// called when a scene ends, as its models and pools go with it.
void xtextbox_model_cache_flush();
