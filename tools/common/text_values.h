#pragma once
// Values in the tools' text descriptions: names that become file names,
// integers, reals and asset ids.
#include <cstdint>
#include <string>

namespace tooltext {

// Letters, digits, '_', '-' and '.', not starting with '.', at most 64
// characters: nothing that could lead a file out of its folder.
bool SafeName(const std::string& s);
// A whole integer (decimal or 0x hex) within [lo, hi].
bool Integer(const std::string& s, long long lo, long long hi, long long* v);
// A whole finite real.
bool Real(const std::string& s, float* v);
// 0x… is taken as written; anything else is a name, hashed to its id.
uint32_t IdOf(const std::string& s);

}  // namespace tooltext
