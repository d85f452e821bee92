/*
 * Matches a state name against a pattern and collects the text it captures. Seq walks pattern and
 * name side by side and calls itself through Group and Exclusion for bracketed parts, each
 * reporting how much of the name it consumed. Captures go into one buffer shared by these nested
 * calls, so a failed branch has to roll the buffer and the stack of open captures back to where
 * they stood. The length of a run is settled beforehand from the pattern text that follows it.
 */
#include "engine/anim/xAnimPattern.h"

#include <cstring>

void xAnimCaptures::Reset() {
    end = 0;
    text[0] = 1;
}

bool xAnimCaptures::Append(const char* from, uint32_t count) {
    // The text, its zero and the end mark must all fit.
    if (end + count + 2 > kSize) return false;
    std::memcpy(text + end, from, count);
    end += count;
    // The new text overwrites the old end mark. Appending "ab" and then "c" leaves a, b, 0, c, 0,
    // 1 with end at 5.
    text[end++] = 0;
    text[end] = 1;
    return true;
}

// The mark must come from an earlier Mark() on this buffer; the texts before it are still intact
// and only the end mark is written again.
void xAnimCaptures::Restore(uint32_t mark) {
    end = mark;
    text[end] = 1;
}

// The cursor starts at zero. An empty capture comes back as an empty string, not null, and
// advances the cursor by one.
const char* xAnimCaptures::Next(uint32_t* cursor) const {
    if (*cursor >= end || text[*cursor] == 1) return nullptr;
    const char* s = text + *cursor;
    *cursor += uint32_t(std::strlen(s)) + 1;
    return s;
}

bool xAnimPatternHasSpecial(const char* item) { return std::strpbrk(item, "#+*?{}()<>|;") != nullptr; }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOpen(char c) { return c == '(' || c == '<'; }
bool IsClose(char c) { return c == ')' || c == '>'; }

// The closer matching the opener at `open`, or pe when the pattern ends first.
const char* Closer(const char* open, const char* pe) {
    int depth = 0;
    for (const char* p = open + 1; p < pe; ++p) {
        // Round and angle brackets share one depth count, so either kind of closer ends the
        // innermost open group.
        if (IsOpen(*p)) ++depth;
        else if (IsClose(*p) && depth-- == 0) return p;
    }
    return pe;
}

// The next separator at the group's own level in [p, pe), or pe.
const char* NextPart(const char* p, const char* pe, char separator) {
    // Separators inside nested groups are passed over: in "a(b|c)|d" the first one found is the
    // second bar.
    int depth = 0;
    for (; p < pe; ++p) {
        if (IsOpen(*p)) ++depth;
        else if (IsClose(*p)) --depth;
        else if (*p == separator && depth == 0) return p;
    }
    return pe;
}

// What ends the run of a * or +.
struct StopSet {
    static constexpr int kCapacity = 32;
    char chars[kCapacity];
    int count = 0;
    bool rest = false;  // the run takes the rest of the name

    void Add(char c) {
        if (count < kCapacity) chars[count++] = c;
    }
    bool Stops(char c) const {
        for (int i = 0; i < count; ++i) {
            const char s = chars[i];
            // Stop characters are pattern elements: # stands for any digit, and a wildcard stops
            // the run at once because it could match anything.
            if (c == s || (s == '#' && IsDigit(c)) || s == '*' || s == '+' || s == '?') return true;
        }
        return false;
    }
};

class Matcher {
public:
    Matcher(const char* pattern, xAnimCaptures* caps)
        : patEnd_(pattern + std::strlen(pattern)), caps_(caps) {}

    // Matches [p, pe) at s; the consumed length, or -1.
    int Seq(const char* p, const char* pe, const char* s);

    const char* patEnd() const { return patEnd_; }

private:
    static constexpr int kCaptureDepth = 8;

    void Stops(const char* after, const char* pe, StopSet* set) const;
    int Group(const char* open, const char* close, const char* s);
    int Exclusion(const char* open, const char* close, const char* s);

    const char* patEnd_;
    xAnimCaptures* caps_;
    // Where each open { began in the name, innermost last. Opens beyond the depth limit are only
    // counted in capOverflow_, so that their closers do not pop the start of an outer capture.
    const char* capStart_[kCaptureDepth];
    int capDepth_ = 0;
    int capOverflow_ = 0;
};

// Collects what may follow a run. Capture marks consume nothing and are skipped, so the next real
// element decides; before a group, each alternative contributes a character. For "*(_a|#)" the run
// stops at an underscore or a digit.
void Matcher::Stops(const char* after, const char* pe, StopSet* set) const {
    const char* q = after;
    while (q < pe && (*q == '{' || *q == '}')) ++q;
    if (q == pe) {
        // Last element of the whole pattern, or of an alternative or
        // exclusion part: the part's closer stops the run.
        if (pe == patEnd_) set->rest = true;
        else set->Add(*pe);
        return;
    }
    while (q < pe && (*q == '{' || *q == '}' || *q == '<' || *q == '>')) ++q;
    if (q == pe) {
        if (pe == patEnd_) set->rest = true;
        else set->Add(*pe);
        return;
    }
    if (*q != '(') {
        set->Add(*q);
        return;
    }
    const char* close = Closer(q, pe);
    for (const char* a = q + 1; a <= close;) {
        const char* ae = NextPart(a, close, '|');
        int depth = 0;
        for (const char* c = a; c < ae; ++c) {
            if (*c == '(') ++depth;
            else if (*c == ')') --depth;
            else if (depth == 0 && !std::strchr("{}<>", *c)) {
                set->Add(*c);
                break;
            }
        }
        a = ae + 1;
    }
}

