#include "engine/math/xMath3.h"

struct xEnt;

// Stands in until entities carry model frames: every entity sits at the
// origin.
const xVec3* xEntGetPos(const xEnt*) {
    static const xVec3 origin{0.0f, 0.0f, 0.0f};
    return &origin;
}
