// Talk box objects and the one conversation: starting and ending it, the
// events a box handles and triggers, its prompts and its drawing.

#include "game/text/ztalkbox.h"

#include <cstring>
#include <new>

#include "engine/asset/xstransvc.h"
#include "engine/ini/xIni.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/pad/xPad.h"
#include "game/event/zEntEvent.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/shell/zMusic.h"
#include "game/text/ztalkbox_shared.h"
#include "game/text/ztextbox.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kAssetSize = 72;
constexpr uint8_t kBaseType = 52;
constexpr uint8_t kTextBoxType = 51;
constexpr uint8_t kGroupType = 17;
constexpr uint8_t kNPCType = 43;
// More sends than this in one flush means the level's links loop through the queue.
constexpr int kMaxFlush = 1024;

enum : uint32_t {
    EVENT_VISIBLE = 3,
    EVENT_INVISIBLE = 4,
    EVENT_RESET = 10,
    EVENT_SCENE_FINISH = 88,
    EVENT_CONNECT_I_OWN_YOU = 307,
    EVENT_SET_TEXT = 334,
    EVENT_START_CONVERSATION = 335,
    EVENT_END_CONVERSATION = 336,
    EVENT_ADD_TEXT = 338,
    EVENT_CLEAR_TEXT = 339,
    EVENT_STOP_WAIT = 352,
    EVENT_ON_CONVERSATION_START = 353,
    EVENT_ON_CONVERSATION_END = 354,
    EVENT_FAST_VISIBLE = 503,
    EVENT_FAST_INVISIBLE = 504,
};

// The pad buttons whose presses a conversation passes on as events.
struct PadEvent {
    uint32_t mask, event;
};
constexpr PadEvent kPadEvents[] = {
    {XPAD_UP, 73},     {XPAD_DOWN, 74}, {XPAD_LEFT, 76},  {XPAD_RIGHT, 75}, {XPAD_START, 71},
    {0x2, 72},         {XPAD_R, 69},    {XPAD_R_Z, 70},   {XPAD_L, 67},     {XPAD_L_Z, 68},
    {XPAD_A, 63},      {XPAD_X, 65},    {XPAD_B, 66},     {XPAD_Y, 64},
};

ztalkbox_shared shared;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    static const xSwapField fields[] = {{2, 2}, {4, 3}, {1, 8}, {4, 1}, {1, 4}, {4, 2}, {4, 5}};
    // A short asset still makes its object, which then does nothing.
    if (size < kAssetSize) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 7)) return -1;
    return static_cast<int32_t>(kAssetSize);
}


// A text id of the asset: kept when the scene holds that text, else 0 with a message.
uint32_t checkedText(uint32_t boxId, uint32_t id, const char* what) {
    if (id == 0 || ztext_is_text_asset(id)) return id;
    OSReport("talk box 0x%08X: its %s text 0x%08X is missing; the box goes without it\n", boxId, what, id);
    return 0;
}

ztextbox* findTextBox(uint32_t boxId, uint32_t id, const char* what) {
    if (id == 0) return nullptr;
    xBase* b = zSceneFindObject(id);
    ztextbox* t = b && b->baseType == kTextBoxType ? reinterpret_cast<ztextbox*>(b) : nullptr;
    if (!t || !t->asset) {
        OSReport("talk box 0x%08X: its %s box 0x%08X is not a text box\n", boxId, what, id);
        return nullptr;
    }
    return t;
}

uint32_t paramId(const float* p, int i) {
    uint32_t id = 0;
    if (p) std::memcpy(&id, p + i, sizeof id);
    return id;
}

void lockStreams() {
    for (uint32_t owner : ZTALKBOX_STREAM_OWNER) xSndStreamLock(owner, SND_CAT_DIALOG, true);
    shared.streams_locked = true;
}

void unlockStreams() {
    for (uint32_t owner : ZTALKBOX_STREAM_OWNER) xSndStreamUnlock(owner);
    shared.streams_locked = false;
}

void controlOn() { zEntPlayerControlOn(CONTROL_OWNER_TALK_BOX); }
void controlOff() { zEntPlayerControlOff(CONTROL_OWNER_TALK_BOX); }

// The box gives up the conversation's screen and sound.
void deactivate(ztalkbox& b) {
    if (shared.active != &b) return;
    if (b.asset && b.asset->audio_effect == 1) zMusicSetVolume(1.0f, 0.5f);
    if (b.prompt_box) b.prompt_box->deactivate();
    if (b.dialog_box) b.dialog_box->flags &= static_cast<uint8_t>(~ztextbox::VISIBLE);
    shared.active = nullptr;
}

