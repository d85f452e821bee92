#pragma once
// Worlds (static geometry with the clumps, lights and cameras in them) and lights.
#include <vector>

#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rw_camera.h"
#include "sdk/rw/world/rpworld_internal.h"

enum RpLightType {
    rpNALIGHTTYPE = 0,
    rpLIGHTDIRECTIONAL = 1,
    rpLIGHTAMBIENT = 2,
    rpLIGHTPOINT = 0x80,
    rpLIGHTSPOT = 0x81,
    rpLIGHTSPOTSOFT = 0x82,
};
enum RpLightFlag { rpLIGHTLIGHTATOMICS = 0x01, rpLIGHTLIGHTWORLD = 0x02 };

struct RpLight {
    RwObject object;
    RpLightType type;
    RwRGBAReal color;
    RwReal radius;      // point and spot lights light nothing beyond it
    RwReal coneAngle;   // spot lights: half the cone's opening, radians
    RpWorld* world;
};

RpLight* RpLightCreate(RwInt32 type);
RwBool RpLightDestroy(RpLight* light);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* color);
const RwRGBAReal* RpLightGetColor(const RpLight* light);
RpLight* RpLightSetRadius(RpLight* light, RwReal radius);
RwReal RpLightGetRadius(const RpLight* light);
RpLight* RpLightSetConeAngle(RpLight* light, RwReal angle);
RwReal RpLightGetConeAngle(const RpLight* light);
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

// Loads the lights of `world` that carry `lightFlag` (rpLIGHTLIGHTATOMICS or
// rpLIGHTLIGHTWORLD) into the graphics processor's light slots for the current
// camera, for drawing something within `bound` (world space; null: anything).
// Ambient lights add up into `ambient`; point and spot lights whose radius does
// not reach the bound are left out. Returns the mask of slots used (at most 8);
// the colour channels take them with GX_AF_SPOT attenuation.
RwUInt32 rwLoadLights(const RpWorld* world, RwUInt32 lightFlag, const RwSphere* bound, RwRGBAReal* ambient);

// Texture coordinate set 0 of the geometry drawn from now on goes through
// these two rows (s' = r0 . (s, t, 1, 1), t' = r1 . (s, t, 1, 1), as the
// graphics processor's 2x4 texture matrices do); null goes back to the plain
// coordinates.
void rwRenderSetTexCoordMatrix(const RwReal rows[2][4]);

// Geometry drawn from now on comes out in this one colour, untextured and
// unlit (silhouettes); null goes back to normal drawing.
void rwRenderSetFlatColour(const RwRGBA* colour);

// Triangles wholly outside one side of the view volume are not sent to the
// graphics processor (on by default); the picture is the same either way.
void rwRenderSetViewCulling(RwBool on);

// The skinned geometry's vertices blended over the `numBones` bone matrices
// (each through the skin's matrix to its bone, then the bone's), exactly as
// RwV3dTransformPoints and RwV3dTransformVectors of each weighted bone summed
// in order would give them. A vertex's weights end at its first 0; bones past
// the skin's or the array's count move nothing. `nrm` may be null: normals
// are then not blended.
void rwSkinBlend(const RpGeometry* geometry, const RwMatrix* bones, RwUInt32 numBones, RwV3d* pos, RwV3d* nrm);
// rwSkinBlend's vertices (normals too when `normals` and the geometry has
// them; else *nrm is null), kept from call to call: a call whose bone
// matrices, skin weights, vertices and normals are bit for bit those of the
// geometry's kept blend is handed that again. The arrays hold until the next call.
void rwSkinBlendKept(const RpGeometry* geometry, const RwMatrix* bones, RwUInt32 numBones, bool normals,
                     const RwV3d** pos, const RwV3d** nrm);

// Draws a geometry with world matrix `ltm` (null: world space), lit by the
// lights of `world` when it asks for lighting; `bones` (may be null) are the
// skin's `numBones` bone matrices (local space: the skin's vertices end up in
// the space that `ltm` then places). The morph target's current position and
// normal pointers are drawn, so a caller's swapped arrays show.
void rwRenderGeometry(RpGeometry* geometry, const RwMatrix* ltm, const RwMatrix* bones, RwUInt32 numBones,
                      const RpWorld* world);
