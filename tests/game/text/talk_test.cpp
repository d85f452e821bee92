#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/objects/xCounter.h"
#include "engine/pad/xPad.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztalkbox_shared.h"
#include "game/text/ztextbox.h"
#include "text_env.h"

namespace {

template <typename T>
T* Find(const char* name) {
    return reinterpret_cast<T*>(zSceneFindObject(xStrHash(name)));
}

int Count(const char* name) { return Find<_xCounter>(name)->count; }

std::string Text(const ztextbox* b) {
    char buf[256];
    b->get_text(buf, sizeof buf);
    return buf;
}

// What a listener heard, in order.
struct Recorder : ztalkbox::callback {
    std::vector<std::string> heard;
    void on_signal(uint32_t mask) override { heard.push_back("signal " + std::to_string(mask)); }
    void on_start() override { heard.push_back("start " + std::to_string(Count("CNT_START"))); }
    void on_stop() override { heard.push_back("stop " + std::to_string(Count("CNT_END"))); }
    void on_answer(uint32_t a) override { heard.push_back("answer " + std::to_string(a) + " yes events " + std::to_string(Count("CNT_YES"))); }
};

class TalkBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        textenv::EnterTalkScene();
        pad = _tagxPad{};
        globals.activePad = &pad;
        globals.controlOffMask = 0;
        talk = Find<ztalkbox>("TALK_P");
        ASSERT_NE(talk, nullptr);
    }
    void TearDown() override {
        if (ztalkbox::get_active()) ztalkbox::get_active()->stop_talk();
        globals.activePad = nullptr;
        textenv::LeaveTalkScene();
    }
    // One frame of the conversation with these buttons pressed.
    void Frame(uint32_t pressed = 0, float dt = 1.0f / 60) {
        pad.pressed = pressed;
        ztalkbox::update_all(*zSceneGetCurrent(), dt);
    }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Frame(0, dt);
    }
    // The dialogue shown now: the jots from the page's start to the next jot to fire.
    std::string Shown() {
        const ztalkbox_shared& s = ztalkbox_shared_state();
        std::string out;
        for (int32_t i = s.page_begin; i < s.jot; ++i) {
            const xtextbox::jot& j = s.layout.jots()[i];
            if (!j.has(XJOT_ETHEREAL) && j.cb == &xtextbox::text_cb_default) out.append(j.s.text, j.s.size);
        }
        return out;
    }
    _tagxPad pad{};
    ztalkbox* talk = nullptr;
};

TEST_F(TalkBoxes, LoadedFromTheirAssets) {
    EXPECT_EQ(talk->base.baseType, 52);
    EXPECT_EQ(talk->dialog_box, Find<ztextbox>("TB_DIALOG"));
    EXPECT_EQ(talk->prompt_box, Find<ztextbox>("TB_PROMPT"));
    EXPECT_EQ(talk->quit_box, Find<ztextbox>("TB_QUIT"));
    EXPECT_EQ(talk->prompt.yesno, xStrHash("TP_YESNO"));
    EXPECT_EQ(talk->asset->allow_quit, 1);
    EXPECT_NE(talk->flags & ztalkbox::SHOWN, 0);
    ztalkbox* timed = Find<ztalkbox>("TALK_T");
    EXPECT_EQ(timed->asset->trap, 1);
    EXPECT_FLOAT_EQ(timed->asset->auto_wait.delay, 1.0f);
    EXPECT_EQ(timed->quit_box, nullptr);
    EXPECT_EQ(timed->prompt.yesno, 0u);  // its text is missing
    ztalkbox* bad = Find<ztalkbox>("TALK_BAD");  // too short: an object that does nothing
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->asset, nullptr);
    EXPECT_EQ(bad->start_talk(xStrHash("TX_SHORT"), nullptr, nullptr), 0u);
    zEntEvent(&bad->base, 335);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
}

// Without wait tags each page waits the automatic second; after the last
// page the conversation ends, and the trapped player gets control back.
TEST_F(TalkBoxes, PagesWithTheAutomaticWait) {
    ztalkbox* timed = Find<ztalkbox>("TALK_T");
    ASSERT_EQ(timed->start_talk(xStrHash("TX_PAGES"), nullptr, nullptr), 1u);
    EXPECT_EQ(ztalkbox::get_active(), timed);
    EXPECT_NE(globals.controlOffMask & 0x10, 0u);
    const char* pages[] = {"First page.", "Second page.", "Third page."};
    for (const char* page : pages) {
        Frame();
        EXPECT_EQ(Shown(), page);
        Frames(58);
        EXPECT_EQ(Shown(), page) << "still inside its second";
        Frame();
    }
    Frame();
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
    EXPECT_EQ(Count("CNT_END2"), 1);
    EXPECT_EQ(globals.controlOffMask & 0x10, 0u);
}

