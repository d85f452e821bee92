// Laying a text box's text out into jots and lines, and drawing and
// measuring the result. Every array is fixed: text that would not fit is cut.

#include <cstring>

#include "game/text/xTextBox.h"

namespace {


// The layout being computed, for the room its tags may take.
const xtextbox::layout* s_active = nullptr;

// Rounds a context size up to a multiple of four, so 5 becomes 8 and 8 stays 8. Contexts in the
// layout's buffer therefore start at offsets divisible by four.
uint32_t round4(uint32_t n) { return (n + 3u) & ~3u; }

// Drops the first `used` characters. Using up the whole range, or more, gives an empty range at
// its end, so the size can't wrap below zero.
substr rest(const substr& s, uint32_t used) {
    if (used >= s.size) return substr{s.text + s.size, 0};
    return substr{s.text + used, s.size - used};
}

}  // namespace

// The answer depends on s_active, which calc and changed set around their parsing. A context that
// points outside the active layout's buffer, such as one aimed at asset data, also has no room.
size_t xtextbox_context_room(const xtextbox::jot& j) {
    if (!s_active) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(j.context);
    const uint8_t* begin = s_active->context_buffer;
    const uint8_t* end = begin + XTL_CONTEXT_BYTES;
    if (p < begin || p > end) return 0;
    return static_cast<size_t>(end - p);
}

// Expects a freshly cleared jot and at least one readable character. A brace that doesn't open a
// valid tag falls through to the plain character case, so it is shown as text. Fonts and callbacks
// come from the working style `tb`, while the merge choice comes from the caller's box `ctb`.
size_t xtextbox::parse_next_jot(xtextbox::jot& a, const xtextbox& tb, const xtextbox& ctb, const char* s, size_t size) {
    xtextbox::split_tag ti;
    size_t used = 1;
    if (*s == '{' && xtextbox::parse_split_tag(ti, substr{s, static_cast<uint32_t>(size)})) {
        a.s = ti.tag;
        used = ti.tag.size;
        // These flags are set before the tag's parser runs, because a parser that draws something,
        // such as the texture tag, clears them again. Tags that only change state, or whose parser
        // gives up, stay without width.
        a.flags |= XJOT_ETHEREAL | XJOT_INVISIBLE;
        int32_t index = -1;
        const substr reset1{"~", 1}, reset2{"reset", 5};
        // For a reset, the tag to look up is named by the value rather than by the tag's own name.
        // An unknown name leaves the tag pointer null and the jot does nothing.
        if (icompare(ti.name, reset1) == 0 || icompare(ti.name, reset2) == 0) {
            const xtextbox::tag_type* t = xtextbox::find_format_tag(ti.value, index);
            a.tag = t;
            if (t && t->reset_tag) t->reset_tag(a, tb, ctb, ti);
        } else {
            const xtextbox::tag_type* t = xtextbox::find_format_tag(ti.name, index);
            a.tag = t;
            if (t && t->parse_tag) t->parse_tag(a, tb, ctb, ti);
        }
    } else {
        a.s = substr{s, 1};
        a.flags |= XJOT_MERGE;
        switch (*s) {
            case '\n': a.flags |= XJOT_LINE_BREAK | XJOT_WORD_BREAK | XJOT_INVISIBLE; break;
            case '\t': a.flags |= XJOT_TAB | XJOT_WORD_BREAK | XJOT_INVISIBLE; break;
            case ' ': a.flags |= XJOT_WORD_BREAK | XJOT_INVISIBLE; break;
            case '-': a.flags |= XJOT_HYPHEN; break;
            default: break;
        }
        a.bounds = tb.font.bounds(*s);
        a.cb = tb.text_cb;
    }
    if (ctb.flags & XTB_NO_MERGE) a.flags &= static_cast<uint16_t>(~XJOT_MERGE);
    return used;
}

// Only the counts go back to zero; old array contents stay but are out of reach. With `laid`
// false, the next changed call returns true, so refresh lays the text out again.
void xtextbox::layout::clear() {
    _jots_size = 0;
    _lines_size = 0;
    context_buffer_size = 0;
    dynamics_size = 0;
    tb = xtextbox::create();
    laid = false;
    laid_hash = 0;
    laid_font = tb.font;
    laid_width = 0.0f;
    laid_line_space = 0.0f;
    laid_flags = 0;
    laid_segments = 0;
}

