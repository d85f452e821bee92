/*
 * Runs whole save and load sessions against a simulated memory card and checks both the results
 * and the bytes left on the card. A session goes through xSGInit, target and slot selection,
 * client registration, xSGSetup, xSGProcess, xSGWrapup and xSGDone, and the fixture's save() and
 * load() wrap that order. Record supplies the client callbacks: its bytes go out through
 * recordWrite and come back through recordRead into a separate buffer. Tests that need a damaged
 * save take the image with stored(), edit it and put it back with restore(). Only one session can
 * be open at a time, so each test closes its own before starting another.
 */
#include "engine/save/xSGImage.h"
#include "engine/save/xSaveGame.h"
#include "engine/util/xUtil.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"
#include "sdk/card/card_host.h"
#include "tests/support/save_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The save image starts this many bytes into the card file. Offsets in the tests below count from
// the image, not from the file.
constexpr uint32_t kHeaderArea = 24576;

// A client that writes (and on load, reads back) one record.
struct Record {
    // The defaults allow arrays of empty records, and a record with only a tag and no bytes serves
    // as a reader.
    Record(uint32_t t = 0, std::vector<uint8_t> b = {}, int32_t block = 0, int32_t over = 0)
        : tag(t), bytes(std::move(b)), blockSize(block), extra(over) {}
    uint32_t tag;
    std::vector<uint8_t> bytes;
    int32_t blockSize;  // 0: the record's size
    int32_t extra;      // bytes written past the record (overflow tests)
    std::vector<uint8_t> got;
    int reads = 0;
};

// Reports the bytes in use and the size of the block that holds them. "HB00" with a blockSize of
// 12 gives 4 and 12; with a blockSize of 0 both are 4, which leaves no room to spare.
int32_t recordSize(void* u, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    auto* r = static_cast<Record*>(u);
    *first = int32_t(r->bytes.size());
    *block = r->blockSize ? r->blockSize : int32_t(r->bytes.size());
    return 1;
}

// With extra at 0 this writes just what recordSize declared. An extra of 1 appends one 0xEE byte,
// so a 4-byte record tries to put 5 bytes into a 4-byte block. A short write makes the callback
// return 0.
int32_t recordWrite(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    auto* r = static_cast<Record*>(u);
    std::vector<uint8_t> out = r->bytes;
    out.resize(out.size() + size_t(r->extra), 0xEE);
    return xSGWriteData(xsg, ctx, out.data(), 1, int32_t(out.size())) == int32_t(out.size());
}

// The buffer takes its size from the stored used count, not from the record's own bytes, so a
// reader needs no prior knowledge of the length. got is replaced on each call, while reads keeps
// adding up over several loads of the same record.
int32_t recordRead(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t used) {
    auto* r = static_cast<Record*>(u);
    ++r->reads;
    r->got.assign(size_t(used), 0);
    return xSGReadData(xsg, ctx, r->got.data(), 1, used) == used;
}

