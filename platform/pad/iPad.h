#pragma once
// Controllers (platform side).

// Stops the motor of the active controller.
void iPadStopRumble();
