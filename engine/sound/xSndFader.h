#pragma once
// The pool of 128 volume faders over play handles.
#include <cstdint>

void xSndFadersClear();
void xSndFadersUpdate(float dt);
bool xSndFadersFull();
uint32_t xSndFadersActive();
// Appends a fade-in of `handle` to `target` over `duration`, after `delay`.
void xSndFadeIn(uint32_t handle, float delay, float duration, float target);
