#pragma once
// The values of a scene description's words: numbers, reals, float lists
// and ids of names.

#include <cstdint>
#include <string>

namespace objwrite {

// A whole integer (decimal, 0x hex, or negative down to -2^31) into 32 bits.
bool number(const std::string& s, uint32_t* v);
bool floatValue(const std::string& s, float* v);
// Exactly n comma-separated floats.
bool floats(const std::string& s, float* out, int n);
// An object name or a literal id written as 0x...
uint32_t idOf(const std::string& s);
// "0" names nothing; anything else is a name or a literal id.
uint32_t modelIdOf(const std::string& s);

}  // namespace objwrite
