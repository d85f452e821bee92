// The boot memory-card check: what the card test finds in each state of the
// slots, the formatting progress marks, and the check's answers in the game
// program (A goes on without a card, B checks again, X formats).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/save/xSaveGame.h"
#include "game/shell/zMain.h"
#include "game/shell/zMenu.h"
#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_host.h"

namespace {

namespace fs = std::filesystem;

class CardCheck : public ::testing::Test {
protected:
    void SetUp() override {
        CARDHostReset();
        xSGStartup();
    }
    void TearDown() override {
        xSGShutdown();
        CARDHostReset();
    }
    static void insert(int chan, const char* state) {
        CardImage img;
        ASSERT_TRUE(cardImageForState(state, img)) << state;
        CARDHostInsertImage(chan, img);
    }
};

TEST_F(CardCheck, EachCardStateGivesItsCode) {
    const struct {
        const char* slotA;  // "none", "device" or a card state
        const char* slotB;
        int32_t result, code, badCard;
    } kCases[] = {
        {"none", "none", 0, -3, 0},
        {"device", "none", 0, -2, 1},
        {"none", "device", 0, -2, 2},
        {"unformatted", "none", 0, -1, 1},
        {"none", "unformatted", 0, -1, 2},
        {"damaged", "none", 0, -5, 1},
        {"device", "card", 0, -2, 1},       // the card in B is not asked about
        {"unformatted", "card", 0, -1, 1},  // two cards: only the first is tested
    };
    for (const auto& c : kCases) {
        CARDHostReset();
        for (int chan = 0; chan < 2; ++chan) {
            const std::string what = chan ? c.slotB : c.slotA;
            if (what == "device") CARDHostInsertDevice(chan);
            else if (what != "none") insert(chan, what.c_str());
        }
        int32_t needed = 7, available = 7, files = 7;
        EXPECT_EQ(zMenuCardCheckStartup(&needed, &available, &files), c.result) << c.slotA << " " << c.slotB;
        EXPECT_EQ(needed, c.code) << c.slotA << " " << c.slotB;
        EXPECT_EQ(available, c.code);
        EXPECT_EQ(files, c.code);
        EXPECT_EQ(zMenuGetBadCard(), c.badCard) << c.slotA << " " << c.slotB;
    }
}

TEST_F(CardCheck, ARoomTestDecidesBetweenAGoodCardAndAFullOne) {
    const struct {
        const char* state;
        int32_t result;
    } kCases[] = {{"card", 0}, {"full", 1}};
    for (const auto& c : kCases) {
        CARDHostReset();
        insert(0, c.state);
        int32_t needed = -9, available = -9, files = -9;
        EXPECT_EQ(zMenuCardCheckStartup(&needed, &available, &files), c.result) << c.state;
        EXPECT_GT(needed, 0) << c.state;  // room figures, not an error code
        EXPECT_GE(available, 0) << c.state;
        EXPECT_EQ(c.result == 1, needed > available) << c.state;
        EXPECT_EQ(zMenuGetBadCard(), 1);
    }
}

TEST(CardCheckProgress, TheMarksGrowToEightAndNoFurther) {
    const struct {
        int32_t bytes, marks;
    } kCases[] = {{0, 0}, {-8192, 0}, {5119, 0}, {5120, 1}, {20480, 4}, {40959, 7}, {40960, 8}, {81920, 8},
                  {1 << 30, 8}};
    for (const auto& c : kCases) EXPECT_EQ(zMainMemCardProgressMarks(c.bytes), c.marks) << c.bytes;
}

// The game program on the demo disc, its card in slot A in a state, with
// input; true when it reached the first scene (its trace names it).
struct GameRun {
    bool played;
    fs::path card;
};
GameRun runGame(const std::string& name, const std::string& state, const std::string& input, int frames) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test_discs" / ("cardcheck." + name + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << input;
    const fs::path card = dir / "card-a.img";
    const std::string slot = state == "none" ? "none" : state + ":" + card.string();
    const std::string cmd = std::string(TEST_BUILD_DIR) + "/game/game --disc " + TEST_BUILD_DIR +
                            "/data/demodisc/disc --fast --frames " + std::to_string(frames) + " --input " +
                            (dir / "input.txt").string() + " --trace " + (dir / "trace.txt").string() +
                            " --card-a " + slot + " > " + (dir / "log.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    std::ifstream trace(dir / "trace.txt");
    const std::string text((std::istreambuf_iterator<char>(trace)), {});
    return {text.find(" DM01 ") != std::string::npos, card};
}

TEST(CardCheckProgram, TheAnswersOfTheCheck) {
    const struct {
        const char* name;
        const char* state;
        const char* input;
        bool played;
    } kCases[] = {
        {"wait", "none", "", false},                                       // no card: it waits
        {"a", "none", "200 pad 0 A\n204 pad 0 -\n", true},               // A: on without saving
        {"b", "none", "200 pad 0 B\n204 pad 0 -\n", false},              // B: checks again, still none
        {"x", "unformatted", "200 pad 0 X\n204 pad 0 -\n", true},        // X formats, then it passes
        {"xnone", "none", "200 pad 0 X\n204 pad 0 -\n", false},          // X does nothing without a card
    };
    // Once the check has ended, the logo movies play and Start on the title
    // screen begins the game.
    const std::string start = "700 pad 0 START\n704 pad 0 -\n";
    for (const auto& c : kCases) {
        const GameRun r = runGame(c.name, c.state, c.input + start, 900);
        EXPECT_EQ(r.played, c.played) << c.name;
        if (std::string(c.state) == "unformatted") {
            ASSERT_TRUE(CARDHostInsertFile(0, r.card.string()));
            ASSERT_NE(CARDHostImage(0), nullptr);
            EXPECT_TRUE(CARDHostImage(0)->formatted);
            CARDHostReset();
        }
        fs::remove_all(r.card.parent_path());
    }
}

}  // namespace
