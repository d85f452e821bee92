/*
 * Drives the CARD calls against card images held in memory or in host files, and checks both the
 * answers and what ends up in the image. A test puts a card into a slot through the CARDHost
 * functions, mounts it with the shared work area, then creates, reads, writes or formats. An async
 * write advances as its result code is polled, which lets a test stop one half way. The
 * file-backed tests run the same calls with changes saved to disk, then reread, damage or lock
 * that file. Slot state outlives a single test, so the fixture resets it before and after.
 */
#include "sdk/card/card.h"
#include "sdk/card/card_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

alignas(32) uint8_t work[CARD_WORK_AREA_SIZE];
// The channel last passed to onDetach; -1 is no slot number, so it means no detach has been seen
// since SetUp.
int detached = -1;
void onDetach(int32_t chan, int32_t) { detached = chan; }

class CardLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        CARDHostReset();
        CARDInit();
        detached = -1;
    }
    void TearDown() override { CARDHostReset(); }
    CardImage state(const char* name) {
        CardImage img;
        EXPECT_TRUE(cardImageForState(name, img));
        return img;
    }
    // Each poll moves the transfer on, so the loop itself drives the work and needs no sleep. It
    // has no time limit: a transfer that stayed busy would hang the test.
    int32_t pollUntilDone(int32_t chan) {
        int32_t r;
        while ((r = CARDGetResultCode(chan)) == CARD_BUSY) {}
        return r;
    }
};

// The answers expected from probe, mount and check for one named state, all asked of slot 0.
struct StateCase {
    const char* state;
    int32_t probe, mount, check;
};

// The three calls look deeper in turn: an unformatted card still probes as ready and fails at the
// mount, while a damaged one mounts and fails only at the check.
TEST_F(CardLibrary, SlotStatesAnswerAsTheirCardsWould) {
    const StateCase cases[] = {
        {"card", CARD_READY, CARD_READY, CARD_READY},
        {"unformatted", CARD_READY, CARD_BROKEN, CARD_BROKEN},
        {"damaged", CARD_READY, CARD_READY, CARD_IO_ERROR},
        {"foreign", CARD_READY, CARD_ENCODING, CARD_ENCODING},
        {"full", CARD_READY, CARD_READY, CARD_READY},
        {"bigsector", CARD_READY, CARD_READY, CARD_READY},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.state);
        // Each insertion replaces the card of the case before, which was unmounted at the end of
        // its round.
        CARDHostInsertImage(0, state(c.state));
        int32_t mem = 0, sector = 0;
        EXPECT_EQ(CARDProbeEx(0, &mem, &sector), c.probe);
        EXPECT_EQ(CARDMount(0, work, onDetach), c.mount);
        EXPECT_EQ(CARDCheckEx(0, nullptr), c.check);
        // Unmounting answers ready even where the mount above ended in CARD_BROKEN or
        // CARD_ENCODING.
        EXPECT_EQ(CARDUnmount(0), CARD_READY);
    }
    CARDHostRemove(0);
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_NO_CARD);
    CARDHostInsertDevice(0);
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_WRONG_DEVICE);
    EXPECT_EQ(CARDMount(0, work, onDetach), CARD_WRONG_DEVICE);
}

TEST_F(CardLibrary, FullCardRefusesNewFilesAndFormatEmptiesIt) {
    CARDHostInsertImage(1, state("full"));
    ASSERT_EQ(CARDMount(1, work, onDetach), CARD_READY);
    // Starting from -1 shows that the zero bytes expected below were really stored by the call.
    int32_t bytes = -1, files = -1;
    EXPECT_EQ(CARDFreeBlocks(1, &bytes, &files), CARD_READY);
    EXPECT_EQ(bytes, 0);
    // One directory entry is taken, so a single file fills the card and the create below fails for
    // want of blocks, not of entries.
    EXPECT_EQ(files, CARD_MAX_FILES - 1);
    CARDFileInfo info;
    EXPECT_EQ(CARDCreate(1, "new", 8192, &info), CARD_NO_SPACE);
    EXPECT_EQ(CARDFormat(1), CARD_READY);
    EXPECT_EQ(CARDFreeBlocks(1, &bytes, &files), CARD_READY);
    EXPECT_EQ(bytes, int32_t(CardImage::kDefaultBlocks * 8192));
}