// Closes the gap by moving the later jots down. Indices after the gap shift, so callers must lower
// their line's `last` themselves. Only the line being built is edited, so finished lines keep
// valid indices.
void xtextbox::layout::erase_jots(uint32_t first, uint32_t last) {
    if (first >= last) return;
    if (last >= _jots_size) {
        if (first < _jots_size) _jots_size = first;
        return;
    }
    std::memmove(&_jots[first], &_jots[last], (_jots_size - last) * sizeof(jot));
    _jots_size -= last - first;
}

// Takes at most one invisible jot, such as a space, off each end of the line. Tags in the way are
// stepped over and kept, since their callbacks still have to run; the first jot that takes space
// ends each search.
void xtextbox::layout::trim_line(jot_line& line) {
    for (uint32_t i = line.last; i > line.first; --i) {
        const jot& j = _jots[i - 1];
        if (j.has(XJOT_ETHEREAL)) continue;
        if (j.has(XJOT_INVISIBLE)) {
            erase_jots(i - 1, i);
            --line.last;
        }
        break;
    }
    for (uint32_t i = line.first; i < line.last; ++i) {
        const jot& j = _jots[i];
        if (j.has(XJOT_ETHEREAL)) continue;
        if (j.has(XJOT_INVISIBLE)) {
            erase_jots(i, i + 1);
            --line.last;
        }
        break;
    }
}

// Packs the line in place: `run` is the last jot kept and `i` the one being tested. A tag is never
// joined, so it also splits the characters on either side into separate runs. This must come after
// the line is broken, since it discards the word break flags that fit_line searches for.
void xtextbox::layout::merge_line(jot_line& line) {
    if (line.last <= line.first + 1) return;
    uint32_t run = line.first;
    for (uint32_t i = line.first + 1; i < line.last; ++i) {
        jot& r = _jots[run];
        const jot& j = _jots[i];
        const bool joins = !r.has(XJOT_ETHEREAL) && !j.has(XJOT_ETHEREAL) && r.has(XJOT_MERGE) && j.has(XJOT_MERGE) &&
                           r.cb == j.cb && j.s.text >= r.s.text;
        if (joins) {
            // The run is stretched to the end of the joined jot's text, so no characters are
            // copied. A run of 3 characters followed by the next character in the same text
            // becomes a run of 4.
            r.s.size = static_cast<uint32_t>(j.s.text + j.s.size - r.s.text);
            r.bounds |= j.bounds;
            // Only flags shared by every joined jot survive. A space joined to a letter loses its
            // invisible flag and the run is drawn, while a run made only of spaces stays
            // invisible.
            r.flags &= j.flags;
        } else {
            ++run;
            if (run != i) _jots[run] = j;
        }
    }
    const uint32_t newLast = run + 1;
    erase_jots(newLast, line.last);
    line.last = newLast;
}

// Places the jots side by side from x 0 and measures the line in two passes, because the heights
// depend on the final baseline. The baseline is the highest rise of a jot above it, and never less
// than 0. The line's own x and y are left alone.
void xtextbox::layout::bound_line(jot_line& line) {
    float baseline = 0.0f;
    for (uint32_t i = line.first; i < line.last; ++i) {
        const jot& j = _jots[i];
        if (!j.has(XJOT_ETHEREAL) && -j.bounds.y > baseline) baseline = -j.bounds.y;
    }
    line.baseline = baseline;
    line.bounds.w = 0.0f;
    line.bounds.h = 0.0f;
    for (uint32_t i = line.first; i < line.last; ++i) {
        jot& j = _jots[i];
        if (j.has(XJOT_ETHEREAL)) continue;
        j.bounds.x = line.bounds.w;
        line.bounds.w += j.bounds.w;
        // Measures from the line top to the jot's bottom. With a baseline of 20, a jot with y -12
        // and height 16 reaches 16 + 20 - 12 = 24, so it sets the line height even though another
        // jot rises higher.
        const float h = j.bounds.h + baseline + j.bounds.y;
        if (h > line.bounds.h) line.bounds.h = h;
    }
    line.page_break = line.last > line.first && _jots[line.last - 1].has(XJOT_PAGE_BREAK);
}

