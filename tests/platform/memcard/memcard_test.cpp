/*
 * Exercises the iSG save calls against host-side memory cards that the tests insert, pull, keep
 * busy or edit as images. The fixture resets the card host and starts the save system before each
 * test; most tests then insert a card image, open a session and check the outcome both through
 * that session and in the card image itself. The card goes in before the session is opened,
 * because opening it through the fixture also makes a target active. Card changes reach the tests
 * through a callback that writes two file-level variables. The longest test repeats one save and
 * pulls the card at a different host call each time.
 */
#include "platform/memcard/iSaveGame.h"
#include "sdk/card/card_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Kept at file level because onChange ignores its context pointer; SetUp clears both, so a change
// in one test is not counted in the next.
int changes = 0;
en_CHGCODE lastChange = ISG_CHG_NONE;
void onChange(void*, en_CHGCODE code) {
    ++changes;
    lastChange = code;
}

class MemCard : public ::testing::Test {
protected:
    // TearDown ends whatever session this holds. A test that ends it early must set it to null or
    // to a new session, or it would be ended twice.
    st_ISGSESSION* s = nullptr;
    void SetUp() override {
        CARDHostReset();
        iSGStartup();
        changes = 0;
        lastChange = ISG_CHG_NONE;
    }
    // The session is ended before the save system it belongs to is shut down.
    void TearDown() override {
        if (s) iSGSessionEnd(s);
        iSGShutdown();
        CARDHostReset();
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. An unknown state
    // name therefore marks the test as failed but still returns an image.
    static CardImage state(const char* name) {
        CardImage img;
        EXPECT_TRUE(cardImageForState(name, img));
        return img;
    }
    // The target counts the cards present, not the slots, so 0 is the first card found. An earlier
    // session in s is overwritten without being ended; end it first.
    st_ISGSESSION* begin(int32_t target = 0) {
        s = iSGSessionBegin(nullptr, onChange, 0);
        EXPECT_EQ(iSGTgtSetActive(s, target), 1);
        return s;
    }
    // Bytes step by 13 and wrap at 256: seed 5 gives 5, 18, 31 and so on. As 13 is odd, values
    // repeat only after 256 bytes, and two patterns with different seeds differ at every position,
    // so one save cannot pass for another.
    static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 13);
        return v;
    }
    const char* name(int n) { return iSGMakeName(ISG_NAME_GAMEFILE, nullptr, n); }
    // Gives an empty vector when the file is missing or the load fails. The buffer has the size
    // the save layer reports, which is rounded up, so callers check that it is long enough and
    // compare just the bytes they saved.
    std::vector<uint8_t> load(int n) {
        int32_t size = iSGFileSize(s, name(n));
        if (size <= 0) return {};
        std::vector<uint8_t> buf(static_cast<size_t>(size));
        if (!iSGLoadFile(s, name(n), buf.data(), 0)) return {};
        return buf;
    }
    // Adds a file the card holds for another program.
    static void addForeignFile(CardImage& img, const char* fileName) {
        // The game code is what sets this file apart from our own saves. It goes in the first free
        // entry, and if the card's file table is full, nothing is added and no failure is raised.
        CardImageFile f;
        std::strcpy(f.stat.fileName, fileName);
        std::memcpy(f.stat.gameCode, "QQQQ", 4);
        std::memcpy(f.stat.makerCode, "01", 2);
        f.stat.iconOffset = 64;
        f.stat.commentOffset = 0;
        f.data.assign(3 * 8192, 0x5A);
        f.stat.length = uint32_t(f.data.size());
        for (auto& slot : img.files)
            if (!slot) {
                slot = f;
                return;
            }
    }
};

