#include "game/lod/zLOD.h"

void zLOD_Update(uint32_t) {}