// Collects the tags of blocks that no other client claimed. strayRead leaves the data unread and
// still reports success.
struct Stray {
    std::vector<uint32_t> tags;
};
int32_t strayRead(void* u, st_XSAVEGAME_DATA*, st_XSAVEGAME_READCONTEXT*, uint32_t tag, int32_t) {
    static_cast<Stray*>(u)->tags.push_back(tag);
    return 1;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

class SaveSession : public ::testing::Test {
protected:
    void SetUp() override {
        iMemInit();
        testsave::StartOnFormattedCard();
    }
    void TearDown() override { testsave::StopSaveGame(); }

    // Saves the records into a slot; returns xSGWrapup's result (0 when an
    // earlier step failed).
    int32_t save(int32_t slot, std::vector<Record*> recs, const char* label = "Hub Town", int32_t thumb = 3) {
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
        // -9 stands for a session that could not be opened and stays distinct from the 1, 0 and -1
        // that the tests expect of xSGWrapup.
        if (!xsg) return -9;
        int32_t r = 0;
        // The result counts the saves found on the target, so 0 is a normal answer for an empty
        // card and must not stop the save.
        if (xSGTgtSelect(xsg, 0) >= 0) {
            xSGGameSet(xsg, slot);
            for (Record* rec : recs) xSGAddSaveClient(xsg, rec->tag, rec, recordSize, recordWrite);
            // The progress stored is 40 plus the slot number, which the round-trip test later
            // reads back. xSGWrapup is called only once the status says the work is done.
            if (xSGSetup(xsg, slot, label, 40 + slot, 0, thumb) && xSGProcess(xsg) &&
                xSGAsyncStatus(xsg, 1, nullptr, nullptr) == XSG_ASTAT_DONE)
                r = xSGWrapup(xsg);
        }
        // Closes the session after a failed step too; otherwise the next xSGInit would return
        // null.
        xSGDone(xsg);
        return r;
    }

    // Returns 1 for a good load, -1 for a damaged save and 0 when a step or a reader fails. Since
    // r is set only from xSGWrapup, a result of -1 means that setup and processing both returned
    // nonzero.
    int32_t load(int32_t slot, std::vector<Record*> recs, Stray* stray = nullptr) {
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
        if (!xsg) return -9;
        int32_t r = 0;
        xSGTgtSelect(xsg, 0);
        xSGGameSet(xsg, slot);
        for (Record* rec : recs) xSGAddLoadClient(xsg, rec->tag, rec, recordRead);
        // Tag 0 registers the catch-all client, which is handed the blocks that have no client of
        // their own.
        if (stray) xSGAddLoadClient(xsg, 0, stray, strayRead);
        if (xSGSetup(xsg) && xSGProcess(xsg)) r = xSGWrapup(xsg);
        xSGDone(xsg);
        return r;
    }

    // The save image as it lies on the card.
    std::vector<uint8_t> stored(int32_t slot) {
        const CardImage* img = CARDHostImage(0);
        char name[16];
        std::snprintf(name, sizeof name, "Wexley%02d", int(slot));
        int n = img->find(name);
        // A slot with no file gives an empty vector, which tests use to show that nothing was
        // written. Otherwise the result runs to the end of the file, so it can be longer than the
        // total size in the image header.
        if (n < 0) return {};
        const auto& d = img->files[n]->data;
        return {d.begin() + kHeaderArea, d.end()};
    }
    // Replaces the save image of a slot on the card (fixing the CRC when asked).
    void restore(int32_t slot, std::vector<uint8_t> image, bool fixCrc) {
        if (fixCrc) {
            // A damage case may set a total larger than the image. Clamping it keeps the checksum
            // from running past the vector.
            uint32_t total = std::min<uint32_t>(xSGRead32(image.data() + 8), uint32_t(image.size()));
            xSGWrite32(image.data() + 12, xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(image.data() + 16),
                                                           int(total - 16)));
        }
        CardImage img = *CARDHostImage(0);
        char name[16];
        std::snprintf(name, sizeof name, "Wexley%02d", int(slot));
        // The slot must already hold a save, since the lookup result is used unchecked, and the
        // image must not be longer than the one it replaces.
        auto& d = img.files[img.find(name)]->data;
        std::copy(image.begin(), image.end(), d.begin() + kHeaderArea);
        CARDHostInsertImage(0, img);
    }
};

