#pragma once
// Level of detail of the scene's models.
#include <cstdint>

// Updates `percent` of the level-of-detail entries.
void zLOD_Update(uint32_t percent);
