#pragma once
// Event numbers shared by every object type; link data stores them, so the
// numbering is fixed.

#include <cstdint>

enum : uint32_t {
    eEventUnknown = 0,
    eEventEnable = 1,
    eEventDisable = 2,
    eEventReset = 10,
    eEventIncrement = 11,
    eEventDecrement = 12,
    eEventStop = 19,
    eEventExpired = 20,
    eEventPause = 23,
    eEventPlay = 24,
    eEventPlayMaybe = 26,
    eEventDone = 191,
    eEventCount1 = 402,
    eEventCount20 = 421,
    eEventDisableGroupContents = 262,
    eEventFastVisible = 503,
    eEventFastInvisible = 504,
    eEventCount = 541,
};

extern const char* const sEventTable[eEventCount];

// The name of an event; an empty text for a reserved or out-of-range number.
const char* zEventName(uint32_t eventNumber);
