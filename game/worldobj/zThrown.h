#pragma once
// Thrown objects: what the second character carries and throws.

// Scene reset: every thrown object is given back and the list emptied.
void zThrown_Reset();
