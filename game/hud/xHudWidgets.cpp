// The HUD's widget kinds and the layouts that bring their assets to host
// order.
#include "game/hud/xHudWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/model/xModel.h"
#include "engine/objects/xObjAsset.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/text/ztextbox.h"

namespace xhud {

float tweak_anim_time_delta = 0.1f;

namespace {

// Half a step of an 8-bit alpha, 0.5 / 255. At or below it the update methods skip animating their
// models, though updater has already run.
constexpr float kVisibleAlpha = 1.0f / 510.0f;

// Rounds to the nearest byte within 0 to 255: 63.6 gives 64 and 300 gives 255. A value that is not
// a number fails the comparison and gives 0.
uint8_t colourByte(float v) { return v > 0.0f ? uint8_t(std::min(v + 0.5f, 255.0f)) : 0; }

// A value from an asset as a whole number: truncated, held to the range of
// an int, 0 for one that is not a number.
int32_t wholeOf(float v) {
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31. Casting a float beyond int's range is undefined,
    // so both ends stop here before the cast.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return int32_t(v);
}

// Each layout swaps the fields after the 12-byte dynamic header and gives
// where the links begin: at the kind's fixed offset when the asset reaches
// it, else no links.
int32_t hudLayout(uint8_t* data, uint32_t size, const xSwapField* fields, size_t nfields, uint32_t fieldsEnd,
                  uint32_t linkOffset) {
    if (size < fieldsEnd) return -1;
    if (!xSwapRecord(data + sizeof(xDynAsset), size - uint32_t(sizeof(xDynAsset)), fields, nfields)) return -1;
    return size >= linkOffset ? int32_t(linkOffset) : 0;
}

// version and handle, loc and size.
#define HUD_FIELDS {2, 2}, {4, 6}
// start, minimum, maximum, the two times, the four sounds.
#define METER_FIELDS HUD_FIELDS, {4, 5}, {4, 4}

int32_t modelLayout(uint8_t* d, uint32_t n) {
    static const xSwapField f[] = {HUD_FIELDS, {4, 1}};
    return hudLayout(d, n, f, std::size(f), sizeof(model_asset), kModelLinkOffset);
}
int32_t textLayout(uint8_t* d, uint32_t n) {
    static const xSwapField f[] = {HUD_FIELDS, {4, 2}};
    return hudLayout(d, n, f, std::size(f), sizeof(text_asset), kTextLinkOffset);
}
int32_t fontMeterLayout(uint8_t* d, uint32_t n) {
    // The nine single bytes are the two colours and counter_mode. They count as bytes because a
    // four-byte swap would reverse each colour's channels.
    static const xSwapField f[] = {METER_FIELDS, {4, 7}, {1, 9}};
    return hudLayout(d, n, f, std::size(f), offsetof(font_meter_asset, counter_mode) + 1, kFontMeterLinkOffset);
}
int32_t unitMeterLayout(uint8_t* d, uint32_t n) {
    static const xSwapField f[] = {METER_FIELDS, {4, 14}, {4, 4}};
    return hudLayout(d, n, f, std::size(f), sizeof(unit_meter_asset), kUnitMeterLinkOffset);
}

#undef METER_FIELDS
#undef HUD_FIELDS

// Builds the widget inside the scene's record once the asset is known to
// hold its fields; a short asset leaves a plain object that accepts events.
template <typename W, typename A>
void loadWidget(xBase& data, xDynAsset& asset, size_t size, size_t linkOffset, size_t fieldsEnd) {
    if (size < fieldsEnd) {
        xDynLoadBase(data, asset);
        data.linkCount = 0;
        return;
    }
    // The base part comes first, then the widget is constructed in place. built_in follows once
    // the object exists, and init runs last, with base already set. Widgets keep pointing into the
    // asset, so it must outlive them.
    widget::init_base(data, asset, size, linkOffset);
    W* w = new (reinterpret_cast<uint8_t*>(&data) + kWidgetOffset) W(reinterpret_cast<const A&>(asset));
    w->base = &data;
    widget::built_in(data);
    w->init();
}

uint32_t typeHash(const char* name) { return xStrHash(name); }

}  // namespace

void register_asset_layouts() {
    xObjAssetSetDynaLayout(xStrHash("hud:model"), modelLayout);
    xObjAssetSetDynaLayout(xStrHash("hud:text"), textLayout);
    xObjAssetSetDynaLayout(xStrHash("hud:meter:font"), fontMeterLayout);
    xObjAssetSetDynaLayout(xStrHash("hud:meter:unit"), unitMeterLayout);
}

// ---- meters ----

meter_widget::meter_widget(const meter_asset& a)
    : widget(a.hud), res(a), value(a.start_value), min_value(a.min_value), max_value(a.max_value),
      end_value(a.start_value) {}

uint32_t meter_widget::type() const {
    static const uint32_t t = typeHash("hud:meter");
    return t;
}

// The qualified call gives this class's own hash. A plain type() would pick the derived class's,
// and a font meter asked whether it is a "hud:meter" would miss here.
bool meter_widget::is(uint32_t t) const { return t == meter_widget::type() || widget::is(t); }

void meter_widget::set_value_immediate(float v) {
    value = end_value = v;
    velocity = 0.0f;
}

// Starts from the value shown now, so a call during a change begins afresh from the point reached.
// Differences within 0.01 are taken over silently. The target is not held to min_value and
// max_value.
void meter_widget::set_value(float v) {
    const float delta = v - value;
    float dir;
    if (delta < -0.01f) {
        if (res.start_decrement_sound) xSndPlay(res.start_decrement_sound, 1.0f, 0.0f, 128, 0, 0, SND_CAT_GAME, 0.0f);
        if (res.decrement_time < 0.01f) {
            set_value_immediate(v);
            return;
        }
        dir = -1.0f;
    } else if (delta > 0.01f) {
        if (res.start_increment_sound) xSndPlay(res.start_increment_sound, 1.0f, 0.0f, 128, 0, 0, SND_CAT_GAME, 0.0f);
        if (res.increment_time < 0.01f) {
            set_value_immediate(v);
            return;
        }
        dir = 1.0f;
    } else {
        set_value_immediate(v);
        return;
    }
    end_value = v;
    // The floor keeps a zero time from dividing by zero. A decrement_time of 0.5 gives a first
    // speed of 2 units a second, up or down.
    velocity = dir / std::max(1e-5f, res.decrement_time);
    // Shares the sign of delta, which keeps the root below real. From rest, a change of 100 takes
    // sqrt(200 / 50) = 2 seconds; one of 300 is given 150 instead and covers 0.5 * 150 * 4 = 300
    // in the same time.
    acceleration = 50.0f * dir;
    pitch_delay = 0.0f;
    // A large change is slowed so that it takes about two seconds.
    if (std::sqrt(2.0f * delta / acceleration) > 2.0f) acceleration = 2.0f * delta * 0.25f;
}

void meter_widget::updater(float dt) {
    widget::updater(dt);
    ping_delay += dt;
    pitch_delay += dt;
    const float before = value;
    if (velocity != 0.0f) {
        value += velocity * dt + 0.5f * acceleration * dt * dt;
        velocity += acceleration * dt;
        // The velocity's sign tells from which side the target is approached. Reaching or passing
        // it snaps to the exact target, so a long frame cannot overshoot.
        if ((velocity < 0.0f && value <= end_value) || (velocity >= 0.0f && value >= end_value)) {
            value = end_value;
            velocity = 0.0f;
        }
    }
    // Compared with the value from before the step, because on the last frame value already equals
    // end_value.
    const bool down = end_value < before;
    // The pitch climbs by 2 a second up to 6.5 for an increase and drops by 4 a second down to -10
    // for a decrease. Each 12 of pitch halves the gap between ticks, so it moves from 0.05 seconds
    // to about 0.034 or 0.089.
    const float t = std::clamp((down ? -4.0f : 2.0f) * pitch_delay, -10.0f, 6.5f);
    const float interval = 0.05f * std::pow(0.5f, t / 12.0f);
    const uint32_t tick = down ? res.decrement_sound : res.increment_sound;
    // A tick needs a new whole part: 3.2 to 3.9 is silent, 3.9 to 4.1 sounds. A frame that crosses
    // several numbers gives one tick at most.
    if (std::trunc(before) != std::trunc(value) && tick && ping_delay > interval) {
        ping_delay = 0.0f;
        pings.play(tick, 1.0f, t, 128, 0);
    }
}

// ---- font meter ----

font_meter_widget::font_meter_widget(const font_meter_asset& a) : meter_widget(a.meter) {
    font = {a.font, a.char_width, a.char_height, a.char_space, a.shadow_x, a.shadow_y, a.color, a.shadow_color};
    start_font = font;
    // Twenty below the start, so that the first update sees a different number and fills the
    // buffer. wholeOf's lower limit leaves room for the subtraction.
    last_value = wholeOf(a.meter.start_value) - 20;
    counter_mode = a.counter_mode;
    xf = xfont::create(font.id, font.w, font.h, font.space, font.c, screen_bounds);
}

uint32_t font_meter_widget::type() const {
    static const uint32_t t = typeHash("hud:meter:font");
    return t;
}

bool font_meter_widget::is(uint32_t t) const { return t == font_meter_widget::type() || meter_widget::is(t); }

void font_meter_widget::update(float dt) {
    meter_widget::updater(dt);
    const font_meter_asset& fa = fres();
    font.id = fa.font;
    font.space = fa.char_space;
    // The character size follows rc.size, not the asset's width and height. Alpha is the asset's
    // times the widget's: 128 at 0.5 gives 64.
    font.w = rc.size.x;
    font.h = rc.size.y;
    font.c.a = colourByte(float(fa.color.a) * rc.a);
    font.drop_c.a = colourByte(float(fa.shadow_color.a) * rc.a);
    xf = xfont::create(font.id, font.w, font.h, font.space, font.c, screen_bounds);
    const int32_t shown = wholeOf(value + 0.5f);
    if (shown == last_value) return;
    last_value = shown;
    static const char* const kFormats[3] = {"%d", "%d/%d", "%d of %d"};
    const char* format = min_value <= max_value && counter_mode < 3 ? kFormats[counter_mode] : kFormats[0];
    // Twelve bytes hold any int with its sign and terminator; a longer "%d of %d" text is cut to
    // 11 characters.
    std::snprintf(buffer, sizeof buffer, format, shown, wholeOf(max_value + 0.5f));
    const basic_rect<float> b = xf.bounds(buffer);
    xoff = -b.x;
    yoff = -b.y;
}

void font_meter_widget::render() {
    const float x = rc.loc.x + xoff, y = rc.loc.y + yoff;
    if (font.drop_c.a) {
        xfont shadow = xf;
        shadow.color = font.drop_c;
        shadow.render(buffer, x + font.drop_x, y + font.drop_y);
    }
    if (font.c.a) xf.render(buffer, x, y);
}

void font_meter_widget::load(xBase& data, xDynAsset& asset, size_t size) {
    loadWidget<font_meter_widget, font_meter_asset>(data, asset, size, kFontMeterLinkOffset,
                                                    offsetof(font_meter_asset, counter_mode) + 1);
}

// ---- unit meter ----

unit_meter_widget::unit_meter_widget(const unit_meter_asset& a) : meter_widget(a.meter), ures(a) {
    // All six units get both models whatever the maximum is, since unit_count is worked out from
    // max_value at each use.
    for (int i = 0; i < kMaxUnits; ++i)
        for (int set = 0; set < 2; ++set) model[i][set] = load_model(a.model[set].model);
}

uint32_t unit_meter_widget::type() const {
    static const uint32_t t = typeHash("hud:meter:unit");
    return t;
}

bool unit_meter_widget::is(uint32_t t) const { return t == unit_meter_widget::type() || meter_widget::is(t); }

int unit_meter_widget::unit_count() const {
    const float n = std::trunc(max_value + 0.5f);
    return n >= float(kMaxUnits) ? kMaxUnits : n > 0.0f ? int(n) : 0;
}

bool unit_meter_widget::unit_full(int i) const {
    // With fill_forward a value of 2.5 fills units 0 and 1. Otherwise filling starts at the far
    // end: with five units the same value fills units 3 and 4.
    return ures.fill_forward ? value >= float(i + 1) : value >= float(unit_count() - i);
}

void unit_meter_widget::update(float dt) {
    meter_widget::updater(dt);
    if (!visible() || rc.a <= kVisibleAlpha) return;
    anim_time += dt;
    const int count = unit_count();
    for (int i = 0; i < count; ++i) {
        xModelInstance* m = model[i][unit_full(i) ? 1 : 0];
        if (!m || !m->anim || !m->anim->single || !m->anim->single->state || !m->anim->single->state->data)
            continue;
        const float duration = m->anim->single->state->data->duration;
        if (!(duration > 0.0f)) continue;
        // Wraps the staggered clock: at 1.9 seconds with a duration of 2, unit 3 reaches 2.2 and
        // so plays at 0.2. The check above keeps a zero duration out of fmod.
        m->anim->single->time = std::fmod(anim_time + tweak_anim_time_delta * float(i), duration);
        xModelEval(m);
    }
}

void unit_meter_widget::render() {
    const int count = unit_count();
    for (int i = 0; i < count; ++i) {
        const int set = unit_full(i) ? 1 : 0;
        xModelInstance* m = model[i][set];
        if (!m) continue;
        const unit_meter_asset::model_set& ms = ures.model[set];
        render_context r = rc;
        r.loc = rc.loc + ms.offset + ures.spacing * float(i);
        r.size = {rc.size.x * ms.scale.x, rc.size.y * ms.scale.y, rc.size.z * ms.scale.z};
        render_model(*m, r);
    }
}

void unit_meter_widget::load(xBase& data, xDynAsset& asset, size_t size) {
    loadWidget<unit_meter_widget, unit_meter_asset>(data, asset, size, kUnitMeterLinkOffset,
                                                    sizeof(unit_meter_asset));
}

// ---- model ----

model_widget::model_widget(const model_asset& a) : widget(a.hud), mid(a.model), model(load_model(a.model)) {}

uint32_t model_widget::type() const {
    static const uint32_t t = typeHash("hud:model");
    return t;
}

bool model_widget::is(uint32_t t) const { return t == model_widget::type() || widget::is(t); }

void model_widget::update(float dt) {
    updater(dt);
    if (!model || !visible() || rc.a <= kVisibleAlpha) return;
    xModelUpdate(model, dt);
    xModelEval(model);
}

void model_widget::render() {
    if (model && rc.a > 0.0f) render_model(*model, rc);
}

void model_widget::load(xBase& data, xDynAsset& asset, size_t size) {
    loadWidget<model_widget, model_asset>(data, asset, size, kModelLinkOffset, sizeof(model_asset));
}

// ---- text ----

text_widget::text_widget(const text_asset& a) : widget(a.hud), tb(xtextbox::create()) {}

uint32_t text_widget::type() const {
    static const uint32_t t = typeHash("hud:text");
    return t;
}

bool text_widget::is(uint32_t t) const { return t == text_widget::type() || widget::is(t); }

void text_widget::setup() {
    presetup();
    const text_asset& ta = *reinterpret_cast<const text_asset*>(a);
    xBase* box = zSceneFindObject(ta.text_box);
    // The cast holds only for objects of this base type; any other object, or none, leaves the
    // widget with a newly created text box.
    if (box && box->baseType == 51) {
        ztextbox& z = *reinterpret_cast<ztextbox*>(box);
        z.refresh();
        tb = z.tb;
        z.get_text(text, sizeof text);
        rc.r = float(z.tb.font.color.r) / 255.0f;
        rc.g = float(z.tb.font.color.g) / 255.0f;
        rc.b = float(z.tb.font.color.b) / 255.0f;
    } else {
        tb = xtextbox::create();
    }
    const char* t = nullptr;
    size_t n = 0;
    // Read after the text box, so that the asset's own text replaces the box's. When it is not
    // found, the text already in place stays.
    if (ta.text && ztext_asset_text(ta.text, t, n)) {
        n = std::min(n, sizeof text - 1);  // at most 127 characters kept
        std::memcpy(text, t, n);
        text[n] = '\0';
    }
    text[sizeof text - 1] = '\0';
}

void text_widget::update(float dt) {
    updater(dt);
    tb.set_text(text);
    tb.bounds = {rc.loc.x, rc.loc.y, rc.size.x, rc.size.y};
    tb.font.clip = tb.bounds;
    tb.font.color = {colourByte(rc.r * 255.0f), colourByte(rc.g * 255.0f), colourByte(rc.b * 255.0f),
                     colourByte(rc.a * 255.0f)};
}

void text_widget::render() {
    // The shadow pass alters bounds, clip and colour. This copy brings all three back for the main
    // pass, which is drawn second to lie on top.
    const xtextbox keep = tb;
    tb.bounds.x += 0.0075f;
    tb.bounds.y += 0.0075f;
    tb.font.clip = tb.bounds;
    // The shadow fades with the text at 200/255 of its alpha: 255 gives 200 and 128 gives 100.
    const float shadowAlpha = std::min(255.0f, 200.0f * float(keep.font.color.a) / 255.0f);
    tb.font.color = {0, 70, 85, uint8_t(shadowAlpha)};
    tb.render(true);
    tb = keep;
    tb.render(true);
}

void text_widget::load(xBase& data, xDynAsset& asset, size_t size) {
    loadWidget<text_widget, text_asset>(data, asset, size, kTextLinkOffset, sizeof(text_asset));
}

}  // namespace xhud
