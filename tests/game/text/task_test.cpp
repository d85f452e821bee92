#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/xCounter.h"
#include "engine/serial/xserializer.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztaskbox.h"
#include "game/text/ztextbox.h"
#include "text_env.h"

namespace {

template <typename T>
T* Find(const char* name) {
    return reinterpret_cast<T*>(zSceneFindObject(xStrHash(name)));
}

int Count(const char* name) { return Find<_xCounter>(name)->count; }

std::string Dialogue() {
    char buf[256];
    Find<ztextbox>("TB_DIALOG")->get_text(buf, sizeof buf);
    return buf;
}

struct Listener : ztaskbox::callback {
    int starts = 0, stops = 0;
    void on_talk_start() override { ++starts; }
    void on_talk_stop() override { ++stops; }
};

// A saved stage: one byte in a serializer client of its own.
constexpr uint32_t kStageClient = 0x54534B31;  // "TSK1"

void startSerializer() {
    static bool started = false;
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    xSerialWipeMainBuffer();
}

xSerial Stage(uint8_t v) {
    xSerial w;
    w.setClient(kStageClient);
    w.Write(v);
    xSerial r;
    r.setClient(kStageClient);
    return r;
}

class TaskBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        textenv::EnterTalkScene();
        globals.activePad = nullptr;
        a = Find<ztaskbox>("TASK_A");
        b = Find<ztaskbox>("TASK_B");
        c = Find<ztaskbox>("TASK_C");
        ASSERT_TRUE(a && b && c);
    }
    void TearDown() override {
        if (ztalkbox* t = ztalkbox::get_active()) t->stop_talk();
        textenv::LeaveTalkScene();
    }
    // Talks to the box and lets the conversation end.
    std::string Talk(ztaskbox* t) {
        zEntEvent(&t->base, 335);
        const std::string said = ztalkbox::get_active() ? Dialogue() : "<nothing>";
        zEntEvent(&t->base, 336);
        return said;
    }
    ztaskbox *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(TaskBoxes, LoadedFromTheirAssets) {
    EXPECT_EQ(a->base.baseType, 53);
    EXPECT_EQ(a->state, ztaskbox::STATE_BEGIN);
    EXPECT_EQ(a->current, a);
    EXPECT_NE(a->base.flags & XBASE_PERSISTENT, 0);
    EXPECT_EQ(b->base.flags & XBASE_PERSISTENT, 0);
    EXPECT_EQ(c->enabled, 0);
    EXPECT_EQ(c->state, ztaskbox::STATE_INVALID);
    EXPECT_EQ(c->current, nullptr);
}

// Begin plays until the task is initiated; without a description the task
// goes on to the reminder, which repeats; succeed then plays the success
// text once, and without an end text the box completes and hands over.
TEST_F(TaskBoxes, StagesOfATaskWithoutDescriptionOrEnd) {
    Listener l;
    a->set_callback(&l);
    EXPECT_EQ(Talk(a), "Can you help me?");
    EXPECT_EQ(Talk(a), "Can you help me?");
    EXPECT_EQ(l.starts, 2);
    EXPECT_EQ(l.stops, 2);
    zEntEvent(&a->base, 363);  // Initiate Task
    EXPECT_EQ(a->state, ztaskbox::STATE_REMINDER);
    EXPECT_EQ(Talk(a), "Have you found it?");
    EXPECT_EQ(a->state, ztaskbox::STATE_REMINDER);
    zEntEvent(&a->base, 364);  // Set Success
    EXPECT_EQ(a->state, ztaskbox::STATE_SUCCESS);
    EXPECT_EQ(Count("CNT_DONE_A"), 0);
    EXPECT_EQ(Talk(a), "You found it!");
    EXPECT_EQ(a->state, ztaskbox::STATE_INVALID);
    EXPECT_EQ(a->enabled, 0);
    EXPECT_EQ(Count("CNT_DONE_A"), 1);
    EXPECT_EQ(a->current, b);
    // Talking to the completed box plays the next box's stage: one of its group's texts.
    const std::string next = Talk(a);
    EXPECT_TRUE(next == "The second task." || next == "The second task, told another way.") << next;
    EXPECT_EQ(b->cb, &l);
    zEntEvent(&a->base, 364);  // succeed after completion does nothing
    EXPECT_EQ(Count("CNT_DONE_A"), 1);
}

// Every stage with its text; a failure is retried from the description.
TEST_F(TaskBoxes, StagesOfAFullTask) {
    EXPECT_EQ(Talk(c), "<nothing>") << "not enabled";
    c->enable();
    EXPECT_EQ(c->current, c);
    c->initiate();
    EXPECT_EQ(Talk(c), "Find my hat.");
    EXPECT_EQ(c->state, ztaskbox::STATE_REMINDER);
    c->fail();
    EXPECT_EQ(Talk(c), "Oh no.");
    EXPECT_EQ(c->state, ztaskbox::STATE_DESCRIPTION);
    c->succeed();
    EXPECT_EQ(Talk(c), "You found it!");
    EXPECT_EQ(c->state, ztaskbox::STATE_END);
    EXPECT_EQ(Talk(c), "Thanks again.");
    EXPECT_EQ(Talk(c), "Thanks again.");
    c->succeed();  // at the end: nothing
    EXPECT_EQ(c->state, ztaskbox::STATE_END);
    c->disable();
    EXPECT_EQ(c->state, ztaskbox::STATE_INVALID);
    zEntEvent(&c->base, 10);  // Reset: not enabled at start
    EXPECT_EQ(c->enabled, 0);
    zEntEvent(&a->base, 363);
    zEntEvent(&a->base, 10);  // Reset: enabled at start, back to its beginning
    EXPECT_EQ(a->state, ztaskbox::STATE_BEGIN);
}

// The stage is saved as one byte; a saved stage of 5 on a box without an
// end text completes the box while it loads, with On Complete.
TEST_F(TaskBoxes, SavedStages) {
    struct Case {
        uint8_t saved;
        int32_t state;
        int done;
    } cases[] = {{2, ztaskbox::STATE_REMINDER, 0}, {0, ztaskbox::STATE_BEGIN, 0}, {5, ztaskbox::STATE_INVALID, 1}};
    startSerializer();
    for (const Case& k : cases) {
        xSerial s = Stage(k.saved);
        a->read(s);
        EXPECT_EQ(a->state, k.state) << int(k.saved);
        EXPECT_EQ(Count("CNT_DONE_A"), k.done) << int(k.saved);
    }
    EXPECT_EQ(a->current, b);
    c->enable();
    c->set_state(ztaskbox::STATE_FAILURE);
    xSerial out;
    out.setClient(kStageClient);
    c->write(out);
    xSerial in;
    in.setClient(kStageClient);
    uint8_t saved = 0;
    in.Read(&saved);
    EXPECT_EQ(saved, 4);
}

}  // namespace

namespace {

// Boxes without texts complete as soon as a stage is set; a chain that leads
// back to itself hands a talk round a few times and then gives up.
TEST_F(TaskBoxes, ChainsThatComeBackEnd) {
    ztaskbox* x = Find<ztaskbox>("TASK_X");
    ztaskbox* y = Find<ztaskbox>("TASK_Y");
    x->set_state(ztaskbox::STATE_BEGIN);
    y->set_state(ztaskbox::STATE_BEGIN);
    ASSERT_EQ(x->current, y);
    ASSERT_EQ(y->current, x);
    zEntEvent(&x->base, 335);
    zEntEvent(&x->base, 336);
    EXPECT_EQ(ztalkbox::get_active(), nullptr);
}

}  // namespace
