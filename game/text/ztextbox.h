#pragma once
// Text, talk (dialogue) and task boxes: dynamic object types with module
// start-up and per-frame passes.
#include <cstddef>
#include <cstdint>

struct xIniFile;

#include "engine/objects/xBase.h"
#include "engine/objects/xDynAsset.h"
#include "game/text/xTextBox.h"

class xSerial;
struct xScene;
struct RwRaster;

// A scene object that shows text on screen: a rectangle with insets, a font
// style, a justification, an optional backdrop and up to 16 text segments.
struct ztextbox {
    struct color_type {
        uint8_t r, g, b, a;
    };
    // The "DYNA" asset, 100 bytes and then the links.
    struct asset_type {
        xDynAsset header;
        uint16_t version, handle;
        uint32_t text;  // default text asset, 0 none
        basic_rect<float> bounds;
        uint32_t font;
        float char_width, char_height;
        float char_space;
        float line_space;
        color_type color;
        float inset_left, inset_top, inset_right, inset_bottom;
        uint32_t xjustify;  // 0 left, 1 centre, 2 right
        uint32_t expand;    // 0 upwards, 1 both ways, 2 downwards, 3 or more never
        float max_height;
        uint32_t backdrop_type;  // 0 filled rectangle, 1 stretched texture, 2 tiled, 3 or more none
        color_type backdrop_color;
        uint32_t backdrop_texture;
    };

    enum : uint8_t {
        ACTIVE = 0x80,
        DIRTY = 0x40,  // the text box must be rebuilt before use
        BACKDROP = 0x20,
        VISIBLE = 0x10,
    };
    static constexpr size_t MAX_SEGMENTS = 16;

    xBase base;
    uint8_t flags;
    const asset_type* asset;
    xtextbox tb;
    const char* segments[MAX_SEGMENTS];
    size_t segment_sizes[MAX_SEGMENTS];
    size_t segments_size;
    ztextbox* next;
    ztextbox* prev;
    RwRaster* bgtex;

    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    static void update_all(xScene& scene, float dt);
    static void render_all();
    // The first of the active boxes (the one activated last).
    static ztextbox* head();

    void activate();
    void deactivate();
    void set_text(const char* text);
    void set_text(uint32_t textAssetId);
    void add_text(const char* text);
    void add_text(uint32_t textAssetId);
    void clear_text();
    void refresh();
    // The segments one after the other, cut to size - 1 characters and ended with a NUL.
    void get_text(char* buffer, size_t size) const;
    void reset();
    void render();
    void render_backdrop();
    void update(xScene& scene, float dt);

private:
    void add_segment(const char* text, size_t size);
    void rebuild();
};

struct xNPC;
struct ztalkbox {
    xBase base;
    enum answer_enum { ANSWER_NONE = 0, ANSWER_YES = 1, ANSWER_NO = 2 };
    // What a conversation reports to whoever started it; each does nothing
    // unless overridden.
    struct callback {
        virtual ~callback() = default;
        virtual void on_signal(uint32_t) {}
        virtual void on_start() {}
        virtual void on_stop() {}
        virtual void on_answer(answer_enum) {}
    };
    // Starts a conversation with the text asset's text (0 keeps the current
    // text); 0 when none started.
    int32_t start_talk(uint32_t textAssetId, callback* cb, xNPC* npc);
    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    static void update_all(xScene& scene, float dt);
    static void render_all();
    static void reset_all();
    // The talk box on screen, or null.
    static ztalkbox* get_active();
    // The conversations' voice volume from the settings file.
    static void load_settings(xIniFile& ini);
};

struct ztaskbox {
    xBase base;
    uint8_t state;
    static void init();
    static void load(xBase& data, xDynAsset& asset, size_t assetSize);
    void read(xSerial& s);
    void write(xSerial& s);
};

// A text asset's characters (after its big-endian length) and their count, no
// more than the asset holds; false when there is no such asset.
bool ztext_asset_text(uint32_t id, const char*& text, size_t& size);