TEST_F(SaveSession, LeaderOnlyImageIsLaidOutByteForByte) {
    ASSERT_EQ(save(0, {}), 1);
    std::vector<uint8_t> img = stored(0);
    // 284 is the 16-byte image header, a 12-byte block header and the 256-byte leader. The
    // checksum covers what follows the image header, 284 - 16 = 268 bytes.
    ASSERT_GE(img.size(), 284u);
    EXPECT_EQ(xSGRead32(&img[0]), XSG_TAG_GDAT);
    EXPECT_EQ(xSGRead32(&img[4]), 1u);
    EXPECT_EQ(xSGRead32(&img[8]), 284u);
    EXPECT_EQ(xSGRead32(&img[12]), xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(&img[16]), 268));
    // A block header is tag, size and used count, so the leader's data starts at 16 + 12 = 28. Its
    // label takes 64 bytes, progress follows at 64 and the thumbnail index is at 80.
    EXPECT_EQ(xSGRead32(&img[16]), XSG_TAG_LEDR);
    EXPECT_EQ(xSGRead32(&img[20]), 256u);
    EXPECT_EQ(xSGRead32(&img[24]), 110u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&img[28]), "Hub Town");
    EXPECT_EQ(xSGRead32(&img[28 + 64]), 40u);
    EXPECT_EQ(img[28 + 80], 3);
    // Of the leader's 256 bytes 110 are used; the other 146 must hold the filler value. Past the
    // image's total size the file is zero instead.
    for (int i = 28 + 110; i < 28 + 256; ++i) ASSERT_EQ(img[size_t(i)], XSG_FILLER) << i;
    for (size_t i = 284; i < img.size(); ++i) ASSERT_EQ(img[i], 0) << i;
}

TEST_F(SaveSession, AllThreeSlotsRoundTrip) {
    Record room[3], pref[3];
    // These four bytes are the number 1 in big-endian order, the version that a load accepts.
    Record version{XSG_TAG_SVID, {0, 0, 0, 1}};
    for (int s = 0; s < 3; ++s) {
        room[s] = {xSGTag("ROOM"), bytesOf("HB0" + std::to_string(s)), 12};
        pref[s] = {xSGTag("PREF"), std::vector<uint8_t>(16, uint8_t(0x10 + s)), 32};
        ASSERT_EQ(save(s, {&room[s], &pref[s], &version}, ("Level " + std::to_string(s)).c_str(), s), 1) << s;
    }
    for (int s = 0; s < 3; ++s) {
        Record r{xSGTag("ROOM"), {}}, p{xSGTag("PREF"), {}}, v{XSG_TAG_SVID, {}};
        ASSERT_EQ(load(s, {&r, &p, &v}), 1) << s;
        EXPECT_EQ(r.got, room[s].bytes);
        EXPECT_EQ(p.got, pref[s].bytes);
        EXPECT_EQ(v.got, version.bytes);
    }
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    // Selecting a target also reads the leaders, so labels, progress and thumbnails are available
    // without a setup or any client.
    EXPECT_EQ(xSGTgtSelect(xsg, 0), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_STREQ(xSGGameLabel(xsg, s), ("Level " + std::to_string(s)).c_str());
        EXPECT_EQ(xSGGameProgress(xsg, s), 40 + s);
        EXPECT_EQ(xSGGameThumbIndex(xsg, s), s);
        EXPECT_FALSE(xSGGameIsEmpty(xsg, s));
        EXPECT_EQ(std::strlen(xSGGameModDate(xsg, s)), 19u);
    }
    xSGDone(xsg);
}

