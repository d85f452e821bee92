#include "game/npc/zNPCGlyph.h"

NPCGlyph* GLYF_Acquire(int32_t) { return nullptr; }

void NPCGlyph::Discard() { enabled = 0; }
