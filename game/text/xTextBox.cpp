/*
 * Keeps a text box's settings and its text as a list of borrowed segments, and leaves measuring
 * and drawing to a layout. Every form of set_text stores pointers and a hash but no copy, so the
 * caller's strings and arrays must outlive their use by the box. Drawing and measuring without a
 * layout of one's own go through temp_layout, which reuses or rebuilds a single layout shared by
 * all boxes.
 */
#include "game/text/xTextBox.h"

#include <new>

namespace {

// Stands for a segment with no given length. It fits in 32 bits, so segment can cap a size to it
// and narrow the result without losing bits.
constexpr size_t kUnbounded = size_t(1) << 30;

// One cached layout, so a box drawn every frame is laid out only when it changes.
xtextbox::layout& cache() {
    // Placement into static storage means the layout is made on first use and its destructor does
    // not run at exit.
    alignas(xtextbox::layout) static unsigned char storage[sizeof(xtextbox::layout)];
    static xtextbox::layout* tl_cache = [] {
        auto* p = new (storage) xtextbox::layout;
        p->clear();
        return p;
    }();
    return *tl_cache;
}

uint32_t segmentHash(const char* t, size_t size) { return xStrHash(t, size); }

}  // namespace

const xtextbox::callback xtextbox::text_cb_default = {xtextbox::text_render, nullptr, nullptr};

xtextbox xtextbox::create() {
    return create(xfont::create(), screen_bounds, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

xtextbox xtextbox::create(const xfont& font, const basic_rect<float>& bounds, uint32_t flags, float line_space,
                          float tab_stop, float left_indent, float right_indent) {
    xtextbox tb;
    tb.font = font;
    tb.bounds = bounds;
    tb.flags = flags;
    tb.line_space = line_space;
    tb.tab_stop = tab_stop;
    tb.left_indent = left_indent;
    tb.right_indent = right_indent;
    tb.text_cb = &text_cb_default;
    tb.owner = nullptr;
    tb.texts = nullptr;
    tb.text_sizes = nullptr;
    tb.texts_size = 0;
    tb.text = nullptr;
    tb.text_size = 0;
    tb.text_hash = 0;
    return tb;
}

xtextbox& xtextbox::operator=(const xtextbox& o) {
    if (this == &o) return *this;
    font = o.font;
    bounds = o.bounds;
    flags = o.flags;
    line_space = o.line_space;
    tab_stop = o.tab_stop;
    left_indent = o.left_indent;
    right_indent = o.right_indent;
    text_cb = o.text_cb;
    owner = o.owner;
    text = o.text;
    text_size = o.text_size;
    // A box with a single text points at its own members. Copied as they are, those pointers would
    // still refer to the other box and dangle once it is gone, so they are turned to this box's
    // members.
    texts = o.texts == &o.text ? &text : o.texts;
    text_sizes = o.text_sizes == &o.text_size ? &text_size : o.text_sizes;
    texts_size = o.texts_size;
    text_hash = o.text_hash;
    return *this;
}

// Null passes size 0, which clears the box.
void xtextbox::set_text(const char* t) { set_text(t, t ? kUnbounded : 0); }

void xtextbox::set_text(const char* t, size_t size) {
    if (!t || size == 0) {
        texts = nullptr;
        text_sizes = nullptr;
        texts_size = 0;
        text = nullptr;
        text_size = 0;
        text_hash = 0;
        return;
    }
    text = t;
    text_size = size;
    // A single text becomes a list of one, so the rest of the code handles one form only.
    set_text(&text, &text_size, 1);
}

void xtextbox::set_text(const char* const* ts, size_t count) {
    texts = ts;
    text_sizes = nullptr;
    texts_size = ts ? count : 0;
    text_hash = 0;
    // Multiplying makes the order count: segment hashes 1 and 2 give 1 * 131 + 2 = 133, the other
    // way round 263.
    for (size_t i = 0; i < texts_size; ++i) text_hash = text_hash * 131u + segmentHash(ts[i], kUnbounded);
}

void xtextbox::set_text(const char* const* ts, const size_t* sizes, size_t count) {
    texts = ts;
    text_sizes = sizes;
    texts_size = ts ? count : 0;
    text_hash = 0;
    for (size_t i = 0; i < texts_size; ++i)
        text_hash = text_hash * 131u + segmentHash(ts[i], sizes ? sizes[i] : kUnbounded);
}

substr xtextbox::segment(size_t i) const {
    // An index past the end or a null segment yields an empty piece, so callers need no check of
    // their own.
    if (i >= texts_size || !texts || !texts[i]) return substr{nullptr, 0};
    size_t n = text_sizes ? text_sizes[i] : kUnbounded;
    if (n > kUnbounded) n = kUnbounded;
    return substr{texts[i], static_cast<uint32_t>(n)};
}

// The reference is to the shared layout, so it holds only until the next call for another box.
xtextbox::layout& xtextbox::temp_layout(bool use_cache) const {
    layout& l = cache();
    if (use_cache && !l.changed(*this)) {
        // The layout is kept but the box is still copied in, so that drawing uses the caller's
        // present settings.
        l.tb = *this;
        return l;
    }
    l.refresh(*this, true);
    return l;
}

void xtextbox::render(bool use_cache) const { render(temp_layout(use_cache), 0, -1); }

void xtextbox::render(layout& l, int32_t begin, int32_t end) const { l.render(*this, begin, end); }

float xtextbox::yextent(float max, int32_t& size, const layout& l, int32_t begin, int32_t end) const {
    return l.yextent(max, size, begin, end);
}

float xtextbox::yextent(float max, int32_t& size, bool use_cache) const {
    return temp_layout(use_cache).yextent(max, size, 0, -1);
}

void xtextbox::clear_layout_cache() { cache().clear(); }

// The default text callback: passes pointer and size on, so the piece of text need not end in a
// null.
void xtextbox::text_render(const jot& j, const xtextbox& tb, float x, float y) {
    tb.font.irender(j.s.text, j.s.size, x, y);
}
