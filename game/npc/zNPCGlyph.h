#pragma once
// The glyphs NPCs float above themselves (the talk and task marks among
// them): in their least form none is handed out until they are built.
#include <cstdint>

#include "engine/math/xMath3.h"

struct NPCGlyph {
    int32_t kind = 0;
    int32_t enabled = 0;
    xVec3 pos{};
    xVec3 spin{};

    void Enable(int32_t on) { enabled = on; }
    void Discard();
    void PosSet(const xVec3* p) { pos = *p; }
    void RotAddDelta(const xVec3* d) { spin = spin + *d; }
};

// Null while none is free (always, for now).
NPCGlyph* GLYF_Acquire(int32_t kind);
