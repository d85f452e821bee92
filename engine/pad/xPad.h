#pragma once
// Controllers and rumble (engine side).

// 1 when the controllers are up, 0 when the platform fails.
int xPadInit();
void xPadKill();
