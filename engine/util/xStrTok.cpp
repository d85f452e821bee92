/*
 * Splits text into tokens in two ways, both skipping leading delimiters and resuming from a cursor
 * when text is null. xStrTok writes zeros into the text and returns pointers into it;
 * xStrTokBuffer copies each token into the caller's buffer, which also carries the cursor. One
 * buffer must therefore be kept for the whole run of calls.
 */
#include <array>
#include <cstring>

#include "engine/util/xString.h"

namespace {
// The terminating zero always counts as a delimiter.
struct DelimiterSet
{
    std::array<bool, 256> member{};

    explicit DelimiterSet(const char* delimiters)
    {
        // Lets the token loops stop at the end of the text without a separate test.
        member[0] = true;
        for (const char* d = delimiters; d != nullptr && *d != 0; ++d)
            member[static_cast<unsigned char>(*d)] = true;
    }

    bool operator()(char c) const
    {
        return member[static_cast<unsigned char>(c)];
    }
};

const char* skip_delimiters(const char* p, const DelimiterSet& isDelimiter)
{
    while (*p != 0 && isDelimiter(*p))
        ++p;
    return p;
}
} // namespace

char* xStrTok(char* text, const char* delimiters, char** cursor)
{
    if (text == nullptr)
        text = *cursor;
    if (text == nullptr)
        return nullptr;
    DelimiterSet isDelimiter(delimiters);
    char* p = text + (skip_delimiters(text, isDelimiter) - text);
    if (*p == 0)
    {
        *cursor = p;
        // The cursor stays on the terminating zero, so further calls with null text keep returning
        // null.
        return nullptr;
    }
    char* token = p;
    while (!isDelimiter(*p))
        ++p;
    if (*p != 0)
    {
        *p = 0;
        *cursor = p + 1;
    }
    else
    {
        *cursor = p;
    }
    return token;
}

char* xStrTokBuffer(const char* text, const char* delimiters, void* buffer, size_t bufferSize)
{
    const size_t cursorSize = sizeof(const char*);
    if (buffer == nullptr || bufferSize <= cursorSize)
        return nullptr;
    auto* bytes = static_cast<char*>(buffer);
    const char* p = text;
    // The cursor is copied bytewise because the buffer need not be aligned for a pointer.
    if (p == nullptr)
        std::memcpy(&p, bytes, cursorSize);
    if (p == nullptr)
        return nullptr;

    DelimiterSet isDelimiter(delimiters);
    p = skip_delimiters(p, isDelimiter);
    char* out = bytes + cursorSize;
    // One byte is held back for the terminator: 16 bytes with an 8-byte pointer leave room for 7
    // characters.
    const size_t room = bufferSize - cursorSize - 1;
    size_t copied = 0;
    for (; !isDelimiter(*p); ++p)
    {
        if (copied < room)
            out[copied++] = *p;
    }
    out[copied] = 0;
    if (*p != 0)
        ++p;
    std::memcpy(bytes, &p, cursorSize);
    return copied != 0 ? out : nullptr;
}
