#pragma once
// The movie player's hooks for the disc-error layer.

struct iFMV {
    // Both do nothing: a disc problem needs nothing of the movie player.
    static void Suspend();
    static void Resume();
};

#include <cstdint>

// Plays a movie file until it ends or is skipped, opening it again after a
// disc error; returns 0. A file that is simply not on the disc ends the
// movie at once.
uint32_t iFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2);
// The frame a play resumes from after an interruption; -1 once it ended.
extern int32_t frame_num;
