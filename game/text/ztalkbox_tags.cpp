// The dialogue's markup: waits, signals, voice lines, quitting, trapping the
// player, teleporting it and pauses. A tag keeps what it read in its jot's
// context; the conversation fires it when the text reaches it.

#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xGroup.h"
#include "engine/package/xpkrformat.h"
#include "game/npc/zNPCCommon.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztalkbox_shared.h"
#include "game/text/xTextTagTable.h"
#include "game/text/ztextbox.h"
#include "sdk/os/os.h"

namespace {

using jot = xtextbox::jot;
using split_tag = xtextbox::split_tag;

// Lies above the signal bits 0 to 19, so a signal tag's mask and its need fit in one word.
constexpr uint32_t kNeedBit = 0x80000000u;
constexpr uint32_t kAllSignals = 0xFFFFFu;  // signals 0 to 19
constexpr uint8_t kPlayerType = 3;
constexpr uint8_t kGroupType = 17;
constexpr uint8_t kNPCType = 43;

ztalkbox_shared& s() { return ztalkbox_shared_state(); }

bool equals(const substr& a, const char* b) {
    return icompare(a, substr{b, static_cast<uint32_t>(std::strlen(b))}) == 0;
}

// True unless the value says no.
bool readTrue(const substr& v) {
    for (const char* no : {"no", "n", "0", "false", "f", "off"})
        if (equals(v, no)) return false;
    return true;
}

// The tag belongs to the dialogue the conversation shows.
bool inDialogue(const xtextbox& ctb) {
    const ztalkbox* b = s().active;
    return b && b->dialog_box && ctb.owner == b->dialog_box;
}

template <typename T>
T context(const jot& j) {
    T v{};
    if (j.context && j.context_size >= sizeof v) std::memcpy(&v, j.context, sizeof v);
    return v;
}

// "need": absent or true: not needed; without a value or false: needed.
bool readNeed(const xtextbox::tag_entry& e) { return e.args_size == 0 || !readTrue(e.args[0]); }

// Reads the entries from first on. The kinds of wait add up in type, so one tag can ask for a time
// and a button, and the first to come ends the wait.
ztalkbox::wait_context load_wait_context(const xtextbox::tag_entry_list& list, size_t first) {
    ztalkbox::wait_context w{0, 0, 0.0f, 0, 0};
    for (size_t i = first; i < list.size; ++i) {
        const xtextbox::tag_entry& e = list.entries[i];
        if (equals(e.name, "wait")) {
            float t = 0.0f;
            // A wait entry without a readable number adds no timed wait.
            if (xtextbox::read_list(e, &t, 1) == 1) {
                w.type |= ztalkbox::wait_context::TIME;
                w.time = t;
            }
        } else if (equals(e.name, "prompt")) {
            w.type |= ztalkbox::wait_context::PROMPT;
            if (e.op == '=' && e.args_size > 0 && equals(e.args[0], "yesno")) w.answer_type = 1;
        } else if (equals(e.name, "sound")) {
            w.type |= ztalkbox::wait_context::SOUND;
        } else if (equals(e.name, "event")) {
            w.type |= ztalkbox::wait_context::EVENT;
            int32_t n[32];
            const size_t count = e.op == '=' ? xtextbox::read_list(e, n, 32) : 0;
            uint32_t mask = 0;
            bool any = count == 0;
            // Numbers become mask bits: 3 and 5 give 0x28. A 0, or no number at all, means any
            // signal. Numbers outside 0 to 31 are dropped before the shift, and if none is left
            // the mask is any signal too.
            for (size_t k = 0; k < count; ++k) {
                if (n[k] == 0) any = true;
                else if (n[k] > 0 && n[k] < 32) mask |= 1u << n[k];
            }
            w.event_mask = any || mask == 0 ? 0xFFFFFFFFu : mask;
        } else if (equals(e.name, "need")) {
            w.need = readNeed(e) ? 1 : 0;
        }
    }
    return w;
}

void setContext(jot& j, const void* data, size_t n) { xtextbox_set_context(j, data, n); }

// allow_quit and trap: a value that is true unless it says no.
void parseFlag(jot& j, const xtextbox&, const xtextbox&, const split_tag& ti) {
    // A bare tag, without an action, switches the flag on.
    const uint32_t v = ti.action.size == 0 || readTrue(ti.value) ? 1u : 0u;
    setContext(j, &v, sizeof v);
}
bool triggerAllowQuit(const jot& j) {
    s().allow_quit = context<uint32_t>(j) != 0;
    return true;
}
bool triggerTrap(const jot& j) {
    if (context<uint32_t>(j)) zEntPlayerControlOff(CONTROL_OWNER_TALK_BOX);
    else zEntPlayerControlOn(CONTROL_OWNER_TALK_BOX);
    return true;
}

void parseAutoWait(jot& j, const xtextbox&, const xtextbox& ctb, const split_tag& ti) {
    if (!inDialogue(ctb)) return;
    ztalkbox::wait_context w{0, 0, 0.0f, 0, 0};
    if (!(ti.action.size == 1 && *ti.action.text == '=' && !readTrue(ti.value)))
        w = load_wait_context(xtextbox::read_tag(ti.tag), 1);
    // Set while parsing too, because a bare wait tag copies s().auto_wait when it is parsed.
    // triggerAutoWait sets it again when the text gets there, as tags parsed later may have
    // replaced it.
    s().auto_wait = w;
    setContext(j, &w, sizeof w);
}
bool triggerAutoWait(const jot& j) {
    s().auto_wait = context<ztalkbox::wait_context>(j);
    return true;
}

void parseWait(jot& j, const xtextbox&, const xtextbox& ctb, const split_tag& ti) {
    if (!inDialogue(ctb)) return;
    const xtextbox::tag_entry_list list = xtextbox::read_tag(ti.tag);
    // A wait tag with no value and no further entries takes the automatic wait in force while
    // parsing. Otherwise reading starts at entry 0, since the tag's own entry can hold the time.
    const bool alone = list.size <= 1 && (list.size == 0 || list.entries[0].args_size == 0);
    const ztalkbox::wait_context w = alone ? s().auto_wait : load_wait_context(list, 0);
    setContext(j, &w, sizeof w);
}
// Returning false makes NextState::start stop firing at this jot, and WaitState then runs the wait
// stored here. While quitting, a wait that is not needed is passed over and the jots behind it
// still fire.
bool triggerWait(const jot& j) {
    ztalkbox_shared& t = s();
    const ztalkbox::wait_context w = context<ztalkbox::wait_context>(j);
    if (t.quitting && t.allow_quit && !w.need) return true;
    t.wait = w;
    return false;
}

void parseSignal(jot& j, const xtextbox&, const xtextbox& ctb, const split_tag& ti) {
    if (!inDialogue(ctb)) return;
    const xtextbox::tag_entry_list list = xtextbox::read_tag(ti.tag);
    uint32_t mask = 0;
    if (list.size > 0) {
        int32_t n[20];
        const size_t count = xtextbox::read_list(list.entries[0], n, 20);
        // Signals 0 and 12 give the mask 0x1001; numbers outside 0 to 19 are dropped. Only a tag
        // without any number sends all signals.
        for (size_t k = 0; k < count; ++k)
            if (n[k] >= 0 && n[k] < 20) mask |= 1u << n[k];
        if (count == 0) mask = kAllSignals;
    }
    if (const xtextbox::tag_entry* need = xtextbox::find_entry(list, substr{"need", 4}))
        if (readNeed(*need)) mask |= kNeedBit;
    setContext(j, &mask, sizeof mask);
}
bool triggerSignal(const jot& j) {
    ztalkbox_shared& t = s();
    const uint32_t mask = context<uint32_t>(j);
    // Quitting drops the signals that are not marked as needed; the marked ones are still sent.
    if (t.quitting && !(mask & kNeedBit)) return true;
    for (uint32_t i = 0; i < 20; ++i)
        if (mask & (1u << i)) ztalkbox_trigger_event(t.active, i < 10 ? 342 + i : 457 + (i - 10));
    // The listener gets all the signals in one call, after the box's events, and without the need
    // bit.
    if (t.cb) t.cb->on_signal(mask & ~kNeedBit);
    return true;
}

// What a sound tag keeps from parsing to firing. It is stored in the jot and read back as raw
// bytes, so it must stay plain data without pointers to the tag's text or owning members.
struct SoundContext {
    enum : uint8_t { REPLACE = 0, ADD = 1, REMOVE = 2 };
    enum : uint8_t { SPEAKER_DEFAULT = 0, SPEAKER_PLAYER = 1, SPEAKER_NONE = 2, SPEAKER_NAMED = 3 };
    uint32_t id;
    float volume;
    int32_t anim;
    uint32_t speaker_id;
    uint8_t action, speaker, streamed, pad;
};

// The type of the scene's asset of that id, 0 for none. A sound's data may
// live in sound memory only (its package layer keeps none in main memory),
// so its table entry is what tells it exists.
uint32_t assetType(uint32_t id) {
    st_PKR_ASSET_TOCINFO info{};
    if (!xSTGetAssetInfo(id, &info) || !info.typeref) return 0;
    const uint32_t type = info.typeref->typetag;
    if (type != xPkrCode("SND ") && type != xPkrCode("SNDS") && !xSTFindAsset(id, nullptr)) return 0;
    return type;
}

// Looks the sound up while parsing, but only keeps the speaker's id; speak finds the object when
// the tag fires.
void parseSound(jot& j, const xtextbox&, const xtextbox& ctb, const split_tag& ti) {
    if (!inDialogue(ctb)) return;
    const xtextbox::tag_entry_list list = xtextbox::read_tag(ti.tag);
    SoundContext c{0, 1.0f, -1, 0, SoundContext::REPLACE, SoundContext::SPEAKER_DEFAULT, 0, 0};
    if (const xtextbox::tag_entry* a = xtextbox::find_entry(list, substr{"action", 6}); a && a->args_size > 0) {
        if (equals(a->args[0], "add")) c.action = SoundContext::ADD;
        else if (equals(a->args[0], "remove")) c.action = SoundContext::REMOVE;
    }
    // Removing takes the queue's entry and no name, so a remove tag skips the lookup and keeps id
    // 0.
    if (c.action != SoundContext::REMOVE) {
        const substr name = list.size > 0 && list.entries[0].args_size > 0 ? list.entries[0].args[0] : substr{"", 0};
        c.id = name.size ? xStrHash(name.text, name.size) : 0;
        const uint32_t type = c.id ? assetType(c.id) : 0;
        if (type != xPkrCode("SND ") && type != xPkrCode("SNDS")) {
            OSReport("talk box: the sound \"%.*s\" of a dialogue is not a sound; it is left out\n",
                     static_cast<int>(name.size), name.text);
            // Without a context the tag does nothing when the text reaches it, so a missing sound
            // does not stop the dialogue.
            return;
        }
        c.streamed = type == xPkrCode("SNDS");
    }
    if (const xtextbox::tag_entry* v = xtextbox::find_entry(list, substr{"volume", 6})) {
        float vol[2] = {1.0f, 1.0f};
        const size_t n = xtextbox::read_list(*v, vol, 2);
        // Of two volumes the louder counts. A single one is copied over the second, which would
        // otherwise stay at 1.0 and win against a quieter value: 0.5 alone must give 0.5.
        if (n == 1) vol[1] = vol[0];
        c.volume = vol[0] > vol[1] ? vol[0] : vol[1];
    }
    if (const xtextbox::tag_entry* sp = xtextbox::find_entry(list, substr{"speaker", 7}); sp && sp->args_size > 0) {
        const substr& who = sp->args[0];
        if (equals(who, "pc")) c.speaker = SoundContext::SPEAKER_PLAYER;
        else if (equals(who, "none")) c.speaker = SoundContext::SPEAKER_NONE;
        else {
            c.speaker = SoundContext::SPEAKER_NAMED;
            c.speaker_id = xStrHash(who.text, who.size);
        }
    }
    if (const xtextbox::tag_entry* an = xtextbox::find_entry(list, substr{"anim", 4})) {
        int32_t n = 0;
        // The text counts animations from 1: 3 becomes 2. A 0 gives -1, the same as no anim entry.
        if (xtextbox::read_list(*an, &n, 1) == 1) c.anim = n - 1;
    }
    setContext(j, &c, sizeof c);
}

// The type is checked before the cast, so null and objects of other types give null.
zNPCCommon* npcOf(xBase* b) {
    return b && b->baseType == kNPCType ? zNPCCommon_FromEnt(reinterpret_cast<xEnt*>(b)) : nullptr;
}

// The first visible NPC of a group, else its last NPC.
zNPCCommon* groupSpeaker(xGroup* g) {
    zNPCCommon* last = nullptr;
    const uint32_t n = xGroupGetCount(g);
    for (uint32_t i = 0; i < n; ++i) {
        xBase* b = xGroupGetItemPtr(g, i);
        zNPCCommon* npc = npcOf(b);
        // Members that are not NPCs are passed over; a group without any NPC gives null.
        if (!npc) continue;
        if (xEntIsVisible(reinterpret_cast<xEnt*>(b))) return npc;
        last = npc;
    }
    return last;
}

// Starts the talking of whoever says the line and notes it in speak_player or speak_npc. With no
// speaker, or a named object the scene lacks, nobody is animated, but triggerSound has already
// started the sound.
void speak(const SoundContext& c) {
    ztalkbox_shared& t = s();
    zNPCCommon* npc = nullptr;
    bool player = false;
    switch (c.speaker) {
        case SoundContext::SPEAKER_DEFAULT: npc = t.active ? t.active->npc : nullptr; break;
        case SoundContext::SPEAKER_PLAYER: player = true; break;
        case SoundContext::SPEAKER_NAMED: {
            xBase* b = zSceneFindObject(c.speaker_id);
            if (!b) break;
            if (b->baseType == kPlayerType) player = true;
            else if (b->baseType == kNPCType) npc = npcOf(b);
            else if (b->baseType == kGroupType) npc = groupSpeaker(reinterpret_cast<xGroup*>(b));
            break;
        }
        default: break;
    }
    if (player) {
        zEntPlayerSpeakStart(c.id, 0, c.anim);
        t.speak_player = true;
    } else if (npc) {
        npc->SpeakStart(c.id, 0, c.anim);
        t.speak_npc = npc;
    }
}

bool triggerSound(const jot& j) {
    ztalkbox_shared& t = s();
    const SoundContext c = context<SoundContext>(j);
    // While quitting, a sound tag of any action cuts off what plays and starts nothing, so skipped
    // lines are not heard.
    if (t.quitting) {
        t.sounds.stop();
        ztalkbox_stop_speaking();
        return true;
    }
    if (c.action == SoundContext::REMOVE) {
        t.sounds.pop();
        return true;
    }
    // Replacing ends the earlier line and its speaker first. Adding leaves both and puts the new
    // sound into the same queue.
    if (c.action == SoundContext::REPLACE) {
        t.sounds.stop();
        ztalkbox_stop_speaking();
    }
    // The tag's volume scales the talk boxes' own: 0.5 with the default of 2.0 plays at 1.0.
    t.sounds.play(c.id, t.volume * c.volume, 0.0f, 128, 0, ZTALKBOX_STREAM_OWNER[t.next_stream], SND_CAT_DIALOG);
    // The two stream owners take turns, for unstreamed sounds too. WaitState relies on this flip
    // to find the slot of the latest sound.
    t.next_stream ^= 1;
    speak(c);
    return true;
}

// Puts the value together from single bytes, so it works for either byte order of the host and at
// any address. The bytes 3F 80 00 00 give 1.0.
float beFloat(const uint8_t* p) {
    const uint32_t v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

void parseTeleport(jot& j, const xtextbox&, const xtextbox& ctb, const split_tag& ti) {
    if (!inDialogue(ctb)) return;
    // The box's default target serves unless the tag names its own. With neither, the target is 0,
    // no context is set and the tag does nothing. inDialogue has already made sure that active is
    // set.
    uint32_t target = s().active->asset ? s().active->asset->teleport : 0;
    if (ti.action.size && ti.value.size) target = xStrHash(ti.value.text, ti.value.size);
    if (target) setContext(j, &target, sizeof target);
}

// A marker ("MRKR") gives a place; a dynamic "pointer" a place and a heading
// in degrees. Both are read as they lie, big-endian.
bool teleportTarget(uint32_t id, xVec3& pos, float& heading, bool& turns) {
    uint32_t size = 0;
    const uint8_t* a = static_cast<const uint8_t*>(xSTFindAsset(id, &size));
    if (!a) return false;
    const uint32_t type = assetType(id);
    turns = false;
    // Three floats of 4 bytes need 12 bytes. The heading is left alone here, and turns stays false
    // so that the caller keeps the player's rotation.
    if (type == xPkrCode("MRKR") && size >= 12) {
        pos = {beFloat(a), beFloat(a + 4), beFloat(a + 8)};
        return true;
    }
    // The position lies at bytes 16 to 27 and the heading at 28 to 31, so at least 32 bytes are
    // needed.
    if (type == xPkrCode("DYNA") && size >= 32) {
        uint32_t dynType = 0;
        std::memcpy(&dynType, a + 8, sizeof dynType);  // the header is in host order
        if (dynType != xStrHash("pointer")) return false;
        pos = {beFloat(a + 16), beFloat(a + 20), beFloat(a + 24)};
        // From degrees to radians: 90 becomes about 1.571.
        heading = beFloat(a + 28) * 3.14159265f / 180.0f;
        turns = true;
        return true;
    }
    return false;
}

// Returns true in each case, so a bad target or a player without a frame does not hold up the
// conversation.
bool triggerTeleport(const jot& j) {
    const uint32_t id = context<uint32_t>(j);
    xVec3 pos{};
    float heading = 0.0f;
    bool turns = false;
    if (!teleportTarget(id, pos, heading, turns)) {
        OSReport("talk box: the teleport target 0x%08X is neither a location nor a pointer\n", id);
        return true;
    }
    xEntFrame* f = globals.player.frame;
    if (!f) return true;
    f->mat.pos = pos;
    // The previous position is moved as well, so the difference between the two does not show the
    // jump as movement.
    f->oldmat.pos = pos;
    if (turns) {
        // The axis and angle and the matrix hold the same heading, so both must be set together.
        f->rot.axis = {0.0f, 1.0f, 0.0f};
        f->rot.angle = heading;
        xMat3x3Euler(&f->mat, heading, 0.0f, 0.0f);
    }
    // The model has a matrix of its own, so it is brought to the new place here too.
    if (globals.player.model && globals.player.model->mat) *globals.player.model->mat = f->mat;
    return true;
}

// Does double duty: it holds the trigger function, and the address of each constant below tells
// which kind of tag a jot has.
struct TagOps {
    bool (*trigger)(const jot& j);
};
const TagOps kAllowQuit{triggerAllowQuit}, kTrap{triggerTrap}, kAutoWait{triggerAutoWait}, kWait{triggerWait},
    kSignal{triggerSignal}, kSound{triggerSound}, kTeleport{triggerTeleport};

// The tag table's context is not const. The cast is only for storing the pointer; opsOf compares
// it and hands it back as const.
void* ops(const TagOps& o) { return const_cast<TagOps*>(&o); }

const TagOps* opsOf(const jot& j) {
    if (!j.tag || !j.tag->context) return nullptr;
    // Other tags may keep something else in their context, so it is compared with the known
    // addresses before it is used as a TagOps. A new kind of tag must be added to this list, or
    // its trigger is not called.
    for (const TagOps* o : {&kAllowQuit, &kTrap, &kAutoWait, &kWait, &kSignal, &kSound, &kTeleport})
        if (j.tag->context == o) return o;
    return nullptr;
}

}  // namespace

// Ties each tag name to its parse function and trigger. The short name aq shares both with
// allow_quit; pause has neither, so reaching it does nothing.
void ztalkbox_register_tags() {
    // Sorted by name, as the tag table keeps them.
    static const xtextbox::tag_type tags[] = {
        {substr{"allow_quit", 10}, parseFlag, nullptr, ops(kAllowQuit)},
        {substr{"aq", 2}, parseFlag, nullptr, ops(kAllowQuit)},
        {substr{"auto_wait", 9}, parseAutoWait, nullptr, ops(kAutoWait)},
        {substr{"pause", 5}, nullptr, nullptr, nullptr},
        {substr{"signal", 6}, parseSignal, nullptr, ops(kSignal)},
        {substr{"sound", 5}, parseSound, nullptr, ops(kSound)},
        {substr{"teleport", 8}, parseTeleport, nullptr, ops(kTeleport)},
        {substr{"trap", 4}, parseFlag, nullptr, ops(kTrap)},
        {substr{"wait", 4}, parseWait, nullptr, ops(kWait)},
    };
    xtextbox::register_tags(tags, sizeof tags / sizeof tags[0]);
}

bool ztalkbox_trigger_jot(const jot& j) {
    const TagOps* o = opsOf(j);
    // Plain text, tags of other kinds and tags whose parsing set no context let the conversation
    // go on.
    if (!o || j.context_size == 0) return true;
    return o->trigger(j);
}

// Goes by the tag alone, so a wait tag counts even when its wait was passed over while quitting.
bool ztalkbox_is_wait_jot(const jot& j) { return opsOf(j) == &kWait; }

bool ztalkbox_layout_streams(const xtextbox::layout& l) {
    for (uint32_t i = 0; i < l.jots_size(); ++i) {
        const jot& j = l.jots()[i];
        // A sound tag that was left out has no context and reads as zeros, so it does not count as
        // streamed.
        if (opsOf(j) == &kSound && context<SoundContext>(j).streamed) return true;
    }
    return false;
}
