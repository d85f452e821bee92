// The conversation's states: start, next (triggers the jots of a page up to
// the next wait), wait (a time, a button, the sounds or a signal) and stop.

#include "engine/pad/xPad.h"
#include "engine/sound/xSnd.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztalkbox_shared.h"
#include "game/text/ztextbox.h"

namespace {

// The buttons of a question: X (the A button) says yes and goes on, Triangle
// (B) says no, Square (Y) quits.
constexpr uint32_t kButtonYes = XPAD_A;
constexpr uint32_t kButtonNo = XPAD_B;
constexpr uint32_t kButtonQuit = XPAD_Y;

enum : uint32_t { EVENT_ON_ANSWER_YES = 453, EVENT_ON_ANSWER_NO = 454 };

ztalkbox_shared& s() { return ztalkbox_shared_state(); }

// Reads as no buttons while PERMIT_PAD is not set or there is no active pad, so a wait then can't
// end by a button.
uint32_t pressed() {
    return (s().permit_flags & ztalkbox::PERMIT_PAD) && globals.activePad ? globals.activePad->pressed : 0;
}

// Clears the bit in the shared pad itself, so code that reads this pad's presses later does not
// act on the same press again.
void consume(uint32_t button) {
    if (globals.activePad) globals.activePad->pressed &= ~button;
}

struct StartState : ztalkbox_state {
    StartState() : ztalkbox_state(START) {}
    void start() override {
        ztalkbox_shared& t = s();
        // Equal positions tell NextState::start that the page is used up, so it lays out the first
        // page from jot 0.
        t.page_begin = t.jot = t.page_end = 0;
        t.wait = ztalkbox::wait_context{ztalkbox::wait_context::TIME, 0, 0.0f, 0, 0};
        t.prompt_delay = t.quit_delay = 0.25f;
        t.prompt_ready = t.quit_ready = false;
        ztalkbox::refresh_prompts();
    }
    int32_t update(xScene&, float) override { return NEXT; }
};

// The work is done in start, which runs once per entry: a page with wait tags inside is entered
// several times, each time going on from t.jot.
struct NextState : ztalkbox_state {
    NextState() : ztalkbox_state(NEXT) {}
    void start() override {
        ztalkbox_shared& t = s();
        const int32_t count = static_cast<int32_t>(t.layout.jots_size());
        // A new page is measured only when the last one has been fired to its end. After a wait in
        // the middle of a page the old bounds still hold.
        if (t.jot == t.page_end) {
            t.page_begin = t.jot;
            int32_t size = 0;
            const float height = t.active && t.active->dialog_box ? t.active->dialog_box->tb.bounds.h : 0.0f;
            t.layout.yextent(height, size, t.jot, count);
            // A jot too tall for the box gets a page of its own. With a size of 0 the page would
            // be empty, and update would end the conversation with text left.
            if (size <= 0 && t.jot < count) size = 1;
            t.page_end = t.jot + size;
        }
        const xtextbox::jot* jots = t.layout.jots();
        while (t.jot < t.page_end) {
            // The position moves on before the jot fires, so the next entry resumes behind a wait.
            // On a page of jots 0 to 9 with a wait at 4, t.jot is 5 on return and the next entry
            // fires 5 to 9.
            const xtextbox::jot& j = jots[t.jot++];
            if (!ztalkbox_trigger_jot(j)) return;
            if (!t.active) return;  // a jot's events ended the conversation
        }
        // The page's last jot, not counting the empty jots that end each text.
        int32_t last = t.page_end - 1;
        while (last > t.page_begin && jots[last].s.size == 0 && !jots[last].tag) --last;
        if (last < t.page_begin) return;
        if (jots[last].has(XJOT_PAGE_BREAK) && last > t.page_begin) --last;
        // A page that ends in a wait tag has already had its wait, so the automatic one would stop
        // the reader twice. t.wait then keeps the zero wait that WaitState::stop left.
        if (!ztalkbox_is_wait_jot(jots[last])) t.wait = t.auto_wait;
    }
    int32_t update(xScene&, float) override {
        const ztalkbox_shared& t = s();
        // An empty page means that no jots are left: with t.jot at the count, begin and end are
        // both the count.
        return t.page_begin == t.page_end ? STOP : WAIT;
    }
};

struct WaitState : ztalkbox_state {
    WaitState() : ztalkbox_state(WAIT) {}
    void start() override {
        // A question that ends by time, sound, signal or quitting, without a button, counts as a
        // no.
        s().answer = ztalkbox::ANSWER_NO;
        ztalkbox::refresh_prompts();
    }
    // The checks run in a fixed order and the first that holds ends the wait: quitting, time, the
    // answer buttons, the quit button, sound, signal.
    int32_t update(xScene&, float dt) override {
        ztalkbox_shared& t = s();
        ztalkbox::wait_context& w = t.wait;
        bool changed = false;
        if (t.prompt_delay > 0.0f) t.prompt_delay -= dt;
        // triggerSound flips next_stream after it starts a sound, so the other index is the slot
        // used last. While the streams are locked, the prompt is held back until that slot is
        // ready.
        const bool streamReady = !t.streams_locked || xSndStreamReady(ZTALKBOX_STREAM_OWNER[t.next_stream ^ 1]);
        if (!t.prompt_ready && t.prompt_delay <= 0.0f && (w.type & ztalkbox::wait_context::PROMPT) && streamReady) {
            t.prompt_ready = true;
            changed = true;
        }
        if (t.quit_delay > 0.0f) {
            t.quit_delay -= dt;
            if (t.quit_delay <= 0.0f) changed = true;
        }
        if (!t.quit_ready && t.quit_delay <= 0.0f) {
            t.quit_ready = true;
            changed = true;
        }
        if (changed) ztalkbox::refresh_prompts();

        if (t.quitting) {
            // Once the player quits, each later wait that is not needed ends in its first update.
            // A needed one, or quitting no longer being allowed, cancels the quitting and the
            // dialogue plays on from there.
            if (t.allow_quit && !w.need) return NEXT;
            t.quitting = false;
        }
        if (w.type & ztalkbox::wait_context::TIME) {
            // Counts down in the shared wait itself; auto_wait is a separate copy and keeps its
            // full time. A wait of 0 seconds ends in the first update with any time step from 0
            // up.
            w.time -= dt;
            if (w.time <= 0.0f) return NEXT;
        }
        const uint32_t buttons = pressed();
        // Presses count only once the prompt is ready, so a press during the delay does not skip
        // the text.
        if ((w.type & ztalkbox::wait_context::PROMPT) && t.prompt_ready) {
            if (buttons & kButtonYes) {
                consume(kButtonYes);
                if (w.answer_type == 1) t.answer = ztalkbox::ANSWER_YES;
                return NEXT;
            }
            if (w.answer_type == 1 && (buttons & kButtonNo)) {
                consume(kButtonNo);
                t.answer = ztalkbox::ANSWER_NO;
                return NEXT;
            }
        }
        if (t.allow_quit && (buttons & kButtonQuit) && t.quit_ready) {
            consume(kButtonQuit);
            t.quitting = true;
            return NEXT;
        }
        // A sound wait ends when a voice line has ended (or none plays).
        if ((w.type & ztalkbox::wait_context::SOUND) && !t.sounds.playing()) return NEXT;
        if (w.type & ztalkbox::wait_context::EVENT) {
            const uint32_t hit = t.stop_wait_bits & w.event_mask;
            if (hit) {
                // Only the signals this wait asked for are used up. With bits 0x6 and mask 0x2,
                // the hit is 0x2 and 0x4 stays for a later wait.
                t.stop_wait_bits &= ~hit;
                return NEXT;
            }
        }
        return WAIT;
    }
    void stop() override {
        ztalkbox_shared& t = s();
        const ztalkbox::wait_context& w = t.wait;
        const bool timedOnly = (w.type & ztalkbox::wait_context::TIME) && !(w.type & ztalkbox::wait_context::PROMPT);
        // After a wait by time without a prompt, the prompt's delay and readiness carry over.
        // After others the prompt must get ready again, 0.1 seconds at the earliest.
        if (!timedOnly) {
            t.prompt_delay = 0.1f;
            t.prompt_ready = false;
        }
        t.quit_delay = 0.0f;
        t.quit_ready = true;
        // w refers to t.wait, so the question must be read before t.wait is replaced below. The
        // answer and the box are copied because the listener can change the shared state.
        const bool question = (w.type & ztalkbox::wait_context::PROMPT) && w.answer_type == 1;
        const uint32_t answer = t.answer;
        ztalkbox* box = t.active;
        t.wait = ztalkbox_no_wait();
        if (!question) return;
        // The listener may start another conversation: the answer is still this box's.
        if (t.cb) t.cb->on_answer(answer);
        ztalkbox_trigger_event(box, answer == ztalkbox::ANSWER_YES ? EVENT_ON_ANSWER_YES : EVENT_ON_ANSWER_NO);
    }
};

struct StopState : ztalkbox_state {
    StopState() : ztalkbox_state(STOP) {}
    int32_t update(xScene&, float) override { return END; }
};

StartState sStart;
NextState sNext;
WaitState sWait;
StopState sStop;

}  // namespace

// The state numbers are the indexes into this table, so it must be filled before a state is looked
// up by the number that an update returned.
void ztalkbox_init_states() {
    ztalkbox_shared& t = s();
    t.states[0] = nullptr;
    t.states[ztalkbox_state::START] = &sStart;
    t.states[ztalkbox_state::NEXT] = &sNext;
    t.states[ztalkbox_state::WAIT] = &sWait;
    t.states[ztalkbox_state::STOP] = &sStop;
}
