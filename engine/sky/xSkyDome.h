#pragma once
// The sky dome: sky models drawn behind the world, centred on the camera.

// Sets the dome up for the current scene.
void xSkyDome_Setup();
