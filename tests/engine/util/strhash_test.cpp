#include <gtest/gtest.h>

#include <string>

#include "engine/util/xString.h"

namespace {

// The folding rule restated: bytes in 0x60-0x7F and 0xE0-0xFF drop by 0x20.
uint32_t reference_hash(const std::string& s)
{
    uint64_t h = 0;
    for (unsigned char c : s)
    {
        unsigned folded = (c >= 0x60 && c <= 0x7F) || c >= 0xE0 ? c - 0x20u : c;
        h = (h * 131u + folded) % 0x100000000ull;
    }
    return static_cast<uint32_t>(h);
}

TEST(xStrHash, HandCheckedValues)
{
    struct Case
    {
        const char* text;
        uint32_t id;
    } cases[] = {
        {"", 0u},          {"A", 65u},          {"a", 65u},           {"ab", 8581u},
        {"abc", 1124178u}, {"ABC", 0x112752u}, {"aBc", 1124178u},    {"box", 1143063u},
        {"Box", 0x117117u}, {"a{b", 1127452u}, {"A[B", 1127452u},    {"`", 0x40u},
        {"\x7f", 0x5Fu},   {"\xe9", 0xC9u},    {"\xc9", 0xC9u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xStrHash(c.text), c.id) << c.text;
}

TEST(xStrHash, KnownNamesMatchTheRule)
{
    const char* names[] = {"BOOT", "PLAT", "MNU3", "MNU4", "PICK", "FONT", "Wexley", "game_object:text_box",
                           "SND_JUMP_01", "hb01_tree.dff", "{curly}|pipe|~tilde~", "\xff\xe0\x80 high"};
    for (const char* name : names)
        EXPECT_EQ(xStrHash(name), reference_hash(name)) << name;
    EXPECT_EQ(xStrHash("game_object:text_box"), xStrHash("GAME_OBJECT:TEXT_BOX"));
}

TEST(xStrHash, LongNamesWrap)
{
    std::string name(200, 'z');
    EXPECT_EQ(xStrHash(name.c_str()), reference_hash(name));
}

TEST(xStrHash, CountedAndContinued)
{
    EXPECT_EQ(xStrHash("abcdef", 0), 0u);
    EXPECT_EQ(xStrHash("abcdef", 3), xStrHash("abc"));
    EXPECT_EQ(xStrHash("ab", 10), xStrHash("ab"));
    EXPECT_EQ(xStrHashCat(xStrHash("NPC_"), "robot07"), xStrHash("NPC_robot07"));
    EXPECT_EQ(xStrHashCat(0, "abc"), xStrHash("abc"));
    EXPECT_EQ(xStrHashCat(1234u, ""), 1234u);
}

} // namespace
