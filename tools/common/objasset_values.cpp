/*
 * Converts text words to numbers, float lists and ids through the tooltext helpers.
 */
#include "tools/common/objasset_values.h"

#include "tools/common/text_values.h"

namespace objwrite {

bool number(const std::string& s, uint32_t* v) { return tooltext::Integer32(s, -2147483648LL, 0xFFFFFFFFLL, v); }

bool floatValue(const std::string& s, float* v) { return tooltext::Real(s, v); }

bool floats(const std::string& s, float* out, int n) {
    std::string rest = s;
    for (int i = 0; i < n; ++i) {
        size_t comma = rest.find(',');
        // A comma must follow each part but the last, so for n = 3 both "1,2" and "1,2,3,4" are
        // refused, with the earlier floats already stored.
        if ((comma == std::string::npos) != (i == n - 1)) return false;
        if (!floatValue(rest.substr(0, comma), &out[i])) return false;
        if (comma != std::string::npos) rest = rest.substr(comma + 1);
    }
    return true;
}

uint32_t idOf(const std::string& s) { return tooltext::IdOf(s); }

uint32_t modelIdOf(const std::string& s) { return s == "0" ? 0 : idOf(s); }

}  // namespace objwrite
