#pragma once
// Task boxes: the dialogue of a task a villager gives, one text per stage
// (begin, description, reminder, success, failure, end), played through a
// talk box. Events move the task through its stages; a completed box hands
// its talks over to the next one. The stage is saved with the game.
#include <cstddef>
#include <cstdint>

#include "engine/objects/xBase.h"
#include "engine/objects/xDynAsset.h"

class xSerial;
class zNPCCommon;

struct ztaskbox {
    enum state_enum : int32_t {
        STATE_INVALID = -1,
        STATE_BEGIN = 0,
        STATE_DESCRIPTION = 1,
        STATE_REMINDER = 2,
        STATE_SUCCESS = 3,
        STATE_FAILURE = 4,
        STATE_END = 5,
        STATE_MAX = 6,
    };

    // The "DYNA" asset, 52 bytes and then the links.
    struct asset_type {
        xDynAsset header;
        uint16_t version, handle;
        uint8_t persistent;
        uint8_t loop;  // a talk that ends without a stage starts the task again
        uint8_t enable;
        uint8_t retry;  // after the failure text the task is described again
        uint32_t talk_box;
        uint32_t next_task;
        uint32_t stages[STATE_MAX];  // a text, or a group of texts
    };

    // What the users of a task box hear of its talks.
    struct callback {
        virtual ~callback() = default;
        virtual void on_talk_start() {}
        virtual void on_talk_stop() {}
    };

    // The one listener of the task boxes' conversations.
    struct talk_callback;

    xBase base;
    uint8_t enabled;
    const asset_type* asset;
    int32_t state;
    callback* cb;
    ztaskbox* current;  // the box that answers talks: itself, the next one, or none

    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);

    void start_talk(zNPCCommon* npc);
    void stop_talk();
    void enable();
    void disable();
    void reset();
    void initiate();
    void succeed();
    void fail();
    void complete();
    void set_callback(callback* c);
    void set_state(int32_t s);
    bool exists(int32_t s) const;
    // The stage the task is in (state_enum).
    int32_t StatusGet() const { return state; }
    // The text asset an id names: itself, or one member of a group; 0 for none.
    uint32_t get_text(uint32_t id) const;
    void on_talk_stop();
    void read(xSerial& s);
    void write(xSerial& s);
};
