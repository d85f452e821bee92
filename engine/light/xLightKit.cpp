#include "engine/light/xLightKit.h"

// No kit builds its lights yet, so there is nothing to release.
void xLightKit_Destroy(xLightKit*) {}
