#pragma once
// The timer: a logic object that counts down a possibly randomised time once
// it is told to Run and then announces Expired to its links.

#include <cstdint>

#include "engine/objects/xBase.h"

// As stored: the base header, the seconds and their random range, the links.
struct xTimerAsset {
    xBaseAsset base;
    float seconds;
    float randomRange;  // the time drawn is seconds +/- this
};

enum : uint8_t { XTIMER_STOPPED = 0, XTIMER_RUNNING = 1 };
// Flag bit 0: the countdown holds while a dialogue box is up.
inline constexpr uint16_t XTIMER_HOLD_IN_DIALOGUE = 0x1;

struct xTimer {
    xBase base;
    const xTimerAsset* tasset;
    uint8_t state;
    uint8_t runsInPause;  // a pause timer: it also counts while the game is paused
    uint16_t flags;
    float secondsLeft;    // remaining time, shown by the timer text tag
};

void xTimerInit(void* object, void* asset);
void xTimerInit(xBase* b, xTimerAsset* asset);
void xTimerReset(xTimer* t);
float GetRandomizedTime(const xTimerAsset* asset);
bool xTimer_ObjIDIsPauseTimer(uint32_t id);
int32_t xTimerEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

struct xScene;
void xTimerUpdate(xBase* obj, xScene* sc, float dt);

class xSerial;
// The base bit, the state byte and the seconds left.
void xTimerSave(xTimer* t, xSerial* s);
void xTimerLoad(xTimer* t, xSerial* s);