TEST_F(MemCard, MessagesReadExactlyAsWritten) {
    const char* expected[] = {
        "No current error",
        "No operation in async queue",
        "Too many async ops queued simultaneously",
        "Init Failed",
        "Unable to access Save Game Directory",
        "Access Error - no card ?!? (eg yanked out)",
        "Access Error - no room on card (file handles free bytes, etc)",
        "Access Error - card is damaged or something bad",
        "Access Error - file being loaded appears to be corrupt (I-Level)",
        "Access Error - general problem",
        "Save Error - Not enough free space to save file",
        "Save Error - during initalization (async queue)",
        "Save Error - during write",
        "Save Error - opening file",
        "Load Error - during initalization (async queue)",
        "Load Error - during read",
        "Load Error - opening file",
        "Target problem (general error)",
        "Target Error - media removed or changed",
        "Target Error - Not ready for I/O (unformatted?)",
        "Operation encountered unknown error",
    };
    // The position in the table is the error code. Codes beyond either end, here 21 and -1, fall
    // back to the last message.
    for (int code = 0; code <= 20; ++code) EXPECT_STREQ(iSGErrorMessage(code), expected[code]) << code;
    EXPECT_STREQ(iSGErrorMessage(21), expected[20]);
    EXPECT_STREQ(iSGErrorMessage(-1), expected[20]);
    st_ISGSESSION* ses = iSGSessionBegin(nullptr, nullptr, 0);
    char text[128];
    // Set by hand, so the message lookup can be checked without a card or a failing save.
    ses->lastError = ISG_ERR_SAVE_WRITE;
    EXPECT_EQ(iSGOpError(ses, text), ISG_ERR_SAVE_WRITE);
    EXPECT_STREQ(text, "Save Error - during write");
    iSGSessionEnd(ses);
}

TEST_F(MemCard, NamesAndHeaderArea) {
    EXPECT_STREQ(iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 0), "Wexley00");
    EXPECT_STREQ(iSGMakeName(ISG_NAME_GAMEFILE, nullptr, 2), "Wexley02");
    EXPECT_STREQ(iSGMakeName(en_NAMEGEN_TYPE(0), nullptr, 2), "");
    // 24576 is 3 x 8192, the three blocks that each save spends ahead of its data.
    EXPECT_EQ(iSGHeaderAreaSize(8192), 24576u);
}

// Target numbers follow the cards present, in slot order. With a card in slot 1 alone, target 0 is
// slot 1 and target 1 does not exist (-1). Once slot 0 is filled, target 0 becomes slot 0 within
// the same session, so a target number does not stay tied to one card.
TEST_F(MemCard, TargetsFollowTheCardsPresent) {
    CARDHostInsertImage(1, state("card"));
    st_ISGSESSION* ses = iSGSessionBegin(nullptr, nullptr, 0);
    int32_t slots = 0;
    EXPECT_EQ(iSGTgtCount(ses, &slots), 1);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(iSGTgtPhysSlotIdx(ses, 0), 1);
    EXPECT_EQ(iSGTgtPhysSlotIdx(ses, 1), -1);
    CARDHostInsertImage(0, state("card"));
    EXPECT_EQ(iSGTgtPhysSlotIdx(ses, 0), 0);
    EXPECT_EQ(iSGTgtPhysSlotIdx(ses, 1), 1);
    iSGSessionEnd(ses);
}

struct StateCase {
    const char* state;  // "none", "device" or a card state
    int32_t bits;
};

// Some states share their bits: a full card reads like one with room, and a wrong device reads
// like an empty slot. Telling those apart takes the room check and iSGCheckForWrongDevice.
TEST_F(MemCard, CardStatesTable) {
    const StateCase cases[] = {
        {"card", 0xF},
        {"unformatted", 0x5},
        {"damaged", 0x1000001},
        {"foreign", 0x4000005},
        {"bigsector", 0x8000001},
        {"full", 0xF},
        {"none", 0x1000000},
        {"device", 0x1000000},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.state);
        // SetUp ran once for the whole table, so each row has to clear the previous row's card
        // itself.
        CARDHostReset();
        std::string st = c.state;
        if (st == "device") CARDHostInsertDevice(0);
        else if (st != "none") CARDHostInsertImage(0, state(c.state));
        st_ISGSESSION* ses = iSGSessionBegin(nullptr, nullptr, 0);
        EXPECT_EQ(iSGTgtState(ses, 0), c.bits);
        iSGSessionEnd(ses);
    }
}

