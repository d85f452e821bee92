#pragma once
// Lists of state names: items separated by blanks, commas, tabs and line
// ends, taken one at a time into the front of the animation scratch buffer
// (items up to 1,019 characters; longer ones are cut).
#include <cstdint>

inline constexpr uint32_t kAnimItemMax = 1019;

// The first item of the list, then the following ones; null after the last.
char* xAnimListFirst(const char* list);
char* xAnimListNext();

template <typename F>
void xAnimForEachName(const char* list, F&& f) {
    if (!list) return;
    for (char* item = xAnimListFirst(list); item; item = xAnimListNext()) f(item);
}
