#pragma once
// Cheats entered on the pause screen and the calendar extras.
class xSerial;

void zGameExtras_SceneInit();
void zGameExtras_SceneUpdate(float dt);
void zGameExtras_SceneExit();
void zGameExtras_SceneReset();
void zGameExtras_NewGameReset();
void zGameExtras_Load(xSerial* s);
void zGameExtras_Save(xSerial* s);
// The cheat flags (bit 0x1000 inverts the camera stick's x, 0x2000 its y).
unsigned int zGameExtras_CheatFlags();
// Reads the pause screen's cheat button sequences.
void zGameCheats(float dt);
// 1 while the gallery title is shown.
int zGame_HackIsGallery();
void zGame_HackGalleryInit();
