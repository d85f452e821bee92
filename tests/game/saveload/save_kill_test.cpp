// A save killed at every call it makes to the card: the card on the host
// disk always keeps every other slot and the other programs' files as they
// were, and the slot being saved holds its old game or the new one, never
// neither. This program runs no threads, so its children may fork.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "game/asset/zAssetTypes.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zSaveLoad.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/card/card_host.h"
#include "tests/support/save_menu_fixture.h"

namespace {

namespace fs = std::filesystem;

// Exit status by which a child reports that the call hook stopped it. It must differ from the
// child's other statuses: 0 for a finished save, 1 for a failed one, 2 when the card image could
// not be inserted.
constexpr int kKilled = 77;
constexpr int kMaxCalls = 5000;

// The braces pick the vector's iterator-range constructor, because stream iterators do not convert
// to bytes. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Overwriting is needed because every round copies onto the same run image, and copy_file throws
// when the target exists otherwise.
void copyFile(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The result points into `img`, so it holds only while that image lives and its file entry stays
// in place. Null when no file has the name.
const CardImageFile* fileNamed(const CardImage& img, const std::string& name) {
    const int n = img.find(name.c_str());
    return n < 0 ? nullptr : &*img.files[size_t(n)];
}

std::string slotName(int slot) { return iSGMakeName(ISG_NAME_GAMEFILE, nullptr, slot); }

// The slot's progress as the card's slot list reads it, -1 when it does not load.
int32_t loadedProgress(int slot) {
    // A session that cannot be opened gives -2, which keeps it apart from the -1 of an empty or
    // unreadable slot.
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    if (!xsg) return -2;
    int32_t progress = -1;
    if (xSGTgtSelect(xsg, 0) > 0 && !xSGGameIsEmpty(xsg, slot)) {
        progress = xSGGameProgress(xsg, slot);
        xSGGameSet(xsg, slot);
        xSerial_svgame_register(xsg, XSG_MODE_LOAD);
        // The progress from the slot list counts only if the game itself loads as well: set-up,
        // processing and wrap-up must succeed in this order, and the first failure skips the rest.
        if (!(xSGSetup(xsg) && xSGProcess(xsg) && xSGWrapup(xsg) == 1)) progress = -1;
    }
    xSGDone(xsg);
    return progress;
}

class SaveKill : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
        xMath3Init();
        zAssetStartup();
        xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    }