// Finishes the current line: cuts it if it is too wide, then merges and measures it. Jots past the
// new `last` stay in the array for next_line to pick up. False means the line is too wide and
// wrapping is off, which makes calc stop reading text.
bool xtextbox::layout::fit_line() {
    jot_line& line = _lines[_lines_size];
    if (line.bounds.w > tb.bounds.w) {
        const uint32_t wrap = tb.flags & XTB_WRAP_MASK;
        if (wrap & XTB_WRAP_NONE) return false;
        if (wrap & XTB_WRAP_CHAR) {
            // A line keeps at least one jot even when that jot is wider than the box; otherwise
            // the same jot would be passed on to the next line forever.
            if (line.last - line.first > 1) --line.last;
        } else {
            // Searches backwards for the last place to break. A space stays on this line, to be
            // trimmed below, and a hyphen stays visible at the line's end. If "ab cd" overflows at
            // the d, `last` becomes 3, trimming leaves "ab", and "cd" moves down.
            for (uint32_t i = line.last - 1; i > line.first; --i) {
                if (_jots[i].has(XJOT_WORD_BREAK)) {
                    line.last = i + 1;
                    break;
                }
                if (_jots[i - 1].has(XJOT_HYPHEN)) {
                    line.last = i;
                    break;
                }
            }
            trim_line(line);
        }
    }
    merge_line(line);
    bound_line(line);
    return true;
}

// Opens a line directly below the current one, which must already be fitted because its `last` and
// height are used here. Returns false when the line array has no room for another.
bool xtextbox::layout::next_line() {
    if (_lines_size + 1 >= XTL_MAX_LINES) return false;
    const jot_line& prev = _lines[_lines_size];
    ++_lines_size;
    jot_line& line = _lines[_lines_size];
    line.first = prev.last;
    line.last = _jots_size;
    line.bounds = {0.0f, prev.bounds.y + prev.bounds.h, 0.0f, 0.0f};
    line.baseline = 0.0f;
    line.page_break = false;
    // Jots carried over from the line above are measured now, so calc goes on adding widths from
    // the right starting point.
    bound_line(line);
    return true;
}

