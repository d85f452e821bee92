#pragma once
// Footstep sounds and marks by surface.

// Builds the footstep sound ids and finds the footprint emitters.
void zFeetGetIDs();
