#include "sdk/rw/rp_geometry.h"
#include "sdk/rw/world/rpcollis_tree.h"

#include <algorithm>
#include <cmath>

RpMaterial* RpMaterialCreate() {
    RpMaterial* m = rwHostNew<RpMaterial>();
    if (!m) return nullptr;
    m->texture = nullptr;
    m->color = {255, 255, 255, 255};
    m->surfaceProps = {1.0f, 1.0f, 1.0f};
    m->refCount = 1;
    m->matFXEnabled = 0;
    return m;
}

RwBool RpMaterialDestroy(RpMaterial* m) {
    if (!m) return 0;
    if (--m->refCount > 0) return 1;
    if (m->texture) RwTextureDestroy(m->texture);
    rwHostDelete(m);
    return 1;
}

RpMaterial* RpMaterialSetTexture(RpMaterial* m, RwTexture* t) {
    if (t) RwTextureAddRef(t);
    if (m->texture) RwTextureDestroy(m->texture);
    m->texture = t;
    return m;
}
RwTexture* RpMaterialGetTexture(const RpMaterial* m) { return m->texture; }
RpMaterial* RpMaterialSetColor(RpMaterial* m, const RwRGBA* c) {
    m->color = *c;
    return m;
}
const RwRGBA* RpMaterialGetColor(const RpMaterial* m) { return &m->color; }

RpGeometry* RpGeometryCreate(RwInt32 numVerts, RwInt32 numTriangles, RwUInt32 format) {
    if (numVerts < 0 || numTriangles < 0 || numVerts > 0x10000 || numTriangles > 0x100000) return nullptr;
    RpGeometry* g = rwHostNew<RpGeometry>();
    if (!g) return nullptr;
    g->flags = format & 0xFF;
    g->numVertices = numVerts;
    g->numTriangles = numTriangles;
    RwInt32 sets = static_cast<RwInt32>((format >> 16) & 0xFF);
    if (sets == 0) sets = (format & rpGEOMETRYTEXTURED2) ? 2 : (format & rpGEOMETRYTEXTURED) ? 1 : 0;
    g->numTexCoordSets = std::min(sets, 2);
    g->triangles.assign(static_cast<size_t>(numTriangles), RpTriangle{{0, 0, 0}, 0});
    if (format & rpGEOMETRYPRELIT) g->preLitLum.assign(static_cast<size_t>(numVerts), RwRGBA{255, 255, 255, 255});
    for (RwInt32 i = 0; i < g->numTexCoordSets; ++i) g->texCoords[i].assign(static_cast<size_t>(numVerts), {0, 0});
    RpMorphTarget mt;
    mt.parentGeom = g;
    mt.boundingSphere = {{0, 0, 0}, 0};
    mt.verts.assign(static_cast<size_t>(numVerts), {0, 0, 0});
    if (format & rpGEOMETRYNORMALS) mt.normals.assign(static_cast<size_t>(numVerts), {0, 0, 1});
    g->morphTargets.push_back(std::move(mt));
    g->refCount = 1;
    g->lockedFlags = 0;
    g->skin = nullptr;
    return g;
}

RwBool RpGeometryDestroy(RpGeometry* g) {
    if (!g) return 0;
    if (--g->refCount > 0) return 1;
    for (RpMaterial* m : g->materials) RpMaterialDestroy(m);
    RpCollisionGeometryDestroyData(g);
    rwHostDelete(g->skin);
    rwHostDelete(g);
    return 1;
}

RpGeometry* RpGeometryAddRef(RpGeometry* g) {
    ++g->refCount;
    return g;
}

RpGeometry* RpGeometryLock(RpGeometry* g, RwInt32 mode) {
    if (!g) return nullptr;
    g->lockedFlags |= static_cast<RwUInt32>(mode);
    return g;
}

RpGeometry* RpGeometryUnlock(RpGeometry* g) {
    if (!g) return nullptr;
    if (g->lockedFlags & rpGEOMETRYLOCKVERTICES)
        for (auto& mt : g->morphTargets) RpMorphTargetCalcBoundingSphere(&mt, &mt.boundingSphere);
    // A collision tree follows changed vertices or triangles.
    if (g->collisionData && (g->lockedFlags & (rpGEOMETRYLOCKVERTICES | rpGEOMETRYLOCKPOLYGONS)))
        RpCollisionGeometryBuildData(g, nullptr);
    g->lockedFlags = 0;
    return g;
}

