#pragma once
// Effect presets NPCs and world objects ask for by name.
#include <cstdint>

struct xVec3;

// A splash at the position, of the size (negative: the preset's own);
// makes nothing until the splash preset exists.
void NPCC_MakeASplash(const xVec3* pos, float size);
