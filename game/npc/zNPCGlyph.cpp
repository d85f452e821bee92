#include "game/npc/zNPCGlyph.h"

void NPCGlyph::Enable(int32_t on) {
    if (on) flags |= 0x2;
    else flags &= ~0x2u;
}

void NPCGlyph::PosSet(const xVec3* at) { pos = at ? *at : xVec3{0.0f, 0.0f, 0.0f}; }

// The glyph models are not built yet: nothing turns.
void NPCGlyph::RotAddDelta(const xMat3x3*) {}