RwInt32 RpGeometryGetNumVertices(const RpGeometry* g) { return g->numVertices; }
RwInt32 RpGeometryGetNumTriangles(const RpGeometry* g) { return g->numTriangles; }
RwInt32 RpGeometryGetNumMorphTargets(const RpGeometry* g) { return static_cast<RwInt32>(g->morphTargets.size()); }
RpMorphTarget* RpGeometryGetMorphTarget(RpGeometry* g, RwInt32 i) {
    return i >= 0 && i < RpGeometryGetNumMorphTargets(g) ? &g->morphTargets[static_cast<size_t>(i)] : nullptr;
}
RwV3d* RpMorphTargetGetVertices(RpMorphTarget* t) { return t->verts.empty() ? nullptr : t->verts.data(); }
RwV3d* RpMorphTargetGetVertexNormals(RpMorphTarget* t) { return t->normals.empty() ? nullptr : t->normals.data(); }
const RwSphere* RpMorphTargetGetBoundingSphere(const RpMorphTarget* t) { return &t->boundingSphere; }

RpMorphTarget* RpMorphTargetCalcBoundingSphere(RpMorphTarget* t, RwSphere* out) {
    if (t->verts.empty()) {
        *out = {{0, 0, 0}, 0};
        return t;
    }
    RwV3d lo = t->verts[0], hi = t->verts[0];
    for (const RwV3d& v : t->verts) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    RwV3d c = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    RwReal r2 = 0;
    for (const RwV3d& v : t->verts) {
        RwReal dx = v.x - c.x, dy = v.y - c.y, dz = v.z - c.z;
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    *out = {c, std::sqrt(r2)};
    return t;
}

RwUInt32 RpGeometryGetFlags(const RpGeometry* g) { return g->flags; }
RpGeometry* RpGeometrySetFlags(RpGeometry* g, RwUInt32 flags) {
    g->flags = flags;
    return g;
}
RwRGBA* RpGeometryGetPreLightColors(RpGeometry* g) { return g->preLitLum.empty() ? nullptr : g->preLitLum.data(); }
RwTexCoords* RpGeometryGetVertexTexCoords(RpGeometry* g, RwInt32 set) {
    // Sets are numbered from 1, as the texture coordinate index flags count them.
    RwInt32 i = set - 1;
    return i >= 0 && i < g->numTexCoordSets && !g->texCoords[i].empty() ? g->texCoords[i].data() : nullptr;
}
RpTriangle* RpGeometryGetTriangles(RpGeometry* g) { return g->triangles.empty() ? nullptr : g->triangles.data(); }
RwInt32 RpGeometryGetNumMaterials(const RpGeometry* g) { return static_cast<RwInt32>(g->materials.size()); }
RpMaterial* RpGeometryGetMaterial(const RpGeometry* g, RwInt32 i) {
    return i >= 0 && i < RpGeometryGetNumMaterials(g) ? g->materials[static_cast<size_t>(i)] : nullptr;
}

RwInt32 rpGeometryAddMaterial(RpGeometry* g, RpMaterial* m) {
    if (!g || !m) return -1;
    ++m->refCount;
    g->materials.push_back(m);
    return RpGeometryGetNumMaterials(g) - 1;
}

RpGeometry* RpGeometryForAllMaterials(RpGeometry* g, RpMaterialCallBack cb, void* data) {
    for (RpMaterial* m : std::vector<RpMaterial*>(g->materials))
        if (!cb(m, data)) break;
    return g;
}

RpSkin* RpSkinGeometryGetSkin(RpGeometry* g) { return g ? g->skin : nullptr; }
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* g, RpSkin* skin) {
    if (g->skin != skin) rwHostDelete(g->skin);
    g->skin = skin;
    return g;
}
RwUInt32 RpSkinGetNumBones(const RpSkin* s) { return s->numBones; }
const RwUInt32* RpSkinGetVertexBoneIndices(const RpSkin* s) { return s->boneIndices.data(); }
const RwMatrixWeights* RpSkinGetVertexBoneWeights(const RpSkin* s) { return s->weights.data(); }
const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* s) { return s->skinToBone.data(); }

RwInt32 RpGeometryGetUserDataArrayCount(const RpGeometry* g) { return static_cast<RwInt32>(g->userData.size()); }
RpUserDataArray* RpGeometryGetUserDataArray(RpGeometry* g, RwInt32 i) {
    return i >= 0 && i < RpGeometryGetUserDataArrayCount(g) ? &g->userData[static_cast<size_t>(i)] : nullptr;
}
const RwChar* RpUserDataArrayGetName(const RpUserDataArray* a) { return a->name.c_str(); }
RwInt32 RpUserDataArrayGetInt(const RpUserDataArray* a, RwInt32 i) {
    return i >= 0 && static_cast<size_t>(i) < a->ints.size() ? a->ints[static_cast<size_t>(i)] : 0;
}
RwReal RpUserDataArrayGetReal(const RpUserDataArray* a, RwInt32 i) {
    return i >= 0 && static_cast<size_t>(i) < a->reals.size() ? a->reals[static_cast<size_t>(i)] : 0.0f;
}
const RwChar* RpUserDataArrayGetString(const RpUserDataArray* a, RwInt32 i) {
    return i >= 0 && static_cast<size_t>(i) < a->strings.size() ? a->strings[static_cast<size_t>(i)].c_str() : nullptr;
}
