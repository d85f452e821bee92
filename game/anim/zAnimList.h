#pragma once
// Animation lists ("ALST" assets): simple entities' tables of an "idle" state
// and numbered "stop" and "loop" states, built once per scene.

#include <cstdint>

struct xAnimSingle;
struct xAnimTable;
struct xAnimTransition;

// Ten animation ids per list: the idle animation, then the numbered ones.
inline constexpr uint32_t kAnimListEntries = 10;

extern int32_t nals;
extern uint32_t* aids;
extern xAnimTable** atbls;
extern uint32_t* anused;
extern const char* const astnames[20];  // "stop0" to "stop9", "loop0" to "loop9"

void zAnimListInit();
void zAnimListExit();
xAnimTable* zAnimListGetTable(uint32_t id);
int32_t zAnimListGetNumUsed(uint32_t id);

uint32_t AlwaysConditional(xAnimTransition* tran, xAnimSingle* single, void* object);
