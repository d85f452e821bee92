/*
 * Checks comparison, case folding, token cutting, number parsing and character search on text. The
 * functions differ in how they find the end of their input: some stop at a terminator, others take
 * a counted substr or a byte count and must not read past it. S and sign are small helpers for the
 * counted forms and for results of which only the sign matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/xString.h"

namespace {

substr S(const char* text)
{
    // The substr points at the caller's text, which must not be null; its length leaves out the
    // terminator.
    return substr{text, static_cast<uint32_t>(std::strlen(text))};
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(xStricmp, FoldsOnlyLetters)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"_", "a", 1},
        {"", "", 0},       {"B", "a", 1},     {"a", "B", -1},   {"{", "[", 1},
    };
    // The results are exactly -1, 0 or 1. Letters fold to upper case, which puts '_' (0x5F) after
    // 'a', taken as 0x41; '{' and '[' stay different.
    for (const Case& c : cases)
        EXPECT_EQ(xStricmp(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(imemcmp, FoldsBySettingBitFive)
{
    EXPECT_EQ(imemcmp("HeLLo", "hello", 5), 0);
    EXPECT_EQ(imemcmp("[", "{", 1), 0); // 0x5B folds up to 0x7B
    // A zero byte does not end the comparison; the third byte still decides, and the result is the
    // plain difference.
    EXPECT_EQ(imemcmp("a\0b", "a\0c", 3), 'b' - 'c');
    EXPECT_EQ(imemcmp("abc", "abd", 2), 0);
}

TEST(icompare, CommonPartThenLength)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"ab", "AB", 0}, {"ab", "abc", -1}, {"abc", "AB", 1}, {"b", "abc", 1}, {"", "", 0}};
    // The shared length is compared first and the lengths only break a tie: "b" comes after "abc"
    // although it is shorter.
    for (const Case& c : cases)
        EXPECT_EQ(sign(icompare(S(c.a), S(c.b))), c.sign) << c.a << " vs " << c.b;
}

TEST(xStrupr, UpperCasesLettersOnly)
{
    char text[] = "abc_XYZ{}\xe9z";
    // The text is changed in place and the same pointer returned, so it has to be a writable array
    // and not a literal.
    EXPECT_EQ(xStrupr(text), text);
    EXPECT_STREQ(text, "ABC_XYZ{}\xe9Z");
}

TEST(xStrTok, CutsInPlace)
{
    char text[] = ",a,,b,";
    char* cursor = nullptr;
    std::vector<std::string> tokens;
    // The first call passes the text, later ones null to go on from the cursor. Runs of separators
    // count as one, so the empty pieces before a, between a and b, and after b give no tokens.
    for (char* t = xStrTok(text, ",", &cursor); t != nullptr; t = xStrTok(nullptr, ",", &cursor))
        tokens.emplace_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*cursor, 0);
    EXPECT_EQ(xStrTok(nullptr, ",", &cursor), nullptr);

    char last[] = "x y";
    EXPECT_STREQ(xStrTok(last, " ", &cursor), "x");
    EXPECT_STREQ(xStrTok(nullptr, " ", &cursor), "y");
    // After the last token the cursor rests on the terminator, so a further call finds nothing.
    EXPECT_EQ(cursor, last + 3);
}

TEST(xStrTokBuffer, CopiesTokensLeavingTheTextAlone)
{
    const char* text = "  one, two  ,three";
    // The call keeps its cursor, a pointer, at the front of the buffer and the token behind it.
    // Hence the alignment, and hence the need to pass the same buffer again. Each token is copied
    // out before the next call reuses the space.
    alignas(8) char buffer[64];
    std::vector<std::string> tokens;
    for (char* t = xStrTokBuffer(text, " ,", buffer, sizeof buffer); t != nullptr;
         t = xStrTokBuffer(nullptr, " ,", buffer, sizeof buffer))
        tokens.emplace_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_STREQ(text, "  one, two  ,three");
}

TEST(xStrTokBuffer, StopsAtTheBufferCapacity)
{
    const size_t cursor = sizeof(const char*);
    std::vector<char> buffer(cursor + 5 + 8, '#'); // room for 4 characters and the zero, then a guard
    const char* text = "abcdefgh ij";
    char* t = xStrTokBuffer(text, " ", buffer.data(), cursor + 5);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "abcd");
    for (size_t i = cursor + 5; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '#') << i;
    // The rest of the long token is passed over, not returned as the next one.
    EXPECT_STREQ(xStrTokBuffer(nullptr, " ", buffer.data(), cursor + 5), "ij");
    EXPECT_EQ(xStrTokBuffer(nullptr, " ", buffer.data(), cursor + 5), nullptr);
    // Room for the cursor alone leaves no byte for even a terminator, so nothing is returned.
    EXPECT_EQ(xStrTokBuffer(text, " ", buffer.data(), cursor), nullptr);
}

TEST(xStrParseFloatList, Lists)
{
    struct Case
    {
        const char* text;
        int max;
        // Parsing stops at a character it cannot use, so "1 x 2" gives 1 alone. Only a lower-case
        // e starts an exponent: "1e2" is 100, but "1E-3" gives 1 and -3. A sign may stand apart
        // from its digits.
        std::vector<float> values;
    } cases[] = {
        {"[1, -2.5 (3)]", 8, {1.0f, -2.5f, 3.0f}},
        {"1 x 2", 8, {1.0f}},
        {"1E-3", 8, {1.0f, -3.0f}},
        {"{4.5f; +6 : 1e2}", 8, {4.5f, 6.0f, 100.0f}},
        {"1 2 3 4", 2, {1.0f, 2.0f}},
        {"-  7", 8, {-7.0f}},
        {"", 8, {}},
        {"0x1A", 8, {0.0f}},
    };
    for (const Case& c : cases)
    {
        float out[8] = {};
        std::string before = c.text;
        ASSERT_EQ(xStrParseFloatList(out, c.text, c.max), static_cast<int>(c.values.size())) << c.text;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], c.values[i]) << c.text << " #" << i;
        EXPECT_EQ(before, c.text);
    }
    float out[2];
    EXPECT_EQ(xStrParseFloatList(out, nullptr, 2), 0);
    ASSERT_EQ(xStrParseFloatList(out, "-0", 2), 1);
    // Negative zero compares equal to zero, so the sign bit has to be looked at directly.
    EXPECT_TRUE(std::signbit(out[0]));
}

TEST(atox, HexDigits)
{
    uint32_t digits = 99;
    EXPECT_EQ(atox(S("1fZ"), digits), 0x1Fu);
    EXPECT_EQ(digits, 2u);
    // At most eight digits are read, as many as fill 32 bits; the ninth is ignored.
    EXPECT_EQ(atox(S("123456789"), digits), 0x12345678u);
    EXPECT_EQ(digits, 8u);
    EXPECT_EQ(atox(substr{"ABCDEF", 3}, digits), 0xABCu);
    EXPECT_EQ(digits, 3u);
    digits = 42;
    // Null text gives 0 and leaves the digit count as it was, at 42.
    EXPECT_EQ(atox(substr{nullptr, 4}, digits), 0u);
    EXPECT_EQ(digits, 42u);
}

TEST(find_char, WalksTheSetByItsLength)
{
    const char* hello = "hello";
    // The result is the first character of the text found anywhere in the set: 'l' at index 2,
    // although "lo" also matches later ones.
    EXPECT_EQ(find_char(S(hello), S("lo")), hello + 2);
    EXPECT_EQ(find_char(S(hello), S("z")), nullptr);
    EXPECT_EQ(find_char(S(hello), substr{"zo", 0}), nullptr);
    EXPECT_EQ(find_char(substr{hello, 2}, S("l")), nullptr);

    // A long set with no terminator: only its counted characters are members.
    char set[14];
    std::memset(set, 'x', sizeof set);
    set[12] = 'h';
    set[13] = 'e';
    // The 'h' sits at index 12, so a count of 12 leaves it out and a count of 13 takes it in.
    EXPECT_EQ(find_char(S(hello), substr{set, 12}), nullptr);
    EXPECT_EQ(find_char(S(hello), substr{set, 13}), hello);
    EXPECT_EQ(find_char(S(hello), substr{nullptr, 3}), nullptr);
}

} // namespace
