#include "game/shell/zGameExtras.h"

void zGameExtras_SceneInit() {}
void zGameExtras_SceneUpdate(float) {}
void zGameExtras_SceneExit() {}
void zGameExtras_SceneReset() {}
void zGameExtras_NewGameReset() {}
void zGameExtras_Load(xSerial*) {}
void zGameExtras_Save(xSerial*) {}
unsigned int zGameExtras_CheatFlags() { return 0; }
void zGameCheats(float) {}
int zGame_HackIsGallery() { return 0; }
void zGame_HackGalleryInit() {}