TEST_F(CardLibrary, FilesAreCreatedWrittenReadAndDeleted) {
    CARDHostInsertImage(0, state("card"));
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    CARDFileInfo info;
    ASSERT_EQ(CARDCreate(0, "save", 2 * 8192, &info), CARD_READY);
    EXPECT_EQ(CARDCreate(0, "save", 8192, nullptr), CARD_EXISTS);
    // The name has 34 characters. The next call fails for its size instead: 1000 is not a whole
    // number of 8192-byte sectors.
    EXPECT_EQ(CARDCreate(0, "a-name-that-is-far-too-long-for-it", 8192, nullptr), CARD_NAME_TOO_LONG);
    EXPECT_EQ(CARDCreate(0, "odd", 1000, nullptr), CARD_BAD_ARGUMENT);

    std::vector<uint8_t> out(2 * 8192), in(2 * 8192, 0);
    // The pattern wraps at a byte, so i = 37 gives 259, stored as 3; a buffer left at zero cannot
    // match it.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7);
    // Offset 100 is not on a sector boundary. The refusal must leave no transfer behind, because
    // the next write has to be accepted at once.
    EXPECT_EQ(CARDWriteAsync(&info, out.data(), 8192, 100, nullptr), CARD_BAD_ARGUMENT);
    // CARD_READY here only means the transfer was accepted. Its outcome comes from the polls: of
    // the two sectors one is still to go after the first poll, hence the busy answer.
    ASSERT_EQ(CARDWriteAsync(&info, out.data(), int32_t(out.size()), 0, nullptr), CARD_READY);
    EXPECT_EQ(CARDGetResultCode(0), CARD_BUSY);  // one sector moves per poll
    EXPECT_EQ(pollUntilDone(0), CARD_READY);
    EXPECT_EQ(CARDGetXferredBytes(0), int32_t(out.size()));
    EXPECT_EQ(CARDRead(&info, in.data(), int32_t(in.size()), 0), CARD_READY);
    EXPECT_EQ(in, out);
    // Offset 16384 is the first byte past the file, so even a short read there is refused.
    EXPECT_EQ(CARDRead(&info, in.data(), 512, int32_t(in.size())), CARD_BAD_ARGUMENT);

    CARDStat st;
    ASSERT_EQ(CARDGetStatus(0, info.fileNo, &st), CARD_READY);
    EXPECT_EQ(std::memcmp(st.gameCode, "XZVN", 4), 0);
    EXPECT_EQ(std::memcmp(st.makerCode, "ZQ", 2), 0);
    // 16384 - 32 = 16352, which leaves only 32 bytes of the file for the comment.
    st.commentOffset = 2 * 8192 - 32;  // comment would run off the file
    EXPECT_EQ(CARDSetStatus(0, info.fileNo, &st), CARD_BAD_ARGUMENT);
    st.commentOffset = 0;
    EXPECT_EQ(CARDSetStatus(0, info.fileNo, &st), CARD_READY);

    EXPECT_EQ(CARDRename(0, "save", "kept"), CARD_READY);
    // The rename moves the entry instead of copying it, so the old name must be gone; deleting
    // twice below shows the same of the delete.
    EXPECT_EQ(CARDOpen(0, "save", &info), CARD_NO_FILE);
    EXPECT_EQ(CARDDelete(0, "kept"), CARD_READY);
    EXPECT_EQ(CARDDelete(0, "kept"), CARD_NO_FILE);
}

TEST_F(CardLibrary, PullingAMountedCardFiresDetachAndStopsTheTransfer) {
    CARDHostInsertImage(1, state("card"));
    ASSERT_EQ(CARDMount(1, work, onDetach), CARD_READY);
    CARDFileInfo info;
    ASSERT_EQ(CARDCreate(1, "f", 3 * 8192, &info), CARD_READY);
    std::vector<uint8_t> out(3 * 8192, 0xAB);
    ASSERT_EQ(CARDWriteAsync(&info, out.data(), int32_t(out.size()), 0, nullptr), CARD_READY);
    // This one poll carries the first of the three sectors, so the card is pulled with two still
    // to go.
    EXPECT_EQ(CARDGetResultCode(1), CARD_BUSY);
    CARDHostRemove(1);
    // The callback has run by the time CARDHostRemove returns; no poll is needed to deliver it.
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(CARDGetResultCode(1), CARD_NO_CARD);
    ASSERT_TRUE(CARDHostReinsert(1));
    // Looks straight into the image in the slot, since the CARD calls refuse a card that is not
    // mounted. The fileNo from the create still indexes its files.
    const CardImage* img = CARDHostImage(1);
    ASSERT_NE(img, nullptr);
    const auto& data = img->files[info.fileNo]->data;
    EXPECT_EQ(data[0], 0xAB);      // the first sector reached the card
    EXPECT_EQ(data[8192], 0x00);   // the rest did not
    EXPECT_EQ(CARDOpen(1, "f", &info), CARD_NO_CARD);  // not mounted again yet
}

