#include "engine/model/xModel.h"

// The skinned pose is not built yet: collision reads the corner positions
// from animCollVerts directly, so nothing is swapped.
void xModelAnimCollApply(const xModelInstance&)
{
}

void xModelAnimCollRestore(const xModelInstance&)
{
}
