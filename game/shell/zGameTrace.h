#pragma once
// A line of the game's state each frame for the run's trace (--trace FILE):
// the frame shown, the scene, the player's position, health and animation
// state, so that a scripted run can be checked exactly.

void zGameTraceFrame();
