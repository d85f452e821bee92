#pragma once
// The credits roll: a "CRDT" asset of sections of entries, each a line of
// text (one column or two) or a picture, shown in its own time window while
// it moves between two heights and fades in and out.
#include <cstdint>

struct xBase;

// Starts the roll with a credits asset (a loaded "CRDT" asset; anything else
// is refused with a message) from time 0; the parent hears "Credits ended".
void xCMstart(const void* credits, float startTime, xBase* parent);
// The same with the asset's size known.
void xCMstart(const void* credits, uint32_t size, float startTime, xBase* parent);
void xCMstop();
// Advances the credits time and stops the credits at their end.
void xCMupdate(float dt);
void xCMrender();
// Draws the credits asset of `size` bytes at time t; 1 while 0 <= t <= its
// total time. Sections and entries are read only as far as the asset holds.
int32_t xCMrender(float t, const void* credits, uint32_t size);

// What a walk of the credits finds shown at a time: an entry's preset (in the
// asset), its kind (0 to 3 text, 4 a picture), height, fade and texts (null
// for none or one that does not end inside the asset).
struct xCMshown {
    const void* preset;
    uint32_t kind;
    float y, alpha;
    const char* text[2];
};
// Visits the entries shown at time t; 1 while 0 <= t <= the total time.
int32_t xCMwalk(float t, const void* credits, uint32_t size, void (*visit)(const xCMshown&, void*), void* context);

// The roll's state (tests).
float xCMtime();
const void* xCMdata();
// Scales every step (1.0).
extern float dtscale;
