// Model parameter lists: named values as text, read from a model-information
// asset's list. Every record is checked against the list's length.
#include "engine/math/xMath.h"
#include "engine/util/xString.h"
#include "game/entity/zEnt.h"

#include <cstdlib>

namespace {

// Builds the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters.
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The value text of the record named by the hash, or null. A record that
// runs past the list, or whose text has no end inside it, ends the search.
const char* find(const xModelAssetParam* param, uint32_t size, const char* name) {
    if (!param || !name) return nullptr;
    const uint32_t hash = xStrHash(name);
    const auto* p = reinterpret_cast<const uint8_t*>(param);
    // Eight bytes is the smallest record, so the hash and the word length can be read before the
    // full length is known.
    for (uint32_t at = 0; at + 8 <= size;) {
        // A word length of 2 makes a 16-byte record, with 11 bytes from offset 5 for the text and
        // its NUL.
        const uint32_t length = 8 + 4 * uint32_t(p[at + 4]);
        // Subtracting cannot wrap, because the loop condition keeps at below size.
        if (length > size - at) return nullptr;
        const char* text = reinterpret_cast<const char*>(p + at + 5);
        bool ended = false;
        for (uint32_t i = 0; i < length - 5 && !ended; ++i) ended = text[i] == '\0';
        if (!ended) return nullptr;
        // The first of several records with the same hash wins. Its text is already known to end
        // inside the record, so callers can treat it as a C string.
        if (be32(p + at) == hash) return text;
        at += length;
    }
    return nullptr;
}

}  // namespace

// The result points into the list itself, or is def, so it is valid only as long as they are.
const char* zParamGetString(const xModelAssetParam* param, uint32_t size, char* tok, const char* def) {
    const char* text = find(param, size, tok);
    return text ? text : def;
}
const char* zParamGetString(const xModelAssetParam* param, uint32_t size, const char* tok, const char* def) {
    // The cast selects the overload that does the work; without it this function would call
    // itself. The name is only read.
    return zParamGetString(param, size, const_cast<char*>(tok), def);
}

int32_t zParamGetInt(const xModelAssetParam* param, uint32_t size, char* tok, int32_t def) {
    const char* text = find(param, size, tok);
    // The default covers a missing record only: text that does not start with a number gives 0.
    return text ? int32_t(std::atoi(text)) : def;
}
int32_t zParamGetInt(const xModelAssetParam* param, uint32_t size, const char* tok, int32_t def) {
    return zParamGetInt(param, size, const_cast<char*>(tok), def);
}

float zParamGetFloat(const xModelAssetParam* param, uint32_t size, char* tok, float def) {
    const char* text = find(param, size, tok);
    return text ? xatof(text) : def;
}
float zParamGetFloat(const xModelAssetParam* param, uint32_t size, const char* tok, float def) {
    return zParamGetFloat(param, size, const_cast<char*>(tok), def);
}

int32_t zParamGetFloatList(const xModelAssetParam* param, uint32_t size, char* tok, int32_t count, const float* def,
                           float* result) {
    // The defaults go in before the search, so they stand when the name is missing. With a null
    // def, result is not filled first.
    for (int32_t i = 0; def && i < count; ++i) result[i] = def[i];
    const char* text = find(param, size, tok);
    return (text && count > 0) ? xStrParseFloatList(result, text, count) : 0;
}
int32_t zParamGetFloatList(const xModelAssetParam* param, uint32_t size, const char* tok, int32_t count,
                           const float* def, float* result) {
    return zParamGetFloatList(param, size, const_cast<char*>(tok), count, def, result);
}

int32_t zParamGetVector(const xModelAssetParam* param, uint32_t size, char* tok, xVec3 def, xVec3* result) {
    *result = def;
    const char* text = find(param, size, tok);
    if (!text) return 0;
    // Parsing into a temporary lets only the numbers found replace the default: "1 2" sets x and
    // y, keeps def.z and returns 2.
    float v[3];
    const int32_t n = xStrParseFloatList(v, text, 3);
    if (n > 0) result->x = v[0];
    if (n > 1) result->y = v[1];
    if (n > 2) result->z = v[2];
    return n;
}
int32_t zParamGetVector(const xModelAssetParam* param, uint32_t size, const char* tok, xVec3 def, xVec3* result) {
    return zParamGetVector(param, size, const_cast<char*>(tok), def, result);
}
