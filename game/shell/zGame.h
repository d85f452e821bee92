#pragma once
// The game loop's frame timing.

// Seconds of this frame's time step; the game loop sets it every frame.
extern float sTimeElapsed;
