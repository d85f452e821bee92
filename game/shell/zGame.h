#pragma once
// The game loop's helpers other parts call: the gallery screen, the loading
// screen transition, extras, music and the combo counter.
#include <cstdint>

class xSerial;

void zGame_HackGalleryInit();
// 1 while the gallery title is shown.
int zGame_HackIsGallery();

void zGameScreenTransitionBegin();
void zGameScreenTransitionEnd();
void zGameScreenTransitionUpdate(float progress, const char* message);
void zGameScreenTransitionUpdate(float progress, const char* message, const uint8_t* colour);

void zGameExtras_Load(xSerial* s);
void zGameExtras_Save(xSerial* s);
void zGameExtras_SceneReset();

void zMusicReset();
// Moves the music volume to volume over time seconds.
void zMusicSetVolume(float volume, float time);

void zCombo_HideImmediately();
void zCombo_Update(float dt);

// Seconds of this frame's time step; the game loop sets it every frame.
extern float sTimeElapsed;
