/*
 * Compares text without regard to case, reads lists of floats and hex numbers, and searches
 * counted text. Two case foldings are in use: xStricmp and xStrupr change ASCII letters only,
 * while imemcmp, and icompare through it, use a cheaper bit rule that also merges some
 * punctuation. The float list reader finds each run of number characters itself and leaves only
 * the conversion to the library.
 */
#include "engine/util/xString.h"

#include <charconv>
#include <cmath>

namespace {
unsigned char upper_ascii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}

unsigned char fold_lower(unsigned char c)
{
    // Sets 0x20 wherever 0x40 is set: 'A' (0x41) becomes 0x61, but '[' (0x5B) also becomes '{'
    // (0x7B), so those two compare equal here and not in xStricmp.
    return static_cast<unsigned char>(c | ((c >> 1) & 0x20));
}

bool is_list_separator(char c)
{
    switch (c)
    {
    case '\t':
    case ' ':
    case '[':
    case ']':
    case '{':
    case '}':
    case '(':
    case ')':
    case '+':
    case ',':
    case ':':
    case ';':
        return true;
    default:
        return false;
    }
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_number_char(char c)
{
    // Signs are left out, so "1-2" reads as 1 and then -2. The 'f' lets "1.5f" pass as one run;
    // conversion stops before it.
    return is_digit(c) || c == '.' || c == 'E' || c == 'e' || c == 'f';
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The run is converted where it stands, so the caller's text is never written.
float parse_run(const char* first, const char* last)
{
    // Stays 0 when the run has a digit but does not start as a number, such as "e5".
    double value = 0.0;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return HUGE_VALF;
    return static_cast<float>(value);
}
} // namespace

int xStricmp(const char* a, const char* b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && *pb != 0 && upper_ascii(*pa) == upper_ascii(*pb))
    {
        ++pa;
        ++pb;
    }
    // Both strings must be non-null. If just one has ended, its zero byte sorts lower, so "ab"
    // comes before "abc".
    if (*pa == 0 && *pb == 0)
        return 0;
    return upper_ascii(*pa) < upper_ascii(*pb) ? -1 : 1;
}

char* xStrupr(char* text)
{
    for (char* p = text; p != nullptr && *p != 0; ++p)
        *p = static_cast<char>(upper_ascii(static_cast<unsigned char>(*p)));
    return text;
}

// Returns how many values were stored, at most max. Reading ends quietly at the first thing that
// is not a number: "1, 2, abc" stores two values and returns 2.
int xStrParseFloatList(float* values, const char* text, int max)
{
    if (text == nullptr)
        return 0;
    int count = 0;
    const char* p = text;
    while (count < max)
    {
        while (*p != 0 && is_list_separator(*p))
            ++p;
        if (*p == 0)
            return count;
        bool negative = false;
        if (*p == '-')
        {
            negative = true;
            ++p;
            // Blanks may stand between the minus and its number, so "- 3" gives -3.
            while (*p == ' ' || *p == '\t')
                ++p;
        }
        const char* start = p;
        bool hasDigit = false;
        for (; is_number_char(*p); ++p)
            hasDigit = hasDigit || is_digit(*p);
        if (!hasDigit)
            return count;
        float value = parse_run(start, p);
        values[count++] = negative ? -value : value;
    }
    return count;
}

int imemcmp(const void* a, const void* b, size_t count)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
    {
        int diff = fold_lower(pa[i]) - fold_lower(pb[i]);
        if (diff != 0)
            return diff;
    }
    return 0;
}

int icompare(const substr& a, const substr& b)
{
    // Only the shared length is compared first; if that ties, the shorter text sorts first.
    uint32_t common = a.size < b.size ? a.size : b.size;
    int diff = imemcmp(a.text, b.text, common);
    if (diff != 0)
        return diff;
    if (a.size < b.size)
        return -1;
    return a.size == b.size ? 0 : 1;
}

uint32_t atox(const substr& text, uint32_t& digits)
{
    if (text.text == nullptr)
        return 0;
    digits = 0;
    uint32_t value = 0;
    // Eight hex digits fill the 32-bit value, so reading stops there. "1Fg" gives 0x1F with digits
    // 2; a digits of 0 tells "no number" from a real zero.
    for (uint32_t i = 0; i < text.size && i < 8; ++i)
    {
        int d = hex_digit(text.text[i]);
        if (d < 0)
            break;
        value = (value << 4) | static_cast<uint32_t>(d);
        ++digits;
    }
    return value;
}

const char* find_char(const substr& text, const substr& set)
{
    if (text.text == nullptr || set.text == nullptr || set.size == 0)
        return nullptr;
    // The outer loop walks the text, so the result is the earliest position holding a character of
    // the set, whatever the set's order.
    for (uint32_t i = 0; i < text.size && text.text[i] != 0; ++i)
    {
        for (uint32_t k = 0; k < set.size && set.text[k] != 0; ++k)
        {
            if (text.text[i] == set.text[k])
                return text.text + i;
        }
    }
    return nullptr;
}
