#pragma once
// The serializer's blocks in save files.

#include "engine/save/xSaveGame.h"

#include <cstdint>

// Registers the serializer's blocks with a save (11) or load (10) session.
int32_t xSerial_svgame_register(st_XSAVEGAME_DATA* xsg, en_SAVEGAME_MODE mode);
