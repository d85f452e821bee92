#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sdk/card/card.h"
#include "sdk/card/card_host.h"
#include "sdk/host/host_data_dir.h"
#include "sdk/host/host_options.h"

namespace {

struct EnvCase {
    const char* what;
    const char* xdg;   // null: unset
    const char* home;  // null: unset
    const char* dataDir;
    std::string expect;
};

void SetOrUnset(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

TEST(HostDataDir, FollowsTheBaseDirectoriesAndTheOption) {
    const std::string saveXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string saveHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const EnvCase cases[] = {
        {"XDG_DATA_HOME", "/x/data", "/home/u", "", "/x/data/platformer"},
        {"no XDG_DATA_HOME", nullptr, "/home/u", "", "/home/u/.local/share/platformer"},
        {"empty XDG_DATA_HOME", "", "/home/u", "", "/home/u/.local/share/platformer"},
        {"relative XDG_DATA_HOME is ignored", "rel/data", "/home/u", "", "/home/u/.local/share/platformer"},
        {"--data-dir wins", "/x/data", "/home/u", "/elsewhere", "/elsewhere"},
        {"--data-dir without any", nullptr, nullptr, "mine", "mine"},
    };
    for (const EnvCase& c : cases) {
        SetOrUnset("XDG_DATA_HOME", c.xdg);
        SetOrUnset("HOME", c.home);
        HostOptions o;
        o.dataDir = c.dataDir;
        HostSetOptions(o);
        EXPECT_EQ(HostDataDir(), c.expect) << c.what;
        EXPECT_EQ(HostDefaultCardImage(), c.expect + "/card-a.img") << c.what;
    }
    setenv("XDG_DATA_HOME", saveXdg.c_str(), 1);
    if (saveXdg.empty()) unsetenv("XDG_DATA_HOME");
    setenv("HOME", saveHome.c_str(), 1);
    HostSetOptions(HostOptions{});
}

// Slot A holds the data folder's card; slot B stays empty unless a card is
// named. The card library takes its slots from the options once per process,
// so each case runs in a process of its own.
// Starts the card library with a data folder and slot B's choice: exits 0
// when slot A is the folder's card and slot B answers `slotB`.
[[noreturn]] void StartCardsAndCheck(const std::string& dir, const char* cardB, int32_t slotB) {
    HostOptions o;
    o.dataDir = dir;
    o.cardB = cardB;
    HostSetOptions(o);
    CARDInit();
    int32_t mem = 0;
    int32_t sector = 0;
    const bool a = CARDProbeEx(0, &mem, &sector) == CARD_READY;
    const bool b = CARDProbeEx(1, &mem, &sector) == slotB;
    // Formatting writes the image where slot A keeps it.
    static char work[40960];
    CARDMount(0, work, nullptr);
    const bool written = CARDFormat(0) == CARD_READY && std::filesystem::is_regular_file(dir + "/card-a.img") &&
                         !std::filesystem::exists(dir + "/card-b.img");
    std::exit(a && b && written ? 0 : 1);
}

TEST(HostDataDir, SlotAUsesItAndSlotBIsEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = std::string(TEST_BUILD_DIR) + "/test-out/data-dir";
    const struct {
        const char* cardB;
        int32_t slotB;
    } cases[] = {{"", CARD_NO_CARD}, {"device", CARD_WRONG_DEVICE}};
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        EXPECT_EXIT(StartCardsAndCheck(dir, c.cardB, c.slotB), ::testing::ExitedWithCode(0), "") << c.cardB;
    }
}

// A slot given a folder or a device holds no card, and nothing is written
// beside it (a save renames a new image over its name).
[[noreturn]] void InsertNotAFile(const std::string& path) {
    HostOptions o;
    o.cardA = path;
    HostSetOptions(o);
    CARDInit();
    int32_t mem = 0;
    int32_t sector = 0;
    const bool empty = CARDProbeEx(0, &mem, &sector) == CARD_NO_CARD;
    std::exit(empty && !std::filesystem::exists(path + ".lock") ? 0 : 1);
}

TEST(HostDataDir, ACardThatIsNotAFileIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = std::string(TEST_BUILD_DIR) + "/test-out/card-not-a-file";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    EXPECT_EXIT(InsertNotAFile(dir), ::testing::ExitedWithCode(0), "card image .* is not a file");
    EXPECT_EXIT(InsertNotAFile("/dev/null"), ::testing::ExitedWithCode(0), "card image /dev/null is not a file");
}

}  // namespace
