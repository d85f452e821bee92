#pragma once
// Scene-created object; so far it only carries its base record.

#include "engine/objects/xBase.h"

struct xTimer {
    xBase base;
    uint8_t runsInPause;  // the timer also counts while the game is paused
    float secondsLeft;    // remaining time, shown by the timer text tag
};

void xTimerInit(void* object, void* asset);

struct xScene;
void xTimerUpdate(xBase* obj, xScene* sc, float dt);

class xSerial;
// The base bit, the state byte and the seconds left.
void xTimerSave(xTimer* t, xSerial* s);
void xTimerLoad(xTimer* t, xSerial* s);
