/*
 * Checks the checksum, tag text, random choice and weight helpers. The checksum is held against a
 * slow bit-by-bit version, reference_crc. The random helpers draw from one global seed, so the
 * tests set it with xsrand to make each draw repeatable.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/math/xMath.h"
#include "engine/util/xUtil.h"

namespace {

// Bit by bit, most significant first, as the check value is defined.
uint32_t reference_crc(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    // Reading the bytes as unsigned keeps those from 0x80 up from being sign-extended into a wrong
    // value.
    for (unsigned char byte : data)
    {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

uint32_t crc_of(const std::string& data)
{
    return xUtil_crc_update(xUtil_crc_init(), data.data(), static_cast<int>(data.size()));
}

TEST(Crc32, CheckValue)
{
    EXPECT_EQ(crc_of("123456789"), 0x0376E6E7u);
    EXPECT_EQ(crc_of(""), 0xFFFFFFFFu);
    // A negative length leaves the running value untouched.
    EXPECT_EQ(xUtil_crc_update(0x1234u, "abc", -1), 0x1234u);
}

TEST(Crc32, MatchesTheBitwiseDefinition)
{
    std::string data;
    for (int n = 0; n < 40; ++n)
    {
        EXPECT_EQ(crc_of(data), reference_crc(data)) << n;
        // The steps of 37 wrap at 256, giving 200, 237, 18 and so on, so that low and high bytes
        // both occur over lengths 0 to 39.
        data.push_back(static_cast<char>(n * 37 + 200));
    }
}

TEST(Crc32, UpdatesChain)
{
    const std::string whole = "The quick brown fox jumps over the lazy dog";
    uint32_t crc = xUtil_crc_init();
    crc = xUtil_crc_update(crc, whole.data(), 10);
    // The running value gets no final step, so it can be passed straight back in; cutting the text
    // after 10 bytes gives the same result as one pass.
    crc = xUtil_crc_update(crc, whole.data() + 10, static_cast<int>(whole.size()) - 10);
    EXPECT_EQ(crc, crc_of(whole));
}

TEST(xUtilStartup, CountsReferences)
{
    // The checks are relative to the first result because the count may not start at zero. The two
    // shutdowns balance the two startups.
    int first = xUtilStartup();
    EXPECT_EQ(xUtilStartup(), first + 1);
    EXPECT_EQ(xUtilShutdown(), first);
    EXPECT_EQ(xUtilShutdown(), first - 1);
}

TEST(IdTag, Modes)
{
    const uint32_t gdat = 'G' << 24 | 'D' << 16 | 'A' << 8 | 'T';
    struct Case
    {
        uint32_t tag;
        int mode;
        // Modes 4 and 5 reverse the bytes and 6 gives both orders; 9 and -1 fall back to the form
        // of mode 0. Unprintable bytes become '?', while a space is kept.
        const char* text;
    } cases[] = {
        {gdat, 0, "GDAT"},      {gdat, 4, "TADG"}, {gdat, 5, "TADG"},         {gdat, 6, "GDAT/TADG"},
        {gdat, 9, "GDAT"},      {gdat, -1, "GDAT"}, {0x01414243u, 1, "?ABC"}, {0x7F00FF20u, 2, "??? "},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(xUtil_idtag2string(c.tag, c.mode), c.text) << c.mode;
    const char* zero = xUtil_idtag2string(gdat, 0);
    xUtil_idtag2string(0x41414141u, 4);
    EXPECT_STREQ(zero, "GDAT"); // each mode keeps its own text
}

TEST(YesNo, CertaintiesDrawNothing)
{
    xsrand(99);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(xUtil_yesno(0.0f), 0);
        EXPECT_EQ(xUtil_yesno(1.0f), 1);
    }
    // Probabilities 0 and 1 are settled without a draw, so the 40 calls leave the seed at 99.
    EXPECT_EQ(rndseed, 99u);
    int yes = 0;
    for (int i = 0; i < 1000; ++i)
        yes += xUtil_yesno(0.25f);
    // A quarter of 1000 is 250, with a standard deviation of about 14, so the bounds lie some five
    // deviations away.
    EXPECT_GT(yes, 180);
    EXPECT_LT(yes, 320);
}

TEST(WeightAdjust, ScalesToTheTotal)
{
    float w[] = {-1.0f, 1.0f, 2.0f};
    // The weights are taken by absolute value: 1 + 1 + 2 = 4, so each is divided by 4 and the
    // negative one ends up positive.
    xUtil_wtadjust(w, 3, 1.0f);
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.5f);

    float zeros[] = {0.0f, -0.0f};
    // A sum of zero cannot be scaled to a total; the weights stay zero instead of turning into
    // NaN.
    xUtil_wtadjust(zeros, 2, 1.0f);
    EXPECT_EQ(zeros[0], 0.0f);
    EXPECT_EQ(zeros[1], 0.0f);
}

} // namespace

// Each pick takes one draw: the draw's place in [0, 1) gives the index, by
// equal shares without weights or by the running weight sum with them.
TEST(Choose, TheDrawPicksTheIndex) {
    const int values[4] = {10, 20, 30, 40};
    const float weights[4] = {0.5f, 0.0f, 0.25f, 0.25f};
    for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
        xsrand(seed);
        const float r = xurand();
        // Seeding again before each pick makes it see the same r that was read here. With r = 0.6
        // the equal shares give int(2.4) = 2, the value 30.
        xsrand(seed);
        EXPECT_EQ(xUtil_choose(values, 4, nullptr), values[int(r * 4.0f)]) << seed;
        xsrand(seed);
        // The running sums are 0.5, 0.5, 0.75 and 1, and the first to reach r wins, so 20, with
        // weight 0, is never picked.
        const int weighted = r <= 0.5f ? 10 : r <= 0.75f ? 30 : 40;
        EXPECT_EQ(xUtil_choose(values, 4, weights), weighted) << seed;
        xsrand(seed);
        EXPECT_EQ(xUtil_select(values, 4, weights), &values[weighted / 10 - 1]) << seed;
    }
    // Weights that do not reach the draw give the first element.
    const float none[4] = {0, 0, 0, 0};
    xsrand(5);
    // The case needs a draw above zero, because a sum of zero would already reach a draw of
    // exactly 0.
    if (xurand() > 0.0f) {
        xsrand(5);
        EXPECT_EQ(xUtil_choose(values, 4, none), 10);
    }
    // With nothing to pick from, the value form returns zero and the pointer form null.
    EXPECT_EQ(xUtil_choose<int>(nullptr, 4, nullptr), 0);
    EXPECT_EQ(xUtil_choose(values, 0, nullptr), 0);
    EXPECT_EQ(xUtil_select(values, -1), nullptr);
    const float floats[2] = {1.5f, 2.5f};
    for (int i = 0; i < 50; ++i) {
        const float f = xUtil_choose(floats, 2, nullptr);
        EXPECT_TRUE(f == 1.5f || f == 2.5f);
    }
}
