/*
 * Builds and tears down reference-counted materials and geometries, and gives access to the arrays
 * a geometry carries. A geometry owns its arrays, morph targets, skin and user data outright, but
 * shares its materials by holding a reference for each list entry. Editing runs as lock, write
 * through the returned pointers, unlock: the unlock reads the collected lock bits and refreshes
 * the bounding spheres and collision tree that depend on what changed. Morph targets reach back
 * through parentGeom for their vertex count, so that link must be set before a sphere is computed.
 */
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
    // The creator holds this first reference and gives it up with RpMaterialDestroy.
    m->refCount = 1;
    m->matFXEnabled = 0;
    return m;
}

RwBool RpMaterialDestroy(RpMaterial* m) {
    if (!m) return 0;
    // The result is 1 both when references remain and when the material is freed, so it does not
    // tell the caller which happened.
    if (--m->refCount > 0) return 1;
    if (m->texture) RwTextureDestroy(m->texture);
    rwHostDelete(m);
    return 1;
}

RpMaterial* RpMaterialSetTexture(RpMaterial* m, RwTexture* t) {
    // The new reference is taken before the old one is dropped. With the same texture set again
    // and this material as its last holder, the reverse order would destroy it first.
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

namespace {
// Where a copied pointer belongs: into the copy's own array when it pointed
// into the source's own array, else (a caller's array) unchanged.
RwV3d* repoint(RwV3d* p, const std::vector<RwV3d>& from, std::vector<RwV3d>& to) {
    // The offset within the array is kept: a pointer to element 5 of the source becomes a pointer
    // to element 5 of the copy. The target vector must already hold its copied elements, since its
    // buffer may move while they are assigned.
    if (p && !from.empty() && p >= from.data() && p < from.data() + from.size()) return to.data() + (p - from.data());
    return p;
}
}  // namespace

// Copies the arrays deeply and then redirects the two pointers, so the copy does not refer to the
// source's storage. parentGeom is copied as it stands; a target copied into another geometry still
// needs its parent set.
RpMorphTarget& RpMorphTarget::operator=(const RpMorphTarget& o) {
    if (this == &o) return *this;
    parentGeom = o.parentGeom;
    boundingSphere = o.boundingSphere;
    vertexStore = o.vertexStore;
    normalStore = o.normalStore;
    verts = repoint(o.verts, o.vertexStore, vertexStore);
    normals = repoint(o.normals, o.normalStore, normalStore);
    return *this;
}

RpMorphTarget& RpMorphTarget::operator=(RpMorphTarget&& o) noexcept {
    if (this == &o) return *this;
    parentGeom = o.parentGeom;
    boundingSphere = o.boundingSphere;
    // A moved vector keeps its buffer, so the pointers stay good.
    vertexStore = std::move(o.vertexStore);
    normalStore = std::move(o.normalStore);
    verts = o.verts;
    normals = o.normals;
    // The source's arrays now belong to this target, so its pointers are cleared rather than left
    // aimed at storage it no longer owns.
    o.verts = o.normals = nullptr;
    return *this;
}

void rpMorphTargetAllocate(RpMorphTarget* t, size_t count, bool withNormals) {
    std::vector<RwV3d> n;
    if (withNormals) n.assign(count, RwV3d{0, 0, 1});
    // Without normals, n stays empty and rpMorphTargetAssign turns that into a null normals
    // pointer.
    rpMorphTargetAssign(t, std::vector<RwV3d>(count, RwV3d{0, 0, 0}), std::move(n));
}

// Pointers fetched earlier from the target's own arrays are invalid after this. The geometry's
// vertex count and the bounding sphere are left alone, so the arrays must match numVertices and
// the sphere needs its own update.
void rpMorphTargetAssign(RpMorphTarget* t, std::vector<RwV3d> verts, std::vector<RwV3d> normals) {
    t->vertexStore = std::move(verts);
    t->normalStore = std::move(normals);
    t->verts = t->vertexStore.empty() ? nullptr : t->vertexStore.data();
    t->normals = t->normalStore.empty() ? nullptr : t->normalStore.data();
}

RpGeometry* RpGeometryCreate(RwInt32 numVerts, RwInt32 numTriangles, RwUInt32 format) {
    // Triangle corners are 16-bit indices, which can address at most 0x10000 vertices.
    if (numVerts < 0 || numTriangles < 0 || numVerts > 0x10000 || numTriangles > 0x100000) return nullptr;
    RpGeometry* g = rwHostNew<RpGeometry>();
    if (!g) return nullptr;
    g->flags = format & 0xFF;
    g->numVertices = numVerts;
    g->numTriangles = numTriangles;
    // An explicit count in bits 16-23 wins over the texture flags. Format 0x00020004 gives two
    // sets although only rpGEOMETRYTEXTURED is set; 0x00000004 gives one and 0x00000080 gives two.
    // The cap at 2 matches the size of the texCoords array.
    RwInt32 sets = static_cast<RwInt32>((format >> 16) & 0xFF);
    if (sets == 0) sets = (format & rpGEOMETRYTEXTURED2) ? 2 : (format & rpGEOMETRYTEXTURED) ? 1 : 0;
    g->numTexCoordSets = std::min(sets, 2);
    g->triangles.assign(static_cast<size_t>(numTriangles), RpTriangle{{0, 0, 0}, 0});
    if (format & rpGEOMETRYPRELIT) g->preLitLum.assign(static_cast<size_t>(numVerts), RwRGBA{255, 255, 255, 255});
    for (RwInt32 i = 0; i < g->numTexCoordSets; ++i) g->texCoords[i].assign(static_cast<size_t>(numVerts), {0, 0});
    g->morphTargets.emplace_back();
    RpMorphTarget& mt = g->morphTargets.back();
    // The sphere calculation reads the vertex count through this link and yields an empty sphere
    // without it. The sphere stays at zero until vertices are filled in and unlocked.
    mt.parentGeom = g;
    rpMorphTargetAllocate(&mt, static_cast<size_t>(numVerts), (format & rpGEOMETRYNORMALS) != 0);
    g->refCount = 1;
    g->lockedFlags = 0;
    g->skin = nullptr;
    return g;
}

RwBool RpGeometryDestroy(RpGeometry* g) {
    if (!g) return 0;
    if (--g->refCount > 0) return 1;
    // One reference is dropped for each list entry, matching the one rpGeometryAddMaterial took,
    // so a material listed twice is released twice.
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
    // Modes add up over repeated calls, and a single unlock handles them all. Locking only records
    // what will change; it does not block access.
    g->lockedFlags |= static_cast<RwUInt32>(mode);
    return g;
}

RpGeometry* RpGeometryUnlock(RpGeometry* g) {
    if (!g) return nullptr;
    // Spheres are refreshed in place for all morph targets, since the lock does not say which one
    // was edited.
    if (g->lockedFlags & rpGEOMETRYLOCKVERTICES)
        for (auto& mt : g->morphTargets) RpMorphTargetCalcBoundingSphere(&mt, &mt.boundingSphere);
    // A collision tree follows changed vertices or triangles.
    if (g->collisionData && (g->lockedFlags & (rpGEOMETRYLOCKVERTICES | rpGEOMETRYLOCKPOLYGONS)))
        RpCollisionGeometryBuildData(g, nullptr);
    // Cleared last, because both refresh steps above decide by these bits.
    g->lockedFlags = 0;
    return g;
}

RwInt32 RpGeometryGetNumVertices(const RpGeometry* g) { return g->numVertices; }
RwInt32 RpGeometryGetNumTriangles(const RpGeometry* g) { return g->numTriangles; }
RwInt32 RpGeometryGetNumMorphTargets(const RpGeometry* g) { return static_cast<RwInt32>(g->morphTargets.size()); }
RpMorphTarget* RpGeometryGetMorphTarget(RpGeometry* g, RwInt32 i) {
    return i >= 0 && i < RpGeometryGetNumMorphTargets(g) ? &g->morphTargets[static_cast<size_t>(i)] : nullptr;
}
RwV3d* RpMorphTargetGetVertices(RpMorphTarget* t) { return t->verts; }
RwV3d* RpMorphTargetGetVertexNormals(RpMorphTarget* t) { return t->normals; }
const RwSphere* RpMorphTargetGetBoundingSphere(const RpMorphTarget* t) { return &t->boundingSphere; }

// Centres the sphere on the middle of the vertices' bounding box, then takes the farthest vertex
// as radius. For (0,0,0) and (4,2,0) the centre is (2,1,0) and the radius is the square root of 5.
// The sphere encloses the vertices but need not be the smallest one. The verts array must hold
// numVertices entries, even when a caller has substituted its own.
RpMorphTarget* RpMorphTargetCalcBoundingSphere(RpMorphTarget* t, RwSphere* out) {
    const size_t n = t->verts && t->parentGeom ? static_cast<size_t>(std::max(t->parentGeom->numVertices, 0)) : 0;
    if (n == 0) {
        *out = {{0, 0, 0}, 0};
        return t;
    }
    const RwV3d* begin = t->verts;
    const RwV3d* end = t->verts + n;
    RwV3d lo = begin[0], hi = begin[0];
    for (const RwV3d* p = begin; p != end; ++p) {
        const RwV3d& v = *p;
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    RwV3d c = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // Squared distances are compared so that one square root at the end is enough.
    RwReal r2 = 0;
    for (const RwV3d* p = begin; p != end; ++p) {
        const RwV3d& v = *p;
        RwReal dx = v.x - c.x, dy = v.y - c.y, dz = v.z - c.z;
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    *out = {c, std::sqrt(r2)};
    return t;
}

RwUInt32 RpGeometryGetFlags(const RpGeometry* g) { return g->flags; }
RpGeometry* RpGeometrySetFlags(RpGeometry* g, RwUInt32 flags) {
    // Replaces the flag word only; no arrays are added or removed to match it.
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
    // The geometry takes its own reference and the caller keeps theirs. A new material goes from 1
    // to 2 here, back to 1 when the creator calls RpMaterialDestroy, and to 0 with the geometry.
    ++m->refCount;
    g->materials.push_back(m);
    return RpGeometryGetNumMaterials(g) - 1;
}

RpGeometry* RpGeometryForAllMaterials(RpGeometry* g, RpMaterialCallBack cb, void* data) {
    // Walks a copy of the list, so a callback that adds materials to the geometry cannot
    // invalidate the loop; materials added meanwhile are not visited.
    for (RpMaterial* m : std::vector<RpMaterial*>(g->materials))
        if (!cb(m, data)) break;
    return g;
}

RpSkin* RpSkinGeometryGetSkin(RpGeometry* g) { return g ? g->skin : nullptr; }
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* g, RpSkin* skin) {
    // The geometry owns its skin, so a replaced one is freed here. Setting the same pointer again
    // must not free it, or the geometry would keep a deleted skin.
    if (g->skin != skin) rwHostDelete(g->skin);
    g->skin = skin;
    return g;
}
RwUInt32 RpSkinGetNumBones(const RpSkin* s) { return s->numBones; }
const RwUInt32* RpSkinGetVertexBoneIndices(const RpSkin* s) { return s->boneIndices.data(); }
const RwMatrixWeights* RpSkinGetVertexBoneWeights(const RpSkin* s) { return s->weights.data(); }
const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* s) { return s->skinToBone.data(); }

RwInt32 RpGeometryAddUserDataArray(RpGeometry* g, const RwChar* name, RpUserDataFormat format, RwInt32 n) {
    if (!g || n < 0 || n > (1 << 24) || format < rpINTUSERDATA || format > rpSTRINGUSERDATA) return -1;
    RpUserDataArray a;
    a.name = name ? name : "";
    a.format = format;
    a.numElements = n;
    // Only the vector matching the format is filled. The element getters rely on this: asking a
    // real array for an int finds an empty vector and yields 0.
    if (format == rpINTUSERDATA) a.ints.assign(static_cast<size_t>(n), 0);
    else if (format == rpREALUSERDATA) a.reals.assign(static_cast<size_t>(n), 0.0f);
    else a.strings.assign(static_cast<size_t>(n), std::string());
    g->userData.push_back(std::move(a));
    return RpGeometryGetUserDataArrayCount(g) - 1;
}

RwBool RpGeometryRemoveUserDataArray(RpGeometry* g, RwInt32 i) {
    if (!g || i < 0 || i >= RpGeometryGetUserDataArrayCount(g)) return 0;
    // Later arrays move down one place, so indices and record pointers held for them must be
    // looked up again.
    g->userData.erase(g->userData.begin() + i);
    return 1;
}

RpUserDataFormat RpUserDataArrayGetFormat(const RpUserDataArray* a) { return a->format; }
RwInt32 RpUserDataArrayGetNumElements(const RpUserDataArray* a) { return a->numElements; }

void* RpUserDataArrayGetData(RpUserDataArray* a) {
    if (a->format == rpINTUSERDATA && !a->ints.empty()) return a->ints.data();
    if (a->format == rpREALUSERDATA && !a->reals.empty()) return a->reals.data();
    return nullptr;
}

RpUserDataArray* rpGeometryFindUserDataArray(RpGeometry* g, const RwChar* name) {
    if (!g || !name) return nullptr;
    for (RpUserDataArray& a : g->userData)
        if (a.name == name) return &a;
    return nullptr;
}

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
