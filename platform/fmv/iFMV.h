#pragma once
// The movie player's hooks for the disc-error layer.

struct iFMV {
    // Both do nothing: a disc problem needs nothing of the movie player.
    static void Suspend();
    static void Resume();
};
