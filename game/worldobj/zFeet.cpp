/*
 * Provides an empty zFeetGetIDs, so calling it changes nothing.
 */
#include "game/worldobj/zFeet.h"

void zFeetGetIDs() {}
