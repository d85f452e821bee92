#pragma once
// The one conversation's state, shared by the talk box, its states and its
// markup tags.
#include <cstdint>

#include "engine/util/fixed_queue.h"
#include "game/hud/sound_queue.h"
#include "game/text/xTextBox.h"
#include "game/text/ztalkbox.h"

struct xScene;
class zNPCCommon;

struct ztalkbox::wait_context {
    enum : uint8_t { TIME = 0x80, PROMPT = 0x40, SOUND = 0x20, EVENT = 0x10 };
    uint8_t type;
    uint8_t need;  // quitting does not skip it
    float time;
    uint32_t event_mask;  // signal bits; all set: any signal
    uint32_t answer_type;  // 0 a plain prompt, 1 yes/no
};

// The states of a conversation: update returns the next state's number, its
// own to stay, or -1 to end.
struct ztalkbox_state {
    enum : int32_t { END = -1, START = 1, NEXT = 2, WAIT = 3, STOP = 4 };
    int32_t type;
    explicit ztalkbox_state(int32_t t) : type(t) {}
    virtual ~ztalkbox_state() = default;
    virtual void start() {}
    virtual void stop() {}
    virtual int32_t update(xScene& scene, float dt) = 0;
};

struct ztalkbox_trigger {
    ztalkbox* box;
    uint32_t event;
};

struct ztalkbox_shared {
    uint32_t permit_flags;
    ztalkbox* active;
    ztalkbox_state* state;
    ztalkbox_state* stopping;  // the state whose stop is running
    ztalkbox_state* states[5];  // by number, 0 unused
    xtextbox::layout layout;
    int32_t page_begin, jot, page_end;
    ztalkbox::wait_context wait, auto_wait;
    uint32_t stop_wait_bits;
    float prompt_delay, quit_delay;
    bool prompt_ready, quit_ready;
    bool streams_locked;
    uint32_t next_stream;
    sound_queue<4> sounds;
    bool allow_quit, quitting, in_dispatch;
    ztalkbox::callback* cb;
    fixed_queue<ztalkbox_trigger, 32> triggered;
    float volume = 2.0f;  // "talk_box.volume"
    zNPCCommon* speak_npc;
    bool speak_player;
    uint32_t answer;
};

ztalkbox_shared& ztalkbox_shared_state();

// The stream slots' lock owners.
constexpr uint32_t ZTALKBOX_STREAM_OWNER[2] = {0x544C4B30u, 0x544C4B31u};

// Sends the event to the box (queued while the conversation handles an event).
void ztalkbox_trigger_event(ztalkbox* box, uint32_t event);
void ztalkbox_flush_triggered();
void ztalkbox_stop_speaking();
// The conversation's wait states and the tags' part.
void ztalkbox_init_states();
void ztalkbox_register_tags();
// Fires a jot of the dialogue layout: false when the conversation must wait there.
bool ztalkbox_trigger_jot(const xtextbox::jot& j);
bool ztalkbox_is_wait_jot(const xtextbox::jot& j);
// The layout holds a streamed sound.
bool ztalkbox_layout_streams(const xtextbox::layout& l);
// The timed wait of 0 seconds that is not needed.
ztalkbox::wait_context ztalkbox_no_wait();
// The asset's automatic wait.
ztalkbox::wait_context ztalkbox_asset_wait(const ztalkbox::asset_type& a);
