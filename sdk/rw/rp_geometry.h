#pragma once
// Materials, geometry (triangles, morph targets, prelight colours, texture
// coordinates) and the records the skin and user-data plug-ins keep on a
// geometry.
#include <string>
#include <vector>

#include "sdk/rw/rw_raster.h"

struct RwFrame;

struct RwSurfaceProperties {
    RwReal ambient, specular, diffuse;
};

struct RpMaterial {
    RwTexture* texture;
    RwRGBA color;
    RwSurfaceProperties surfaceProps;
    RwInt32 refCount;
    RwBool matFXEnabled;  // the material-effects plug-in has effects for it
    // The material-effects plug-in's record: which effect, and the maps
    // with their reference frames and coefficients.
    RwInt32 matFXType = 0;  // RpMatFXMaterialFlags
    RwTexture* envTexture = nullptr;
    RwFrame* envFrame = nullptr;
    RwReal envCoefficient = 0.0f;
    RwBool envFBAlpha = 0;
    RwTexture* bumpTexture = nullptr;
    RwFrame* bumpFrame = nullptr;
    RwReal bumpCoefficient = 0.0f;
};

RpMaterial* RpMaterialCreate();
// Drops one reference; the last one destroys the material (and its texture reference).
RwBool RpMaterialDestroy(RpMaterial* material);
RpMaterial* RpMaterialSetTexture(RpMaterial* material, RwTexture* texture);
RwTexture* RpMaterialGetTexture(const RpMaterial* material);
RpMaterial* RpMaterialSetColor(RpMaterial* material, const RwRGBA* color);
const RwRGBA* RpMaterialGetColor(const RpMaterial* material);

enum RpGeometryFlag {
    rpGEOMETRYTRISTRIP = 0x01,
    rpGEOMETRYPOSITIONS = 0x02,
    rpGEOMETRYTEXTURED = 0x04,
    rpGEOMETRYPRELIT = 0x08,
    rpGEOMETRYNORMALS = 0x10,
    rpGEOMETRYLIGHT = 0x20,
    rpGEOMETRYMODULATEMATERIALCOLOR = 0x40,
    rpGEOMETRYTEXTURED2 = 0x80,
};
enum RpGeometryLockMode {
    rpGEOMETRYLOCKPOLYGONS = 0x01,
    rpGEOMETRYLOCKVERTICES = 0x02,
    rpGEOMETRYLOCKNORMALS = 0x04,
    rpGEOMETRYLOCKPRELIGHT = 0x08,
    rpGEOMETRYLOCKTEXCOORDS = 0x10,
    rpGEOMETRYLOCKALL = 0xFF,
};

struct RpTriangle {
    RwUInt16 vertIndex[3];
    RwUInt16 matIndex;
};

struct RpGeometry;
// One set of vertex positions (and normals) of a geometry. `verts` and
// `normals` (null: none) point at the target's own arrays, one entry per
// vertex of the geometry; a caller may point them at arrays of its own for a
// while (mixed morph positions, animated collision) and must put them back.
struct RpMorphTarget {
    RpGeometry* parentGeom = nullptr;
    RwSphere boundingSphere = {{0, 0, 0}, 0};
    RwV3d* verts = nullptr;
    RwV3d* normals = nullptr;
    std::vector<RwV3d> vertexStore, normalStore;

    RpMorphTarget() = default;
    RpMorphTarget(const RpMorphTarget& o) { *this = o; }
    RpMorphTarget(RpMorphTarget&& o) noexcept { *this = static_cast<RpMorphTarget&&>(o); }
    RpMorphTarget& operator=(const RpMorphTarget& o);
    RpMorphTarget& operator=(RpMorphTarget&& o) noexcept;
};
// Gives the target its own arrays of `count` vertices (normals when asked),
// zero positions and normals (0, 0, 1), and points it at them.
void rpMorphTargetAllocate(RpMorphTarget* target, size_t count, bool withNormals);
// Replaces the target's own arrays (an empty normal array: none).
void rpMorphTargetAssign(RpMorphTarget* target, std::vector<RwV3d> verts, std::vector<RwV3d> normals);

// Per-vertex bone weights of a skinned geometry.
struct RwMatrixWeights {
    RwReal w0, w1, w2, w3;
};

struct RpHAnimHierarchy;
struct RpSkin {
    RwUInt32 numBones;
    std::vector<RwUInt32> boneIndices;  // four bone indices a vertex, first in the lowest byte
    std::vector<RwMatrixWeights> weights;
    std::vector<RwMatrix> skinToBone;   // one a bone
};

enum RpUserDataFormat { rpNAUSERDATAFORMAT = 0, rpINTUSERDATA = 1, rpREALUSERDATA = 2, rpSTRINGUSERDATA = 3 };
struct RpUserDataArray {
    std::string name;
    RpUserDataFormat format;
    RwInt32 numElements;
    std::vector<RwInt32> ints;
    std::vector<RwReal> reals;
    std::vector<std::string> strings;
};

