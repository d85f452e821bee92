// The game HUD: five numbers of the player's progress bound to the scene's
// named HUD widgets.
#include "game/hud/zHud.h"

#include "engine/package/xpkrformat.h"
#include "engine/pad/xPad.h"
#include "engine/util/xString.h"
#include "game/hud/xhud.h"
#include "game/scene/zScene.h"
#include "game/shell/zGameState.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/zCutsceneMgr.h"

namespace zhud {

namespace {

using xhud::meter_widget;
using xhud::widget;

constexpr int kWidgets = 9;
constexpr int kValues = 5;
constexpr const char* widget_resources[kWidgets] = {
    "HUD_INT_METER_SHINY", "HUD_INT_METER_SPATULA", "HUD_MODEL_SHINY",  "HUD_MODEL_SPATULA",
    "HUD_UNIT_METER_HEALTH", "HUD_INT_METER_ORLSSOCK", "HUD_MODEL_ORLSSOCK", "HUD_INT_METER_SPECIAL",
    "HUD_MODEL_SPECIAL",
};
// The index v runs in the order readValues fills its arrays: health, shiny, spatula, socks, level
// pickups. The entries index widget_resources, so v = 2 has its meter in slot 1 and its model in
// slot 3. Both tables and readValues must change together.
constexpr int meter_widget_index[kValues] = {4, 0, 1, 5, 7};
constexpr int model_widget_index[kValues] = {-1, 2, 3, 6, 8};
constexpr int kSpecialMeter = 7, kSpecialModel = 8;
constexpr uint32_t kHudButton = 1u << 20;

struct level_special {
    const char* model;
    int count;
};
// By level index; null where a level has no special.
constexpr level_special level_specials[15] = {
    {nullptr, 0}, {"HUD_MODEL_VH_ANTITODE", 1}, {"HUD_MODEL_QD_STEERINGWHEEL", 11}, {"HUD_MODEL_ZC_BALLOON", 5},
    {nullptr, 0}, {"HUD_MODEL_YD_ARTPIECES", 6}, {"HUD_MODEL_WV_SECURITYBUTTONS", 4}, {nullptr, 0},
    {nullptr, 0}, {"HUD_MODEL_VG_LIGHTCRYSTALS", 6}, {"HUD_MODEL_WY_CANNONS", 4}, {nullptr, 0},
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
};

widget* widgets[kWidgets] = {};
float value[kValues], old_value[kValues], max_value[kValues], old_max_value[kValues];
// True once a delayed hide is queued or hide() has run, so that update doesn't queue another one
// on each frame.
bool hiding[kValues];
bool inited = false;
// Starts true so that a first update that is already paused doesn't count as the moment of
// pausing.
bool last_paused = true;

widget* findWidget(const char* name) { return widget::of(zSceneFindObject(xStrHash(name))); }

// The type test guards the downcast: a scene object of another kind under a meter's name gives
// null, and callers then skip that value.
meter_widget* meterOf(int v) {
    widget* w = widgets[meter_widget_index[v]];
    return w && w->is(xStrHash("hud:meter")) ? static_cast<meter_widget*>(w) : nullptr;
}

widget* modelOf(int v) { return model_widget_index[v] < 0 ? nullptr : widgets[model_widget_index[v]]; }

// The current numbers; a maximum only for health.
void readValues(float* out, float* outMax) {
    out[0] = float(globals.health);
    out[1] = float(globals.shinyCount);
    out[2] = float(globals.spatulaCount);
    out[3] = float(globals.sockCount);
    out[4] = float(globals.currentLevelPickups);
    for (int i = 0; i < kValues; ++i) outMax[i] = 0.0f;
    outMax[0] = float(globals.maxHealth);
}

bool hasMaximum(int v) { return v == 0; }

void ping(widget& w) {
    w.show();
    w.add_motive(xhud::motive(&w.rc.loc.x, 0.02f, 0.0f, 0.5f, xhud::shake_motive_update, 0));
}

// Its address doubles as a key: delayedHide stores it in the motive, and show() passes the same
// address to pick out the pending hides.
void hideCall(widget& w, xhud::motive&) { w.hide(); }

void delayedHide(widget& w) {
    w.add_motive(xhud::motive(nullptr, 0.0f, 4.0f, 0.0f, xhud::delay_motive_update,
                              reinterpret_cast<uintptr_t>(&hideCall)));
}

bool cutsceneHidesHud() { return zCutsceneMgrHidesHud(globals.activeCutsceneMgr); }

}  // namespace

void init() {
    inited = true;
    xhud::init();
}

void setup() {
    xhud::setup();
    // The two special slots are filled below under conditions, so without this they could keep
    // pointers from the previous scene.
    for (widget*& w : widgets) w = nullptr;
    for (int i = 0; i < kSpecialMeter; ++i) {
        widgets[i] = findWidget(widget_resources[i]);
        if (widgets[i]) widgets[i]->enable();
    }
    // Level index 2, for example, takes the steering wheel model and a maximum of 11. An index
    // outside 0 to 14 or a null model leaves slots 7 and 8 empty, and meterOf(4) then returns
    // null.
    const int level = zSceneGetLevelIndex();
    if (level >= 0 && level < 15 && level_specials[level].model) {
        if (widget* w = findWidget(widget_resources[kSpecialMeter])) {
            if (w->is(xStrHash("hud:meter:font"))) {
                auto* fm = static_cast<xhud::font_meter_widget*>(w);
                fm->max_value = float(level_specials[level].count);
                fm->counter_mode = 1;
            }
            w->enable();
            widgets[kSpecialMeter] = w;
        }
        if (widget* w = findWidget(level_specials[level].model)) {
            w->enable();
            widgets[kSpecialModel] = w;
        }
    }
    float maxes[kValues];
    readValues(value, maxes);
    for (int v = 0; v < kValues; ++v) {
        meter_widget* m = meterOf(v);
        if (!m) continue;
        if (hasMaximum(v)) {
            m->max_value = maxes[v];
            old_max_value[v] = max_value[v] = maxes[v];
        }
        // Taking the starting number as the old one keeps the first update from seeing a change
        // and shaking the widget.
        old_value[v] = value[v];
        m->set_value_immediate(value[v]);
        hiding[v] = false;
    }
}

// Hiding for a cutscene or a stall comes first, so a number that changes in the same frame can
// still bring its own widget back. xhud::update comes last and runs with the motives added here.
void update(float dt) {
    if (cutsceneHidesHud() || zGameModeGet() == eGameMode_Stall) hide();
    const bool paused = zGameIsPaused() != 0;
    const _tagxPad* pad = globals.activePad;
    if (!globals.controlOffMask && pad && (pad->pressed & kHudButton) && !paused) {
        const zScene* s = zSceneGetCurrent();
        if (!s || s->id != xPkrCode("PG12")) show();
    }
    // The step from running to paused shows the widgets; they stay because no hides are queued
    // during a pause.
    if (paused && !last_paused) show();
    last_paused = paused;

    float now[kValues], maxes[kValues];
    readValues(now, maxes);
    for (int v = 0; v < kValues; ++v) {
        meter_widget* m = meterOf(v);
        // Health also counts as changed when its maximum moves: going from 3 of 3 to 3 of 4 shakes
        // the meter although the number is still 3.
        const bool changed = now[v] != old_value[v] || (hasMaximum(v) && maxes[v] != old_max_value[v]);
        if (!changed || !m) continue;
        if (hasMaximum(v)) {
            m->max_value = maxes[v];
            old_max_value[v] = max_value[v] = maxes[v];
        }
        old_value[v] = value[v] = now[v];
        m->set_value(now[v]);
        hiding[v] = false;
        ping(*m);
        if (widget* model = modelOf(v)) ping(*model);
    }
    if (!paused)
        for (int v = 0; v < kValues; ++v) {
            meter_widget* m = meterOf(v);
            // Waiting for changing() to end makes the four seconds start when the meter has
            // settled, not when the number changed.
            if (!m || m->changing() || hiding[v]) continue;
            hiding[v] = true;
            delayedHide(*m);
            if (widget* model = modelOf(v)) delayedHide(*model);
        }
    xhud::update(dt);
}

void render() { xhud::render(); }

void show() {
    for (widget* w : widgets) {
        if (!w) continue;
        // Pending hides go first, or one queued earlier would take the widget away again.
        w->clear_motives(xhud::delay_motive_update, reinterpret_cast<uintptr_t>(&hideCall));
        if (!w->showing()) w->show();
    }
    for (bool& h : hiding) h = false;
}

void hide() {
    for (widget* w : widgets)
        if (w && !w->hiding()) w->hide();
    // Marks the values as leaving, so update queues no delay for them until a number changes or
    // show() runs.
    for (bool& h : hiding) h = true;
}

void destroy() {
    for (widget*& w : widgets) w = nullptr;
    xhud::destroy();
    last_paused = true;
}

}  // namespace zhud