// Reads the text jot by jot, ending a line when it reaches the box width or a break, and walks
// through inserted text with a small stack of ranges. A start of 0 begins afresh; a later start
// keeps the existing jots and lines and adds the new segments below them.
void xtextbox::layout::calc(const xtextbox& ctb, size_t start_text) {
    if (start_text == 0) {
        _jots_size = 0;
        _lines_size = 0;
        context_buffer_size = 0;
        dynamics_size = 0;
    }
    laid_segments = ctb.texts_size;
    if (ctb.texts_size == 0 || start_text >= ctb.texts_size || _lines_size >= XTL_MAX_LINES) return;
    const uint32_t firstJot = _jots_size;
    xtextbox_reset_tag_defaults();

    jot_line& first = _lines[_lines_size];
    const float top = _lines_size > 0 ? _lines[_lines_size - 1].bounds.y + _lines[_lines_size - 1].bounds.h : 0.0f;
    first.first = _jots_size;
    first.last = _jots_size;
    first.bounds = {0.0f, top, 0.0f, 0.0f};
    first.baseline = 0.0f;
    first.page_break = false;

    // The previous active layout is put back at the end, so a layout computed while another is
    // being computed doesn't lose the outer one's buffer.
    const layout* outer = s_active;
    s_active = this;
    substr stack[XTL_MAX_INSERT_DEPTH];
    uint32_t depth = 0;
    size_t seg = start_text;
    substr range = ctb.segment(seg);
    for (;;) {
        if (_jots_size >= XTL_MAX_JOTS) break;  // the rest is cut
        jot& a = _jots[_jots_size];
        a = jot{};
        a.context = context_buffer + context_buffer_size;
        if (range.size > 0 && range.text && *range.text) {
            const size_t used = xtextbox::parse_next_jot(a, tb, ctb, range.text, range.size);
            // Buffer space is used up only if the context still points at the spot handed out
            // before parsing. A tag that aimed it elsewhere, as an inserted asset does, takes
            // none. A context of 18 bytes takes 20, or whatever is left if that is less.
            if (a.context == context_buffer + context_buffer_size) {
                const uint32_t room = XTL_CONTEXT_BYTES - context_buffer_size;
                const uint32_t used = round4(a.context_size);
                context_buffer_size += used < room ? used : room;
            }
            ++_jots_size;
            if (a.cb && a.cb->layout_update) a.cb->layout_update(a, tb, ctb);
            range = rest(range, static_cast<uint32_t>(used));
            if (a.has(XJOT_STOP)) break;
            jot_line& line = _lines[_lines_size];
            bool ends = false;
            if (!a.has(XJOT_ETHEREAL)) {
                a.bounds.x = line.bounds.w;
                line.bounds.w += a.bounds.w;
                ends = line.bounds.w >= tb.bounds.w;
            }
            if (a.has(XJOT_LINE_BREAK) || a.has(XJOT_PAGE_BREAK)) ends = true;
            if (ends) {
                line.last = _jots_size;
                if (!fit_line() || !next_line()) break;
            }
            // The remainder of the current text is saved and the inserted text is read next.
            // Inserts nested deeper than the stack are passed over, so a text that inserts itself
            // comes to an end.
            if (a.has(XJOT_INSERT) && a.context && depth < XTL_MAX_INSERT_DEPTH) {
                stack[depth++] = range;
                range = substr{static_cast<const char*>(a.context), a.context_size};
            }
            continue;
        }
        bool more = true;
        if (depth > 0) {
            range = stack[--depth];
        } else if (++seg < ctb.texts_size) {
            range = ctb.segment(seg);
        } else {
            more = false;
        }
        // The end of each range, whether inserted text or a segment, leaves an empty jot that
        // takes no space. It uses up a place in the jot array like any other.
        a.s = substr{range.text, 0};
        a.flags = XJOT_ETHEREAL | XJOT_INVISIBLE;
        a.context_size = 0;
        ++_jots_size;
        if (!more) break;
    }
    s_active = outer;

    jot_line& line = _lines[_lines_size];
    // The last line normally has no break to close it, so it is fitted and counted here.
    if (line.first < _jots_size) {
        line.last = _jots_size;
        if (fit_line()) ++_lines_size;
    }
    // Indices are collected only now, because trimming and merging move jots while lines are being
    // built. Starting at firstJot avoids listing earlier segments' jots twice.
    for (uint32_t i = firstJot; i < _jots_size && dynamics_size < XTL_MAX_DYNAMICS; ++i)
        if (_jots[i].has(XJOT_DYNAMIC)) dynamics[dynamics_size++] = static_cast<uint16_t>(i);
}

// The compared values are recorded along with the new layout, so an unchanged box costs only the
// test the next time.
void xtextbox::layout::refresh(const xtextbox& box, bool force) {
    if (!force && !changed(box)) return;
    tb = box;
    laid_hash = box.text_hash;
    laid_font = box.font;
    laid_width = box.bounds.w;
    laid_flags = box.flags & 0x70;
    laid_line_space = box.line_space;
    laid = true;
    calc(box, 0);
}

// Adds segments appended since the last layout without redoing the earlier ones, which are taken
// to be unchanged. The hash is updated too, so changed doesn't ask for a full layout because of
// the added text.
void xtextbox::layout::refresh_end(const xtextbox& box) {
    if (!laid || box.texts_size <= laid_segments) return;
    tb = box;
    laid_hash = box.text_hash;
    calc(box, laid_segments);
}

// The mask 0x70 covers the wrap bits and XTB_LAYOUT_FLAG. Justification is left out because render
// reads it from the box on every draw.
bool xtextbox::layout::changed(const xtextbox& box) {
    if (!laid || box.text_hash != laid_hash || box.font.id != laid_font.id || box.font.width != laid_font.width ||
        box.font.height != laid_font.height || box.font.space != laid_font.space || box.bounds.w != laid_width ||
        (box.flags & 0x70) != laid_flags || box.line_space != laid_line_space)
        return true;
    bool differs = false;
    const layout* outer = s_active;
    s_active = this;
    xtextbox work = box;
    // Each dynamic tag is parsed again into its own context, and the bytes are hashed before and
    // after. A timer going from "59" to "58" thus forces a new layout. The loop doesn't stop at
    // the first difference, and s_active must be this layout so the parsers find their room.
    for (uint32_t k = dynamics_size; k > 0; --k) {
        jot& j = _jots[dynamics[k - 1]];
        if (!j.tag || !j.tag->parse_tag) continue;
        split_tag ti;
        if (!xtextbox::parse_split_tag(ti, j.s)) continue;
        const uint32_t before = xStrHash(static_cast<const char*>(j.context), j.context_size);
        j.tag->parse_tag(j, work, box, ti);
        const uint32_t after = xStrHash(static_cast<const char*>(j.context), j.context_size);
        if (before != after) differs = true;
    }
    s_active = outer;
    return differs;
}

