// Task boxes: a task's stages, the talks that play their texts, and the
// hand-over to the next task box once the task is complete.

#include "game/text/ztaskbox.h"

#include <new>

#include "engine/asset/xstransvc.h"
#include "engine/objects/xGroup.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/package/xpkrformat.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/scene/zScene.h"
#include "game/text/ztalkbox.h"
#include "game/text/ztextbox.h"
#include "sdk/os/os.h"

namespace {

// Plays a task's texts through a talk box and moves the task on when a talk stops or an event
// arrives. load() ties a box to its asset, eventCB() turns events into method calls, and
// set_state() skips stages without text and calls complete() when none is left. A completed box
// points current at its successor, and start_talk() and stop_talk() then forward to that one. One
// conversation runs at a time: sTalking names its box, and the shared sTalkCallback brings its
// start and stop back.
constexpr uint32_t kAssetSize = 52;
constexpr uint8_t kBaseType = 53;
constexpr uint8_t kTalkBoxType = 52;
constexpr uint8_t kGroupType = 17;

enum : uint32_t {
    EVENT_RESET = 10,
    EVENT_START_CONVERSATION = 335,
    EVENT_END_CONVERSATION = 336,
    EVENT_INITIATE_TASK = 363,
    EVENT_SET_SUCCESS = 364,
    EVENT_SET_FAILURE = 365,
    EVENT_ON_COMPLETE = 368,
};

ztaskbox* sTalking = nullptr;

int32_t assetLayout(uint8_t* data, uint32_t size) {
    // Each entry is a width and a count, in the order of asset_type's members after the header: 4,
    // 4 and 32 bytes, 40 in all. A new member needs its entry here and a larger kAssetSize.
    static const xSwapField fields[] = {{2, 2}, {1, 4}, {4, 8}};
    // A short asset still makes its object, which then does nothing.
    if (size < kAssetSize) return 0;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - sizeof(xDynAsset), fields, 3)) return -1;
    return static_cast<int32_t>(kAssetSize);
}


ztalkbox* talkBox(const ztaskbox& t) {
    xBase* b = t.asset ? zSceneFindObject(t.asset->talk_box) : nullptr;
    return b && b->baseType == kTalkBoxType ? reinterpret_cast<ztalkbox*>(b) : nullptr;
}

// A box that names itself, or a successor whose asset was too short to load, counts as no
// successor, so current never points back here from complete().
ztaskbox* nextBox(const ztaskbox& t) {
    xBase* b = t.asset && t.asset->next_task ? zSceneFindObject(t.asset->next_task) : nullptr;
    ztaskbox* n = b && b->baseType == kBaseType ? reinterpret_cast<ztaskbox*>(b) : nullptr;
    return n && n->asset && n != &t ? n : nullptr;
}

int32_t eventCB(xBase*, xBase* to, uint32_t event, const float*, xBase*) {
    ztaskbox& t = *reinterpret_cast<ztaskbox*>(to);
    if (!t.asset) return 1;
    switch (event) {
        case EVENT_RESET: t.reset(); break;
        case EVENT_START_CONVERSATION: t.start_talk(nullptr); break;
        case EVENT_END_CONVERSATION: t.stop_talk(); break;
        case EVENT_INITIATE_TASK: t.initiate(); break;
        case EVENT_SET_SUCCESS: t.succeed(); break;
        case EVENT_SET_FAILURE: t.fail(); break;
        default: break;
    }
    return 1;
}

}  // namespace

// Passes a conversation's start and end on to the task box that started it.
struct ztaskbox::talk_callback : ztalkbox::callback {
    ztaskbox* task = nullptr;
    uint32_t answer = 0;
    void on_start() override {
        if (task && task->cb) task->cb->on_talk_start();
    }
    void on_stop() override {
        ztaskbox* t = task;
        if (!t) return;
        // Cleared first, so that a talk started from within on_talk_stop() isn't wiped out
        // afterwards.
        if (sTalking == t) sTalking = nullptr;
        t->on_talk_stop();
    }
    void on_answer(uint32_t a) override { answer = a; }
};

