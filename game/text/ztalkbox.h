#pragma once
// Talk boxes: conversations shown page by page in a dialogue text box, with
// voice lines, waits for a time, a button, the sounds or a signal, yes/no
// questions, quitting, and signals to the box's links and a listener. One
// conversation runs at a time.
#include <cstddef>
#include <cstdint>

#include "engine/objects/xBase.h"
#include "engine/objects/xDynAsset.h"

struct xIniFile;
struct xScene;
struct ztextbox;
class zNPCCommon;

struct ztalkbox {
    // The "DYNA" asset, 72 bytes and then the links.
    struct asset_type {
        xDynAsset header;
        uint16_t version, handle;
        uint32_t dialog_box;  // text box object ids (prompt and quit 0: none)
        uint32_t prompt_box;
        uint32_t quit_box;
        uint8_t trap;  // the player has no control while it talks
        uint8_t unused29;
        uint8_t allow_quit;
        uint8_t trigger_pads;  // pad events: 0 never, 1 while control is off, 2 while it is on
        uint8_t unused32[3];
        uint8_t audio_effect;  // 1: the music is turned down
        uint32_t teleport;     // default teleport target
        struct {
            uint8_t time, prompt, sound, event;
            float delay;
            uint32_t which_event;  // signal 1 to 31, others any
        } auto_wait;
        struct {
            uint32_t skip;    // a plain prompt
            uint32_t noskip;  // no button awaited
            uint32_t quit;
            uint32_t noquit;
            uint32_t yesno;
        } prompt;
    };

    // The listener of a conversation; each operation does nothing unless
    // overridden. A listener that goes away while its conversation runs is
    // no longer called.
    struct callback {
        virtual ~callback();
        virtual void on_signal(uint32_t) {}
        virtual void on_start() {}
        virtual void on_stop() {}
        virtual void on_answer(uint32_t) {}
    };

    // What a conversation waits for before it goes on.
    struct wait_context;

    enum answer_enum : uint32_t { ANSWER_CONTINUE = 0, ANSWER_YES = 1, ANSWER_NO = 2 };
    enum : uint8_t { SHOWN = 0x80 };
    enum : uint32_t { PERMIT_RENDER = 0x1, PERMIT_PAD = 0x2 };

    xBase base;
    uint8_t flags;
    const asset_type* asset;
    ztextbox* dialog_box;
    ztextbox* prompt_box;
    ztextbox* quit_box;
    // The prompt texts' asset ids, 0 for a text the scene lacks.
    struct {
        uint32_t skip, noskip, quit, noquit, yesno;
    } prompt;
    zNPCCommon* npc;  // who speaks by default in the conversation

    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    static void load_settings(xIniFile& ini);
    static void update_all(xScene& scene, float dt);
    static void render_all();
    static void reset_all();
    // The talk box in conversation, or null.
    static ztalkbox* get_active();
    static void permit(uint32_t add, uint32_t remove);
    // Puts the prompt and quit texts that fit the conversation's wait in their boxes.
    static void refresh_prompts();

    void start_talk(const char* text, callback* cb, zNPCCommon* npc);
    // Id 0 keeps the dialogue's text; 0 (and nothing started) when the text is missing.
    uint32_t start_talk(uint32_t text_id, callback* cb, zNPCCommon* npc);
    void stop_talk();
    void set_text(const char* text);
    void set_text(uint32_t text_id);
    void add_text(const char* text);
    void add_text(uint32_t text_id);
    void clear_text();
    void stop_wait(uint32_t bits);
    void show();
    void hide();
    void reset();

    // Tells the NPCs this box owns that a conversation starts or stops.
    void MasterTellSlaves(int32_t start);
    void MasterLoveSlave(xBase* slave, int32_t start);
};
