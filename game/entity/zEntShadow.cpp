// How large an entity's shadow is and where it falls.
#include "engine/game_services.h"
#include "engine/model/xModel.h"
#include "game/entity/zEnt.h"

namespace {
constexpr uint8_t kBasePlayer = 3;
constexpr uint8_t kBaseNPC = 43;

// The first character lands in the top byte: "NTR0" becomes 0x4E545230.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
}  // namespace

zEntShadowParams gShadowParams[5] = {
    {fourcc("NTR0"), 0.33f, 2.0f},  {fourcc("NTR3"), 0.0f, 1.25f}, {fourcc("NTFA"), -0.25f, 0.75f},
    {fourcc("NTR5"), 0.5f, 1.0f},   {fourcc("NTB0"), 1.0f, 2.0f},
};

void zEntGetShadowParams(xEnt* ent, xVec3* center, float* radius, int32_t which) {
    *center = *xEntGetCenter(ent);
    // A positive radius in the shadow record is used as it is, without the scaling below.
    if (ent->entShadow && which >= 0 && which < 2 && ent->entShadow->radius[which] > 0.0f) {
        *radius = ent->entShadow->radius[which];
        return;
    }
    float r;
    if (ent->bound.type == k_XBOUNDTYPE_SPHERE) {
        r = ent->bound.sph.r;
    } else {
        const xBox& b = ent->bound.box.box;
        // About a sixth of the summed edges, the mean half-edge: a 2 x 2 x 2 box gives about 1.
        r = 0.167f * ((b.upper.x + b.upper.y + b.upper.z) - (b.lower.x + b.lower.y + b.lower.z));
    }
    *radius = r < 0.01f ? 2.0f : 2.4f * r;
    // A player with a bounding sphere of radius 0.5 gets 1.2 from the line above and 1.8 here.
    if (ent->base.baseType == kBasePlayer) *radius *= 1.5f;
    if (ent->base.baseType != kBaseNPC || !ent->model) return;
    const uint32_t type = zNPCCommon_EntSelfType(ent);
    // A matching row shifts the centre along the model's at axis and scales the radius; other
    // types keep both.
    for (const zEntShadowParams& row : gShadowParams) {
        if (row.type != type) continue;
        *center += xModelGetFrame(ent->model)->at * row.vertOffset;
        *radius *= row.radius;
        break;
    }
}