TEST_F(SaveSession, TypedDataIsStoredBigEndian) {
    struct Prefs {
        // The three writes need 4 + 8 + 4 = 16 bytes, and the block is made twice that size so
        // that used and size differ.
        static int32_t size(void*, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) { return *f = 16, *b = 32, 1; }
        static int32_t write(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* c) {
            uint32_t mode = 2;
            float vol[2] = {0.5f, 1.0f};
            int32_t rumble = -1;
            return xSGWriteData(xsg, c, &mode, 1) && xSGWriteData(xsg, c, vol, 2) && xSGWriteData(xsg, c, &rumble, 1);
        }
        static int32_t read(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* c, uint32_t, int32_t) {
            auto* out = static_cast<std::vector<float>*>(u);
            uint32_t mode = 0;
            float vol[2] = {};
            int32_t rumble = 0, beyond = 0;
            if (!xSGReadData(xsg, c, &mode, 1) || !xSGReadData(xsg, c, vol, 2) || !xSGReadData(xsg, c, &rumble, 1)) return 0;
            // The block has 16 more bytes of room, yet a read must stop at the used count.
            EXPECT_EQ(xSGReadData(xsg, c, &beyond, 1), 0);  // past the bytes used
            *out = {float(mode), vol[0], vol[1], float(rumble)};
            return 1;
        }
    };
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    ASSERT_EQ(xSGTgtSelect(xsg, 0), 0);
    xSGAddSaveClient(xsg, xSGTag("PREF"), nullptr, Prefs::size, Prefs::write);
    ASSERT_TRUE(xSGSetup(xsg, 1, "x", 0, 0, 0) && xSGProcess(xsg) && xSGWrapup(xsg) == 1);
    xSGDone(xsg);
    std::vector<uint8_t> img = stored(1);
    // The typed block follows the leader at 284, with its data 12 bytes further on. mode lies at
    // +12, the two floats at +16 and +20 and rumble at +24; 0.5f is 0x3F000000 and -1 is
    // 0xFFFFFFFF.
    size_t pref = 16 + 12 + 256;
    EXPECT_EQ(xSGRead32(&img[pref + 8]), 16u);
    EXPECT_EQ(xSGRead32(&img[pref + 12]), 2u);
    EXPECT_EQ(xSGRead32(&img[pref + 16]), 0x3F000000u);
    EXPECT_EQ(xSGRead32(&img[pref + 24]), 0xFFFFFFFFu);

    std::vector<float> got;
    xsg = xSGInit(XSG_MODE_LOAD);
    xSGTgtSelect(xsg, 0);
    xSGGameSet(xsg, 1);
    xSGAddLoadClient(xsg, xSGTag("PREF"), &got, Prefs::read);
    ASSERT_TRUE(xSGSetup(xsg) && xSGProcess(xsg));
    EXPECT_EQ(xSGWrapup(xsg), 1);
    xSGDone(xsg);
    EXPECT_EQ(got, (std::vector<float>{2, 0.5f, 1.0f, -1}));
}

// One way to spoil an image. fixCrc recomputes the checksum after the edit, so that the load gets
// past it and has to find the damage by a later check.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    bool fixCrc;
};

TEST_F(SaveSession, DamagedSavesReadAsDamagedAndTouchNothing) {
    Record version{XSG_TAG_SVID, {0, 0, 0, 1}};
    Record room{xSGTag("ROOM"), bytesOf("HB01"), 8};
    Record world{xSGTag("PLYR"), std::vector<uint8_t>(40, 7)};
    for (int s = 0; s < 3; ++s) ASSERT_EQ(save(s, {&room, &version, &world}), 1);
    const std::vector<uint8_t> good = stored(1);
    // This comes to 304: the image header, the leader with its block header, then the room's
    // 12-byte header and 8-byte block. The version's size is at svid + 4, its used count at svid +
    // 8 and the last byte of its value at svid + 15.
    const size_t svid = 16 + 12 + 256 + 12 + 8;  // version block header
    const Damage cases[] = {
        {"byte after the header", [](auto& d) { d[40] ^= 1; }, false},
        {"total size", [](auto& d) { d[11] -= 4; }, false},
        {"magic", [](auto& d) { d[0] = 'X'; }, true},
        {"format version", [](auto& d) { d[7] = 2; }, true},
        {"total beyond the data", [](auto& d) { xSGWrite32(&d[8], uint32_t(d.size() + 1)); }, false},
        {"used above size", [&](auto& d) { xSGWrite32(&d[svid + 8], 5); }, true},
        {"block past the image", [&](auto& d) { xSGWrite32(&d[svid + 4], 4000); }, true},
        {"block header cut", [&](auto& d) { xSGWrite32(&d[8], uint32_t(svid + 6)); }, true},
        {"save version", [&](auto& d) { d[svid + 15] = 2; }, true},
        {"version block missing", [&](auto& d) { xSGWrite32(&d[svid], xSGTag("JUNK")); }, true},
        {"block twice", [&](auto& d) { xSGWrite32(&d[svid], xSGTag("ROOM")); }, true},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the good image, so damage does not add up. Only slot 1 is
        // rewritten.
        std::vector<uint8_t> bad = good;
        c.edit(bad);
        restore(1, bad, c.fixCrc);
        Record r{xSGTag("ROOM"), {}}, v{XSG_TAG_SVID, {}}, w{xSGTag("PLYR"), {}};
        Stray stray;
        EXPECT_EQ(load(1, {&r, &v}, &stray), -1);
        // This has to come before the loads of slots 0 and 2, which use the same records and raise
        // their read counts.
        EXPECT_EQ(r.reads + v.reads, 0);  // no client saw anything
        EXPECT_TRUE(stray.tags.empty());
        EXPECT_EQ(load(0, {&r, &v, &w}), 1);  // the other slots still load
        EXPECT_EQ(load(2, {&r, &v, &w}), 1);
        EXPECT_EQ(w.got, world.bytes);
    }
}

