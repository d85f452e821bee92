#pragma once
// Entity motions (extend and retract, orbit, springs, move points,
// mechanisms, pendulums) and their debug view.

// Forgets the debug view's list of motions (scene exit).
void xEntMotionDebugExit();