void activate(ztalkbox& b) {
    if (shared.active && shared.active != &b) deactivate(*shared.active);
    shared.active = &b;
    b.dialog_box->deactivate();  // the talk box draws its dialogue itself
    if ((b.flags & ztalkbox::SHOWN) && b.prompt_box) b.prompt_box->activate();
    if (b.asset->audio_effect == 1) zMusicSetVolume(0.25f, 0.5f);
    if (b.asset->trap) zEntPlayer_SNDStopStream();
    b.dialog_box->flags |= ztextbox::VISIBLE;
}

void relayout(ztalkbox& b) {
    b.dialog_box->flags |= ztextbox::DIRTY;
    b.dialog_box->refresh();
    shared.layout.refresh(b.dialog_box->tb, true);
    if (ztalkbox_layout_streams(shared.layout)) lockStreams();
}

// Ends the running conversation. What the box lets go of is let go first, so
// that a listener or a link may start the next conversation from the end.
void endConversation() {
    ztalkbox* b = shared.active;
    if (!b || !shared.state) return;
    // A listener's answer may start the next conversation from the wait's stop.
    if (shared.state != shared.stopping) shared.state->stop();
    shared.state = nullptr;
    if (b->prompt_box) b->prompt_box->deactivate();
    if (b->quit_box) b->quit_box->deactivate();
    b->MasterTellSlaves(0);
    controlOn();
    ztalkbox::callback* cb = shared.cb;
    shared.cb = nullptr;
    deactivate(*b);
    shared.sounds.stop();
    ztalkbox_stop_speaking();
    unlockStreams();
    ztalkbox_trigger_event(b, EVENT_ON_CONVERSATION_END);
    if (cb) cb->on_stop();
}

void startConversation(ztalkbox& b, const char* text, uint32_t textId, ztalkbox::callback* cb, zNPCCommon* npc) {
    b.npc = npc;
    if (shared.state) endConversation();
    activate(b);
    shared.cb = cb;
    shared.stop_wait_bits = 0;
    shared.auto_wait = ztalkbox_asset_wait(*b.asset);
    shared.allow_quit = b.asset->allow_quit != 0;
    shared.quitting = false;
    if (b.asset->trap) controlOff();
    else controlOn();
    b.MasterTellSlaves(1);
    ztalkbox::refresh_prompts();
    if (text) b.dialog_box->set_text(text);
    else if (textId) b.dialog_box->set_text(textId);
    relayout(b);
    shared.state = shared.states[ztalkbox_state::START];
    ztalkbox_trigger_event(&b, EVENT_ON_CONVERSATION_START);
    if (shared.cb) shared.cb->on_start();
    if (shared.active == &b && shared.state) shared.state->start();
}

// The boxes a talk box names may come later in the scene than the talk box.
bool resolve(ztalkbox& b) {
    if (!b.asset) return false;
    if (!b.dialog_box) b.dialog_box = findTextBox(b.base.id, b.asset->dialog_box, "dialogue");
    return b.dialog_box != nullptr;
}

int32_t eventCB(xBase*, xBase* to, uint32_t event, const float* param, xBase*) {
    ztalkbox& b = *reinterpret_cast<ztalkbox*>(to);
    if (!b.asset) return 1;
    const bool outer = shared.in_dispatch;
    shared.in_dispatch = true;
    bool flush = false;
    switch (event) {
        case EVENT_VISIBLE:
        case EVENT_FAST_VISIBLE: b.show(); break;
        case EVENT_INVISIBLE:
        case EVENT_FAST_INVISIBLE: b.hide(); break;
        case EVENT_RESET:
        case EVENT_SCENE_FINISH: b.reset(); break;
        case EVENT_SET_TEXT: b.set_text(paramId(param, 0)); break;
        case EVENT_ADD_TEXT: b.add_text(paramId(param, 0)); break;
        case EVENT_CLEAR_TEXT: b.clear_text(); break;
        case EVENT_START_CONVERSATION:
            b.start_talk(paramId(param, 0), nullptr, nullptr);
            flush = true;
            break;
        case EVENT_END_CONVERSATION:
            b.stop_talk();
            flush = true;
            break;
        case EVENT_STOP_WAIT: {
            uint32_t bits = 0;
            for (int i = 0; param && i < 4; ++i) {
                const float v = param[i];
                if (v >= 1.0f && v <= 31.0f) bits |= 1u << static_cast<uint32_t>(v);
            }
            b.stop_wait(bits ? bits : 0xFFFFFFFFu);
            flush = true;
            break;
        }
        default: break;
    }
    if (flush) ztalkbox_flush_triggered();
    shared.in_dispatch = outer;
    return 1;
}

}  // namespace