TEST_F(SaveSession, UnclaimedBlocksGoToTheCatchAllOrAreSkipped) {
    Record room{xSGTag("ROOM"), bytesOf("HB01")};
    Record a{xSGTag("AAAA"), {1, 2, 3}}, b{xSGTag("BBBB"), {4}};
    ASSERT_EQ(save(0, {&room, &a, &b}), 1);
    Record r{xSGTag("ROOM"), {}};
    EXPECT_EQ(load(0, {&r}), 1);
    EXPECT_EQ(r.got, room.bytes);
    Stray stray;
    EXPECT_EQ(load(0, {&r}, &stray), 1);
    // The tags arrive in the order they were saved. Neither the claimed room block nor the leader
    // is passed to the catch-all.
    EXPECT_EQ(stray.tags, (std::vector<uint32_t>{xSGTag("AAAA"), xSGTag("BBBB")}));
}

// A reader that keeps its block in guarded live state and may fail after
// reading it.
struct LiveReader {
    std::vector<uint8_t> state;
    bool fails = false;
    int reads = 0;
};
int32_t liveRead(void* u, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t used) {
    auto* l = static_cast<LiveReader*>(u);
    ++l->reads;
    // The copy is limited to the state's own size, so a longer block cannot overrun it. A reader
    // set to fail does so after its state has been overwritten, which is the case the guards have
    // to undo.
    int32_t n = std::min<int32_t>(used, int32_t(l->state.size()));
    if (xSGReadData(xsg, ctx, l->state.data(), 1, n) != n) return 0;
    return l->fails ? 0 : 1;
}

TEST_F(SaveSession, AReaderThatFailsUndoesEveryBlockOfTheLoad) {
    Record version{XSG_TAG_SVID, {0, 0, 0, 1}};
    Record room{xSGTag("ROOM"), bytesOf("HB01ROOM")}, pref{xSGTag("PREF"), bytesOf("PREFDATA")};
    Record world{xSGTag("WRLD"), bytesOf("WORLD!!!")}, extra{xSGTag("XTRA"), bytesOf("CATCHALL")};
    ASSERT_EQ(save(0, {&version, &room, &pref, &extra, &world}), 1);

    // Readers in the order they are handed their blocks: the version first,
    // the catch-all's blocks next, then the others as they were added.
    const std::vector<const Record*> order = {&version, &extra, &room, &pref, &world};
    // Registration tags in the same order as the records above. The extra block has no client
    // under its own tag, so its reader is registered with 0.
    const std::vector<uint32_t> tags = {XSG_TAG_SVID, 0, xSGTag("ROOM"), xSGTag("PREF"), xSGTag("WRLD")};
    for (int failing : {1, 2, 3, 4, 0, -1}) {  // -1: every reader succeeds
        SCOPED_TRACE(failing);
        // The vector gets its full size here and must not grow later, because the session holds
        // pointers to its elements and to their state buffers.
        std::vector<LiveReader> live(order.size());
        for (size_t i = 0; i < live.size(); ++i) live[i].state.assign(order[i]->bytes.size(), 0x5A);
        const std::vector<LiveReader> before = live;
        if (failing >= 0) live[size_t(failing)].fails = true;

        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
        ASSERT_NE(xsg, nullptr);
        xSGTgtSelect(xsg, 0);
        xSGGameSet(xsg, 0);
        for (size_t i = 0; i < live.size(); ++i) {
            ASSERT_EQ(xSGAddLoadClient(xsg, tags[i], &live[i], liveRead), 1);
            // Registers the state's bytes as memory to be put back if the load fails. That must
            // happen before xSGProcess, where the readers can start to overwrite it.
            ASSERT_EQ(xSGAddLoadGuard(xsg, live[i].state.data(), int32_t(live[i].state.size())), 1);
        }
        int32_t r = xSGSetup(xsg) && xSGProcess(xsg) ? xSGWrapup(xsg) : -9;
        xSGDone(xsg);

        if (failing < 0) {
            EXPECT_EQ(r, 1);
            for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i].state, order[i]->bytes) << i;
            continue;
        }
        EXPECT_EQ(r, 0);
        for (size_t i = 0; i < live.size(); ++i) {
            // The failing reader's own state is restored as well as that of the readers before it.
            // With failing at 2, readers 0 to 2 run once, 3 and 4 do not run, and all five states
            // still hold 0x5A.
            EXPECT_EQ(live[i].state, before[i].state) << i;
            EXPECT_EQ(live[i].reads, int(i) <= failing ? 1 : 0) << i;  // nobody is handed a block after the failure
        }
    }
}

