#pragma once
// Cheats entered as button sequences on the pause screen (both shoulder
// buttons held, the presses at most 0.3 s apart) and the calendar's holiday
// bits.
#include <cstdint>

class xSerial;
struct EGGItem;

void zGameExtras_SceneInit();
void zGameExtras_SceneUpdate(float dt);
void zGameExtras_SceneExit();
void zGameExtras_SceneReset();
// A new game: no cheats, the new game's currency values.
void zGameExtras_NewGameReset();
// The save keeps the cheat flags' low 16 bits; a load ORs them back in.
void zGameExtras_Load(xSerial* s);
void zGameExtras_Save(xSerial* s);
// The cheat flags (bit 0x1000 inverts the camera stick's x, 0x2000 its y).
unsigned int zGameExtras_CheatFlags();
void GEC_CheatFlagAdd(uint32_t bits);
void GEC_CheatFlagToggle(uint32_t bits);
// Reads the pause screen's cheat button sequences, once a frame.
void zGameCheats(float dt);
// The holiday bits of the dates scenes were set up on, and that date.
uint32_t zGameExtras_ExtrasFlags();
void zGameExtras_MoDay(int32_t* month, int32_t* day);
// 1 while the gallery title is shown.
int zGame_HackIsGallery();
void zGame_HackGalleryInit();