TEST_F(CardLibrary, BusyAnswersComeBeforeTheRealOne) {
    CARDHostInsertImage(0, state("card"));
    // Two busy answers are queued, so the third probe is the first to report the card itself.
    CARDHostSetBusy(0, 2);
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_BUSY);
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_BUSY);
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_READY);
}

// Adds a directory per test, named after it, so image files of different tests never meet. It is
// emptied first, because a file left from an earlier run would be loaded as the card.
class CardImageFiles : public CardLibrary {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // This override hides the base version, so the slot reset and CARDInit have to be called
        // by hand.
        CardLibrary::SetUp();
        dir = std::filesystem::path(TEST_BUILD_DIR) / "card_image_files" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
};

TEST_F(CardImageFiles, ChangesReachTheImageFileAndSurviveReinsertion) {
    std::string path = (dir / "a.card").string();
    std::string why;
    ASSERT_TRUE(CARDHostConfigure(0, path, why)) << why;
    EXPECT_FALSE(std::filesystem::exists(path));  // written on first change
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    ASSERT_EQ(CARDCreate(0, "kept", 8192, nullptr), CARD_READY);
    EXPECT_TRUE(std::filesystem::exists(path));
    // An image is first written to a .tmp file beside it; none may remain once the change is
    // saved.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // Drops the card held in memory, so the file is the only place "kept" can come from
    // afterwards.
    CARDHostReset();
    ASSERT_TRUE(CARDHostConfigure(0, path, why));
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    CARDFileInfo info;
    EXPECT_EQ(CARDOpen(0, "kept", &info), CARD_READY);
}

TEST_F(CardImageFiles, GarbledOrCutImagesAreBrokenCardsAndAreLeftAlone) {
    CardImage img;
    ASSERT_TRUE(cardImageForState("card", img));
    CardImageFile f;
    std::strcpy(f.stat.fileName, "x");
    f.data.assign(8192, 1);
    // Entry 3 with 0 to 2 left empty: the parse at the end must put the file back at its own
    // index, not at the first free one.
    img.files[3] = f;
    std::vector<uint8_t> good = cardImageSerialize(img);
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'j', 'u', 'n', 'k'},
        std::vector<uint8_t>(good.begin(), good.begin() + 64),
        std::vector<uint8_t>(good.begin(), good.end() - 1),
    };
    bad.push_back(good);
    // Flips one bit and keeps the length right, so only the checksum can give this image away,
    // unlike the empty, junk and cut ones above.
    bad.back()[70] ^= 1;  // checksum no longer matches
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        std::string path = (dir / ("bad" + std::to_string(i))).string();
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is inserted.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad[i].data()), std::streamsize(bad[i].size()));
        // Inserting succeeds even for a garbled file; the fault shows as CARD_BROKEN once the card
        // is mounted.
        ASSERT_TRUE(CARDHostInsertFile(0, path));
        EXPECT_EQ(CARDMount(0, work, onDetach), CARD_BROKEN);
        EXPECT_EQ(CARDCreate(0, "y", 8192, nullptr), CARD_BROKEN);
        CARDHostRemove(0);
        // Neither the refused create nor the removal may write back: the owner's damaged file
        // keeps its length.
        EXPECT_EQ(std::filesystem::file_size(path), bad[i].size());
    }
    CardImage back;
    std::string why;
    // The untouched bytes must parse, which shows that the failures above come from the damage and
    // not from the image they were made of.
    EXPECT_TRUE(cardImageParse(good.data(), good.size(), back, why)) << why;
    EXPECT_EQ(back.files[3]->data, f.data);
}

