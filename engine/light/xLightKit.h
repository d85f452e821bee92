#pragma once
// Light kits: fixed sets of middleware lights built inside their "LKIT"
// assets and switched into the world as a whole.

struct xLightKit;

// Releases the kit's middleware lights; a null kit is ignored.
void xLightKit_Destroy(xLightKit* lkit);