ztalkbox_shared& ztalkbox_shared_state() { return shared; }

ztalkbox::callback::~callback() {
    if (shared.cb == this) shared.cb = nullptr;
}

void ztalkbox_trigger_event(ztalkbox* box, uint32_t event) {
    if (!box) return;
    if (!shared.in_dispatch) {
        zEntEvent(&box->base, event);
        return;
    }
    if (!shared.triggered.push_front(ztalkbox_trigger{box, event}))
        OSReport("talk box 0x%08X: more than %zu events at once, event %u dropped\n", box->base.id,
                 shared.triggered.max_size(), event);
}

void ztalkbox_flush_triggered() {
    for (int sent = 0; !shared.triggered.empty(); ++sent) {
        const ztalkbox_trigger t = shared.triggered.back();
        shared.triggered.pop_back();
        if (sent >= kMaxFlush) {
            OSReport("talk box 0x%08X: its links keep triggering events; the rest are dropped\n", t.box->base.id);
            shared.triggered.clear();
            return;
        }
        zEntEvent(&t.box->base, t.event);
    }
}

void ztalkbox_stop_speaking() {
    if (shared.speak_player) zEntPlayerSpeakStop();
    if (shared.speak_npc) shared.speak_npc->SpeakStop();
    shared.speak_player = false;
    shared.speak_npc = nullptr;
}

void ztalkbox::refresh_prompts() {
    ztalkbox* b = shared.active;
    if (!b) return;
    const bool shown = (b->flags & ztalkbox::SHOWN) != 0;
    auto put = [shown](ztextbox* box, uint32_t id) {
        if (!box) return;
        if (!id) {
            box->deactivate();
            return;
        }
        box->set_text(id);
        if (shown) box->activate();
    };
    if (b->prompt_box) {
        const ztalkbox::wait_context& w = shared.wait;
        uint32_t id = b->prompt.noskip;
        if ((w.type & ztalkbox::wait_context::PROMPT) && shared.prompt_ready)
            id = w.answer_type == 1 ? b->prompt.yesno : b->prompt.skip;
        put(b->prompt_box, id);
    }
    if (b->quit_box) {
        if (!shared.allow_quit) {
            put(b->quit_box, b->prompt.noquit);
        } else if (b->prompt.quit && shared.quit_ready) {
            put(b->quit_box, b->prompt.quit);
        } else if (shared.quit_delay <= 0.0f) {
            b->quit_box->deactivate();
        } else {
            put(b->quit_box, b->prompt.noquit);
        }
    }
}

ztalkbox::wait_context ztalkbox_no_wait() { return ztalkbox::wait_context{ztalkbox::wait_context::TIME, 0, 0.0f, 0, 0}; }

ztalkbox::wait_context ztalkbox_asset_wait(const ztalkbox::asset_type& a) {
    ztalkbox::wait_context w{0, 0, a.auto_wait.delay, 0, 0};
    if (a.auto_wait.time) w.type |= ztalkbox::wait_context::TIME;
    if (a.auto_wait.prompt) w.type |= ztalkbox::wait_context::PROMPT;
    if (a.auto_wait.sound) w.type |= ztalkbox::wait_context::SOUND;
    if (a.auto_wait.event) w.type |= ztalkbox::wait_context::EVENT;
    const uint32_t n = a.auto_wait.which_event;
    w.event_mask = n >= 1 && n <= 31 ? 1u << n : 0xFFFFFFFFu;
    return w;
}

void ztalkbox::init() {
    xObjAssetSetDynaLayout(xStrHash("game_object:talk_box"), assetLayout);
    ztalkbox_register_tags();
    ztalkbox_init_states();
    reset_all();
}

