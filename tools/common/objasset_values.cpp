#include "tools/common/objasset_values.h"

#include "tools/common/objasset_writer.h"

#include <cstdlib>

namespace objwrite {

bool number(const std::string& s, uint32_t* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 0);
    if (*end != '\0' || n < -2147483648LL || n > 0xFFFFFFFFLL) return false;
    *v = uint32_t(n);
    return true;
}

bool floatValue(const std::string& s, float* v) {
    char* end = nullptr;
    *v = std::strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

bool floats(const std::string& s, float* out, int n) {
    std::string rest = s;
    for (int i = 0; i < n; ++i) {
        size_t comma = rest.find(',');
        if ((comma == std::string::npos) != (i == n - 1)) return false;
        if (!floatValue(rest.substr(0, comma), &out[i])) return false;
        if (comma != std::string::npos) rest = rest.substr(comma + 1);
    }
    return true;
}

uint32_t idOf(const std::string& s) {
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) return uint32_t(std::strtoul(s.c_str(), nullptr, 16));
    return nameId(s);
}

uint32_t modelIdOf(const std::string& s) { return s == "0" ? 0 : idOf(s); }

}  // namespace objwrite