    void SetUp() override {
        // The process id in the name keeps runs going on at the same time out of each other's
        // directory.
        dir_ = std::string(TEST_BUILD_DIR) + "/test_cards/savekill." + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        base_ = dir_ + "/before.img";
        // Another program's file beside ours.
        CardImage img;
        ASSERT_TRUE(cardImageForState("card", img));
        CardImageFile other;
        std::snprintf(other.stat.fileName, CARD_NAME_MAX, "%s", "another-program");
        std::memcpy(other.stat.gameCode, "QQQQ", 4);
        std::memcpy(other.stat.makerCode, "00", 2);
        other.stat.iconOffset = CARD_NO_OFFSET;
        other.stat.commentOffset = CARD_NO_OFFSET;
        other.data.assign(2 * img.sectorSize, 0x6B);
        // The length has to be taken before the move below empties `other`.
        other.stat.length = uint32_t(other.data.size());
        img.files[5] = std::move(other);
        std::string why;
        ASSERT_TRUE(cardImageSaveFile(base_, img, why)) << why;

        ConsoleInitMemorySystem(&MemoryFunctions);
        CARDHostReset();
        ASSERT_TRUE(CARDHostInsertFile(0, base_));
        xSGStartup();
        zSaveLoadInit();
        testmenu::MakeDiscWith({"DM01"});
        // Three saved games, told apart by their progress.
        for (int slot = 0; slot < 3; ++slot) {
            // Slots 0, 1 and 2 get 10, 11 and 12, the values the rounds below expect back.
            globals.spatulaCount = 10 + slot;
            saveSlot(slot);
        }
        // Shows that a good save reads back before the rounds rely on the same reader to judge
        // damaged ones.
        ASSERT_EQ(loadedProgress(1), 11);
        xSGShutdown();
        CARDHostReset();
        // The baseline is read after the shutdown and the card reset, and every round starts from
        // a copy of this file.
        before_ = readFile(base_);
        std::string whyParse;
        ASSERT_TRUE(cardImageParse(before_.data(), before_.size(), beforeImage_, whyParse)) << whyParse;
    }
    void TearDown() override {
        CARDHostSetCallHook(nullptr);
        xSGAutoSave_GetCache()->Discard();
        xSGShutdown();
        CARDHostReset();
        zSaveLoad_SetFrameHook(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Makes the menu's choices in order, card 0 and then the slot number as the first float, with
    // a frame hook that does nothing. Callers take a result of 1 as success.
    static int32_t saveSlot(int slot) {
        zSaveLoad_SetFrameHook([] {});
        const float card[4] = {0, 0, 0, 0}, game[4] = {float(slot), 0, 0, 0};
        zSaveLoad_DispatchCB(171, card);
        zSaveLoad_DispatchCB(172, game);
        return zSaveLoad_SaveGame();
    }

    std::string dir_, base_;
    std::vector<uint8_t> before_;
    CardImage beforeImage_;
};

// Round n forks a child that saves progress 42 into slot 1 and dies at its nth card call. The
// parent then examines the image the child left. The rounds end with the first child that finishes
// its save before reaching its stopping call.
TEST_F(SaveKill, ASaveStoppedAtAnyCardCallLosesNoOtherSlotOrFile) {
    const std::string run = dir_ + "/run.img";
    int killedAt = 0;
    bool finished = false;
    for (int stopAt = 1; stopAt <= kMaxCalls && !finished; ++stopAt) {
        copyFile(base_, run);
        // Empties the stdio buffers, so the child does not inherit pending output that could be
        // printed twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CARDHostReset();
            xSGShutdown();
            if (!CARDHostInsertFile(0, run)) ::_exit(2);
            xSGStartup();
            // Statics, because the hook captures nothing. Only children run these lines, each in
            // its own copy of the memory, so the count starts at 0 in every round.
            static int calls = 0;
            static int stop = 0;
            stop = stopAt;
            // Set after the insert and the start-up, so the count covers the save alone. _exit
            // skips destructors and exit handlers, as a sudden stop would.
            CARDHostSetCallHook([](int, const char*) {
                if (++calls == stop) ::_exit(kKilled);
            });
            globals.spatulaCount = 42;
            ::_exit(saveSlot(1) == 1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == kKilled || code == 0) << "stopped at call " << stopAt << ": " << code;
        finished = code == 0;
        // If the save makes n calls, rounds 1 to n are killed and round n + 1 finishes, so this
        // ends up as n, the count printed below.
        if (code == kKilled) killedAt = stopAt;

        // What the killed program left on the host disk.
        const std::vector<uint8_t> after = readFile(run);
        CardImage img;
        std::string why;
        ASSERT_TRUE(cardImageParse(after.data(), after.size(), img, why)) << "call " << stopAt << ": " << why;
        for (const std::string& name : {slotName(0), slotName(2), std::string("another-program")}) {
            const CardImageFile* was = fileNamed(beforeImage_, name);
            const CardImageFile* is = fileNamed(img, name);
            ASSERT_NE(is, nullptr) << name << " lost at call " << stopAt;
            EXPECT_EQ(is->data, was->data) << name << " changed at call " << stopAt;
            // Compares the whole record byte for byte, so a change in a field other than name or
            // length shows too.
            EXPECT_EQ(0, std::memcmp(&is->stat, &was->stat, sizeof is->stat)) << name << " at call " << stopAt;
        }

        // The next start finds every slot loading: slot 1 old or new.
        CARDHostReset();
        ASSERT_TRUE(CARDHostInsertFile(0, run));
        xSGStartup();
        EXPECT_EQ(loadedProgress(0), 10) << "call " << stopAt;
        EXPECT_EQ(loadedProgress(2), 12) << "call " << stopAt;
        const int32_t slot1 = loadedProgress(1);
        EXPECT_TRUE(slot1 == 11 || slot1 == 42) << "call " << stopAt << ": " << slot1;
        if (finished) {
            EXPECT_EQ(slot1, 42);
        }
        xSGShutdown();
        CARDHostReset();
        // The EXPECT checks do not leave the test, so this stops at the first bad call instead of
        // repeating the failure for the calls after it.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(finished) << "the save never ended within " << kMaxCalls << " card calls";
    EXPECT_GT(killedAt, 10);  // the save was stopped at many points
    std::printf("the save was stopped at each of its %d card calls\n", killedAt);
}

}  // namespace