namespace {
ztaskbox::talk_callback sTalkCallback;
}  // namespace

void ztaskbox::init() {
    xObjAssetSetDynaLayout(xStrHash("game_object:task_box"), assetLayout);
    sTalkCallback = ztaskbox::talk_callback{};
    sTalking = nullptr;
}

void ztaskbox::load(xBase& data, xDynAsset& asset, size_t assetSize) {
    ztaskbox& e = *new (&data) ztaskbox();
    xBaseInit(&e.base, &asset.base);
    e.base.baseType = kBaseType;
    e.base.eventHandler = eventCB;
    e.state = STATE_INVALID;
    e.cb = nullptr;
    e.current = nullptr;
    e.enabled = 0;
    if (assetSize < kAssetSize) {
        OSReport("task box 0x%08X: its asset is too short (%zu bytes)\n", e.base.id, assetSize);
        e.base.linkCount = 0;
        e.base.links = nullptr;
        e.asset = nullptr;
        return;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&asset);
    e.base.links = e.base.linkCount ? reinterpret_cast<const xLinkAsset*>(bytes + kAssetSize) : nullptr;
    e.asset = reinterpret_cast<const asset_type*>(&asset);
    if (e.asset->enable) {
        // Set directly and not through enable(), so loading looks up no stage text and can send no
        // completion event.
        e.enabled = 1;
        e.state = STATE_BEGIN;
        e.current = &e;
    }
    if (e.asset->persistent) e.base.flags |= XBASE_PERSISTENT;
}

uint32_t ztaskbox::get_text(uint32_t id) const {
    if (id == 0) return 0;
    if (xBase* b = zSceneFindObject(id); b && b->baseType == kGroupType) id = reinterpret_cast<xGroup*>(b)->get_any();
    if (ztext_is_text_asset(id)) return id;
    return 0;
}

bool ztaskbox::exists(int32_t s) const {
    if (!asset || s < STATE_BEGIN || s >= STATE_MAX) return false;
    const uint32_t id = asset->stages[s];
    // A group stands for its texts without using up its turn.
    if (xBase* b = id ? zSceneFindObject(id) : nullptr; b && b->baseType == kGroupType)
        return xGroupGetCount(reinterpret_cast<xGroup*>(b)) > 0;
    return ztext_is_text_asset(id);
}

// Makes this box answer its own talks again until complete() changes that. When only the success
// stage has a text, a start at BEGIN runs through 0, 1, 2, 5 and -1 and completes, since success
// isn't on that path.
void ztaskbox::set_state(int32_t s) {
    // A stage without its text passes on to the one that follows it.
    for (;;) {
        state = s;
        current = this;
        if (s < STATE_BEGIN || s > STATE_END) {
            complete();
            return;
        }
        if (exists(s)) return;
        switch (s) {
            case STATE_BEGIN: s = STATE_DESCRIPTION; break;
            case STATE_DESCRIPTION: s = STATE_REMINDER; break;
            case STATE_END: s = STATE_INVALID; break;
            default: s = STATE_END; break;  // reminder, success and failure
        }
    }
}

void ztaskbox::complete() {
    if (!enabled) return;
    // Both fields change before the event goes out, so its handlers see a finished task and a
    // nested complete() returns at once.
    state = STATE_INVALID;
    enabled = 0;
    zEntEvent(&base, EVENT_ON_COMPLETE);
    current = nextBox(*this);
}

namespace {
// Completed boxes hand their talks on; a chain that comes back to itself
// (level data naming a box after its own successor) ends here.
constexpr int kMaxHandOver = 16;
// Depth of the forwarding calls now running, raised before and lowered after each one. With two
// boxes naming each other, sixteen hand-overs take place and the call after them returns.
int sHandOver = 0;
}  // namespace