// A yes/no question: A answers yes, B answers no; the listener hears the
// answer before the answer's event is sent, which comes after the frame's step.
TEST_F(TalkBoxes, YesNoAnswers) {
    struct Case {
        uint32_t button;
        uint32_t answer;
        int yes, no;
    } cases[] = {{XPAD_A, 1, 1, 0}, {XPAD_B, 2, 0, 1}};
    for (const Case& c : cases) {
        Find<_xCounter>("CNT_YES")->count = 0;
        Find<_xCounter>("CNT_NO")->count = 0;
        Recorder r;
        talk->start_talk(xStrHash("TX_QUESTION"), &r, nullptr);
        Frame();
        EXPECT_EQ(Shown(), "Will you help?");
        EXPECT_EQ(ztalkbox_shared_state().wait.answer_type, 1u);
        Frame(c.button);  // the prompt is not ready yet: ignored
        EXPECT_EQ(Shown(), "Will you help?");
        EXPECT_EQ(pad.pressed, c.button);
        Frames(20);
        EXPECT_EQ(Text(talk->prompt_box), "A: yes B: no");
        EXPECT_NE(talk->prompt_box->flags & ztextbox::ACTIVE, 0);
        Frame(c.button);
        EXPECT_EQ(pad.pressed, 0u) << "the button is used up";
        EXPECT_EQ(Shown(), "Will you help?Thanks.");
        EXPECT_EQ(Count("CNT_YES"), c.yes);
        EXPECT_EQ(Count("CNT_NO"), c.no);
        ASSERT_GE(r.heard.size(), 2u);
        EXPECT_EQ(r.heard[1], "answer " + std::to_string(c.answer) + " yes events 0");
        talk->stop_talk();
    }
}

// The signal tag sends On Signal 3 and tells the listener; the event goes
// out after the frame's step, the listener hears it at once.
TEST_F(TalkBoxes, SignalsReachTheLinksAndTheListener) {
    Recorder r;
    talk->start_talk(xStrHash("TX_QUESTION"), &r, nullptr);
    Frames(21);
    Frame(XPAD_A);
    EXPECT_EQ(Count("CNT_SIG3"), 1);
    EXPECT_EQ(r.heard.back(), "signal 8");
}

// Starting a conversation while one runs stops the first one first: its
// listener's stop and its end event come before the new start.
TEST_F(TalkBoxes, SecondTalkStopsTheFirst) {
    Recorder first, second;
    talk->start_talk(xStrHash("TX_QUESTION"), &first, nullptr);
    EXPECT_EQ(first.heard, std::vector<std::string>{"start 1"});  // sent at once outside a handler
    talk->start_talk(xStrHash("TX_PAGES"), &second, nullptr);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"start 1", "stop 1"}));
    EXPECT_EQ(second.heard, std::vector<std::string>{"start 2"});
    EXPECT_EQ(Count("CNT_END"), 1);
    EXPECT_EQ(ztalkbox::get_active(), talk);
    // The other box's conversation stops this one too.
    Find<ztalkbox>("TALK_T")->start_talk(xStrHash("TX_PAGES"), nullptr, nullptr);
    EXPECT_EQ(second.heard.back(), "stop 2");
    EXPECT_EQ(ztalkbox::get_active(), Find<ztalkbox>("TALK_T"));
}

// Start Conversation by event: the start event the box triggers while it
// handles the event goes out when the handling ends.
TEST_F(TalkBoxes, EventsStartAndEndConversations) {
    float p[4] = {};
    const uint32_t id = xStrHash("TX_SHORT");
    std::memcpy(&p[0], &id, sizeof id);
    zEntEvent(&talk->base, 335, p);
    EXPECT_EQ(ztalkbox::get_active(), talk);
    EXPECT_EQ(Count("CNT_START"), 1);
    EXPECT_EQ(Text(talk->dialog_box), "Hello.");
    zEntEvent(&talk->base, 336);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
    EXPECT_EQ(Count("CNT_END"), 1);
    // A missing text starts nothing.
    const uint32_t missing = xStrHash("NO_SUCH_TEXT");
    std::memcpy(&p[0], &missing, sizeof missing);
    zEntEvent(&talk->base, 335, p);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
    EXPECT_EQ(talk->start_talk(missing, nullptr, nullptr), 0u);
}

