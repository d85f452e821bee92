#pragma once
// The HUD's widget kinds: a meter that animates a number towards a target
// with ticking sounds, a font meter that prints it, a unit meter of up to six
// models filled or empty, a model widget and a text widget.
#include <cstddef>
#include <cstdint>

#include "game/font/xFont.h"
#include "game/hud/xhud.h"
#include "game/text/xTextBox.h"

struct xModelInstance;

namespace xhud {

// "hud:meter", 76 bytes.
struct meter_asset {
    asset hud;
    float start_value, min_value, max_value;
    float increment_time;  // below 0.01 an increase shows at once
    float decrement_time;  // below 0.01 a decrease shows at once; also every change's first speed
    uint32_t start_increment_sound, increment_sound;
    uint32_t start_decrement_sound, decrement_sound;
};
static_assert(sizeof(meter_asset) == 76);

// "hud:meter:font".
struct font_meter_asset {
    meter_asset meter;
    uint32_t font;
    uint32_t unused;
    float char_width, char_height, char_space;
    float shadow_x, shadow_y;
    iColor_tag color, shadow_color;
    uint8_t counter_mode;  // 0 "%d", 1 "%d/%d", 2 "%d of %d"
    uint8_t pad[3];
};
static_assert(offsetof(font_meter_asset, counter_mode) == 112);

// "hud:meter:unit", 148 bytes.
struct unit_meter_asset {
    meter_asset meter;
    struct model_set {
        uint32_t model;
        xVec3 offset, scale;
    };
    model_set model[2];  // 0 an empty unit, 1 a full one
    xVec3 spacing;       // added per unit
    uint32_t fill_forward;
};
static_assert(sizeof(unit_meter_asset) == 148);

// "hud:model".
struct model_asset {
    asset hud;
    uint32_t model;
};

// "hud:text".
struct text_asset {
    asset hud;
    uint32_t text_box;
    uint32_t text;  // 0: the text box's own
};

// Handles of the last N sounds started through it; a further one stops the
// oldest.
template <size_t N>
struct sound_queue {
    uint32_t handles[N + 1] = {};
    size_t head = 0, tail = 0;
    void play(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags);
    size_t size() const { return (tail + N + 1 - head) % (N + 1); }
};

class meter_widget : public widget {
public:
    const meter_asset& res;
    float value, min_value, max_value;
    float end_value;
    float velocity = 0, acceleration = 0;
    float ping_delay = 0;  // the tick timer
    float pitch_delay = 0;  // the change timer
    sound_queue<4> pings;

    explicit meter_widget(const meter_asset& a);
    uint32_t type() const override;
    bool is(uint32_t t) const override;
    void destroy() override { disable(); }
    void update(float dt) override { updater(dt); }
    void set_value(float v);
    void set_value_immediate(float v);
    bool changing() const { return value != end_value; }

protected:
    void updater(float dt);
};

class font_meter_widget : public meter_widget {
public:
    struct font_context {
        uint32_t id;
        float w, h, space;
        float drop_x, drop_y;
        iColor_tag c, drop_c;
    };
    font_context font, start_font;
    float xoff = 0, yoff = 0;
    char buffer[12] = {};
    int32_t last_value;
    xfont xf;

    explicit font_meter_widget(const font_meter_asset& a);
    uint32_t type() const override;
    bool is(uint32_t t) const override;
    void update(float dt) override;
    void render() override;
    static void load(xBase& data, xDynAsset& asset, size_t asset_size);
    const font_meter_asset& fres() const { return reinterpret_cast<const font_meter_asset&>(res); }
    uint8_t counter_mode = 0;  // the asset's, which the game HUD may change
};

class unit_meter_widget : public meter_widget {
public:
    static constexpr int kMaxUnits = 6;
    unit_meter_asset ures;
    xModelInstance* model[kMaxUnits][2] = {};
    float anim_time = 0;

    explicit unit_meter_widget(const unit_meter_asset& a);
    uint32_t type() const override;
    bool is(uint32_t t) const override;
    void update(float dt) override;
    void render() override;
    int unit_count() const;
    bool unit_full(int i) const;
    static void load(xBase& data, xDynAsset& asset, size_t asset_size);
};

class model_widget : public widget {
public:
    uint32_t mid;
    xModelInstance* model;

    explicit model_widget(const model_asset& a);
    uint32_t type() const override;
    bool is(uint32_t t) const override;
    void destroy() override { disable(); }
    void update(float dt) override;
    void render() override;
    static void load(xBase& data, xDynAsset& asset, size_t asset_size);
};

class text_widget : public widget {
public:
    char text[128] = {};
    xtextbox tb;

    explicit text_widget(const text_asset& a);
    uint32_t type() const override;
    bool is(uint32_t t) const override;
    void destroy() override { disable(); }
    void setup() override;
    void update(float dt) override;
    void render() override;
    static void load(xBase& data, xDynAsset& asset, size_t asset_size);
};

// The unit meters' animation spread: each unit's clock runs this much ahead
// of the one before.
extern float tweak_anim_time_delta;

}  // namespace xhud