void ztalkbox::load(xBase& data, xDynAsset& asset, size_t assetSize) {
    ztalkbox& e = *new (&data) ztalkbox();
    xBaseInit(&e.base, &asset.base);
    e.base.baseType = kBaseType;
    e.base.eventHandler = eventCB;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&asset);
    if (assetSize < kAssetSize) {
        OSReport("talk box 0x%08X: its asset is too short (%zu bytes)\n", e.base.id, assetSize);
        e.base.linkCount = 0;
        e.base.links = nullptr;
        e.asset = nullptr;
        return;
    }
    e.base.links = e.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kAssetSize) : nullptr;
    e.asset = reinterpret_cast<const asset_type*>(&asset);
    const asset_type& a = *e.asset;
    e.dialog_box = findTextBox(e.base.id, a.dialog_box, "dialogue");
    e.prompt_box = findTextBox(e.base.id, a.prompt_box, "prompt");
    e.quit_box = findTextBox(e.base.id, a.quit_box, "quit");
    e.prompt.skip = checkedText(e.base.id, a.prompt.skip, "prompt");
    e.prompt.noskip = checkedText(e.base.id, a.prompt.noskip, "no-prompt");
    e.prompt.quit = checkedText(e.base.id, a.prompt.quit, "quit");
    e.prompt.noquit = checkedText(e.base.id, a.prompt.noquit, "no-quit");
    e.prompt.yesno = checkedText(e.base.id, a.prompt.yesno, "yes/no");
    e.reset();
}

void ztalkbox::load_settings(xIniFile& ini) { shared.volume = xIniGetFloat(&ini, "talk_box.volume", 2.0f); }

void ztalkbox::reset_all() {
    // A conversation the reset cuts off gives the player its control back.
    if (shared.state) controlOn();
    shared.permit_flags = 0xFFFFFFFFu;
    shared.active = nullptr;
    shared.state = nullptr;
    shared.triggered.clear();
    shared.prompt_ready = shared.quit_ready = false;
    shared.prompt_delay = shared.quit_delay = 0.0f;
    unlockStreams();
    shared.next_stream = 0;
    shared.sounds.clear();
    shared.speak_npc = nullptr;
    shared.speak_player = false;
    shared.cb = nullptr;
    shared.allow_quit = shared.quitting = shared.in_dispatch = false;
    shared.stop_wait_bits = 0;
    shared.page_begin = shared.jot = shared.page_end = 0;
    shared.wait = shared.auto_wait = ztalkbox_no_wait();
    shared.stopping = nullptr;
    shared.layout.clear();
}

ztalkbox* ztalkbox::get_active() { return shared.state ? shared.active : nullptr; }

void ztalkbox::permit(uint32_t add, uint32_t remove) { shared.permit_flags = (shared.permit_flags & ~remove) | add; }

void ztalkbox::update_all(xScene& scene, float dt) {
    if (zGameIsPaused()) return;
    // Each step moves the conversation on by at least one jot or ends it.
    for (uint32_t steps = 0; shared.state && steps < 4 * XTL_MAX_JOTS + 8; ++steps) {
        shared.in_dispatch = true;
        ztalkbox_state* current = shared.state;
        const int32_t next = current->update(scene, dt);
        if (next == current->type) break;
        if (next < ztalkbox_state::START || next > ztalkbox_state::STOP) {
            endConversation();
            break;
        }
        shared.stopping = current;
        current->stop();
        shared.stopping = nullptr;
        if (shared.state != current) break;  // the stop ended or replaced the conversation
        shared.state = shared.states[next];
        shared.state->start();
        shared.in_dispatch = false;
        ztalkbox_flush_triggered();
    }
    shared.in_dispatch = true;
    ztalkbox* b = shared.active;
    if (b && shared.state) {
        const bool controlled = globals.controlOffMask == 0;
        const uint8_t mode = b->asset->trigger_pads;
        if ((mode == 1 && !controlled) || (mode == 2 && controlled)) {
            const uint32_t pressed =
                (shared.permit_flags & PERMIT_PAD) && globals.activePad ? globals.activePad->pressed : 0;
            for (const PadEvent& p : kPadEvents)
                if (pressed & p.mask) ztalkbox_trigger_event(b, p.event);
        }
    }
    shared.in_dispatch = false;
    ztalkbox_flush_triggered();
}

void ztalkbox::render_all() {
    ztalkbox* b = shared.active;
    if (!(shared.permit_flags & PERMIT_RENDER) || !b || !shared.state || !(b->flags & SHOWN) || !b->dialog_box) return;
    ztextbox& d = *b->dialog_box;
    d.refresh();
    if (d.flags & ztextbox::BACKDROP) d.render_backdrop();
    shared.layout.render(d.tb, shared.page_begin, shared.jot);
}