struct RpGeometry {
    RwUInt32 flags;
    RwInt32 numTriangles, numVertices, numTexCoordSets;
    std::vector<RpTriangle> triangles;
    std::vector<RwRGBA> preLitLum;
    std::vector<RwTexCoords> texCoords[2];
    std::vector<RpMorphTarget> morphTargets;
    std::vector<RpMaterial*> materials;
    RwInt32 refCount;
    RwUInt32 lockedFlags;
    RpSkin* skin;
    std::vector<RpUserDataArray> userData;
    struct RpCollisionData* collisionData = nullptr;  // the collision plug-in's tree, or null
};

typedef RpMaterial* (*RpMaterialCallBack)(RpMaterial* material, void* data);

// A geometry of numVerts vertices and numTriangles triangles with one morph
// target; the format flags choose the arrays (bits 16-23 give the number of
// texture coordinate sets, else 1 when textured).
RpGeometry* RpGeometryCreate(RwInt32 numVerts, RwInt32 numTriangles, RwUInt32 format);
RwBool RpGeometryDestroy(RpGeometry* geometry);
RpGeometry* RpGeometryAddRef(RpGeometry* geometry);
RpGeometry* RpGeometryLock(RpGeometry* geometry, RwInt32 lockMode);
// Recomputes the bounding sphere when the vertices were locked.
RpGeometry* RpGeometryUnlock(RpGeometry* geometry);
RwInt32 RpGeometryGetNumVertices(const RpGeometry* geometry);
RwInt32 RpGeometryGetNumTriangles(const RpGeometry* geometry);
RwInt32 RpGeometryGetNumMorphTargets(const RpGeometry* geometry);
RpMorphTarget* RpGeometryGetMorphTarget(RpGeometry* geometry, RwInt32 index);
RwV3d* RpMorphTargetGetVertices(RpMorphTarget* target);
RwV3d* RpMorphTargetGetVertexNormals(RpMorphTarget* target);
const RwSphere* RpMorphTargetGetBoundingSphere(const RpMorphTarget* target);
RpMorphTarget* RpMorphTargetCalcBoundingSphere(RpMorphTarget* target, RwSphere* out);
RwUInt32 RpGeometryGetFlags(const RpGeometry* geometry);
RpGeometry* RpGeometrySetFlags(RpGeometry* geometry, RwUInt32 flags);
RwRGBA* RpGeometryGetPreLightColors(RpGeometry* geometry);
RwTexCoords* RpGeometryGetVertexTexCoords(RpGeometry* geometry, RwInt32 set);
RpTriangle* RpGeometryGetTriangles(RpGeometry* geometry);
RwInt32 RpGeometryGetNumMaterials(const RpGeometry* geometry);
RpMaterial* RpGeometryGetMaterial(const RpGeometry* geometry, RwInt32 index);
// Adds a material reference; returns its index, -1 on failure.
RwInt32 rpGeometryAddMaterial(RpGeometry* geometry, RpMaterial* material);
RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack cb, void* data);

RpSkin* RpSkinGeometryGetSkin(RpGeometry* geometry);
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* geometry, RpSkin* skin);
RwUInt32 RpSkinGetNumBones(const RpSkin* skin);
const RwUInt32* RpSkinGetVertexBoneIndices(const RpSkin* skin);
const RwMatrixWeights* RpSkinGetVertexBoneWeights(const RpSkin* skin);
const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* skin);

// Adds a named array of numElements elements (0, 0.0 or empty strings);
// returns its index, -1 for a bad format or count. Adding may move the other
// array records (not their elements): look arrays up again afterwards.
RwInt32 RpGeometryAddUserDataArray(RpGeometry* geometry, const RwChar* name, RpUserDataFormat format,
                                   RwInt32 numElements);
RwBool RpGeometryRemoveUserDataArray(RpGeometry* geometry, RwInt32 index);
RwInt32 RpGeometryGetUserDataArrayCount(const RpGeometry* geometry);
RpUserDataArray* RpGeometryGetUserDataArray(RpGeometry* geometry, RwInt32 index);
const RwChar* RpUserDataArrayGetName(const RpUserDataArray* array);
RpUserDataFormat RpUserDataArrayGetFormat(const RpUserDataArray* array);
RwInt32 RpUserDataArrayGetNumElements(const RpUserDataArray* array);
// The elements of an int or real array in place (32 bits each); null for
// strings or an empty array.
void* RpUserDataArrayGetData(RpUserDataArray* array);
// The first array of the geometry with that name, or null.
RpUserDataArray* rpGeometryFindUserDataArray(RpGeometry* geometry, const RwChar* name);
RwInt32 RpUserDataArrayGetInt(const RpUserDataArray* array, RwInt32 index);
RwReal RpUserDataArrayGetReal(const RpUserDataArray* array, RwInt32 index);
const RwChar* RpUserDataArrayGetString(const RpUserDataArray* array, RwInt32 index);
