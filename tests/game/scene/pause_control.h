#pragma once
// How the tests pause the game and see the state the scene asked for.
void setPaused(bool paused);
int lastStateSwitch();
void resetLastState();