TEST_F(SaveSession, AClientWritingPastItsBlockFailsTheSaveAndKeepsTheOldOne) {
    Record room{xSGTag("ROOM"), bytesOf("HB01")};
    ASSERT_EQ(save(0, {&room}), 1);
    const std::vector<uint8_t> before = stored(0);
    Record greedy{xSGTag("ROOM"), bytesOf("QD02"), 0, 1};  // one byte more than it declared
    EXPECT_EQ(save(0, {&greedy}), 0);
    // The overflow is caught before the card file is touched, so the earlier save is still there
    // byte for byte.
    EXPECT_EQ(stored(0), before);
}

TEST_F(SaveSession, WritingIntoAFailedSessionCopiesNothing) {
    struct Probe {
        static int32_t size(void*, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) { return *f = 8, *b = 8, 1; }
        static int32_t write(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* c) {
            uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
            EXPECT_EQ(xSGWriteData(xsg, c, nine, 1, 9), 0);  // past the block
            EXPECT_TRUE(xsg->flags & XSG_FLAG_FAILED);
            int32_t before = xsg->writeCursor;
            // One byte would fit the 8-byte block, but the session has already failed, so the
            // write is refused and the cursor stays put. The callback then returns 1, which shows
            // that its own success does not clear the failure.
            EXPECT_EQ(xSGWriteData(xsg, c, nine, 1, 1), 0);
            EXPECT_EQ(xsg->writeCursor, before);
            return 1;
        }
    };
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    xSGTgtSelect(xsg, 0);
    xSGAddSaveClient(xsg, xSGTag("PRBE"), nullptr, Probe::size, Probe::write);
    ASSERT_EQ(xSGSetup(xsg, 0, "x", 0, 0, 0), 1);
    EXPECT_EQ(xSGProcess(xsg), 0);
    EXPECT_EQ(xSGWrapup(xsg), 0);
    xSGDone(xsg);
    EXPECT_TRUE(stored(0).empty());
}

