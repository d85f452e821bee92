#include "engine/pad/xPad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/game_services.h"
#include "engine/math/xMath.h"
#include "platform/pad/iPad.h"

_tagxPad mPad[XPAD_PORTS];
_tagxRumble mRumbleList[XPAD_RUMBLE_SLOTS];
_tagxPad* gPlayerPad;

namespace {

// Stick bytes at or beyond this count as a direction for the d-pad conversion.
constexpr int kStickDirection = 50;

_tagxPad* padOf(int32_t port) { return port >= 0 && port < XPAD_PORTS ? &mPad[port] : nullptr; }

// Directions of one stick in the engine's button bits (y grows downwards).
uint32_t stickDirections(int8_t x, int8_t y) {
    uint32_t bits = 0;
    if (x >= kStickDirection) bits |= XPAD_RIGHT;
    else if (x <= -kStickDirection) bits |= XPAD_LEFT;
    if (y >= kStickDirection) bits |= XPAD_DOWN;
    else if (y <= -kStickDirection) bits |= XPAD_UP;
    return bits;
}

// A deflected stick fires its directions at once and then every repeat time;
// a centred one re-arms.
uint32_t stickRepeat(int8_t x, int8_t y, float& timer, float dt) {
    if (!stickDirections(x, y)) {
        timer = 0.0f;
        return 0;
    }
    timer -= dt;
    if (timer > 0.0f) return 0;
    timer = XPAD_REPEAT_TIME;
    return stickDirections(x, y);
}

void updateRumble(_tagxPad& pad, float dt) {
    if ((pad.flags & (XPAD_CAN_RUMBLE | XPAD_RUMBLE_ON)) != (XPAD_CAN_RUMBLE | XPAD_RUMBLE_ON)) return;
    while (_tagxRumble* head = pad.rumble_head) {
        head->seconds -= dt;
        if (head->seconds > 0.0f) return;
        _tagxRumble* next = head->next;
        *head = _tagxRumble{};
        pad.rumble_head = next;
        if (!next) {
            iPadStopRumble(&pad);
            return;
        }
        iPadStartRumble(&pad);
    }
}

void updateButtonTimers(_tagxPad& pad, float dt) {
    for (int i = 0; i < XPAD_BUTTON_TIMERS; ++i) {
        const uint32_t bit = 1u << i;
        if (pad.pressed & bit) pad.down_tmr[i] = 0.0f;
        if (pad.released & bit) pad.up_tmr[i] = 0.0f;
        if (pad.on & bit) pad.down_tmr[i] += dt;
        else pad.up_tmr[i] += dt;
    }
}

void dpadRepeat(_tagxPad& pad, float dt) {
    if (!(pad.on & XPAD_DPAD)) {
        pad.repeatDPad = 0.0f;
        return;
    }
    pad.repeatDPad -= dt;
    if (pad.repeatDPad > 0.0f) return;
    pad.repeatDPad = XPAD_REPEAT_TIME;
    if (pad.on & XPAD_UP) pad.pressed |= XPAD_UP;
    else if (pad.on & XPAD_DOWN) pad.pressed |= XPAD_DOWN;
    if (pad.on & XPAD_LEFT) pad.pressed |= XPAD_LEFT;
    else if (pad.on & XPAD_RIGHT) pad.pressed |= XPAD_RIGHT;
}

// One axis of -127..127 to -1..1 with dead zone d and full range r.
float normalizeAxis(int v, int d, int r) {
    if (v >= -d && v <= d) return 0.0f;
    if (v >= r) return 1.0f;
    if (v <= -r) return -1.0f;
    return v > 0 ? float(v - d) / float(r - d) : float(v + d) / float(r - d);
}

void normalizeStick(xPadAnalog& a, int8_t x, int8_t y, int d, int r) {
    a.offset.x = normalizeAxis(x, d, r);
    a.offset.y = normalizeAxis(y, d, r);
    if (a.offset.x == 0.0f && a.offset.y == 0.0f) {
        a.mag = 0.0f;
        a.dir.assign(1.0f, 0.0f);
        a.ang = 0.0f;
        return;
    }
    a.mag = a.offset.length();
    a.dir = a.offset * (1.0f / a.mag);
    a.ang = xatan2(a.dir.y, a.dir.x);
}

}  // namespace

int32_t xPadInit() {
    std::memset(mPad, 0, sizeof mPad);
    std::memset(mRumbleList, 0, sizeof mRumbleList);
    if (!iPadInit()) return 0;
    gPlayerPad = &mPad[0];
    return 1;
}

_tagxPad* xPadEnable(int32_t port) {
    _tagxPad* pad = padOf(port);
    if (!pad) return nullptr;
    // Only the first port is ever bound; the others stay cleared.
    if (port == 0 && pad->state == XPAD_STATE_OFF) {
        iPadEnable(pad, static_cast<int16_t>(port));
        xPadRumbleEnable(port, 1);
    }
    return pad;
}

