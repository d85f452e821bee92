/*
 * Checks and converts single words from text descriptions, with each converter requiring the whole
 * word to be used up so that trailing characters are refused rather than ignored. IdOf is the
 * exception: it reports no failure.
 */
#include "tools/common/text_values.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "tools/common/objasset_writer.h"

namespace tooltext {

bool SafeName(const std::string& s) {
    if (s.empty() || s.size() > 64 || s[0] == '.') return false;
    // The cast matters because isalnum is undefined for negative char values.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

bool Integer(const std::string& s, long long lo, long long hi, long long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtoll(s.c_str(), &end, 0);
    // The end pointer must reach the terminator, so "12x" fails. The value is stored even when the
    // range check then fails.
    return *end == '\0' && *v >= lo && *v <= hi;
}

bool Integer32(const std::string& s, long long lo, long long hi, uint32_t* v) {
    // Parsing into a local is what keeps the caller's value untouched on failure.
    long long n = 0;
    if (!Integer(s, lo, hi, &n)) return false;
    *v = uint32_t(n);
    return true;
}

bool Real(const std::string& s, float* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtof(s.c_str(), &end);
    // Words such as "inf" and "nan", and numbers too large for a float, parse but are stopped by
    // isfinite.
    return *end == '\0' && std::isfinite(*v);
}

bool Reals(const std::vector<std::string>& tok, size_t first, size_t count, float* out) {
    // The caller must make sure tok has first + count words. Values before a bad word are already
    // in out when this fails.
    for (size_t i = 0; i < count; ++i)
        if (!Real(tok[first + i], &out[i])) return false;
    return true;
}

uint32_t IdOf(const std::string& s) {
    // Only the prefix marks a number: "0x10" is id 16, while "10" is hashed as a name.
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) return uint32_t(std::strtoul(s.c_str(), nullptr, 16));
    return objwrite::nameId(s);
}

}  // namespace tooltext
