// A save of the world's persistent state whose version block is not ours
// loads nothing: not the world's blocks, not the room or preferences.
#include "engine/memory/xMemMgr.h"
#include "engine/save/xSGImage.h"
#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "engine/serial/xserializer_svgame.h"
#include "engine/util/xUtil.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/memory/iMemMgr.h"
#include "sdk/card/card_host.h"
#include "tests/support/save_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The four bytes are the ASCII letters PLYR. The table below gives this client 328 bytes, of which
// the tests use only the first integer.
constexpr uint32_t kPlyr = 0x504C5952;
const st_SERIAL_PERCID_SIZE kTable[] = {{kPlyr, 328}, {0, 0}};
constexpr size_t kHeaderArea = 24576;

int roomReads = 0;
// Declares 6 bytes in a block of 12, while roomWrite puts in 4, so the write stays inside its
// block. The comma expression fills both outputs and then returns 1.
int32_t roomSize(void*, st_XSAVEGAME_DATA*, int32_t* f, int32_t* b) { return *f = 6, *b = 12, 1; }
int32_t roomWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* c) { return xSGWriteData(xsg, c, "HB01", 4); }
int32_t roomRead(void*, st_XSAVEGAME_DATA*, st_XSAVEGAME_READCONTEXT*, uint32_t, int32_t) { return ++roomReads, 1; }
int32_t roomReadFails(void*, st_XSAVEGAME_DATA*, st_XSAVEGAME_READCONTEXT*, uint32_t, int32_t) { return ++roomReads, 0; }

class SaveWithSerializer : public ::testing::Test {
protected:
    // TearDown undoes this in reverse: the save game and the serializer are stopped before
    // xMemPopBase drops back to the mark taken here.
    void SetUp() override {
        iMemInit();
        xMemInit();
        mark_ = xMemPushBase();
        testsave::StartOnFormattedCard();
        testsave::RestartSerializer(8, kTable);
        roomReads = 0;
    }
    void TearDown() override {
        testsave::StopSaveGame();
        testsave::StopSerializer();
        xMemPopBase(mark_);
    }
    // Runs one whole session on slot 0 and returns xSGWrapup's result, or 0 when setup or
    // processing fails first. xSGDone is reached on each of these paths, because a session left
    // open would make the next xSGInit return null.
    int32_t run(en_SAVEGAME_MODE mode, xSGReadCallback room = roomRead) {
        st_XSAVEGAME_DATA* xsg = xSGInit(mode);
        xSGTgtSelect(xsg, 0);
        xSGGameSet(xsg, 0);
        if (mode == XSG_MODE_SAVE) xSGAddSaveClient(xsg, xSGTag("ROOM"), nullptr, roomSize, roomWrite);
        else xSGAddLoadClient(xsg, xSGTag("ROOM"), nullptr, room);
        xSerial_svgame_register(xsg, mode);
        int32_t r = 0;
        bool set = mode == XSG_MODE_SAVE ? xSGSetup(xsg, 0, "x", 0, 0, 0) : xSGSetup(xsg);
        if (set && xSGProcess(xsg)) r = xSGWrapup(xsg);
        xSGDone(xsg);
        return r;
    }
    int32_t mark_ = 0;
};

TEST_F(SaveWithSerializer, AnotherVersionLoadsNothing) {
    xSerial w;
    w.setClient(kPlyr);
    w.Write(int32_t(0x11111111));
    ASSERT_EQ(run(XSG_MODE_SAVE), 1);

    // Version 2 in the version block, the checksum made to match.
    CardImage img = *CARDHostImage(0);
    // Slot 0's file holds the save image behind the header area. The edits go into a copy of the
    // card, which CARDHostInsertImage then puts in place.
    auto& d = img.files[img.find("Wexley00")]->data;
    uint8_t* image = d.data() + kHeaderArea;
    uint32_t total = xSGRead32(image + 8);
    std::vector<xSGImageBlock> blocks;
    ASSERT_EQ(xSGImageCheck(image, d.size() - kHeaderArea, &blocks, nullptr), 1);
    bool patched = false;
    for (const xSGImageBlock& b : blocks)
        if (b.tag == XSG_TAG_SVID) xSGWrite32(image + b.start, 2), patched = true;
    ASSERT_TRUE(patched);
    // The checksum at offset 12 covers the bytes from 16 up to the total size. Without recomputing
    // it the load would be refused for a bad checksum, and the version would not be what is
    // tested.
    xSGWrite32(image + 12, xUtil_crc_update(xUtil_crc_init(), reinterpret_cast<const char*>(image + 16), int(total - 16)));
    CARDHostInsertImage(0, img);

    xSerial w2;
    w2.setClient(kPlyr);
    w2.Write(int32_t(0x22222222));  // the live state since the save
    // The result is -1, as for a damaged save, and not the 0 of a failing reader. The player value
    // must still be the one written after the save.
    EXPECT_EQ(run(XSG_MODE_LOAD), -1);
    EXPECT_EQ(roomReads, 0);
    xSerial r;
    r.setClient(kPlyr);
    int32_t v = 0;
    r.Read(&v);
    EXPECT_EQ(v, 0x22222222);
}

// The world's blocks are handed out before the room's: a room reader that
// fails puts them back.
TEST_F(SaveWithSerializer, AFailedLoadLeavesTheWorldAsItWas) {
    auto setPlayer = [](int32_t v) {
        xSerial w;
        w.setClient(kPlyr);
        w.Write(v);
    };
    auto player = [] {
        xSerial r;
        r.setClient(kPlyr);
        int32_t v = 0;
        r.Read(&v);
        return v;
    };
    setPlayer(0x11111111);
    ASSERT_EQ(run(XSG_MODE_SAVE), 1);
    setPlayer(0x22222222);  // the live state since the save
    // The room reader runs once and refuses, so the load gives 0 and the player's block goes back
    // to 0x22222222. The second load, with a reader that succeeds, shows that the save on the card
    // was still good.
    EXPECT_EQ(run(XSG_MODE_LOAD, roomReadFails), 0);
    EXPECT_EQ(roomReads, 1);
    EXPECT_EQ(player(), 0x22222222);
    EXPECT_EQ(run(XSG_MODE_LOAD), 1);
    EXPECT_EQ(player(), 0x11111111);
}

}  // namespace
