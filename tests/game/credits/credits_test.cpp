// The credits roll over assets our credits writer makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/credits/xCM.h"
#include "tests/support/engine_env.h"
#include "tests/support/event_scene_fixture.h"
#include "tools/common/credits_writer.h"

namespace {

// The call runs during static initialisation, before any test, so the heap stands when the first
// test needs it. The pointer is kept so that the call has a place to run at namespace scope;
// GoogleTest owns the environment.
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new engineenv::Heap);

// Turns a credits text into asset bytes. A refusal fails the test with the writer's reason but
// does not stop it, so the caller then goes on with whatever was written.
std::vector<uint8_t> credits(const std::string& text) {
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_TRUE(toolcredits::WriteCredits(text, &out, &why)) << why;
    return out;
}

// Collects what one walk at time t reports, in the order of the calls. The lambda captures
// nothing, so it can serve as a plain callback, and the vector travels through the context
// pointer. Copying a record copies its text pointers and not the characters, so callers hold the
// asset in a local while they read them.
std::vector<xCMshown> shownAt(float t, const std::vector<uint8_t>& asset, int32_t* result = nullptr) {
    std::vector<xCMshown> seen;
    const int32_t r = xCMwalk(t, asset.data(), uint32_t(asset.size()),
                              [](const xCMshown& e, void* c) { static_cast<std::vector<xCMshown>*>(c)->push_back(e); },
                              &seen);
    if (result) *result = r;
    return seen;
}

// Three overlapping entries, one per preset: preset 0 lives from 2 to 6 seconds, preset 1 from 3
// to 7 and preset 2 from 4 to 5. The section moves an entry from y 0.9 to 0.1 and fades it over
// the first and last quarter of its life. In a text, \s stands for a space.
const char* kRoll =
    "credits 30\n"
    "section 0.9 0.1 0 0.25 0.75 1\n"
    "text 0 1 0 FFFFFFFF 20 24 0.8 0.1\n"
    "text 3 1 0.05 FFD000FF 16 20 0.3 0.08 FFFFFFFF 16 20 0.3 0.08\n"
    "picture LOGO 0.1 0.2 0.3 0.25\n"
    "entry 0 2 6 Made\\swith\\sour\\sown\\stools\n"
    "entry 1 3 7 Lead Everyone\n"
    "entry 2 4 5 -\n";

TEST(Credits, AnEntryFadesInAndOutOverItsLifeWhileItMoves) {
    const std::vector<uint8_t> asset = credits(kRoll);
    struct Case {
        float t;
        bool shown;
        float alpha, y;
    };
    // The first entry lives 4 seconds. At 2.5 it is 0.125 through its life, halfway through the
    // fade that ends at 0.25, so alpha is 0.5 and y is 0.9 - 0.8 * 0.125 = 0.8. Both ends count as
    // shown, with alpha 0.
    const Case cases[] = {
        {1.9f, false, 0, 0},    {2.0f, true, 0.0f, 0.9f}, {2.5f, true, 0.5f, 0.8f}, {3.0f, true, 1.0f, 0.7f},
        {4.0f, true, 1.0f, 0.5f}, {5.0f, true, 1.0f, 0.3f}, {5.5f, true, 0.5f, 0.2f}, {6.0f, true, 0.0f, 0.1f},
        {6.1f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        bool found = false;
        for (const xCMshown& e : shownAt(c.t, asset)) {
            // Other entries are live at some of these times; kind 0 picks out the first one.
            if (e.kind != 0) continue;
            found = true;
            EXPECT_NEAR(e.alpha, c.alpha, 1e-5f);
            EXPECT_NEAR(e.y, c.y, 1e-5f);
            ASSERT_NE(e.text[0], nullptr);
            EXPECT_STREQ(e.text[0], "Made with our own tools");
            EXPECT_EQ(e.text[1], nullptr);
        }
        EXPECT_EQ(found, c.shown);
    }
    // Two columns and a picture, each in its own window.
    const std::vector<xCMshown> at45 = shownAt(4.5f, asset);
    // 4.5 lies inside all three lives, and the records come in the order of the entries.
    ASSERT_EQ(at45.size(), 3u);
    EXPECT_EQ(at45[1].kind, 3u);
    EXPECT_STREQ(at45[1].text[0], "Lead");
    EXPECT_STREQ(at45[1].text[1], "Everyone");
    EXPECT_EQ(at45[2].kind, 4u);
}

TEST(Credits, AWalkReportsWhetherTheTimeLiesInTheRoll) {
    const std::vector<uint8_t> asset = credits(kRoll);
    struct Case {
        float t;
        int32_t result;
    };
    // Both ends of the roll belong to it. At 0 no entry is live yet and the result is still 1, so
    // it tells about the time and not about what was shown.
    for (const Case& c : {Case{-0.1f, 0}, Case{0, 1}, Case{30, 1}, Case{30.01f, 0}}) {
        int32_t r = -1;
        shownAt(c.t, asset, &r);
        EXPECT_EQ(r, c.result) << c.t;
    }
    std::vector<uint8_t> other = asset;
    other[3] ^= 1;  // another magic: nothing at all
    int32_t r = -1;
    EXPECT_TRUE(shownAt(3.0f, other, &r).empty());
    EXPECT_EQ(r, 0);
}

TEST(Credits, DamagedSizesIndicesAndTextsAreLeftOutWithoutReadingPastTheAsset) {
    const std::vector<uint8_t> good = credits(kRoll);
    // Writes a word with its highest byte first, the byte order of the asset.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // Sizes in bytes: 24 before the section, 56 for the section's head and 76 for each preset, so
    // the first entry starts at 24 + 56 + 228 = 308.
    const size_t section = 24, presets = 3, firstEntry = section + 56 + 76 * presets;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cutTo;  // 0: the whole asset
        size_t shownAt4_5;
    };
    // A bad preset index costs just that entry, so two of the three remain at 4.5. A wrong size or
    // preset count costs the whole section, because the places of the entries depend on it.
    const Case cases[] = {
        {"section size 0", section, 0, 0, 0},
        {"section size past the asset", section, 1u << 30, 0, 0},
        {"entry size 0", firstEntry, 0, 0, 0},
        {"entry preset out of range", firstEntry + 4, 7, 0, 2},
        {"total size past the asset, the asset cut in the middle of the section", 20, 1u << 20, firstEntry + 30, 0},
        {"preset count past the section", section + 52, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        put32(bad, c.at, c.value);
        if (c.cutTo) bad.resize(c.cutTo);
        EXPECT_EQ(shownAt(4.5f, bad).size(), c.shownAt4_5);
    }
    // A text that runs to the asset's end without its NUL is no text.
    std::vector<uint8_t> unended = good;
    // The text's offset counts from the start of the asset, not from its entry.
    const uint32_t textAt = (uint32_t(unended[firstEntry + 16]) << 24) | (uint32_t(unended[firstEntry + 17]) << 16) |
                            (uint32_t(unended[firstEntry + 18]) << 8) | unended[firstEntry + 19];
    // Keeps "Made" and drops the rest with its NUL. The total, section and entry sizes are then
    // set to match the new end, so the unended text is the one thing wrong. The first entry now
    // covers everything to the end, which is why one record is seen, with a null text.
    unended.resize(textAt + 4);
    put32(unended, 20, uint32_t(unended.size()));
    put32(unended, section, uint32_t(unended.size() - section));
    put32(unended, firstEntry, uint32_t(unended.size() - firstEntry));
    const std::vector<xCMshown> seen = shownAt(4.5f, unended);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text[0], nullptr);
}

