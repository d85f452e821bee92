/*
 * Holds the game's one shared record and small accessors that read or clear its fields.
 */
#include "game/shell/zGlobals.h"

#include "engine/game_services.h"

zGlobals globals;

uint8_t zGlobalsActivePadIndex() { return globals.activePadIndex; }
xCamera* zGlobalsMainCamera() { return &globals.camera; }
void zGlobalsClearPadRemoved() { globals.padRemovedFlag = 0; }
