#pragma once
// The program's start-up and its outer loop: the menu pass and the game pass
// for ever.
#include <cstdint>

struct xIniFile;

// Brings every engine and game service up in the fixed order (globals
// cleared first); then the caller enters zMainLoop.
void zMainStartUp();
// Loads the packages that live for the whole run, checks the memory card and
// alternates between the menu and the game; never returns.
[[noreturn]] void zMainLoop();
// The boot packages, pools and card check of zMainLoop (before its loop).
void zMainLoopBoot();
// One turn of the outer loop: a menu pass (or, the first time with
// "ShowMenuOnBoot" = 0, none) and then the game pass it chose.
void zMainLoopPass();

// Run after every heap push and pop; the scene's memory check does nothing.
void zMainMemLvlChkCB();
// Clears all of globals.
void zMainInitGlobals();
// Loads "FONT" behind a memory mark that is never popped.
void zMainLoadFontQAV();
// Opens, loads and closes one package by its four-character id.
void zMainLoadPackage(uint32_t id);
// Draws the legal notice (when show is non-zero) and holds it 150 retraces.
void zMainFirstScreen(int32_t show);
// One step of the boot progress text (only during the first boot).
void zMainShowProgressBar();
// The progress text after `steps` calls: the characters of "Loading..." drawn finished.
int32_t zMainProgressFinished(int32_t steps);
// One full-screen text frame.
void zMainMemCardRenderText(const char* text, bool backdrop);
// The boot memory-card check: runs until the cards are fit for saving or
// the player chooses to go on without.
void zMainMemCardSpaceQuery();
// One frame of the no-room screen in a camera of its own (all zeros: only a
// cleared screen).
void zMainMemCardQueryPost(int32_t needed, int32_t available, int32_t files, bool show);
// The formatting progress: how many of its eight marks `bytes` written of
// the card work area's 40960 show.
int32_t zMainMemCardProgressMarks(int32_t bytes);

// Reads "WX.INI": file-level keys, then the gameplay keys.
void zMainReadINI();
// The gameplay, camera and character keys of the parsed file.
void zMainParseINIGlobals(xIniFile* ini);

// The outer loop's statics.
extern int32_t sShowMenuOnBoot;
extern uint32_t menuModeID;
extern uint32_t gameSceneID;
extern int32_t percentageDone;
// The settings' "Profile" value, handed to the function profiler.
extern int32_t gProfileSetting;
// The first game scene of the settings, first character highest; 0 when the
// settings give none that could be a scene.
uint32_t zMainStartSceneID();