// Stop Wait with signals 3 and 5 ends a wait for 3 or for 5, not one for 4.
TEST_F(TalkBoxes, StopWaitEndsOnlyWaitsForItsSignals) {
    struct Case {
        const char* text;
        bool ends;
    } cases[] = {{"TX_EVENT", true}, {"TX_FOUR", false}};
    for (const Case& c : cases) {
        talk->start_talk(xStrHash(c.text), nullptr, nullptr);
        Frames(2);
        ASSERT_EQ(Shown(), "Waiting") << c.text;
        zEntEvent(&talk->base, 352, 3.0f, 5.0f, 0.0f, 0.0f);
        Frames(2);
        EXPECT_EQ(Shown(), c.ends ? "Waitingdone" : "Waiting") << c.text;
        talk->stop_talk();
    }
    // No signals at all: every wait for a signal ends.
    talk->start_talk(xStrHash("TX_FOUR"), nullptr, nullptr);
    Frames(2);
    zEntEvent(&talk->base, 352);
    Frames(2);
    EXPECT_EQ(Shown(), "Waitingdone");
}

// Quitting (Y while allowed) skips the waits that are not needed and the
// signals that are not needed; a needed wait still waits.
TEST_F(TalkBoxes, QuittingSkipsWhatIsNotNeeded) {
    talk->start_talk(xStrHash("TX_QUIT"), nullptr, nullptr);
    Frames(30);
    ASSERT_EQ(Shown(), "One.");
    EXPECT_EQ(Text(talk->quit_box), "Y: quit");
    Frame(XPAD_Y);
    EXPECT_EQ(Shown(), "One.Two.");
    EXPECT_EQ(Count("CNT_SIG3"), 0);
    Frames(30);
    EXPECT_EQ(Shown(), "One.Two.") << "the needed wait holds";
    Frame(XPAD_A);
    EXPECT_EQ(Shown(), "One.Two.Three.");
    EXPECT_EQ(Count("CNT_SIG4"), 1);
}

// Sound tags that name no sound are left out; the text goes on.
TEST_F(TalkBoxes, SoundTagsWithoutSounds) {
    talk->start_talk(xStrHash("TX_SOUNDS"), nullptr, nullptr);
    Frame();
    EXPECT_EQ(Shown(), "Not a sound.Missing.");
    EXPECT_TRUE(ztalkbox_shared_state().sounds.empty());
    EXPECT_FALSE(ztalkbox_shared_state().streams_locked);
}

TEST_F(TalkBoxes, NothingMovesWhilePausedOrUnpermitted) {
    talk->start_talk(xStrHash("TX_QUESTION"), nullptr, nullptr);
    const int mode = gGameMode;
    gGameMode = eGameMode_Pause;
    Frames(25);
    EXPECT_EQ(Shown(), "") << "paused: not even the first page";
    gGameMode = mode;
    Frames(25);
    ztalkbox::permit(0, ztalkbox::PERMIT_PAD);
    Frame(XPAD_A);
    EXPECT_EQ(Shown(), "Will you help?");
    ztalkbox::permit(ztalkbox::PERMIT_PAD, 0);
    Frame(XPAD_A);
    EXPECT_EQ(Shown(), "Will you help?Thanks.");
}

// Hiding the box takes its prompts off the screen; a reset ends the
// conversation quietly and gives the player back its control.
TEST_F(TalkBoxes, HideShowAndReset) {
    ztalkbox* timed = Find<ztalkbox>("TALK_T");
    Recorder r;
    timed->start_talk(xStrHash("TX_PAGES"), &r, nullptr);
    Frame();
    zEntEvent(&timed->base, 4);
    EXPECT_EQ(timed->flags & ztalkbox::SHOWN, 0);
    EXPECT_EQ(timed->prompt_box->flags & ztextbox::ACTIVE, 0);
    zEntEvent(&timed->base, 3);
    EXPECT_NE(timed->prompt_box->flags & ztextbox::ACTIVE, 0);
    zEntEvent(&timed->base, 10);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
    EXPECT_EQ(globals.controlOffMask & 0x10, 0u);
    EXPECT_EQ(r.heard.size(), 1u) << "no stop is heard";
    Frames(3);
    EXPECT_EQ(Count("CNT_END2"), 0);
}

