// The markup's tag syntax, the sorted tag table other modules extend at
// start-up, and the argument reader the tags share.

#include <cstdlib>
#include <cstring>

#include "game/text/xTextBox.h"
#include "game/text/xTextTagTable.h"

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// What ends a tag's name.
const char text_delims[] = " \t\n{}=*+:;,";
// strchr also finds the terminating NUL, so 0 has to be ruled out first.
bool isDelim(char c) { return c != 0 && std::strchr(text_delims, c) != nullptr; }

// Narrows the view without copying; text that is all white comes back with size 0.
substr trim(substr s) {
    while (s.size > 0 && isWhite(*s.text)) ++s.text, --s.size;
    while (s.size > 0 && isWhite(s.text[s.size - 1])) --s.size;
    return s;
}

constexpr size_t kTableHalf = 128;
// Two halves: register_tags reads the current table from one and merges into the other, so it
// never overwrites entries it has yet to read.
xtextbox::tag_type format_tags_buffer[2 * kTableHalf];
xtextbox::tag_type* format_tags = nullptr;
size_t format_tags_size = 0;

// Called by registering and by lookup alike, so the built-in tags are in place first, whichever
// module comes first at start-up.
void ensureTable() {
    if (format_tags) return;
    format_tags = format_tags_buffer;
    format_tags_size = xtextbox_builtin_tag_count();
    std::memcpy(format_tags, xtextbox_builtin_tags(), format_tags_size * sizeof(xtextbox::tag_type));
}

// Argument buffers, valid until the next read.
constexpr size_t kMaxEntries = 16, kMaxValues = 32;
xtextbox::tag_entry entry_buffer[kMaxEntries];
substr value_buffer[kMaxValues];

}  // namespace

// Splits a tag into name, action and value: {~:all} gives ~, : and all, while {n} gives an empty
// action and value. Text that ends before the closing brace, or has a '{' where the action should
// be, returns false; ti.name may already have been set by then.
bool xtextbox::parse_split_tag(xtextbox::split_tag& ti, const substr& text) {
    if (!text.text || text.size == 0 || *text.text != '{') return false;
    const char* s = text.text;
    const char* end = text.text + text.size;
    const char* p = s + 1;
    while (p < end && *p && isWhite(*p)) ++p;
    const char* name = p;
    while (p < end && *p && !isDelim(*p)) ++p;
    if (p >= end || !*p) return false;
    ti.name = substr{name, static_cast<uint32_t>(p - name)};
    while (p < end && *p && isWhite(*p)) ++p;
    if (p >= end || !*p || *p == '{') return false;
    if (*p == '}') {
        ti.action = substr{p, 0};
        ti.value = substr{p, 0};
        ti.tag = substr{s, static_cast<uint32_t>(p + 1 - s)};
        return true;
    }
    // Whatever character follows the name is taken as the action; the tag's parse function decides
    // whether to accept it.
    ti.action = substr{p, 1};
    ++p;
    while (p < end && *p && isWhite(*p)) ++p;
    const char* value = p;
    while (p < end && *p && *p != '}') ++p;
    if (p >= end || *p != '}') return false;
    ti.value = trim(substr{value, static_cast<uint32_t>(p - value)});
    ti.tag = substr{s, static_cast<uint32_t>(p + 1 - s)};
    return true;
}

// Merges two sorted lists in one pass, so tags must arrive in icompare order. The result stops at
// 128 entries. Positions shift in a merge, so an index from find_format_tag holds only until the
// next registration.
void xtextbox::register_tags(const tag_type* tags, size_t count) {
    ensureTable();
    if (!tags) return;
    xtextbox::tag_type* out = format_tags == format_tags_buffer ? format_tags_buffer + kTableHalf : format_tags_buffer;
    size_t a = 0, b = 0, n = 0;
    while (n < kTableHalf && (a < format_tags_size || b < count)) {
        if (b >= count) {
            out[n++] = format_tags[a++];
        } else if (a >= format_tags_size) {
            out[n++] = tags[b++];
        } else {
            const int c = icompare(format_tags[a].name, tags[b].name);
            if (c < 0) {
                out[n++] = format_tags[a++];
            } else {
                if (c == 0) ++a;  // the new entry replaces the old
                out[n++] = tags[b++];
            }
        }
    }
    format_tags = out;
    format_tags_size = n;
}

