#pragma once
// Thrown objects: what the second character carries and throws.

// Scene reset: every thrown object is given back and the list emptied.
void zThrown_Reset();

struct zScene;
// Scene set-up: the throwable models' tables and which scene objects they mark.
void zThrown_Setup(zScene* s);