void ztaskbox::start_talk(zNPCCommon* npc) {
    if (current && current != this) {
        if (sHandOver >= kMaxHandOver) {
            OSReport("task box 0x%08X: its next task boxes lead back to it\n", base.id);
            return;
        }
        current->set_callback(cb);
        ++sHandOver;
        current->start_talk(nullptr);
        --sHandOver;
        return;
    }
    if (current != this || !enabled || state < STATE_BEGIN || !asset) return;
    // The other box has to stop while sTalkCallback still points at it; with task changed first,
    // its end would be reported to this box.
    if (sTalking && sTalking != this) sTalking->stop_talk();
    ztalkbox* talk = talkBox(*this);
    const uint32_t text = state < STATE_MAX ? get_text(asset->stages[state]) : 0;
    if (!talk || !text) {
        OSReport("task box 0x%08X: no %s to talk with in stage %d\n", base.id, talk ? "text" : "talk box", state);
        return;
    }
    // Set before the talk starts because on_start() reads task. If starting fails, sTalking is
    // cleared only while it still names this box, as a callback may have started another talk.
    sTalking = this;
    sTalkCallback.task = this;
    if (!talk->start_talk(text, &sTalkCallback, npc) && sTalking == this) sTalking = nullptr;
}

void ztaskbox::stop_talk() {
    if (current && current != this) {
        if (sHandOver >= kMaxHandOver) return;
        ++sHandOver;
        current->stop_talk();
        --sHandOver;
        return;
    }
    if (!enabled || state < STATE_BEGIN || sTalking != this) return;
    sTalking = nullptr;
    if (ztalkbox* talk = talkBox(*this)) talk->stop_talk();
}

// Moves the stage on first and tells cb last, so a listener that reads StatusGet() sees the new
// stage. After a failure text, retry leads to DESCRIPTION and no retry to END; begin, reminder and
// end keep their stage, so their texts can be played again.
void ztaskbox::on_talk_stop() {
    switch (state) {
        case STATE_SUCCESS: set_state(STATE_END); break;
        case STATE_DESCRIPTION: set_state(STATE_REMINDER); break;
        case STATE_FAILURE: set_state(asset->retry ? STATE_DESCRIPTION : STATE_END); break;
        case STATE_BEGIN:
        case STATE_REMINDER:
        case STATE_END: break;
        default:
            if (asset->loop) set_state(STATE_BEGIN);
            break;
    }
    if (cb) cb->on_talk_stop();
}

void ztaskbox::enable() {
    if (enabled) return;
    // Has to come before set_state(), because complete() ignores a disabled box and a task without
    // texts would not finish.
    enabled = 1;
    set_state(STATE_BEGIN);
}

void ztaskbox::disable() {
    if (!enabled) return;
    // Comes before enabled is cleared, because stop_talk() ignores a disabled box.
    stop_talk();
    enabled = 0;
    state = STATE_INVALID;
    current = nullptr;
}

void ztaskbox::reset() {
    disable();
    // disable() returns early for a completed box, whose current may still name its successor.
    // Without this line a box that isn't enabled again would go on forwarding talks.
    current = nullptr;
    if (asset && asset->enable) enable();
}

void ztaskbox::initiate() {
    if (state == STATE_BEGIN) set_state(STATE_DESCRIPTION);
}

void ztaskbox::succeed() {
    if (state == STATE_BEGIN || state == STATE_DESCRIPTION || state == STATE_REMINDER) set_state(STATE_SUCCESS);
}

void ztaskbox::fail() {
    if (state == STATE_BEGIN || state == STATE_DESCRIPTION || state == STATE_REMINDER) set_state(STATE_FAILURE);
}

void ztaskbox::set_callback(callback* c) { cb = c; }

void ztaskbox::write(xSerial& s) { s.Write(static_cast<uint8_t>(state)); }

void ztaskbox::read(xSerial& s) {
    uint8_t v = static_cast<uint8_t>(state);
    s.Read(&v);
    // The signed cast turns a saved 255 back into -1. An enabled box then completes, sending its
    // event and looking up its successor, while a disabled one just keeps -1.
    set_state(static_cast<int8_t>(v));
}