// The first alternative that matches is final, even if the pattern after the group then fails:
// "(a|ab)c" does not match "abc".
int Matcher::Group(const char* open, const char* close, const char* s) {
    for (const char* a = open + 1;; ) {
        const char* ae = NextPart(a, close, '|');
        // An empty alternative never matches.
        if (ae > a) {
            const uint32_t mark = caps_->Mark();
            const int depth = capDepth_, overflow = capOverflow_;
            const int n = Seq(a, ae, s);
            if (n >= 0) return n;
            // Undo whatever the failed alternative captured before trying the next.
            caps_->Restore(mark);
            capDepth_ = depth;
            capOverflow_ = overflow;
        }
        if (ae >= close) return -1;
        a = ae + 1;
    }
}

// Returns the length consumed by the first part; the second only vetoes, and matching a prefix is
// enough for that. "<run#;run1>" rejects "run12" although the first part takes all of it.
int Matcher::Exclusion(const char* open, const char* close, const char* s) {
    const char* aEnd = NextPart(open + 1, close, ';');
    const uint32_t mark = caps_->Mark();
    const int depth = capDepth_, overflow = capOverflow_;
    const auto restore = [&] {
        caps_->Restore(mark);
        capDepth_ = depth;
        capOverflow_ = overflow;
    };
    const int n = Seq(open + 1, aEnd, s);
    if (n < 0) {
        restore();
        return -1;
    }
    if (aEnd < close) {
        const uint32_t kept = caps_->Mark();
        const int d2 = capDepth_, o2 = capOverflow_;
        const int m = Seq(aEnd + 1, close, s);
        // Captures made by the second part are dropped whether or not it matched; those of the
        // first part stay.
        caps_->Restore(kept);
        capDepth_ = d2;
        capOverflow_ = o2;
        if (m >= 0) {
            restore();
            return -1;
        }
    }
    return n;
}

// The name's terminating zero fails every test that would consume a character, so cur never moves
// past it.
int Matcher::Seq(const char* p, const char* pe, const char* s) {
    const char* cur = s;
    while (p < pe) {
        const char c = *p;
        switch (c) {
        case '#':
            // All digits are taken at once, so "#1" cannot match "11".
            if (!IsDigit(*cur)) return -1;
            while (IsDigit(*cur)) ++cur;
            ++p;
            break;
        case '?':
            if (!*cur) return -1;
            ++cur;
            ++p;
            break;
        case '+':
        case '*': {
            if (c == '+') {
                if (!*cur) return -1;
                ++cur;
            }
            StopSet set;
            // The run ends at the first stop character and never tries a later one: "walk*_end"
            // fails on "walk_a_end", because the star stops at the first underscore.
            Stops(p + 1, pe, &set);
            if (set.rest) cur += std::strlen(cur);
            else
                while (*cur && !set.Stops(*cur)) ++cur;
            ++p;
            break;
        }
        case '{':
            if (capDepth_ < kCaptureDepth) capStart_[capDepth_++] = cur;
            else ++capOverflow_;
            ++p;
            break;
        case '}':
            if (capOverflow_ > 0) --capOverflow_;
            else if (capDepth_ > 0) {
                const char* from = capStart_[--capDepth_];
                // A capture that does not fit is dropped without failing the match.
                caps_->Append(from, uint32_t(cur - from));
            }
            ++p;
            break;
        case '(': {
            const char* close = Closer(p, pe);
            const int n = Group(p, close, cur);
            if (n < 0) return -1;
            cur += n;
            // Without a closer the group extends to the end of this part.
            p = close < pe ? close + 1 : pe;
            break;
        }
        case '<': {
            const char* close = Closer(p, pe);
            const int n = Exclusion(p, close, cur);
            if (n < 0) return -1;
            cur += n;
            p = close < pe ? close + 1 : pe;
            break;
        }
        // A closer or separator met outside a group is compared as plain text.
        default:
            if (*cur != c) return -1;
            ++cur;
            ++p;
            break;
        }
    }
    return int(cur - s);
}

} // namespace

bool xAnimPatternMatch(const char* pattern, const char* name, xAnimCaptures* caps) {
    caps->Reset();
    Matcher m(pattern, caps);
    const int n = m.Seq(pattern, m.patEnd(), name);
    // A matching prefix is not enough. When this is false, caps may still hold text from the
    // partial match, so read it only after a success.
    return n >= 0 && name[n] == 0;
}
