/*
 * Pins the string hash to fixed values and checks its counted and continued forms. The hash
 * multiplies the running value by 131 and adds the next character, with lower case folded to
 * upper, in 32 bits. Stored ids depend on these exact results.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/util/xString.h"

namespace {

TEST(xStrHash, HandCheckedValues)
{
    struct Case
    {
        const char* text;
        // "ab" is 65 * 131 + 66 = 8581. The fold clears bit 0x20 and is not limited to letters:
        // '{' hashes as '[' and 0xE9 as 0xC9. The bytes count as unsigned, or the high ones would
        // give other values.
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

// Ids that packages and level data already store: they must never change.
TEST(xStrHash, KnownNames)
{
    struct Case
    {
        const char* text;
        uint32_t id;
    } cases[] = {
        {"BOOT", 0x08ECDA7Eu},          {"PLAT", 0x0ACC48B3u},
        {"MNU3", 0x0A65F00Fu},          {"MNU4", 0x0A65F010u},
        {"PICK", 0x0ACB8095u},          {"FONT", 0x09761067u},
        {"Wexley", 0x41067F86u},        {"game_object:text_box", 0x442E1337u},
        {"GAME_OBJECT:TEXT_BOX", 0x442E1337u}, {"SND_JUMP_01", 0xEAA99E9Cu},
        {"hb01_tree.dff", 0xDA030D28u}, {"{curly}|pipe|~tilde~", 0x13DAAF9Fu},
        {"\xff\xe0\x80 high", 0x852CC5BBu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xStrHash(c.text), c.id) << c.text;
}

TEST(xStrHash, LongNamesWrap)
{
    std::string name(200, 'z');
    // The sum passes 32 bits many times over; the id is what remains modulo 2^32.
    EXPECT_EQ(xStrHash(name.c_str()), 0x67596020u);
}

TEST(xStrHash, CountedAndContinued)
{
    EXPECT_EQ(xStrHash("abcdef", 0), 0u);
    // The count is an upper limit: a terminator before it ends the hash, as with "ab" and 10.
    EXPECT_EQ(xStrHash("abcdef", 3), xStrHash("abc"));
    EXPECT_EQ(xStrHash("ab", 10), xStrHash("ab"));
    // An id serves as the running value to go on from, so a prefix can be hashed once and joined
    // with many endings.
    EXPECT_EQ(xStrHashCat(xStrHash("NPC_"), "robot07"), xStrHash("NPC_robot07"));
    EXPECT_EQ(xStrHashCat(0, "abc"), xStrHash("abc"));
    EXPECT_EQ(xStrHashCat(1234u, ""), 1234u);
}

} // namespace
