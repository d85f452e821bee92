#pragma once
// Values in the tools' text descriptions: names that become file names,
// integers, reals and asset ids.
#include <cstdint>
#include <string>
#include <vector>

namespace tooltext {

// Letters, digits, '_', '-' and '.', not starting with '.', at most 64
// characters: nothing that could lead a file out of its folder.
bool SafeName(const std::string& s);
// A whole integer (decimal or 0x hex) within [lo, hi].
bool Integer(const std::string& s, long long lo, long long hi, long long* v);
// The same kept as a 32-bit field, a negative value as its two's complement;
// [lo, hi] lies within -2^31 and 2^32 - 1. `v` is left alone when false.
bool Integer32(const std::string& s, long long lo, long long hi, uint32_t* v);
// A whole finite real.
bool Real(const std::string& s, float* v);
// `count` whole finite reals, the words of `tok` from `first` on.
bool Reals(const std::vector<std::string>& tok, size_t first, size_t count, float* out);
// 0x… is taken as written; anything else is a name, hashed to its id.
uint32_t IdOf(const std::string& s);

}  // namespace tooltext
