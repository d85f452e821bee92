// The world's lights as the graphics processor's light slots. Positions and
// directions go to the processor's eye space (camera x flipped, z backwards).
// Every slot is attenuated the same way (GX_AF_SPOT): directional lights not
// at all, point and spot lights by distance, to 1/16 at their radius, and spot
// lights by angle, from full strength inside the cone to none at its edge.
#include <cmath>

#include "sdk/gx/gx.h"
#include "sdk/rw/rp_world.h"

namespace {

u8 toByte(RwReal v) {
    const RwReal x = v * 255.0f + 0.5f;
    return x >= 0.0f ? static_cast<u8>(x < 255.0f ? x : 255.0f) : 0;
}

RwV3d toEye(const RwV3d& v) { return {-v.x, v.y, -v.z}; }

bool reaches(const RwV3d& pos, RwReal radius, const RwSphere* bound) {
    if (!bound) return true;
    const RwV3d d = {bound->center.x - pos.x, bound->center.y - pos.y, bound->center.z - pos.z};
    const RwReal r = radius + bound->radius;
    return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
}

}  // namespace

RwUInt32 rwLoadLights(const RpWorld* world, RwUInt32 lightFlag, const RwSphere* bound, RwRGBAReal* ambient) {
    *ambient = {0, 0, 0, 1};
    if (!world) return 0;
    RwCamera* cam = RwCameraGetCurrentCamera();
    RwUInt32 mask = 0;
    int slot = 0;
    for (const RpLight* l : world->lights) {
        if (!(l->object.flags & lightFlag)) continue;
        if (l->type == rpLIGHTAMBIENT) {
            ambient->red += l->color.red, ambient->green += l->color.green, ambient->blue += l->color.blue;
            continue;
        }
        if (slot >= 8 || !l->object.parent || !cam) continue;
        const RwMatrix* ltm = RwFrameGetLTM(l->object.parent);
        GXLightObj lo = {};
        GXInitLightAttn(&lo, 1, 0, 0, 1, 0, 0);
        RwV3d at;
        RwV3dNormalize(&at, &ltm->at);
        RwV3d eyeDir;
        RwV3dTransformVectors(&eyeDir, &at, 1, &cam->viewMatrix);
        eyeDir = toEye(eyeDir);
        if (l->type == rpLIGHTDIRECTIONAL) {
            // Far away against the direction it shines in.
            GXInitLightPos(&lo, -eyeDir.x * 1e6f, -eyeDir.y * 1e6f, -eyeDir.z * 1e6f);
        } else {
            if (!(l->radius > 0.0f) || !reaches(ltm->pos, l->radius, bound)) continue;
            RwV3d p;
            RwV3dTransformPoints(&p, &ltm->pos, 1, &cam->viewMatrix);
            p = toEye(p);
            GXInitLightPos(&lo, p.x, p.y, p.z);
            GXInitLightDir(&lo, eyeDir.x, eyeDir.y, eyeDir.z);
            GXInitLightAttnK(&lo, 1, 0, 15.0f / (l->radius * l->radius));
            if (l->type != rpLIGHTPOINT) {
                const RwReal angle = l->coneAngle < 0 ? 0 : l->coneAngle > 3.14159265f ? 3.14159265f : l->coneAngle;
                const RwReal edge = std::cos(angle);
                // The hard spot reaches full strength over the cone's outer tenth.
                const RwReal span = l->type == rpLIGHTSPOTSOFT ? 1.0f - edge : (1.0f - edge) * 0.1f;
                const RwReal width = span > 1e-4f ? span : 1e-4f;
                GXInitLightAttnA(&lo, -edge / width, 1.0f / width, 0);
            }
        }
        GXInitLightColor(&lo, GXColor{toByte(l->color.red), toByte(l->color.green), toByte(l->color.blue), 255});
        GXLoadLightObjImm(&lo, static_cast<GXLightID>(1u << slot));
        mask |= 1u << slot;
        ++slot;
    }
    return mask;
}
