// Text routines over arbitrary bytes: config lines and names come from disc data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/xString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the input into a delimiter set and a text.
    size_t split = data[0] % 8;
    if (split + 1 > size)
        split = size - 1;
    std::string delimiters(reinterpret_cast<const char*>(data + 1), split);
    delimiters = delimiters.c_str();
    std::string text(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);

    float values[16];
    xStrParseFloatList(values, text.c_str(), 16);

    std::vector<char> cut(text.begin(), text.end());
    cut.push_back(0);
    char* cursor = nullptr;
    for (char* t = xStrTok(cut.data(), delimiters.c_str(), &cursor); t != nullptr;
         t = xStrTok(nullptr, delimiters.c_str(), &cursor))
    {
    }

    alignas(8) char buffer[sizeof(const char*) + 6];
    for (char* t = xStrTokBuffer(text.c_str(), delimiters.c_str(), buffer, sizeof buffer); t != nullptr;
         t = xStrTokBuffer(nullptr, delimiters.c_str(), buffer, sizeof buffer))
    {
    }

    // Counted strings are not terminated: copy them to exact-size blocks.
    std::vector<char> counted(text.begin(), text.end());
    std::vector<char> set(delimiters.begin(), delimiters.end());
    substr s = {counted.data(), static_cast<uint32_t>(counted.size())};
    substr d = {set.data(), static_cast<uint32_t>(set.size())};
    find_char(s, d);
    uint32_t digits = 0;
    atox(s, digits);
    icompare(s, d);
    xStrHash(text.c_str());
    xStrHash(counted.data(), counted.size());
    xStricmp(text.c_str(), delimiters.c_str());
    return 0;
}
