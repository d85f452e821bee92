#pragma once
// An RRGGBBAA colour written as eight hexadecimal digits, as the tools take it.
#include <cstdint>
#include <string>

namespace tooltext {

// False unless `text` is exactly eight hexadecimal digits.
inline bool ParseRgba(const std::string& text, uint32_t* rgba) {
    if (text.size() != 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    *rgba = v;
    return true;
}

}  // namespace tooltext