void xPadRumbleEnable(int32_t port, int32_t on) {
    _tagxPad* pad = padOf(port);
    if (!pad) return;
    if (on && pad->state == XPAD_STATE_CONNECTED && (pad->flags & XPAD_CAN_RUMBLE)) {
        pad->flags |= XPAD_RUMBLE_ON;
    } else if (pad->flags & XPAD_RUMBLE_ON) {
        pad->flags &= ~XPAD_RUMBLE_ON;
        xPadDestroyRumbleChain(pad);
    }
}

void xPadAnalogIsDigital(int32_t port, int32_t active) {
    _tagxPad* p = padOf(port);
    if (!p) return;
    _tagxPad& pad = *p;
    if (active) pad.flags |= XPAD_ANALOG_DIGITAL;
    else pad.flags &= ~XPAD_ANALOG_DIGITAL;
    pad.repeatStick = std::min(pad.repeatStick, XPAD_REPEAT_TIME);
    pad.repeatCStick = std::min(pad.repeatCStick, XPAD_REPEAT_TIME);
    pad.repeatDPad = std::min(pad.repeatDPad, XPAD_REPEAT_TIME);
}

int32_t xPadUpdate(int32_t port, float dt) {
    if (port != 0) return 0;
    _tagxPad& pad = mPad[0];
    // Menus, the pause screens and the gallery title are steered with the
    // sticks as well; the screen adjustment reads the raw stick itself.
    const bool digital =
        !zScene_ScreenAdjustMode() && (zMenuRunning() || zGameIsPaused() || zGame_HackIsGallery());
    xPadAnalogIsDigital(0, digital ? 1 : 0);

    updateRumble(pad, dt);

    uint32_t on = 0;
    if (!iPadUpdate(&pad, &on)) return 1;

    const bool convert = (pad.flags & XPAD_ANALOG_DIGITAL) != 0;
    if (convert) {
        if (pad.flags & XPAD_STICK_DIGITAL) on |= stickRepeat(pad.stickX, pad.stickY, pad.repeatStick, dt);
        if (pad.flags & XPAD_CSTICK_DIGITAL) on |= stickRepeat(pad.cstickX, pad.cstickY, pad.repeatCStick, dt);
    }

    pad.pressed = on & ~pad.on;
    pad.released = pad.on & ~on;
    pad.on = on;

    updateButtonTimers(pad, dt);
    if (convert) dpadRepeat(pad, dt);
    return 1;
}

void xPadNormalizeAnalog(_tagxPad& pad, int32_t deadZone, int32_t range) {
    // Settings come from the INI file: keep them inside the stick's range,
    // with the full range beyond the dead zone.
    const int d = std::clamp(deadZone, 0, 126);
    const int r = std::clamp(range, d + 1, 127);
    normalizeStick(pad.analog[0], pad.stickX, pad.stickY, d, r);
    normalizeStick(pad.analog[1], pad.cstickX, pad.cstickY, d, r);
}

_tagxRumble* xPadGetRumbleSlot() {
    for (_tagxRumble& r : mRumbleList) {
        if (!r.active) {
            r = _tagxRumble{};
            return &r;
        }
    }
    return nullptr;
}

int32_t xPadAddRumble(int32_t port, _tagRumbleType type, float seconds, int32_t replace, uint32_t fxflags) {
    _tagxPad* pad = padOf(port);
    if (!pad) return 0;
    if ((pad->flags & (XPAD_CAN_RUMBLE | XPAD_RUMBLE_ON)) != (XPAD_CAN_RUMBLE | XPAD_RUMBLE_ON)) return 0;
    if (replace) xPadDestroyRumbleChain(pad);
    _tagxRumble* r = xPadGetRumbleSlot();
    if (!r) return 0;
    // Durations come from level data: a negative or broken one ends at the
    // next update, and none holds the motor for ever.
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    r->type = type;
    r->seconds = std::min(seconds, XPAD_RUMBLE_MAX_TIME);
    r->active = 1;
    r->fxflags = static_cast<uint16_t>(fxflags);
    if (!pad->rumble_head) {
        pad->rumble_head = r;
        iPadStartRumble(pad);
        return 1;
    }
    _tagxRumble* tail = pad->rumble_head;
    while (tail->next) tail = tail->next;
    tail->next = r;
    return 1;
}

void xPadDestroyRumbleChain(_tagxPad* pad) {
    if (!pad) return;
    iPadStopRumble(pad);
    for (_tagxRumble* r = pad->rumble_head; r;) {
        _tagxRumble* next = r->next;
        *r = _tagxRumble{};
        r = next;
    }
    pad->rumble_head = nullptr;
}

void xPadDestroyRumbleChain(int32_t port) { xPadDestroyRumbleChain(padOf(port)); }

void xPadKill() {}