TEST_F(CardImageFiles, AHostWriteThatFailsIsAnIoErrorAndLeavesTheOldImage) {
    std::string path = (dir / "a.card").string();
    std::string why;
    ASSERT_TRUE(CARDHostConfigure(0, path, why));
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    ASSERT_EQ(CARDCreate(0, "first", 8192, nullptr), CARD_READY);
    const auto before = std::filesystem::file_size(path);
    // A directory under that name makes opening the .tmp file for writing fail, so the save stops
    // before the real image is touched.
    std::filesystem::create_directory(path + ".tmp");  // the aside file cannot be made
    EXPECT_EQ(CARDCreate(0, "second", 8192, nullptr), CARD_IO_ERROR);
    EXPECT_EQ(std::filesystem::file_size(path), before);
    CardImage img;
    // Loads from disk past the slot, so the check sees what was saved and not what the slot holds
    // in memory.
    ASSERT_TRUE(cardImageLoadFile(path, img, why)) << why;
    EXPECT_GE(img.find("first"), 0);
    EXPECT_EQ(img.find("second"), -1);
}

TEST_F(CardImageFiles, CommandLineFormsChooseTheSlotState) {
    std::string why;
    EXPECT_TRUE(CARDHostConfigure(0, "none", why));
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_NO_CARD);
    EXPECT_TRUE(CARDHostConfigure(0, "device", why));
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_WRONG_DEVICE);
    EXPECT_TRUE(CARDHostConfigure(1, "foreign:" + (dir / "f.card").string(), why));
    EXPECT_EQ(CARDMount(1, work, onDetach), CARD_ENCODING);
    // A state followed by a colon needs a path after it; an empty one is refused.
    EXPECT_FALSE(CARDHostConfigure(1, "damaged:", why));
}

}  // namespace

namespace {

// Gives an empty vector when the file cannot be opened, so comparing it with a real image fails
// instead of passing unnoticed.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the old contents whole, and the temporary stream has closed the file before the
// function returns.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A card with two files of one sector each: "one" (bytes 1) and "three" (bytes 3).
CardImage twoFiles() {
    CardImage img;
    cardImageForState("card", img);
    // The number serves as both directory index and fill byte, which leaves gaps at 0 and 2 and
    // lets a read tell the files apart.
    for (int n : {1, 3}) {
        CardImageFile f;
        std::strcpy(f.stat.fileName, n == 1 ? "one" : "three");
        f.data.assign(8192, uint8_t(n));
        img.files[n] = f;
    }
    return img;
}

TEST_F(CardImageFiles, AFlippedByteStaysInTheFileItHits) {
    const std::string path = (dir / "a.card").string();
    std::vector<uint8_t> bytes = cardImageSerialize(twoFiles());
    // The last 8192 bytes belong to "three", so the 100th from the end lies well inside it and
    // clear of the directory.
    bytes[bytes.size() - 100] ^= 0x40;  // inside the last file's data
    writeAll(path, bytes);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "card image " + path + ": file \"three\" is damaged; the other files are kept\n");
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    CARDFileInfo info;
    ASSERT_EQ(CARDOpen(0, "one", &info), CARD_READY);
    alignas(32) static uint8_t buf[512];
    ASSERT_EQ(CARDRead(&info, buf, 512, 0), CARD_READY);
    EXPECT_EQ(buf[0], 1);
    // A damaged file can still be opened; the damage is reported, not hidden by dropping the
    // entry.
    EXPECT_EQ(CARDOpen(0, "three", &info), CARD_READY);
    // Written back, the damaged file is still known as damaged; the other is sound.
    ASSERT_EQ(CARDCreate(0, "new", 8192, nullptr), CARD_READY);
    CardImage back;
    std::string why;
    ASSERT_TRUE(cardImageLoadFile(path, back, why)) << why;
    EXPECT_EQ(back.damagedFiles, (std::vector<int>{3}));
}