TEST_F(MemCard, BusyAnswersAreWaitedOut) {
    CARDHostInsertImage(0, state("card"));
    // The card is made busy again before opening, saving and loading, so each of the three has to
    // wait for itself.
    CARDHostSetBusy(0, 5);
    begin();
    CARDHostSetBusy(0, 3);
    std::vector<uint8_t> data = pattern(3000, 5);
    ASSERT_EQ(iSGSaveFile(s, name(2), data.data(), 3000, 0, "x"), 1);
    CARDHostSetBusy(0, 4);
    std::vector<uint8_t> back = load(2);
    // An ASSERT, since the comparison below would read past the end of a shorter buffer.
    ASSERT_GE(back.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

TEST_F(MemCard, WrongDeviceIsFound) {
    CARDHostInsertImage(0, state("card"));
    // The answer is the slot of the wrong device, or -1 when there is none; an ordinary card does
    // not count.
    EXPECT_EQ(iSGCheckForWrongDevice(), -1);
    CARDHostInsertDevice(1);
    EXPECT_EQ(iSGCheckForWrongDevice(), 1);
}

TEST_F(MemCard, FormatMakesAnUnformattedCardUsable) {
    CARDHostInsertImage(0, state("unformatted"));
    begin();
    int32_t out = 0;
    EXPECT_EQ(iSGTgtFormat(s, 0, &out), 1);
    EXPECT_EQ(out, 1);
    // The same session sees the formatted card at once: the state goes from 0x5 to the 0xF of an
    // ordinary card.
    EXPECT_EQ(iSGTgtState(s, 0), 0xF);
}

TEST_F(MemCard, SavingFiftyThousandBytesMakesTenBlocksAndReadsBack) {
    CARDHostInsertImage(0, state("card"));
    begin();
    std::vector<uint8_t> data = pattern(50000, 1);
    // 50000 bytes round up to 7 blocks of 8192 (57344). With the 24576 bytes in front, the file
    // takes 81920 bytes, or 10 blocks.
    ASSERT_EQ(iSGSaveFile(s, name(1), data.data(), int32_t(data.size()), 0, "01.02.2003 04:05:06"), 1);
    EXPECT_EQ(iSGPollStatus(s), 1);
    const CardImage* img = CARDHostImage(0);
    int n = img->find("Wexley01");
    ASSERT_GE(n, 0);
    const CardImageFile& f = *img->files[n];
    EXPECT_EQ(f.data.size(), 81920u);
    EXPECT_EQ(img->blocksUsed(), 10u);
    // Two 32-byte texts open the file: the game title, then the label passed to iSGSaveFile. That
    // is why the comment offset is 0 and the icon offset 64.
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data.data()), "Storm over Quillane Deep");
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data.data() + 32), "01.02.2003 04:05:06");
    EXPECT_EQ(std::memcmp(f.data.data() + ISG_SIGNATURE_OFFSET, iSGSignature, 40), 0);
    EXPECT_EQ(f.stat.iconOffset, 64u);
    EXPECT_EQ(f.stat.commentOffset, 0u);
    EXPECT_EQ(f.stat.bannerFormat, CARD_BANNER_RGB5A3);
    EXPECT_EQ(f.stat.iconFormats, 0xAAAA);
    EXPECT_EQ(f.stat.iconSpeeds, 0xAAAA);
    EXPECT_EQ(f.stat.attributes, 4);
    // A save is first written under the name with ".new" added; once it has succeeded, no such
    // file may remain.
    EXPECT_EQ(img->find("Wexley01.new"), -1);

    // The reported size leaves out the header area but keeps the rounding, so it is 57344 rather
    // than 50000.
    EXPECT_EQ(iSGFileSize(s, name(1)), 57344);
    std::vector<uint8_t> back = load(1);
    ASSERT_EQ(back.size(), 57344u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    uint8_t leader[116];
    ASSERT_EQ(iSGReadLeader(s, name(1), leader + 0, 116, 0), 1);
    EXPECT_EQ(std::memcmp(leader, data.data(), 116), 0);
    // A file that does not exist gives size -1 and a placeholder date text, not a null string.
    EXPECT_EQ(iSGFileSize(s, name(0)), -1);
    EXPECT_STREQ(iSGFileModDate(s, name(0)), "<Unknown Modification>");
    EXPECT_EQ(iSGSelectGameDir(s, nullptr), 1);
}

