#pragma once
// The front-end menu's state other parts ask about.

// 1 until the title screen has been shown once since power-on.
int zMenuIsFirstBoot();
// 1 while the menu loop runs.
int zMenuRunning();

// The card the boot card check found bad: slot + 1, 0 for none.
int zMenuGetBadCard();
// Copies the damaged save file names the boot check found (64 characters
// each, at most `max`) and returns how many it copied.
int zMenuGetCorruptFiles(char (*names)[64], int max);
