#pragma once
// NPC glyphs: small pooled models shown over NPCs (the stun stars and the
// like), as far as the robots use them.
#include <cstdint>

#include "engine/math/xMath3.h"

struct NPCGlyph {
    uint32_t flags = 0;  // 0x1 in use, 0x2 shown
    xVec3 pos{};
    void Enable(int32_t on);
    void PosSet(const xVec3* at);
    // One step of the glyph's spin (its own delta when null).
    void RotAddDelta(const xMat3x3* delta);
};
