#pragma once
// Screen effects (platform side): the camera hooks of the motion-blur pass.
// So far only the hooks the platform camera calls, which keep nothing yet.

struct RwCamera;

void iScrFxCameraCreated(RwCamera* camera);
void iScrFxCameraDestroyed(RwCamera* camera);
void iScrFxCameraEndScene(RwCamera* camera);
void iScrFxPostCameraEnd(RwCamera* camera);
