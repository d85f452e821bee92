#pragma once

#include <cstddef>
#include <cstdint>

// A counted text, not necessarily terminated; routines also stop at a zero byte.
struct substr
{
    const char* text;
    uint32_t size;
};

// Name ids: h = h * 131 + folded byte, where a byte with both 0x20 and 0x40 set
// loses 0x20. Ids in the packages were made this way and must match exactly.
uint32_t xStrHash(const char* text);
uint32_t xStrHash(const char* text, size_t count);
uint32_t xStrHashCat(uint32_t hash, const char* text);

// Cuts text in place; the cursor is kept by the caller between calls.
char* xStrTok(char* text, const char* delimiters, char** cursor);

// Leaves text untouched. The buffer starts with the stored cursor, followed by
// the token characters; bufferSize counts the whole buffer, and a longer token
// is cut to fit (the cursor still moves past all of it).
char* xStrTokBuffer(const char* text, const char* delimiters, void* buffer, size_t bufferSize);

int xStricmp(const char* a, const char* b);
char* xStrupr(char* text);
int xStrParseFloatList(float* values, const char* text, int max);

int imemcmp(const void* a, const void* b, size_t count);
int icompare(const substr& a, const substr& b);
uint32_t atox(const substr& text, uint32_t& digits);
const char* find_char(const substr& text, const substr& set);
