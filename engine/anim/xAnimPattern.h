#pragma once
// The name patterns with which transitions name their source states:
//   #  one or more digits        ?  any one character
//   *  a run up to what follows  +  one character, then as *
//   (a|b)  the first alternative that matches a prefix
//   <a;b>  a, unless b also matches at the same place
//   {...}  captures the text matched between the marks
// Matching never backtracks.
#include <cstdint>

// Captured texts, each zero-terminated, ended by a byte of value 1. What
// does not fit is not kept.
struct xAnimCaptures {
    static constexpr uint32_t kSize = 128;
    char text[kSize];
    uint32_t end;  // where the end mark lies

    void Reset();
    bool Append(const char* from, uint32_t count);
    uint32_t Mark() const { return end; }
    void Restore(uint32_t mark);
    // The capture at *cursor (advanced past it), or null after the last.
    const char* Next(uint32_t* cursor) const;
};

// True when the item holds any pattern character.
bool xAnimPatternHasSpecial(const char* item);
// True when the pattern consumes the whole name; captures go to caps (reset first).
bool xAnimPatternMatch(const char* pattern, const char* name, xAnimCaptures* caps);