TEST(Credits, TheRollStopsOnTheFrameThatReachesItsTotalAndTellsItsParent) {
    MiniScene scene;
    xBase* parent = scene.add(0x1234, 30);
    const std::vector<uint8_t> asset = credits(kRoll);
    xCMstart(asset.data(), uint32_t(asset.size()), 5.0f, parent);
    EXPECT_EQ(xCMtime(), 0.0f);  // the start time is not used
    int frames = 0;
    // The frame limit makes a roll that never ends fail the test instead of hanging it.
    while (xCMdata() && frames < 10000) {
        xCMupdate(1.0f / 60.0f);
        ++frames;
    }
    // Adds the same float steps as the roll does, since rounding can make the sum reach 30 on a
    // frame other than 1800.
    float sum = 0.0f;
    int expected = 0;
    while (sum < 30.0f) {
        sum += 1.0f / 60.0f;
        ++expected;
    }
    EXPECT_EQ(frames, expected);
    // 10000 is the time reported while no roll is running.
    EXPECT_EQ(xCMtime(), 10000.0f);
    ASSERT_EQ(receivedLog().size(), 1u);
    EXPECT_EQ(receivedLog()[0].to, 0x1234u);
    EXPECT_EQ(receivedLog()[0].event, 530u);
    // A start without an asset leaves the roll idle.
    xCMstart(nullptr, 0u, 0.0f, parent);
    EXPECT_EQ(xCMdata(), nullptr);
    EXPECT_EQ(xCMtime(), 10000.0f);
}

TEST(Credits, TheWriterRefusesWhatItCannotWrite) {
    // In order: no text, a section before the credits line, an entry with no section, an entry
    // naming a preset that was not given, an unknown text kind, an entry that ends before it
    // starts, a length that is no number and an unknown word.
    const char* bad[] = {"", "section 0 1 0 0 1 1\n", "credits 5\nentry 0 1 2 x\n", "credits 5\nsection 0 1 0 0 1 1\nentry 0 1 2 x\n",
                         "credits 5\nsection 0 1 0 0 1 1\ntext 9 1 0 FFFFFFFF 1 1 1 1\n",
                         "credits 5\nsection 0 1 0 0 1 1\ntext 0 1 0 FFFFFFFF 1 1 1 1\nentry 0 3 2 x\n", "credits x\n",
                         "credits 5\nbogus\n"};
    for (const char* text : bad) {
        std::vector<uint8_t> out;
        std::string why;
        EXPECT_FALSE(toolcredits::WriteCredits(text, &out, &why)) << text;
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
