#pragma once
// The credits.

void xCMrender();
// Advances the credits time and stops the credits at their end.
void xCMupdate(float dt);
