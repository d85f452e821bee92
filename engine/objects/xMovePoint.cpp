#include "engine/objects/xMovePoint.h"

// Move points carry no curve yet: nothing to forget.
void xMovePointSplineDestroy(xMovePoint*) {}
