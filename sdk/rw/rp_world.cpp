/*
 * Makes and destroys lights and worlds, and draws a world. A world lists the clumps, lights and
 * cameras in it beside one optional static geometry. Membership is held twice, in the world's list
 * and in the object's own world pointer, and the add and remove functions change both together.
 * Drawing takes the static geometry first, then the clumps in the order of their list.
 */
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rp_matfx.h"

#include <algorithm>
#include <cstring>

// An unknown type gives null before anything is allocated. A new light is white with radius 0, in
// no world and on no frame, and its flags let it light both atomics and the world.
RpLight* RpLightCreate(RwInt32 type) {
    if (type != rpLIGHTDIRECTIONAL && type != rpLIGHTAMBIENT && type != rpLIGHTPOINT && type != rpLIGHTSPOT &&
        type != rpLIGHTSPOTSOFT)
        return nullptr;
    RpLight* l = rwHostNew<RpLight>();
    if (!l) return nullptr;
    l->object = {rwOBJECTTYPELIGHT, static_cast<RwUInt8>(type), rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD, 0, nullptr};
    l->type = static_cast<RpLightType>(type);
    l->color = {1, 1, 1, 1};
    l->radius = 0;
    l->coneAngle = 0;
    l->world = nullptr;
    return l;
}

RwBool RpLightDestroy(RpLight* l) {
    if (!l) return 0;
    // The world's list holds a bare pointer, so the light must leave it before its memory goes.
    if (l->world) RpWorldRemoveLight(l->world, l);
    rwFrameDetach(&l->object);
    rwHostDelete(l);
    return 1;
}

RpLight* RpLightSetColor(RpLight* l, const RwRGBAReal* c) {
    l->color = *c;
    return l;
}
const RwRGBAReal* RpLightGetColor(const RpLight* l) { return &l->color; }
RpLight* RpLightSetRadius(RpLight* l, RwReal r) {
    l->radius = r;
    return l;
}
RwReal RpLightGetRadius(const RpLight* l) { return l->radius; }
RpLight* RpLightSetConeAngle(RpLight* l, RwReal angle) {
    l->coneAngle = angle;
    return l;
}
RwReal RpLightGetConeAngle(const RpLight* l) { return l->coneAngle; }
RpLightType RpLightGetType(const RpLight* l) { return l->type; }
RpLight* RpLightSetFrame(RpLight* l, RwFrame* f) {
    rwFrameAttach(f, &l->object);
    return l;
}
RwFrame* RpLightGetFrame(const RpLight* l) { return l->object.parent; }
RpLight* RpLightSetFlags(RpLight* l, RwUInt32 flags) {
    // Replaces the whole set of flags and keeps just the low 8 bits: 0x102 is stored as 0x02.
    l->object.flags = static_cast<RwUInt8>(flags);
    return l;
}

RpWorld* RpWorldCreate(RwBBox* box) {
    RpWorld* w = RpWorldCreateFromTriangles(nullptr, 0, nullptr, 0);
    if (w && box) w->boundingBox = *box;
    return w;
}

RpWorld* rpWorldCreateFromGeometry(RpGeometry* g, const RwBBox* box) {
    if (!g || g->morphTargets.empty()) return nullptr;
    std::vector<RpPolygon> polys;
    polys.reserve(g->triangles.size());
    for (const RpTriangle& t : g->triangles) polys.push_back({{t.vertIndex[0], t.vertIndex[1], t.vertIndex[2]}, t.matIndex, 0});
    const RwV3d* verts = g->morphTargets[0].verts;
    RpWorld* w = RpWorldCreateFromTriangles(verts, verts ? g->numVertices : 0, polys.data(),
                                            static_cast<RwInt32>(polys.size()));
    if (!w) return nullptr;
    if (box) w->boundingBox = *box;
    // The caller's reference passes to the world here; after either null return above, the caller
    // still holds it.
    w->geometry = g;
    return w;
}

// Clears each object's link back before emptying the lists, so none is left pointing at this
// world. The objects themselves live on; the geometry is the one thing given up.
void rpWorldReleaseObjects(RpWorld* w) {
    for (RpClump* c : w->clumps) c->world = nullptr;
    for (RpLight* l : w->lights) l->world = nullptr;
    for (RwCamera* c : w->cameras) c->world = nullptr;
    w->clumps.clear(), w->lights.clear(), w->cameras.clear();
    if (w->geometry) RpGeometryDestroy(w->geometry);
    w->geometry = nullptr;
}

namespace {
// Takes out every entry equal to the item and keeps the order of the rest; an item that is not
// there changes nothing.
template <typename T>
void removeFrom(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}
}  // namespace

RpWorld* RpWorldAddCamera(RpWorld* w, RwCamera* c) {
    if (!w || !c) return nullptr;
    // Leaving the old world first keeps the camera from being listed twice. Adding it again to the
    // same world moves it to the end.
    if (c->world) RpWorldRemoveCamera(c->world, c);
    c->world = w;
    w->cameras.push_back(c);
    return w;
}
RpWorld* RpWorldRemoveCamera(RpWorld* w, RwCamera* c) {
    if (!w || !c) return nullptr;
    removeFrom(w->cameras, c);
    // A camera that belongs to another world keeps its link to that one.
    if (c->world == w) c->world = nullptr;
    return w;
}
RpWorld* RpWorldAddClump(RpWorld* w, RpClump* c) {
    if (!w || !c) return nullptr;
    if (c->world) RpWorldRemoveClump(c->world, c);
    c->world = w;
    w->clumps.push_back(c);
    return w;
}
RpWorld* RpWorldRemoveClump(RpWorld* w, RpClump* c) {
    if (!w || !c) return nullptr;
    removeFrom(w->clumps, c);
    if (c->world == w) c->world = nullptr;
    return w;
}
RpWorld* RpWorldAddLight(RpWorld* w, RpLight* l) {
    if (!w || !l) return nullptr;
    if (l->world) RpWorldRemoveLight(l->world, l);
    l->world = w;
    w->lights.push_back(l);
    return w;
}
RpWorld* RpWorldRemoveLight(RpWorld* w, RpLight* l) {
    if (!w || !l) return nullptr;
    removeFrom(w->lights, l);
    if (l->world == w) l->world = nullptr;
    return w;
}
RpWorld* RpCameraGetWorld(const RwCamera* c) { return c->world; }
RwInt32 RpWorldGetNumMaterials(const RpWorld* w) { return w->geometry ? RpGeometryGetNumMaterials(w->geometry) : 0; }
RpMaterial* RpWorldGetMaterial(const RpWorld* w, RwInt32 i) {
    return w->geometry ? RpGeometryGetMaterial(w->geometry, i) : nullptr;
}

RpWorld* RpWorldRender(RpWorld* w) {
    if (!w) return nullptr;
    // A world always draws its materials' effects.
    rpMatFXSetAtomicEnabled(1);
    // The static triangles are already in world space, so no matrix or bones are passed. The
    // effects switch is then set to 0, whatever it was before, ahead of the clumps.
    if (w->geometry) rwRenderGeometry(w->geometry, nullptr, nullptr, 0, w);
    rpMatFXSetAtomicEnabled(0);
    for (RpClump* c : w->clumps) RpClumpRender(c);
    return w;
}
