/*
 * Tests the matching of names against patterns, the text that braces capture on the way, and the
 * check for special characters in a string. A table of pattern, name and expected result covers
 * the matching rules; the capture tests read the list back through Captured. The remaining tests
 * pin the fixed limits, where a match may still hold while captures are dropped, or fail because a
 * stop character found no room.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/xAnimPattern.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

class Pattern : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Pattern, Matches) {
    xAnimCaptures caps;
    EXPECT_EQ(xAnimPatternMatch(GetParam().pattern, GetParam().name, &caps), GetParam().match)
        << GetParam().pattern << " on " << GetParam().name;
}

// The whole name has to be used up, so Idle# refuses Idle01x. A * may take nothing while + needs a
// character, and the part after ; in angle brackets excludes names the first part accepts. An
// empty alternative does not match, so (|A)B refuses B. An unclosed group still works, and a
// closing bracket without an opening one stands for itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    ::testing::Values(MatchCase{"Idle#", "Idle01", true}, MatchCase{"Idle#", "Idle10", true},
                      MatchCase{"Idle#", "Idle", false}, MatchCase{"Idle#", "Idle01x", false},
                      MatchCase{"*01", "Hit01", true}, MatchCase{"*01", "Land01", true},
                      MatchCase{"*01", "Hit02", false}, MatchCase{"(Run|Land)#", "Run02", true},
                      // No backtracking: Land is taken, then # meets R.
                      MatchCase{"(Land|LandRun)#", "LandRun01", false},
                      MatchCase{"(LandRun|Land)#", "LandRun01", true},
                      MatchCase{"<Jump*;JumpApex>", "JumpStart01", true},
                      MatchCase{"<Jump*;JumpApex>", "JumpApex01", false}, MatchCase{"<Idle#>", "Idle3", true},
                      MatchCase{"?dle01", "Idle01", true}, MatchCase{"?", "", false},
                      MatchCase{"+01", "X01", true}, MatchCase{"+", "", false}, MatchCase{"*", "", true},
                      MatchCase{"*#", "Walk12", true}, MatchCase{"*(Run|Walk)#", "FastWalk2", true},
                      MatchCase{"((A|B)C|D)x", "BCx", true}, MatchCase{"((A|B)C|D)x", "Dx", true},
                      MatchCase{"(|A)B", "AB", true}, MatchCase{"(|A)B", "B", false},
                      MatchCase{"Idle)", "Idle)", true}, MatchCase{"(A|B", "B", true},
                      MatchCase{"idle#", "Idle01", false}));

std::vector<std::string> Captured(const xAnimCaptures& caps) {
    std::vector<std::string> out;
    // The cursor starts at 0 and Next moves it on until it returns null. The strings are copied,
    // so they do not depend on caps being left alone.
    uint32_t cursor = 0;
    while (const char* c = caps.Next(&cursor)) out.push_back(c);
    return out;
}

TEST(PatternCaptures, InOrder) {
    xAnimCaptures caps;
    ASSERT_TRUE(xAnimPatternMatch("{Idle}0{#}", "Idle03", &caps));
    // The 0 is matched outside the braces, so the second capture is 3 and not 03.
    EXPECT_EQ(Captured(caps), (std::vector<std::string>{"Idle", "3"}));
    ASSERT_TRUE(xAnimPatternMatch("{*}Stop", "RunStop", &caps));
    // caps is used again here, and Idle and 3 are gone: a match starts its list afresh.
    EXPECT_EQ(Captured(caps), (std::vector<std::string>{"Run"}));
}

TEST(PatternCaptures, AFailedAlternativeDropsItsCaptures) {
    xAnimCaptures caps;
    ASSERT_TRUE(xAnimPatternMatch("({A}X|{A}Y)", "AY", &caps));
    // {A}X captures A before it fails at Y. If that capture were kept, A would appear twice.
    EXPECT_EQ(Captured(caps), (std::vector<std::string>{"A"}));
    ASSERT_TRUE(xAnimPatternMatch("<{Jump}*;JumpApex>", "JumpUp", &caps));
    EXPECT_EQ(Captured(caps), (std::vector<std::string>{"Jump"}));
}

TEST(PatternCaptures, StopsAtTheListsRoom) {
    // 200 characters cannot be kept in the 128-byte list: dropped, the
    // match still holds, and a short capture after it is kept.
    const std::string name = std::string(200, 'a') + "b";
    xAnimCaptures caps;
    ASSERT_TRUE(xAnimPatternMatch("{*}{b}", name.c_str(), &caps));
    EXPECT_EQ(Captured(caps), (std::vector<std::string>{"b"}));
    // Many small captures fill it up to the end mark and no further.
    std::string pattern, many;
    for (int i = 0; i < 80; ++i) {
        pattern += "{x}";
        many += "x";
    }
    ASSERT_TRUE(xAnimPatternMatch(pattern.c_str(), many.c_str(), &caps));
    // 63 captures take 126 of the 128 bytes; a 64th would leave no room for the end mark.
    EXPECT_EQ(Captured(caps).size(), 63u);  // 2 bytes each, end mark last
}

TEST(PatternCaptures, DeepCapturesStopAtTheirLimit) {
    xAnimCaptures caps;
    ASSERT_TRUE(xAnimPatternMatch("{{{{{{{{{{A}}}}}}}}}}", "A", &caps));
    // Ten nested captures are asked for and eight are kept, yet the match itself succeeds.
    EXPECT_EQ(Captured(caps).size(), 8u);
}

TEST(PatternStops, ManyAlternativesAfterAStar) {
    // Each alternative lends its first character to the run's stop set,
    // which holds 32 of them.
    std::string pattern = "*(";
    for (char c = 'A'; c <= 'Z'; ++c) pattern += std::string(1, c) + "1|";
    for (char c = 'a'; c <= 'z'; ++c) pattern += std::string(1, c) + "1|";
    pattern += "91)";
    xAnimCaptures caps;
    // A to Z and a to f fill the 32 places, so the star stops at B and the group takes B1.
    EXPECT_TRUE(xAnimPatternMatch(pattern.c_str(), "xxxB1", &caps));
    EXPECT_FALSE(xAnimPatternMatch(pattern.c_str(), "xxxz1", &caps));  // z is past the stop set's room
}

TEST(PatternSpecial, Characters) {
    for (const char* s : {"Idle#", "*", "+", "?", "{a}", "(a|b)", "<a;b>", "a|b", "a;b", "a)"})
        EXPECT_TRUE(xAnimPatternHasSpecial(s)) << s;
    EXPECT_FALSE(xAnimPatternHasSpecial("Idle01"));
}

}  // namespace
