#pragma once
// The game's movie player on the platform's movie player: plays one movie
// full screen in its own loop, and the hooks for the disc-error layer.
#include <cstdint>

struct iFMV {
    // Both do nothing: a disc problem needs nothing of the movie player.
    static void Suspend();
    static void Resume();
};

// Plays a movie file until it ends or is skipped, opening it again after a
// disc error and going on from the frame it reached; returns 0. A file that
// is not on the disc, or is no movie the player can play, or whose frames
// cannot be decoded, ends the movie with a message.
uint32_t iFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2);
// The frame a play resumes from after an interruption; -1 once it ended.
extern int32_t frame_num;
// While set, a movie that waits shows its current frame again.
extern int32_t Paused;
// The whole-number scales of the last frame shown: 640 / width and 528 /
// height, at least 1.
extern float Width_scale;
extern float Height_scale;
// The scale for a picture side across a screen side: whole numbers only, at
// least 1 (a side larger than the screen's is drawn unscaled and cut).
uint32_t iFMVScale(uint32_t screen, uint32_t side);
