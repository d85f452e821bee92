#include "game/shell/zGame.h"

void zGame_HackGalleryInit() {}
int zGame_HackIsGallery() { return 0; }

void zGameScreenTransitionBegin() {}
void zGameScreenTransitionEnd() {}
void zGameScreenTransitionUpdate(float, const char*) {}
void zGameScreenTransitionUpdate(float, const char*, const uint8_t*) {}

void zGameExtras_Load(xSerial*) {}
void zGameExtras_Save(xSerial*) {}
void zGameExtras_SceneReset() {}

void zMusicReset() {}
void zMusicSetVolume(float, float) {}

void zCombo_HideImmediately() {}
void zCombo_Update(float) {}

float sTimeElapsed = 0.0f;