TEST_F(SaveSession, SessionRules) {
    // The length counts the terminator and is rounded up to an even number: 4 + 1 = 5 gives 6, 5 +
    // 1 = 6 stays, and the empty string gives 2.
    EXPECT_EQ(xSGWriteStrLen("HB01"), 6);
    EXPECT_EQ(xSGWriteStrLen("HB012"), 6);
    EXPECT_EQ(xSGWriteStrLen(""), 2);
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    ASSERT_NE(xsg, nullptr);
    // A second xSGInit is refused while a session is open, and the open session keeps its mode.
    EXPECT_EQ(xSGInit(XSG_MODE_LOAD), nullptr);
    EXPECT_EQ(xsg->mode, XSG_MODE_SAVE);
    Record rec{xSGTag("MANY"), {1}};
    // Starting at 1 makes this one registration fewer than XSG_MAX_CLIENTS. The repeated tag is
    // accepted here, so the refusal that follows comes from the count alone.
    for (int i = 1; i < XSG_MAX_CLIENTS; ++i) ASSERT_EQ(xSGAddSaveClient(xsg, rec.tag, &rec, recordSize, recordWrite), 1);
    EXPECT_EQ(xSGAddSaveClient(xsg, rec.tag, &rec, recordSize, recordWrite), 0);  // the 128th
    EXPECT_TRUE(xsg->flags & XSG_FLAG_FAILED);
    EXPECT_EQ(xSGSetup(xsg, 0, "x", 0, 0, 0), 0);
    EXPECT_EQ(xSGDone(xsg), 1);
    EXPECT_EQ(xSGDone(xsg), 0);
}

TEST_F(SaveSession, StatusReportsReasonAndMessage) {
    CardImage full;
    cardImageForState("full", full);
    CARDHostInsertImage(0, full);
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
    xSGTgtSelect(xsg, 0);
    en_XSGASYNC_ERR reason = XSG_ASTAT_NOERR;
    char text[128];
    EXPECT_EQ(xSGAsyncStatus(xsg, 1, &reason, text), XSG_ASTAT_NOOP);
    // Setup succeeds even on a full card. The lack of space shows up only in xSGProcess, and the
    // reason and text come from the status call.
    ASSERT_EQ(xSGSetup(xsg, 0, "x", 0, 0, 0), 1);
    EXPECT_EQ(xSGProcess(xsg), 0);
    EXPECT_EQ(xSGAsyncStatus(xsg, 1, &reason, text), XSG_ASTAT_FAILED);
    EXPECT_EQ(reason, XSG_ASTAT_NOSPACE);
    EXPECT_STREQ(text, "Save Error - Not enough free space to save file");
    xSGDone(xsg);

    CARDHostRemove(0);
    xsg = xSGInit(XSG_MODE_SAVE);
    // With the card gone, selection reports no saves and setup still succeeds, so a caller learns
    // of the missing card only from xSGProcess and the status.
    EXPECT_EQ(xSGTgtSelect(xsg, 0), 0);
    ASSERT_EQ(xSGSetup(xsg, 0, "x", 0, 0, 0), 1);
    EXPECT_EQ(xSGProcess(xsg), 0);
    EXPECT_EQ(xSGAsyncStatus(xsg, 1, &reason, text), XSG_ASTAT_FAILED);
    EXPECT_EQ(reason, XSG_ASTAT_NOCARD);
    EXPECT_STREQ(text, "Access Error - no card ?!? (eg yanked out)");
    xSGDone(xsg);
}

TEST_F(SaveSession, LeadersAreCheckedBeforeTheyAreShown) {
    ASSERT_EQ(save(0, {}, "Hub Town", 3), 1);
    ASSERT_EQ(save(1, {}, "Hub Town", 3), 1);
    ASSERT_EQ(save(2, {}, "Hub Town", 3), 1);
    std::vector<uint8_t> img = stored(0);
    std::memset(&img[28], 'A', 64);  // label fills its field with no terminator
    img[28 + 80] = 200;               // thumbnail out of range
    restore(0, img, true);
    img = stored(1);
    xSGWrite32(&img[16], xSGTag("JUNK"));  // not a leader
    restore(1, img, true);
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    // Slot 0 still counts, with its label cut to 63 characters plus a terminator and its thumbnail
    // index reported as -1. Slot 1 does not count, since its first block is not a leader. Both
    // checksums were recomputed, so neither outcome comes from a checksum error.
    EXPECT_EQ(xSGTgtSelect(xsg, 0), 2);
    EXPECT_EQ(std::string(xSGGameLabel(xsg, 0)), std::string(63, 'A'));
    EXPECT_EQ(xSGGameThumbIndex(xsg, 0), -1);
    EXPECT_STREQ(xSGGameLabel(xsg, 1), "");
    EXPECT_EQ(xSGGameThumbIndex(xsg, 1), -1);
    EXPECT_EQ(xSGGameThumbIndex(xsg, 2), 3);
    xSGDone(xsg);
}

