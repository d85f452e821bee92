#pragma once
// HUD widgets: scene objects made from the dynamic assets "hud:model",
// "hud:meter:font", "hud:meter:unit" and "hud:text". Each widget's place,
// size, rotation and colour can be driven by motives, small value animators
// run once a frame; a widget flies in from or out to the nearest screen edge
// when it is shown or hidden.
#include <cstddef>
#include <cstdint>

#include "engine/math/xMath3.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xDynAsset.h"

struct xAnimTable;
struct xModelInstance;

namespace xhud {

// The part every HUD asset starts with (40 bytes, big-endian on the disc).
struct asset {
    xDynAsset header;
    uint16_t version, handle;
    xVec3 loc;   // x, y: top-left corner in screen units (0 to 1); z: depth
    xVec3 size;  // width, height, depth
};
static_assert(sizeof(asset) == 40);

struct render_context {
    xVec3 loc, size, rot;  // rot: Euler angles, for models
    float r, g, b, a;      // 0 to 1
};

class widget;
struct motive;

// Returns whether the motive goes on.
typedef bool (*motive_update)(widget& w, motive& m, float dt);
// What a delayed motive calls when its time is up.
typedef void (*delay_call)(widget& w, motive& m);

struct motive {
    float* value;  // the value it drives; may be null
    float rate, start_rate;
    float delta;   // total change
    float offset;  // change applied so far
    float accel;
    motive_update fp_update;
    uintptr_t context;  // shake: its frame counter; delay: its delay_call

    motive(float* value, float rate, float delta, float accel, motive_update fp, uintptr_t context);
    bool update(widget& w, float dt) { return fp_update(w, *this, dt); }
    // Applies the rest of the change at once.
    void finish();
};

bool linear_motive_update(widget& w, motive& m, float dt);
bool accelerate_motive_update(widget& w, motive& m, float dt);
bool shake_motive_update(widget& w, motive& m, float dt);
bool delay_motive_update(widget& w, motive& m, float dt);

// Fixed-size blocks, each after a link word used by the free list and by the
// lists the blocks are kept in, taken from the game heap 16 at a time and
// never given back one by one: the scene's memory mark returns them.
class block_allocator {
public:
    struct block {
        block* next;
    };
    explicit block_allocator(uint32_t block_size);
    void* alloc();
    void free(void* data);
    // Forgets every block and the free list (the memory goes with the scene).
    void flush();
    // Flushes every allocator there is.
    static void flush_all();
    static block* block_of(void* data) { return static_cast<block*>(data) - 1; }
    static void* data_of(block* b) { return b + 1; }
    uint32_t reserved() const { return reserved_count; }

private:
    uint32_t block_size;
    block* free_list = nullptr;
    uint32_t reserved_count = 0;
    block_allocator* next_allocator;
    static block_allocator* head;
};

class widget {
public:
    enum { SHOW_NONE = 0, SHOWING = 1, HIDING = 2 };

    xBase* base = nullptr;  // the scene object the widget lives in
    uint8_t m_visible = 1;
    uint8_t m_enabled = 0;
    render_context rc{};
    render_context start_rc{};
    const xhud::asset* a = nullptr;
    uint32_t show_state = SHOW_NONE;

    explicit widget(const xhud::asset& a);
    virtual ~widget() = default;
    widget(const widget&) = delete;
    widget& operator=(const widget&) = delete;

    virtual void destroy() {}
    virtual uint32_t type() const;
    virtual bool is(uint32_t t) const;
    virtual void init() {}
    virtual void setup() { presetup(); }
    virtual void update(float dt) { updater(dt); }
    virtual void render() {}
    virtual void dispatch(xBase* from, uint32_t event, const float* param, xBase* param_widget);

    void show();
    void hide();
    void enable() { m_enabled = 1; }
    void disable() { m_enabled = 0; }
    bool showing() const { return show_state == SHOWING; }
    bool hiding() const { return show_state == HIDING; }
    bool visible() const { return m_visible && m_enabled; }
    bool enabled() const { return m_enabled; }
    void add_motive(const motive& m);
    // Finishes every motive at once.
    void clear_motives();
    // Drops, unfinished, the motives with this update function and context.
    void clear_motives(motive_update fp, uintptr_t context);
    size_t motive_count() const;

    static void disable_all(bool destroy);
    static void setup_all();
    static void update_all(float dt);
    static void render_all();
    // The widget in a HUD scene object (null for any other object, and for
    // one whose asset was too short to build its widget).
    static widget* of(xBase* object);
    // The record now holds a widget (until xhud::destroy, with its scene).
    static void built_in(xBase& record);

    // The xBase part: the asset's header, the widgets' event callback, and the
    // links at link_offset into the asset when they fit in its size.
    static void init_base(xBase& data, const xDynAsset& asset, size_t asset_size, size_t link_offset);

protected:
    void presetup();
    void updater(float dt);

private:
    block_allocator::block* motive_list = nullptr;
    block_allocator::block* added_list = nullptr;
    bool updating = false;
};

// Where each widget kind's links begin in its asset.
inline constexpr size_t kModelLinkOffset = 156;
inline constexpr size_t kFontMeterLinkOffset = 348;
inline constexpr size_t kUnitMeterLinkOffset = 412;
inline constexpr size_t kTextLinkOffset = 380;

// Gives the four HUD asset types their host-order layouts (before a scene's
// objects are made).
void register_asset_layouts();

void init();
void setup();
void update(float dt);
void render();
void destroy();

// The model named by id: its ".minf" model information, the model itself or
// its ".dff"; null when none is found.
xModelInstance* load_model(uint32_t id);
void render_model(xModelInstance& model, const render_context& rc);

// The scene's record of a HUD object: its xBase, then the widget in it.
template <typename W>
struct object {
    xBase base;
    alignas(W) unsigned char storage[sizeof(W)];
};
inline constexpr size_t kWidgetOffset = offsetof(object<widget>, storage);

}  // namespace xhud

// The HUD models' idle animation table: one looping state, "Idle01".
xAnimTable* XHUD_AnimTable_Idle();

// Base init and an event handler that accepts every event: what a dynamic
// object needs before its own fields exist.
void xDynLoadBase(xBase& data, const xDynAsset& asset);

#include "game/hud/xHudWidgets.h"
#include "game/hud/zHud.h"
