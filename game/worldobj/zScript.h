#pragma once
// Scripts: timelines of events. Once run, the clock follows the frame time
// and every entry whose time has come is sent to its target; a script may
// wait for a pad button, be stopped and rewound, and tells its links it has
// finished by sending Expired to itself.

#include <cstdint>

#include "engine/objects/xBase.h"

// One timeline entry, as stored after the 16-byte header.
struct xScriptEventAsset {
    float time;
    uint32_t id;     // the target; 0 an empty entry
    uint32_t event;
    float param[4];
    uint32_t paramWidget;  // 0 none
};
static_assert(sizeof(xScriptEventAsset) == 32, "script entry as stored");

struct xScriptAsset {
    xBaseAsset base;
    float scriptStartTime;
    uint32_t eventCount;
};
static_assert(sizeof(xScriptAsset) == 16, "script header as stored");

enum : uint8_t { ZSCRIPT_STOPPED = 0, ZSCRIPT_RUNNING = 1, ZSCRIPT_WAITING = 3 };
// The pad bit a waiting script resumes on.
inline constexpr uint32_t kScriptResumeButton = 0x40000;

struct _zScript {
    xBase base;
    const xScriptAsset* tasset;
    uint8_t state;
    uint8_t more;  // some entry lies at or after the clock
    float time;    // the clock, seconds
};

// The entries of a script asset (host order once prepared).
inline const xScriptEventAsset* zScriptEntries(const xScriptAsset* a)
{
    return reinterpret_cast<const xScriptEventAsset*>(a + 1);
}

void zScriptInit(void* object, void* asset);
void zScriptInit(_zScript* script, xScriptAsset* asset);
void zScriptReset(_zScript* script);

struct xScene;
void zScriptUpdate(xBase* obj, xScene* sc, float dt);
// Sends the entries of the window [from, to).
void zScriptExecuteEvents(_zScript* script, float from, float to);
int32_t zScriptEventCB(xBase* from, xBase* to, uint32_t event, const float* params, xBase* widget);

class xSerial;
void zScriptSave(_zScript* o, xSerial* s);
void zScriptLoad(_zScript* o, xSerial* s);
