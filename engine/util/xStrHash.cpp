/*
 * Hashes names without regard to ASCII letter case, stopping at a zero byte or the count; null
 * text leaves the hash as it was.
 */
#include "engine/util/xString.h"

namespace {
uint32_t fold(unsigned char c)
{
    // 'a' (0x61) becomes 0x41, while '1' (0x31) lacks 0x40 and stays.
    return static_cast<uint32_t>(c - (c & (c >> 1) & 0x20));
}

uint32_t hash_bytes(uint32_t h, const char* text, size_t count)
{
    if (text == nullptr)
        return h;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < count && p[i] != 0; ++i)
        h = h * 131u + fold(p[i]);
    return h;
}
} // namespace

uint32_t xStrHash(const char* text)
{
    return hash_bytes(0, text, SIZE_MAX);
}

uint32_t xStrHash(const char* text, size_t count)
{
    return hash_bytes(0, text, count);
}

uint32_t xStrHashCat(uint32_t hash, const char* text)
{
    return hash_bytes(hash, text, SIZE_MAX);
}