TEST_F(SaveSession, AFileThatGrewAfterSetupIsNotReadPastTheBuffer) {
    ASSERT_EQ(save(0, {}), 1);
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    xSGTgtSelect(xsg, 0);
    xSGGameSet(xsg, 0);
    ASSERT_EQ(xSGSetup(xsg), 1);
    std::vector<uint8_t> bigger(20000, 1);
    // The file is replaced between setup, which saw the old one, and processing. The larger file
    // must make the load fail with 0 and not be read into a buffer meant for the earlier size.
    ASSERT_EQ(iSGSaveFile(xsg->isg, "Wexley00", bigger.data(), int32_t(bigger.size()), 0, "x"), 1);
    EXPECT_EQ(xSGProcess(xsg), 0);
    EXPECT_EQ(xSGWrapup(xsg), 0);
    xSGDone(xsg);
}

TEST_F(SaveSession, ACardWithoutSavesShowsEmptySlots) {
    st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
    EXPECT_EQ(xSGTgtSelect(xsg, 0), 0);
    EXPECT_EQ(xSGTgtHasGameDir(xsg, 0), 0);
    for (int s = 0; s < 3; ++s) {
        // An empty slot has a null label, unlike a slot with an unreadable leader, whose label is
        // an empty string. Callers must check for null before using it.
        EXPECT_EQ(xSGGameLabel(xsg, s), nullptr);
        EXPECT_EQ(xSGGameThumbIndex(xsg, s), -1);
        EXPECT_EQ(xSGGameProgress(xsg, s), -1);
        EXPECT_EQ(xSGGameSize(xsg, s), 0);
        EXPECT_TRUE(xSGGameIsEmpty(xsg, s));
        EXPECT_STREQ(xSGGameModDate(xsg, s), "");
    }
    int32_t other = 0;
    EXPECT_EQ(xSGTgtIsFormat(xsg, 0, &other), 1);
    EXPECT_EQ(other, 0);
    xSGDone(xsg);
}

TEST_F(SaveSession, FormatStateOfEachCard) {
    struct Case {
        const char* state;
        int32_t result, other;
    };
    // An unformatted card and a foreign one both give 0, and only the second output tells them
    // apart. A result of -1 marks cards that are damaged or have an unsuitable sector size.
    const Case cases[] = {{"card", 1, 0}, {"unformatted", 0, 0}, {"damaged", -1, 0}, {"foreign", 0, 1}, {"bigsector", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CardImage img;
        cardImageForState(c.state, img);
        CARDHostInsertImage(0, img);
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
        int32_t other = 0;
        EXPECT_EQ(xSGTgtIsFormat(xsg, 0, &other), c.result);
        EXPECT_EQ(other, c.other);
        xSGDone(xsg);
    }
}

TEST_F(SaveSession, AutosaveCacheFollowsTheCard) {
    XSGAutoData* cache = xSGAutoSave_GetCache();
    EXPECT_EQ(cache->LastPhysicalSlot(), -1);
    ASSERT_EQ(save(0, {}), 1);
    // The cache is filled explicitly after the save. Removing the card invalidates it, and putting
    // the same card back does not make it valid again.
    ASSERT_EQ(cache->SetCache(0, 0, 0), 1);
    EXPECT_EQ(cache->IsValid(), 1);
    EXPECT_EQ(cache->LastGame(), 0);
    CARDHostRemove(0);
    EXPECT_EQ(cache->IsValid(), 0);
    CARDHostReinsert(0);
    EXPECT_EQ(cache->IsValid(), 0);  // stays invalid until the next save
    cache->Discard();
    EXPECT_EQ(cache->SetCache(1, 0, 1), 0);  // no card answers for target 1
}

}  // namespace
