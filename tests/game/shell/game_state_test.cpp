// Game modes and states: the request events mapped to modes and states, and
// the events each change announces to the scene's dispatchers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/pad/xPad.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "tests/support/event_scene_fixture.h"

namespace {

// Drives the mode and state switches, by request event or directly, and reads back the current
// mode and state, the events logged for the scene's objects and, for the exit, the serializer's
// main buffer. The fixture adds three objects of different types, so a test can tell which of them
// an event reached. Mode, state and log are shared globals, so set-up resets them and tests clear
// the log again just before the step they measure.
constexpr uint8_t kDispatcher = 30;

constexpr uint32_t kPlayerClient = 0x504C5952;  // "PLYR"

// The first word of a client's block in the serializer's main buffer.
uint32_t savedWord(uint32_t client) {
    // A block is found by its client id, so the order in which clients were added does not matter.
    for (int32_t i = 0; i < xSerialClientsInUse(); ++i)
        if (xSerialClientAt(i)->id == client) return xSerialClientAt(i)->data[0];
    // Differs from both words the exit test expects, 0xFFFFFFFF and 0, so a client that is not
    // found cannot pass for a wiped one.
    return 0xDEADDEAD;
}

class GameStates : public ::testing::Test {
protected:
    // Mode and state are written straight into the globals, so no switch runs and no event is
    // sent. The log is emptied last, after the objects exist.
    void SetUp() override {
        dispatcher = scene.add(0xD1, kDispatcher);
        other = scene.add(0x0B, 22);
        confirm = scene.add(xStrHash("MNU4 CONFIRM SFX"), 19);
        gGameMode = 0;
        gGameState = 6;
        receivedLog().clear();
    }
    // The events that reached `who`, in order.
    std::vector<uint32_t> eventsTo(const xBase* who) const {
        // Matching is by id, so the three objects need different ids. The log's order is kept,
        // which lets a vector comparison check sequence as well as content.
        std::vector<uint32_t> out;
        for (const Received& r : receivedLog())
            if (r.to == who->id) out.push_back(r.event);
        return out;
    }
    MiniScene scene;
    xBase* dispatcher = nullptr;
    xBase* other = nullptr;
    xBase* confirm = nullptr;
};

TEST_F(GameStates, StartsInModeZeroStateSix) {
    EXPECT_EQ(zGameModeGet(), 0);
    EXPECT_EQ(zGameStateGet(), 6);
}

TEST_F(GameStates, RequestsMapToModesAndStates) {
    struct Case {
        int request, mode, state;
    };
    const Case cases[] = {
        {137, 1, 0}, {140, 1, 3}, {142, 2, 0}, {143, 2, 1}, {145, 4, 0}, {147, 4, 2}, {149, 5, 0},
        {151, 6, 0}, {153, 6, 2}, {155, 7, 0}, {156, 7, 1}, {158, 12, 0}, {159, 12, 1}, {160, 12, 2},
        {161, 12, 3}, {296, 12, 4}, {162, 12, 5}, {163, 12, 6}, {166, 12, 7},
    };
    for (const Case& c : cases) {
        // No row expects -1, so an output left unwritten by a successful call shows up as a
        // mismatch.
        int mode = -1, state = -1;
        ASSERT_TRUE(zGameStateForRequest(c.request, &mode, &state)) << c.request;
        EXPECT_EQ(mode, c.mode) << c.request;
        EXPECT_EQ(state, c.state) << c.request;
    }
    int mode = 0, state = 0;
    // 164 and 165 lie between the requests 163 and 166, so a plain range test would wrongly accept
    // them.
    for (int notARequest : {0, 136, 164, 165, 167, 300})
        EXPECT_FALSE(zGameStateForRequest(notARequest, &mode, &state)) << notARequest;
}

TEST_F(GameStates, EnteringAStateAnnouncesItsEventToDispatchersOnly) {
    struct Case {
        int mode, state;
        std::vector<uint32_t> events;  // the mode change's 0, then the state's event
    };
    // Rows run in sequence without a reset. The second row enters mode 1 while already in it and
    // still expects the 0, so a direct mode switch announces itself even when the mode stays the
    // same.
    const Case cases[] = {
        {1, 0, {0, 110}}, {1, 3, {0, 113}}, {2, 1, {0, 116}}, {4, 2, {0, 120}}, {5, 0, {0, 122}},
        {6, 1, {0, 125}}, {7, 1, {0, 129}}, {12, 0, {0, 131}}, {12, 4, {0, 135}},
        // Scene switch announces "GameState_Dead"; dead and exit announce nothing.
        {12, 5, {0, 136}}, {12, 6, {0}}, {12, 7, {0}},
        // The stall has no table; a state past a table announces nothing.
        {8, 0, {0}}, {2, 5, {0}},
    };
    for (const Case& c : cases) {
        receivedLog().clear();
        zGameModeSwitch(c.mode);
        zGameStateSwitch(c.state);
        EXPECT_EQ(eventsTo(dispatcher), c.events) << c.mode << "/" << c.state;
        EXPECT_TRUE(eventsTo(other).empty());
        EXPECT_EQ(zGameModeGet(), c.mode);
        EXPECT_EQ(zGameStateGet(), c.state);
    }
}

TEST_F(GameStates, ARequestForTheCurrentModeAndStateChangesNothing) {
    // Moves to mode 12, state 1. The log is then cleared so that it can show just what the
    // repeated request sends.
    zGameStateSwitchEvent(159);
    receivedLog().clear();
    zGameStateSwitchEvent(159);
    EXPECT_TRUE(receivedLog().empty());
    // A new state of the same mode announces only the state.
    zGameStateSwitchEvent(161);
    // 161 maps to mode 12, state 3. The mode is kept, so its 0 is absent and the state's event,
    // 131 + 3 = 134, stands alone.
    EXPECT_EQ(eventsTo(dispatcher), (std::vector<uint32_t>{134}));
    EXPECT_EQ(zGameStateGet(), 3);
}

TEST_F(GameStates, ExitPlaysTheConfirmSoundAndForgetsTheSavedStates) {
    // Starting in mode 12 makes the exit request a change of state alone; a mode change would send
    // the dispatcher a 0.
    zGameModeSwitch(12);
    zGameStateSwitch(1);
    // A state saved since the game began.
    xSerial saved;
    saved.setClient(kPlayerClient);
    saved.Write(uint32_t(0xFFFFFFFF));
    // Proves the word was really stored; otherwise the 0 expected after the exit could have been
    // there all along.
    ASSERT_EQ(savedWord(kPlayerClient), 0xFFFFFFFFu);
    receivedLog().clear();
    zGameStateSwitchEvent(166);
    EXPECT_EQ(savedWord(kPlayerClient), 0u);
    EXPECT_EQ(eventsTo(confirm), (std::vector<uint32_t>{24}));
    EXPECT_TRUE(eventsTo(dispatcher).empty());  // state 7 announces nothing
    EXPECT_EQ(zGameStateGet(), 7);
    receivedLog().clear();
    // Mode 12, state 7 is already current, so the repeated request ends early and the sound is not
    // triggered twice.
    zGameStateSwitchEvent(166);
    EXPECT_TRUE(eventsTo(confirm).empty());
}

TEST_F(GameStates, AnEventThatIsNoRequestChangesNothing) {
    zGameModeSwitch(12);
    zGameStateSwitch(1);
    receivedLog().clear();
    // 136 is what entering mode 12, state 5 announces, but it maps to no request.
    zGameStateSwitchEvent(136);
    EXPECT_EQ(zGameModeGet(), 12);
    EXPECT_EQ(zGameStateGet(), 1);
    EXPECT_TRUE(receivedLog().empty());
}

TEST_F(GameStates, BackToPlayFromAPauseDropsTheControllerEdges) {
    _tagxPad pad{};
    globals.activePad = &pad;
    // Refills the pad before each case, since a clearing switch leaves zeros behind for the next
    // one.
    auto press = [&] {
        pad.pressed = 0x1;
        pad.released = 0x10;
        pad.stickX = 20, pad.stickY = -20, pad.cstickX = 5, pad.cstickY = 7;
        pad.on = 0x1;
    };
    struct Case {
        int from, to;
        bool cleared;
    };
    // Edges are dropped on entering mode 12 from 6, 7 or 8. Leaving 12, moving between paused
    // modes, or coming from mode 2 keeps them.
    for (Case c : {Case{7, 12, true}, Case{8, 12, true}, Case{6, 12, true}, Case{12, 7, false}, Case{7, 6, false},
                   Case{2, 12, false}}) {
        gGameMode = c.from;
        press();
        zGameModeSwitch(c.to);
        EXPECT_EQ(pad.pressed == 0 && pad.released == 0 && pad.stickX == 0 && pad.stickY == 0 && pad.cstickX == 0 &&
                      pad.cstickY == 0,
                  c.cleared)
            << c.from << " -> " << c.to;
        EXPECT_EQ(pad.on, 0x1u);  // what is held stays held
    }
    // The pad is a local, so the global pointer must let go of it before the test returns.
    globals.activePad = nullptr;
}

TEST_F(GameStates, PausedInSavePauseAndStallOnly) {
    for (int mode : {0, 1, 2, 4, 5, 6, 7, 8, 12}) {
        gGameMode = mode;
        EXPECT_EQ(zGameIsPaused(), mode >= 6 && mode <= 8) << mode;
    }
}

}  // namespace
