#include "game/worldobj/xTimer.h"
#include "engine/serial/xserializer.h"

#include "engine/objects/xBase.h"

void xTimerInit(void* object, void* asset) {
    xBaseInit(static_cast<xBase*>(object), static_cast<const xBaseAsset*>(asset));
}

void xTimerUpdate(xBase*, xScene*, float) {}

// Timers keep no state byte yet: 0 is written and the one read is dropped,
// so saves keep the timer's layout.
void xTimerSave(xTimer* t, xSerial* s) {
    xBaseSave(&t->base, s);
    s->Write(uint8_t(0));
    s->Write(t->secondsLeft);
}

void xTimerLoad(xTimer* t, xSerial* s) {
    xBaseLoad(&t->base, s);
    uint8_t state = 0;
    s->Read(&state);
    s->Read(&t->secondsLeft);
}
