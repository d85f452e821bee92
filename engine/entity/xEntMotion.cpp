#include "engine/entity/xEntMotion.h"

// The debug view lists no motions yet.
void xEntMotionDebugExit() {}
