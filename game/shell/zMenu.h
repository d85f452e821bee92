#pragma once
// The front-end menu's state other parts ask about.

// 1 until the title screen has been shown once since power-on.
int zMenuIsFirstBoot();
// 1 while the menu loop runs.
int zMenuRunning();
