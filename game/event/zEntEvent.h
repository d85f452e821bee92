/*
 * Declares one full way to send an event and shorter forms that leave out the sender, parameters
 * or widget, plus broadcasts to all objects or to one base type.
 */
#pragma once
// Event dispatch along links, and broadcasts over the current scene.

#include <cstdint>

struct xBase;

// A nonzero forceEvent calls the handler even of a disabled object, but its links still do not
// fire.
void zEntEvent(xBase* from, uint32_t fromEvent, xBase* to, uint32_t toEvent, const float* toParam,
               xBase* toParamWidget, int32_t forceEvent);

void zEntEvent(const char* to, uint32_t toEvent);
// An id that finds no object sends nothing.
void zEntEvent(uint32_t toID, uint32_t toEvent);
void zEntEvent(uint32_t toID, uint32_t toEvent, float toParam0, float toParam1, float toParam2, float toParam3);
void zEntEvent(xBase* to, uint32_t toEvent);
void zEntEvent(xBase* to, uint32_t toEvent, float toParam0, float toParam1, float toParam2, float toParam3);
void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam);
void zEntEvent(xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);
void zEntEvent(xBase* from, xBase* to, uint32_t toEvent);
void zEntEvent(xBase* from, xBase* to, uint32_t toEvent, const float* toParam);

void zEntEventAll(xBase* from, uint32_t fromEvent, uint32_t toEvent, const float* toParam);
void zEntEventAllOfType(xBase* from, uint32_t fromEvent, uint32_t toEvent, const float* toParam, uint32_t type);
// Sends with no sender and null parameters.
void zEntEventAllOfType(uint32_t toEvent, uint32_t type);