TEST_F(MemCard, AnotherProgramsFileOfOurNameIsNeverTouched) {
    CardImage img = state("card");
    addForeignFile(img, "Wexley00");
    CARDHostInsertImage(0, img);
    begin();
    // The name matches but the game code does not, so the file counts as absent for size and
    // corruption checks. Saving under that name must still fail rather than replace it.
    EXPECT_EQ(iSGFileSize(s, name(0)), -1);
    char names[3][64];
    EXPECT_EQ(iSGCheckForCorruptFiles(s, names), 0);
    std::vector<uint8_t> data = pattern(1000, 2);
    EXPECT_EQ(iSGSaveFile(s, name(0), data.data(), int32_t(data.size()), 0, "x"), 0);
    EXPECT_EQ(iSGPollStatus(s), -1);
    const CardImage* now = CARDHostImage(0);
    int n = now->find("Wexley00");
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::memcmp(now->files[n]->stat.gameCode, "QQQQ", 4), 0);
    EXPECT_EQ(now->files[n]->data, std::vector<uint8_t>(3 * 8192, 0x5A));
    EXPECT_EQ(now->find("Wexley00.new"), -1);
}

TEST_F(MemCard, CorruptionCheckListsFilesWithoutOurMarks) {
    CARDHostInsertImage(0, state("card"));
    begin();
    std::vector<uint8_t> data = pattern(100, 3);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(iSGSaveFile(s, name(n), data.data(), 100, 0, "t"), 1);
    char names[3][64];
    EXPECT_EQ(iSGCheckForCorruptFiles(s, names), 0);
    // CARDHostImage gives a const view, so the damage is done on a copy, which is then inserted as
    // a new card for a new session.
    iSGSessionEnd(s);
    s = nullptr;
    CARDHostRemove(0);
    CARDHostReinsert(0);
    CardImage img = *CARDHostImage(0);
    img.files[img.find("Wexley02")]->data[ISG_SIGNATURE_OFFSET + 37] ^= 1;  // within the compared 38
    img.files[img.find("Wexley00")]->data[ISG_SIGNATURE_OFFSET + 38] ^= 1;  // past them
    CARDHostInsertImage(0, img);
    begin();
    // Bytes 0 to 37 are compared, so a flip at 37 is noticed and one at 38 is not. The names are
    // packed from index 0 and not placed by file number: Wexley02 comes first.
    EXPECT_EQ(iSGCheckForCorruptFiles(s, names), 1);
    EXPECT_STREQ(names[0], "Wexley02");
}

