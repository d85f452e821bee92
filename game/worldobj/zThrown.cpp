#include "game/worldobj/zThrown.h"

// Nothing is thrown yet: the list is always empty.
void zThrown_Reset() {}