// Searches the half-open range from lo to hi; a miss returns null and sets index to -1.
const xtextbox::tag_type* xtextbox::find_format_tag(const substr& name, int32_t& index) {
    ensureTable();
    size_t lo = 0, hi = format_tags_size;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = icompare(name, format_tags[mid].name);
        if (c == 0) {
            index = static_cast<int32_t>(mid);
            return &format_tags[mid];
        }
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    index = -1;
    return nullptr;
}

// Starts after the first '{', or at the start if there is none, and reads entries separated by
// ';'. {tex:a;b=1,,2} gives tex with op ':' and argument a, then b with op '=' and arguments 1 and
// 2, since empty arguments are dropped.
xtextbox::tag_entry_list xtextbox::read_tag(const substr& s_in) {
    tag_entry_list list{entry_buffer, 0};
    size_t values = 0;
    const char* p = s_in.text;
    const char* end = s_in.text ? s_in.text + s_in.size : nullptr;
    if (!p) return list;
    for (const char* q = p; q < end && *q; ++q)
        if (*q == '{') {
            p = q + 1;
            break;
        }
    while (p < end && *p && *p != '}') {
        const char* name = p;
        while (p < end && *p && !std::strchr("=:+*;}", *p)) ++p;
        // args marks the next free slot; the entry's arguments are then appended in a row, so
        // args_size is enough to delimit them.
        tag_entry e{trim(substr{name, static_cast<uint32_t>(p - name)}), 0, value_buffer + values, 0};
        if (p < end && *p && *p != ';' && *p != '}') {
            e.op = *p++;
            for (;;) {
                const char* v = p;
                while (p < end && *p && *p != ',' && *p != ';' && *p != '}') ++p;
                const substr arg = trim(substr{v, static_cast<uint32_t>(p - v)});
                // Once 32 values are held the scan goes on without storing, so the next entry
                // still starts in the right place.
                if (arg.size > 0 && values < kMaxValues) {
                    value_buffer[values++] = arg;
                    ++e.args_size;
                }
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                break;
            }
        }
        if (e.name.size > 0 && list.size < kMaxEntries) entry_buffer[list.size++] = e;
        if (p < end && *p == ';') ++p;
    }
    return list;
}

const xtextbox::tag_entry* xtextbox::find_entry(const tag_entry_list& list, const substr& name) {
    for (size_t i = 0; i < list.size; ++i)
        if (icompare(list.entries[i].name, name) == 0) return &list.entries[i];
    return nullptr;
}

namespace {
// A value as a NUL-terminated copy (values are short), for the C converters.
bool copyValue(const substr& v, char (&out)[64]) {
    // One byte is kept for the NUL, so 63 characters is the longest value accepted.
    if (v.size == 0 || v.size >= sizeof out) return false;
    std::memcpy(out, v.text, v.size);
    out[v.size] = 0;
    return true;
}
}  // namespace

namespace {
// Converts values until one is not a number; returns how many were taken.
template <typename T, typename Convert>
size_t readValues(const xtextbox::tag_entry& e, T* v, size_t max, Convert convert) {
    size_t n = 0;
    for (size_t i = 0; i < e.args_size && n < max; ++i) {
        char buf[64];
        // An empty or overlong value ends the list just as a non-number does, so the count covers
        // an unbroken run from the first argument.
        if (!copyValue(e.args[i], buf)) break;
        char* stop = nullptr;
        const T value = convert(buf, &stop);
        // Nothing consumed means no number; 3px still counts as 3.
        if (stop == buf) break;
        v[n++] = value;
    }
    return n;
}
}  // namespace

size_t xtextbox::read_list(const tag_entry& e, float* v, size_t max) {
    return readValues(e, v, max, [](const char* b, char** stop) { return std::strtof(b, stop); });
}

// Reads base 10 and stops at a decimal point, so 2.7 gives 2.
size_t xtextbox::read_list(const tag_entry& e, int32_t* v, size_t max) {
    return readValues(e, v, max, [](const char* b, char** stop) { return static_cast<int32_t>(std::strtol(b, stop, 10)); });
}