// Draws jots from `begin` up to but not including `end`; an `end` below `begin`, such as -1, means
// to the last jot. The style starts again from the box, since tags change `tb` as drawing goes
// along.
void xtextbox::layout::render(const xtextbox& box, int32_t begin, int32_t end) {
    if (begin < 0) begin = 0;
    if (end < begin) end = static_cast<int32_t>(_jots_size);
    if (end > static_cast<int32_t>(_jots_size)) end = static_cast<int32_t>(_jots_size);
    if (begin >= end) return;
    tb = box;
    box.font.start_render();
    uint32_t li = 0;
    while (li < _lines_size && _lines[li].last <= static_cast<uint32_t>(begin)) ++li;
    if (li < _lines_size) {
        // Jots before the range aren't drawn, but their updates are replayed so that style changes
        // made earlier in the text still hold.
        for (int32_t i = 0; i < begin; ++i)
            if (_jots[i].cb && _jots[i].cb->render_update) _jots[i].cb->render_update(_jots[i], tb, box);
        // Subtracting the first drawn line's y puts that line at the top of the box, wherever it
        // lies in the whole text.
        const float top = _lines[li].bounds.y;
        float x = 0.0f, y = 0.0f;
        bool lineStarted = false;
        for (int32_t i = begin; i < end; ++i) {
            while (li < _lines_size && static_cast<uint32_t>(i) >= _lines[li].last) {
                ++li;
                lineStarted = false;
            }
            if (li >= _lines_size) break;
            const jot_line& line = _lines[li];
            if (!lineStarted) {
                lineStarted = true;
                x = box.bounds.x + line.bounds.x;
                y = box.bounds.y + line.bounds.y + line.baseline - top;
                const uint32_t xj = tb.flags & XTB_XJUSTIFY_MASK;
                if (xj == XTB_XJUSTIFY_RIGHT) x += tb.bounds.w - line.bounds.w;
                else if (xj == XTB_XJUSTIFY_CENTER) x += (tb.bounds.w - line.bounds.w) * 0.5f;
                // A page break ends drawing after its own line, even if the caller asked for more.
                if (line.page_break && static_cast<int32_t>(line.last) < end) end = static_cast<int32_t>(line.last);
            }
            const jot& j = _jots[i];
            if (j.cb && j.cb->render_update) j.cb->render_update(j, tb, box);
            if (!j.has(XJOT_ETHEREAL) && !j.has(XJOT_INVISIBLE) && j.cb && j.cb->render)
                j.cb->render(j, tb, x + j.bounds.x, y);
        }
    }
    box.font.stop_render();
}

// Measures how many whole lines fit in `max`, starting with the line that holds `begin`, and sets
// `size` to the jots they cover. With three lines of 20 and a `max` of 50, the result is 40 and
// the jots of two lines. If not even the first line fits, both are 0. A page break line is counted
// and ends the search.
float xtextbox::layout::yextent(float max, int32_t& size, int32_t begin, int32_t end) const {
    size = 0;
    if (begin < 0) begin = 0;
    if (end < begin) end = static_cast<int32_t>(_jots_size);
    if (begin >= end) return 0.0f;
    uint32_t i = 0;
    while (i < _lines_size && _lines[i].last <= static_cast<uint32_t>(begin)) ++i;
    if (i >= _lines_size) return 0.0f;
    const float top = _lines[i].bounds.y;
    int32_t fit = -1;
    for (uint32_t j = i; j < _lines_size; ++j) {
        const jot_line& line = _lines[j];
        if (line.bounds.y + line.bounds.h > top + max) break;
        fit = static_cast<int32_t>(j);
        if (static_cast<int32_t>(line.last) >= end || line.page_break) break;
    }
    if (fit < 0) return 0.0f;
    const jot_line& last = _lines[fit];
    const int32_t lastJot = static_cast<int32_t>(last.last) < end ? static_cast<int32_t>(last.last) : end;
    size = lastJot - begin;
    return last.bounds.y + last.bounds.h - top;
}
