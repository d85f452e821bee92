#pragma once
// Debug and screen helpers. The debug facilities do nothing in this game;
// callers may still call them.

void xDebugInit();
void xDebugUpdate();
void xDebugExit();
void xDebugTimestampScreen();
// Returns -1: no debug modes exist.
int xDebugModeAdd(const char* name, void (*func)());
// Prints nothing.
void xprintf(const char* format, ...);

// Pixels of a 640 x 480 screen to normalised screen units.
inline float NSCREENX(float x) { return x / 640.0f; }
inline float NSCREENY(float y) { return y / 480.0f; }

template <class T>
struct basic_rect {
    T x, y, w, h;

    // Moves the corner out by the left and top margins and grows the size by both margins of each axis.
    basic_rect& expand(T left, T top, T right, T bottom) {
        x -= left;
        y -= top;
        w += left + right;
        h += top + bottom;
        return *this;
    }
    basic_rect& contract(T left, T top, T right, T bottom) { return expand(-left, -top, -right, -bottom); }
};