void ztalkbox::start_talk(const char* text, callback* cb, zNPCCommon* who) {
    if (!resolve(*this)) return;
    startConversation(*this, text, 0, cb, who);
}

uint32_t ztalkbox::start_talk(uint32_t textId, callback* cb, zNPCCommon* who) {
    if (!resolve(*this)) return 0;
    if (textId && !ztext_is_text_asset(textId)) {
        OSReport("talk box 0x%08X: no text 0x%08X to talk\n", base.id, textId);
        return 0;
    }
    startConversation(*this, nullptr, textId, cb, who);
    return 1;
}

void ztalkbox::stop_talk() {
    if (shared.active == this) endConversation();
}

void ztalkbox::set_text(const char* text) {
    if (!resolve(*this)) return;
    dialog_box->set_text(text);
    if (shared.active != this || !shared.state) return;
    shared.state->stop();
    relayout(*this);
    shared.state = shared.states[ztalkbox_state::START];
    shared.state->start();
}

void ztalkbox::set_text(uint32_t textId) {
    if (!resolve(*this)) return;
    if (textId && !ztext_is_text_asset(textId)) {
        OSReport("talk box 0x%08X: no text 0x%08X to show\n", base.id, textId);
        return;
    }
    dialog_box->set_text(textId);
    if (shared.active != this || !shared.state) return;
    shared.state->stop();
    relayout(*this);
    shared.state = shared.states[ztalkbox_state::START];
    shared.state->start();
}

void ztalkbox::add_text(const char* text) {
    if (!resolve(*this)) return;
    dialog_box->add_text(text);
    if (shared.active != this) return;
    dialog_box->refresh();
    shared.layout.refresh_end(dialog_box->tb);
}

void ztalkbox::add_text(uint32_t textId) {
    if (!resolve(*this)) return;
    dialog_box->add_text(textId);
    if (shared.active != this) return;
    dialog_box->refresh();
    shared.layout.refresh_end(dialog_box->tb);
}

void ztalkbox::clear_text() {
    if (!resolve(*this)) return;
    dialog_box->clear_text();
    if (shared.active != this) return;
    dialog_box->refresh();
    shared.layout.refresh(dialog_box->tb, true);
}

void ztalkbox::stop_wait(uint32_t bits) {
    if (shared.active == this) shared.stop_wait_bits |= bits;
}

void ztalkbox::show() {
    flags |= SHOWN;
    if (shared.active != this) return;
    if (prompt_box) prompt_box->activate();
    if (quit_box && shared.allow_quit && prompt.quit) quit_box->activate();
}

void ztalkbox::hide() {
    flags &= static_cast<uint8_t>(~SHOWN);
    if (prompt_box) prompt_box->deactivate();
    if (quit_box) quit_box->deactivate();
}

void ztalkbox::reset() {
    flags |= SHOWN;
    if (shared.active != this) return;
    // The box goes quietly: its conversation ends without a word to anyone,
    // and the player is not left without control.
    if (quit_box) quit_box->deactivate();
    deactivate(*this);
    shared.state = nullptr;
    shared.cb = nullptr;
    shared.sounds.stop();
    ztalkbox_stop_speaking();
    unlockStreams();
    controlOn();
}

void ztalkbox::MasterLoveSlave(xBase* slave, int32_t start) {
    if (!slave) return;
    if (slave->baseType == kGroupType) {
        xGroup* g = reinterpret_cast<xGroup*>(slave);
        // Groups may hold groups; a group that holds itself is cut off.
        static int depth = 0;
        if (depth >= 8) return;
        ++depth;
        const uint32_t n = xGroupGetCount(g);
        for (uint32_t i = 0; i < n; ++i) MasterLoveSlave(xGroupGetItemPtr(g, i), start);
        --depth;
        return;
    }
    if (slave->baseType != kNPCType) return;
    if (zNPCCommon* npc = zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(slave))) npc->TalkNotify(this, start);
}

void ztalkbox::MasterTellSlaves(int32_t start) {
    for (uint32_t i = 0; i < base.linkCount && base.links; ++i) {
        const xLinkAsset& link = base.links[i];
        if (link.targetEvent != EVENT_CONNECT_I_OWN_YOU) continue;
        MasterLoveSlave(zSceneFindObject(link.targetId), start);
    }
}
