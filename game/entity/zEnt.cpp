#include "game/entity/zEnt.h"

#include "engine/collision/xBound.h"
#include "engine/entity/xEnt.h"
#include "engine/game_services.h"

void zEntGetShadowParams(xEnt* ent, xVec3* center, float* radius, int32_t which) {
    const xBound& b = ent->bound;
    *center = b.type == k_XBOUNDTYPE_SPHERE ? b.sph.center : b.box.center;
    const int32_t kind = which ? 1 : 0;
    if (ent->entShadow && ent->entShadow->radius[kind] > 0.0f) {
        *radius = ent->entShadow->radius[kind];
        return;
    }
    const float r = b.type == k_XBOUNDTYPE_SPHERE
                        ? b.sph.r
                        : 0.167f * ((b.box.box.upper.x + b.box.box.upper.y + b.box.box.upper.z) -
                                    (b.box.box.lower.x + b.box.box.lower.y + b.box.box.lower.z));
    *radius = r < 0.01f ? 2.0f : 2.4f * r;
    if (ent->collType == XENT_COLLTYPE_PLYR) *radius *= 1.5f;
    // The NPC types' own offsets and factors (gShadowParams) come with the NPCs.
}