// More events than the queue holds are dropped, never written past it.
TEST_F(TalkBoxes, TriggerQueueHoldsThirtyTwo) {
    ztalkbox_shared& s = ztalkbox_shared_state();
    s.in_dispatch = true;
    for (int i = 0; i < 40; ++i) ztalkbox_trigger_event(talk, 345);
    EXPECT_EQ(s.triggered.size(), 32u);
    s.in_dispatch = false;
    ztalkbox_flush_triggered();
    EXPECT_EQ(Count("CNT_SIG3"), 32);
}

}  // namespace

namespace {

// A listener that goes away while its conversation runs is not called after.
TEST_F(TalkBoxes, RemovedListenerIsNotCalled) {
    {
        Recorder r;
        talk->start_talk(xStrHash("TX_QUESTION"), &r, nullptr);
        Frame();
    }
    Frames(21);
    Frame(XPAD_A);  // the signal would reach the listener
    talk->stop_talk();
    EXPECT_EQ(Count("CNT_SIG3"), 1);
    EXPECT_EQ(Count("CNT_END"), 1);
}

}  // namespace

namespace {

// A listener that starts the next conversation when it hears the answer:
// the first conversation stops once, and the next one runs.
TEST_F(TalkBoxes, AnswerStartsTheNextConversation) {
    struct Chain : Recorder {
        void on_answer(uint32_t a) override {
            Recorder::on_answer(a);
            Find<ztalkbox>("TALK_T")->start_talk(xStrHash("TX_PAGES"), nullptr, nullptr);
        }
    } r;
    talk->start_talk(xStrHash("TX_QUESTION"), &r, nullptr);
    Frames(21);
    Frame(XPAD_A);
    EXPECT_EQ(r.heard, (std::vector<std::string>{"start 1", "answer 1 yes events 0", "stop 0"}));
    EXPECT_EQ(ztalkbox::get_active(), Find<ztalkbox>("TALK_T"));
    EXPECT_EQ(Count("CNT_END"), 1);
    EXPECT_EQ(Count("CNT_YES"), 1);
    Frame();
    EXPECT_EQ(Shown(), "First page.");
}

// Teleports: the box's own target (a place), a pointer (a place and a
// heading), and a target that is neither, which moves nothing.
TEST_F(TalkBoxes, TeleportMovesThePlayer) {
    xEntFrame frame{};
    xEntFrame* const before = globals.player.frame;
    globals.player.frame = &frame;
    talk->start_talk(xStrHash("TX_TELEPORT"), nullptr, nullptr);
    Frame();
    EXPECT_EQ(Shown(), "A");
    EXPECT_FLOAT_EQ(frame.mat.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(frame.mat.pos.y, 2.0f);
    EXPECT_FLOAT_EQ(frame.mat.pos.z, 3.0f);
    Frames(60);
    EXPECT_EQ(Shown(), "AB");
    EXPECT_FLOAT_EQ(frame.mat.pos.x, 4.0f);
    EXPECT_FLOAT_EQ(frame.oldmat.pos.z, 6.0f);
    EXPECT_NEAR(frame.rot.angle, 1.5707963f, 1e-5f);
    Frames(60);
    EXPECT_EQ(Shown(), "ABC");
    EXPECT_FLOAT_EQ(frame.mat.pos.x, 4.0f);
    talk->stop_talk();
    globals.player.frame = before;
}

}  // namespace

namespace {

// What each wait tag waits for, read from the conversation once it stops
// there (a timed wait has lost one frame's time by then).
TEST_F(TalkBoxes, WaitTagsAndTheirKeys) {
    using W = ztalkbox::wait_context;
    struct Case {
        const char* text;
        uint8_t type;
        uint8_t need;
        float time;
        uint32_t mask;
        uint32_t answer;
    } cases[] = {
        {"A{wait:2}B", W::TIME, 0, 2.0f - 1.0f / 60, 0, 0},
        {"A{wait;prompt}B", W::PROMPT, 0, 0, 0, 0},
        {"A{wait;prompt=yesno}B", W::PROMPT, 0, 0, 0, 1},
        {"A{wait;event=3,7}B", W::EVENT, 0, 0, (1u << 3) | (1u << 7), 0},
        {"A{wait;event=0,3}B", W::EVENT, 0, 0, 0xFFFFFFFFu, 0},
        {"A{wait;event}B", W::EVENT, 0, 0, 0xFFFFFFFFu, 0},
        {"A{wait;event=40}B", W::EVENT, 0, 0, 0xFFFFFFFFu, 0},
        {"A{wait;prompt;need}B", W::PROMPT, 1, 0, 0, 0},
        {"A{wait;prompt;need=yes}B", W::PROMPT, 0, 0, 0, 0},
        {"A{wait;prompt;need=off}B", W::PROMPT, 1, 0, 0, 0},
        {"A{wait}B", W::PROMPT, 0, 0, 0xFFFFFFFFu, 0},  // the box's own page-end wait (any signal)
        {"{auto_wait;wait:3;event=5}A{wait}B", W::TIME | W::EVENT, 0, 3.0f - 1.0f / 60, 1u << 5, 0},
        {"{auto_wait=off}A{wait}B", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        talk->start_talk(c.text, nullptr, nullptr);
        Frame();
        const W& w = ztalkbox_shared_state().wait;
        EXPECT_EQ(Shown(), "A") << c.text;
        EXPECT_EQ(w.type, c.type) << c.text;
        EXPECT_EQ(w.need, c.need) << c.text;
        EXPECT_NEAR(w.time, c.time, 1e-5f) << c.text;
        EXPECT_EQ(w.event_mask, c.mask) << c.text;
        EXPECT_EQ(w.answer_type, c.answer) << c.text;
        talk->stop_talk();
    }
}

// The trap tag takes and gives back the player's control; the page-end wait
// changed by a tag holds for the pages after it.
TEST_F(TalkBoxes, TrapAndAutoWaitTags) {
    talk->start_talk("{trap}A{wait:0.5}{trap=no}{auto_wait;wait:0.5}B{pb}C", nullptr, nullptr);
    Frame();
    EXPECT_EQ(Shown(), "A");
    EXPECT_NE(globals.controlOffMask & 0x10, 0u);
    Frames(30);
    EXPECT_EQ(Shown(), "AB");
    EXPECT_EQ(globals.controlOffMask & 0x10, 0u);
    Frames(30);
    EXPECT_EQ(Shown(), "C");
    Frames(30);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
}

// Text added while the box talks is laid out after what it holds and shown
// once the page it was added to has been shown.
TEST_F(TalkBoxes, AddedTextFollows) {
    talk->start_talk("A{wait:0.5}", nullptr, nullptr);
    Frame();
    talk->add_text("B");
    EXPECT_EQ(Shown(), "A");
    Frames(30);
    EXPECT_EQ(Shown(), "B");
    EXPECT_EQ(ztalkbox::get_active(), talk);
}

}  // namespace

namespace {

// A dialogue with a streamed voice line holds both stream slots while it
// talks and gives them back at its end; a sample needs none.
TEST_F(TalkBoxes, StreamedVoiceLinesLockTheStreams) {
    ztalkbox_shared& s = ztalkbox_shared_state();
    talk->start_talk("{sound:VOICE_SAMPLE}A", nullptr, nullptr);
    EXPECT_FALSE(s.streams_locked);
    talk->start_talk(xStrHash("TX_VOICES"), nullptr, nullptr);
    EXPECT_TRUE(s.streams_locked);
    Frame();
    EXPECT_EQ(Shown(), "A");
    EXPECT_EQ(s.next_stream, 1u) << "the sample took the first slot";
    Frames(30);
    EXPECT_EQ(Shown(), "AB");
    EXPECT_EQ(s.next_stream, 0u);
    talk->stop_talk();
    EXPECT_FALSE(s.streams_locked);
    for (uint32_t owner : ZTALKBOX_STREAM_OWNER) EXPECT_FALSE(xSndStreamReady(owner)) << "unlocked";
}

}  // namespace

namespace {

// Resetting every talk box (a scene reset) cuts a trapping conversation off
// and gives the player its control back.
TEST_F(TalkBoxes, ResetAllEndsTheConversation) {
    Find<ztalkbox>("TALK_T")->start_talk(xStrHash("TX_PAGES"), nullptr, nullptr);
    ASSERT_NE(globals.controlOffMask & 0x10, 0u);
    ztalkbox::reset_all();
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
    EXPECT_EQ(globals.controlOffMask & 0x10, 0u);
}

}  // namespace
