#pragma once
// The front-end menu: the menu scene run by its own frame loop until the
// game mode becomes play.
#include <cstdint>

void zMenuInit(uint32_t sceneID);
void zMenuSetup();
// Runs the menu's frames; returns the scene the game shall start, 0 for a
// new game.
uint32_t zMenuLoop();
void zMenuExit();
// True while the mode is not play.
int zMenuLoopContinue();
// Always false: the menu scene is never paused.
int zMenuIsPaused();

// Plays a movie (when the name is not null) and restarts the menu's clock
// and the attract countdown.
void zMenuFMVPlay(const char* name, uint32_t skipButtons, float minSeconds, bool flag1, bool flag2);
// Set by a dispatcher that played a movie during the frame.
extern uint8_t menu_fmv_played;

// 1 until the title screen has been shown once since power-on.
int zMenuIsFirstBoot();
void zMenuFirstBootSet(int first);
// 1 while the menu loop runs.
int zMenuRunning();

// Tests the memory cards once for the boot check: 1 when the room test found
// no room for a save (the three values then hold bytes needed, bytes free and
// files needed) or the card targets cannot be counted; otherwise 0, the three
// values holding an error code each when a card is unusable: -1 not
// formatted, -2 not a memory card, -3 no card, -4 damaged save files, -5 a
// damaged card.
int32_t zMenuCardCheckStartup(int32_t* needed, int32_t* available, int32_t* files);
// The card the boot card check found bad: slot + 1, 0 for none.
int zMenuGetBadCard();
// Copies the damaged save file names the boot check found (64 characters
// each, at most `max`) and returns how many it copied.
int zMenuGetCorruptFiles(char (*names)[64], int max);
