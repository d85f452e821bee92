#pragma once
// Worlds (static geometry with the clumps, lights and cameras in them) and lights.
#include <vector>

#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/world/rpworld_internal.h"

enum RpLightType { rpNALIGHTTYPE = 0, rpLIGHTDIRECTIONAL = 1, rpLIGHTAMBIENT = 2, rpLIGHTPOINT = 0x80, rpLIGHTSPOT = 0x81 };
enum RpLightFlag { rpLIGHTLIGHTATOMICS = 0x01, rpLIGHTLIGHTWORLD = 0x02 };

struct RpLight {
    RwObject object;
    RpLightType type;
    RwRGBAReal color;
    RwReal radius;
    RpWorld* world;
};

RpLight* RpLightCreate(RwInt32 type);
RwBool RpLightDestroy(RpLight* light);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* color);
const RwRGBAReal* RpLightGetColor(const RpLight* light);
RpLight* RpLightSetRadius(RpLight* light, RwReal radius);
RpLightType RpLightGetType(const RpLight* light);
RpLight* RpLightSetFrame(RpLight* light, RwFrame* frame);
RwFrame* RpLightGetFrame(const RpLight* light);
RpLight* RpLightSetFlags(RpLight* light, RwUInt32 flags);

// An empty world. RpWorldDestroy (sdk/rw/world/rpworld.h) destroys a world
// and its static geometry; clumps, lights and cameras are only taken out.
RpWorld* RpWorldCreate(RwBBox* boundingBox);
// A world over a geometry's triangles (in world space), for drawing and for
// the collision walks; takes over the caller's reference on the geometry.
RpWorld* rpWorldCreateFromGeometry(RpGeometry* geometry, const RwBBox* boundingBox);
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldAddClump(RpWorld* world, RpClump* clump);
RpWorld* RpWorldRemoveClump(RpWorld* world, RpClump* clump);
RpWorld* RpWorldAddLight(RpWorld* world, RpLight* light);
RpWorld* RpWorldRemoveLight(RpWorld* world, RpLight* light);
RpWorld* RpCameraGetWorld(const RwCamera* camera);
RwInt32 RpWorldGetNumMaterials(const RpWorld* world);
RpMaterial* RpWorldGetMaterial(const RpWorld* world, RwInt32 index);
// Draws the static geometry and every clump through the current camera.
RpWorld* RpWorldRender(RpWorld* world);

// Draws a geometry with world matrix `ltm` (null: world space), lit by the
// lights of `world` when it asks for lighting; `bones` (may be null) are the
// skin's `numBones` bone matrices (local space: the skin's vertices end up in
// the space that `ltm` then places). The morph target's current position and
// normal pointers are drawn, so a caller's swapped arrays show.
void rwRenderGeometry(RpGeometry* geometry, const RwMatrix* ltm, const RwMatrix* bones, RwUInt32 numBones,
                      const RpWorld* world);
