/*
 * Saves serializer blocks to a memory card and reads them back through the save-game system. Each
 * test gets a formatted card and an eight-client serializer, and save() and load() run a whole
 * session over whatever the blocks hold at that moment. Values go in through one xSerial and come
 * out through a new one, whose cursor starts at the block's beginning.
 */
#include "engine/memory/xMemMgr.h"
#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"
#include "engine/serial/xserializer_svgame.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/card/card_host.h"
#include "tests/support/save_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kPlyr = 0x504C5952;
constexpr uint32_t kScene = 0x48423031;  // HB01
// The zero id ends the list. kScene is not in it, so its block exists only after setClient or a
// load has made it.
const st_SERIAL_PERCID_SIZE kTable[] = {{kPlyr, 328}, {0x434E5452, 480}, {0, 0}};

class SerialSave : public ::testing::Test {
protected:
    void SetUp() override {
        mark_ = xMemPushBase();
        testsave::StartOnFormattedCard();
        testsave::RestartSerializer(8, kTable);
    }
    void TearDown() override {
        testsave::StopSaveGame();
        testsave::StopSerializer();
        xMemPopBase(mark_);
    }

    // Returns 0 if target selection, setup, processing or the async status fails, otherwise the
    // result of xSGWrapup. xSGDone closes the session on either path.
    int32_t save() {
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_SAVE);
        int32_t r = 0;
        if (xSGTgtSelect(xsg, 0) >= 0) {
            xSGGameSet(xsg, 1);
            EXPECT_EQ(xSerial_svgame_register(xsg, XSG_MODE_SAVE), 1);
            if (xSGSetup(xsg, 1, "Test", 1, 0, 0) && xSGProcess(xsg) &&
                xSGAsyncStatus(xsg, 1, nullptr, nullptr) == XSG_ASTAT_DONE)
                r = xSGWrapup(xsg);
        }
        xSGDone(xsg);
        return r;
    }
    int32_t load() {
        st_XSAVEGAME_DATA* xsg = xSGInit(XSG_MODE_LOAD);
        xSGTgtSelect(xsg, 0);
        xSGGameSet(xsg, 1);
        xSerial_svgame_register(xsg, XSG_MODE_LOAD);
        int32_t r = 0;
        if (xSGSetup(xsg) && xSGProcess(xsg)) r = xSGWrapup(xsg);
        xSGDone(xsg);
        return r;
    }
    int32_t mark_ = 0;
};

TEST_F(SerialSave, BlocksRoundTripThroughASaveFile) {
    xSerial w;
    w.setClient(kPlyr);
    w.Write(int32_t(0x12345678));
    xSerial scene;
    scene.setClient(kScene);
    scene.Write_b1(1);
    scene.Write(3.5f);
    ASSERT_EQ(save(), 1);

    // Without the wipe the old values would still be in memory, and the reads below would pass
    // even if the load did nothing.
    xSerialWipeMainBuffer();
    ASSERT_EQ(load(), 1);
    xSerial r;
    r.setClient(kPlyr);
    int32_t v = 0;
    r.Read(&v);
    EXPECT_EQ(v, 0x12345678);
    xSerial rs;
    rs.setClient(kScene);
    int32_t bit = 0;
    float f = 0;
    rs.Read_b1(&bit);
    rs.Read(&f);
    EXPECT_EQ(bit, 1);
    EXPECT_EQ(f, 3.5f);
    EXPECT_FALSE(xSerialVersionMismatch());
}

TEST_F(SerialSave, LoadCreatesClientsSeenOnlyInTheFile) {
    xSerial scene;
    scene.setClient(kScene);
    scene.Write(uint8_t(0x5A));
    ASSERT_EQ(save(), 1);

    // A fresh serializer without the scene's client: the load makes it.
    testsave::RestartSerializer(8, kTable);
    ASSERT_EQ(xSerialClientsInUse(), 2);
    ASSERT_EQ(load(), 1);
    EXPECT_EQ(xSerialClientsInUse(), 3);
    xSerial rs;
    rs.setClient(kScene);
    uint8_t b = 0;
    rs.Read(&b);
    EXPECT_EQ(b, 0x5A);
}

}  // namespace