TEST_F(CardImageFiles, OldImagesWithOneChecksumAreStillRead) {
    const std::string path = (dir / "old.card").string();
    std::vector<uint8_t> bytes = cardImageSerialize(twoFiles());
    bytes[11] = 1;  // version 1: one checksum over everything after the header
    // Must follow the version change: the checksum is made anew for the changed bytes, or the load
    // would fail before showing that the old layout is read.
    cardImageReseal(bytes);
    writeAll(path, bytes);
    CardImage img;
    std::string why;
    ASSERT_TRUE(cardImageLoadFile(path, img, why)) << why;
    EXPECT_TRUE(img.files[1] && img.files[3] && img.damagedFiles.empty());
    bytes[bytes.size() - 100] ^= 0x40;  // in that layout any damage spoils the whole card
    writeAll(path, bytes);
    // The flip is not resealed this time, and with one checksum nothing tells which file was hit.
    EXPECT_FALSE(cardImageLoadFile(path, img, why));
    EXPECT_EQ(why, "checksum mismatch");
}

TEST_F(CardImageFiles, FormatKeepsTheOldImageBesideIt) {
    const std::string path = (dir / "a.card").string();
    const std::vector<uint8_t> old = cardImageSerialize(twoFiles());
    writeAll(path, old);
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    testing::internal::CaptureStderr();
    ASSERT_EQ(CARDFormat(0), CARD_READY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "card image " + path + ": kept as " + path + ".bak before the format\n");
    EXPECT_EQ(readAll(path + ".bak"), old);
    // An empty card needs no copy; a second format of a full one keeps the first copy.
    ASSERT_EQ(CARDFormat(0), CARD_READY);
    // The copies are numbered in turn: .bak from the first format, none for the empty card, .bak2
    // after "again" is created, and .bak3 for the garbled image.
    EXPECT_FALSE(std::filesystem::exists(path + ".bak2"));
    ASSERT_EQ(CARDCreate(0, "again", 8192, nullptr), CARD_READY);
    ASSERT_EQ(CARDFormat(0), CARD_READY);
    EXPECT_TRUE(std::filesystem::exists(path + ".bak2"));
    EXPECT_EQ(readAll(path + ".bak"), old);
    // A card that does not read at all may hold files too.
    std::vector<uint8_t> garbled = old;
    garbled[70] ^= 1;
    writeAll(path, garbled);
    // The slot still holds the card it read earlier. Taking it out and inserting the path again
    // makes it read the garbled bytes.
    CARDHostRemove(0);
    ASSERT_TRUE(CARDHostInsertFile(0, path));
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_BROKEN);
    ASSERT_EQ(CARDFormat(0), CARD_READY);
    EXPECT_EQ(readAll(path + ".bak3"), garbled);
}

TEST_F(CardImageFiles, ACardInUseElsewhereIsNoCardAndIsNeverWritten) {
    const std::string path = (dir / "a.card").string();
    writeAll(path, cardImageSerialize(twoFiles()));
    ASSERT_TRUE(CARDHostInsertFile(0, path));  // the first program has the card
    testing::internal::CaptureStderr();
    // Returns true although the slot stays empty: the path was accepted, and the lock shows only
    // in the message and in CARD_NO_CARD.
    ASSERT_TRUE(CARDHostInsertFile(1, path));  // a second one, through its own lock
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "card image " + path + ": in use by another program; the slot holds no card\n");
    EXPECT_EQ(CARDProbeEx(1, nullptr, nullptr), CARD_NO_CARD);
    EXPECT_EQ(CARDMount(1, work, onDetach), CARD_NO_CARD);
    EXPECT_EQ(CARDFormat(1), CARD_NO_CARD);
    // The refused calls on slot 1 must not have disturbed the holder, which can still mount and
    // save.
    ASSERT_EQ(CARDMount(0, work, onDetach), CARD_READY);
    ASSERT_EQ(CARDCreate(0, "mine", 8192, nullptr), CARD_READY);
    // Once the first program lets the card go, the other may have it.
    CARDHostRemove(0);
    ASSERT_TRUE(CARDHostInsertFile(1, path));
    ASSERT_EQ(CARDMount(1, work, onDetach), CARD_READY);
    CARDFileInfo info;
    EXPECT_EQ(CARDOpen(1, "mine", &info), CARD_READY);
    // Put back, the first slot reads the card afresh and now sees it in use.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CARDHostReinsert(0));
    // Ends the capture and drops the text; the message itself was checked above.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CARDProbeEx(0, nullptr, nullptr), CARD_NO_CARD);
}

}  // namespace
