/*
 * Defines four camera hooks with empty bodies, so calling them changes nothing.
 */
#include "platform/fx/iScrFX.h"

void iScrFxCameraCreated(RwCamera*) {}
void iScrFxCameraDestroyed(RwCamera*) {}
void iScrFxCameraEndScene(RwCamera*) {}
void iScrFxPostCameraEnd(RwCamera*) {}