TEST_F(MemCard, RoomChecksCountTheNewCopyBesideTheOld) {
    CardImage img = state("card");
    img.blockCount = 12;  // room for one 24576 + 57344 byte save and two blocks more
    CARDHostInsertImage(0, img);
    begin();
    int32_t need = 0, freeBlocks = 0, files = 0;
    // Three header blocks plus seven data blocks make the 10 needed; after the save, 2 of the 12
    // are left.
    EXPECT_EQ(iSGTgtHaveRoom(s, 0, 50000, name(0), &need, &freeBlocks, &files), 1);
    EXPECT_EQ(need, 10);
    EXPECT_EQ(freeBlocks, 12);
    EXPECT_EQ(files, 1);
    std::vector<uint8_t> data = pattern(50000, 4);
    ASSERT_EQ(iSGSaveFile(s, name(0), data.data(), 50000, 0, "a"), 1);
    // Replacing it would need ten more blocks while the old copy stays.
    EXPECT_EQ(iSGTgtHaveRoom(s, 0, 50000, name(0), &need, &freeBlocks, &files), 0);
    EXPECT_EQ(freeBlocks, 2);
    std::vector<uint8_t> other = pattern(50000, 9);
    EXPECT_EQ(iSGSaveFile(s, name(0), other.data(), 50000, 0, "b"), 0);
    char text[128];
    EXPECT_EQ(iSGOpError(s, text), ISG_ERR_SAVE_SPACE);
    EXPECT_STREQ(text, "Save Error - Not enough free space to save file");
    // The refused save must leave the first copy whole, so seed 4 is expected back, not seed 9.
    std::vector<uint8_t> back = load(0);
    ASSERT_GE(back.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_EQ(iSGTgtHaveRoom(s, 0, 1000, nullptr, &need, &freeBlocks, &files), 0);
    // 1000 bytes take one data block plus the three header blocks. The need is filled in even when
    // the answer is no.
    EXPECT_EQ(need, 4);
}

TEST_F(MemCard, FullCardAndDamagedCardRefuseSaves) {
    CARDHostInsertImage(0, state("full"));
    begin();
    // freeBlocks starts at -1, so the 0 expected below has to come from the call.
    int32_t need = 0, freeBlocks = -1, files = 0;
    EXPECT_EQ(iSGTgtHaveRoomStartup(s, 0, 52224, nullptr, &need, &freeBlocks, &files), 0);
    EXPECT_EQ(freeBlocks, 0);
    EXPECT_EQ(iSGSaveFile(s, name(0), "abc", 3, 0, "x"), 0);
    EXPECT_EQ(iSGOpError(s, nullptr), ISG_ERR_SAVE_SPACE);
    iSGSessionEnd(s);
    CARDHostInsertImage(0, state("damaged"));
    s = iSGSessionBegin(nullptr, onChange, 0);
    ASSERT_EQ(iSGTgtSetActive(s, 0), 1);
    EXPECT_EQ(iSGSaveFile(s, name(0), "abc", 3, 0, "x"), 0);
    EXPECT_EQ(iSGOpError(s, nullptr), ISG_ERR_DAMAGED);
    EXPECT_EQ(iSGLoadFile(s, name(0), &need, 0), 0);
    EXPECT_EQ(iSGOpError(s, nullptr), ISG_ERR_DAMAGED);
}

TEST_F(MemCard, PullingTheActiveCardReportsTheChange) {
    CARDHostInsertImage(0, state("card"));
    begin();
    CARDHostRemove(0);
    // No iSG call lies between the removal and this check, so the callback must have run during
    // CARDHostRemove itself.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lastChange, ISG_CHG_TARGET_REMOVED);
    EXPECT_EQ(iSGSaveFile(s, name(0), "abc", 3, 0, "x"), 0);
    EXPECT_EQ(iSGOpError(s, nullptr), ISG_ERR_NO_CARD);
    iSGSessionEnd(s);
    // With no card, connecting returns null, which also leaves s in a state TearDown accepts.
    // After reinsertion the same call succeeds, and the monitor answers 1 until the card is pulled
    // again.
    s = iSGAutoSave_Connect(0, nullptr, onChange);
    EXPECT_EQ(s, nullptr);
    CARDHostReinsert(0);
    s = iSGAutoSave_Connect(0, nullptr, onChange);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(iSGAutoSave_Monitor(s, 0), 1);
    CARDHostRemove(0);
    EXPECT_EQ(iSGAutoSave_Monitor(s, 0), 0);
}

// Pulls the card at every call a save makes; whatever the moment, the other
// saves are as they were and this one is the old or the new copy.
TEST_F(MemCard, SaveInterruptedAtAnyCallKeepsEveryOtherSave) {
    // Seeds 0, 10, 20 and 77 make all four contents differ at every byte, so old and new copies
    // cannot be mistaken for each other.
    std::vector<uint8_t> old[3], fresh = pattern(20000, 77);
    CARDHostInsertImage(0, state("card"));
    begin();
    for (int n = 0; n < 3; ++n) {
        old[n] = pattern(20000, uint8_t(10 * n));
        ASSERT_EQ(iSGSaveFile(s, name(n), old[n].data(), 20000, 0, "old"), 1);
    }
    // Copied by value, so every round below starts from the same card, whatever the round before
    // did to it.
    const CardImage base = *CARDHostImage(0);
    iSGSessionEnd(s);
    s = nullptr;

    int total = 0;
    // This uncut run sets the range of cuts. The hook is in place before the card is inserted and
    // the session opened, so any calls made there count too. In the loop it counts from the save
    // on; a cut beyond the save's last call leaves that save undisturbed.
    CARDHostSetCallHook([&](int, const char*) { ++total; });
    CARDHostInsertImage(0, base);
    begin();
    ASSERT_EQ(iSGSaveFile(s, name(1), fresh.data(), 20000, 0, "new"), 1);
    CARDHostSetCallHook(nullptr);
    iSGSessionEnd(s);
    s = nullptr;
    ASSERT_GT(total, 20);

    int sawOld = 0, sawNew = 0;
    for (int cut = 1; cut <= total; ++cut) {
        SCOPED_TRACE(cut);
        CARDHostInsertImage(0, base);
        begin();
        int calls = 0;
        CARDHostSetCallHook([&](int chan, const char*) {
            if (++calls == cut) CARDHostRemove(chan);
        });
        // The result is ignored on purpose: it depends on where the cut falls, and what counts is
        // what the card holds afterwards.
        iSGSaveFile(s, name(1), fresh.data(), 20000, 0, "new");
        // The hook refers to the local calls counter, so it must be gone before the round ends.
        // Clearing it here also keeps the reopening below from being cut.
        CARDHostSetCallHook(nullptr);
        iSGSessionEnd(s);
        CARDHostReinsert(0);
        begin();
        // The size test comes first, so a short or empty load fails the check instead of being
        // read past its end.
        EXPECT_EQ(load(0).size() >= 20000 && std::equal(old[0].begin(), old[0].end(), load(0).begin()), true);
        EXPECT_EQ(load(2).size() >= 20000 && std::equal(old[2].begin(), old[2].end(), load(2).begin()), true);
        std::vector<uint8_t> mid = load(1);
        ASSERT_GE(mid.size(), 20000u);
        bool isOld = std::equal(old[1].begin(), old[1].end(), mid.begin());
        bool isNew = std::equal(fresh.begin(), fresh.end(), mid.begin());
        // Neither one would mean a missing or half-written mixture of the two.
        EXPECT_TRUE(isOld || isNew);
        sawOld += isOld;
        sawNew += isNew;
        EXPECT_EQ(CARDHostImage(0)->find("Wexley01.new"), -1);  // cleaned up on mount
        iSGSessionEnd(s);
        s = nullptr;
    }
    // Both outcomes have to occur, which shows that the cuts fall on both sides of the moment the
    // new copy takes over.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

TEST_F(MemCard, ArtFilesAreCheckedBeforeUse) {
    // One 96 x 32 RGB5A3 texture, laid out as the art files are.
    std::vector<uint8_t> tpl(12 + 8 + 12 + 6144, 0);
    // Writes the highest byte first, whatever the byte order of the machine running the test.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) tpl[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(0, ISG_TPL_MAGIC);
    put32(4, 1);
    put32(8, 12);
    put32(12, 20);  // texture header
    put32(16, 0);   // no palette
    tpl[20] = 0, tpl[21] = 32, tpl[22] = 0, tpl[23] = 96;
    put32(24, 5);
    put32(28, 32);
    for (size_t i = 32; i < tpl.size(); ++i) tpl[i] = 0x77;
    // The intact file has to pass first; otherwise the refusals below would say nothing about the
    // damage done to each copy.
    EXPECT_TRUE(iSGUnpackBanner(tpl.data(), tpl.size()));
    std::vector<std::vector<uint8_t>> bad(5, tpl);
    bad[0][0] ^= 1;                   // magic
    bad[1].resize(tpl.size() - 1);    // image runs past the end
    bad[2][15] = 0xF0;                // header offset outside
    bad[3][11] = 0xFF;                // descriptor table outside
    bad[4][27] = 4;                   // another texel format
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(iSGUnpackBanner(bad[i].data(), bad[i].size())) << i;
    EXPECT_FALSE(iSGUnpackIcons(tpl.data(), tpl.size()));  // needs eight 32 x 32 frames
}

}  // namespace
