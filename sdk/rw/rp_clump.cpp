/*
 * Creates, links and destroys atomics, clumps and animation hierarchies. An atomic holds a
 * reference on its geometry and belongs to at most one clump; a clump owns its atomics and, when
 * destroyed, takes their frame trees along. Hierarchies are found through a map keyed by frame,
 * and a hook run on frame destruction removes the matching entry, so destroying a clump's frames
 * also destroys the hierarchies set on them.
 */
#include "sdk/rw/rp_clump.h"
#include "sdk/rw/rp_ptank.h"

#include <algorithm>
#include <cstring>
#include <map>

RpAtomic* RpAtomicCreate() {
    RpAtomic* a = rwHostNew<RpAtomic>();
    if (!a) return nullptr;
    // Clears the links and worldSpherePlaced, so it must come before the fields that start out
    // nonzero.
    std::memset(a, 0, sizeof(*a));
    a->object.type = rwOBJECTTYPEATOMIC;
    a->object.flags = rpATOMICCOLLISIONTEST | rpATOMICRENDER;
    // Makes the first sphere query fetch the sphere from the geometry.
    a->interpolator.flags = rpINTERPOLATORDIRTYSPHERE;
    a->interpolator.recipTime = 1.0f;
    a->renderCallBack = AtomicDefaultRenderCallBack;
    return a;
}

// Unlinks the atomic from its clump and frame before deleting it, so that neither keeps a dangling
// pointer. The frame itself survives; RpClumpDestroy is what removes frames.
RwBool RpAtomicDestroy(RpAtomic* a) {
    if (!a) return 0;
    if (a->clump) RpClumpRemoveAtomic(a->clump, a);
    rwFrameDetach(&a->object);
    if (a->geometry) RpGeometryDestroy(a->geometry);
    rpPTankAtomicForget(a);
    rwHostDelete(a);
    return 1;
}

RpAtomic* RpAtomicSetGeometry(RpAtomic* a, RpGeometry* g, RwUInt32) {
    // The new reference is taken before the old one is released, so setting the same geometry
    // again cannot drop its last reference.
    if (g) RpGeometryAddRef(g);
    if (a->geometry) RpGeometryDestroy(a->geometry);
    a->geometry = g;
    a->interpolator.flags |= rpINTERPOLATORDIRTYSPHERE;
    return a;
}
RpGeometry* RpAtomicGetGeometry(const RpAtomic* a) { return a->geometry; }
RpAtomic* RpAtomicSetFrame(RpAtomic* a, RwFrame* f) {
    rwFrameAttach(f, &a->object);
    return a;
}
RwFrame* RpAtomicGetFrame(const RpAtomic* a) { return a->object.parent; }
RpClump* RpAtomicGetClump(const RpAtomic* a) { return a->clump; }

RwSphere* RpAtomicGetBoundingSphere(RpAtomic* a) {
    // Without a geometry or morph target the dirty flag stays set, so a later call tries again.
    if ((a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE) && a->geometry && !a->geometry->morphTargets.empty()) {
        a->boundingSphere = a->geometry->morphTargets[0].boundingSphere;
        a->interpolator.flags &= ~static_cast<RwInt32>(rpINTERPOLATORDIRTYSPHERE);
    }
    return &a->boundingSphere;
}

RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* a) {
    // Models are placed by their own matrices, not by the atomic's frame.
    if (a->worldSpherePlaced) return &a->worldBoundingSphere;
    RwSphere* s = RpAtomicGetBoundingSphere(a);
    // Worked out again at each call, since the frame may have moved. The copy supplies the radius,
    // and the transform below replaces the centre.
    a->worldBoundingSphere = *s;
    if (RwFrame* f = a->object.parent) {
        RwMatrix* m = RwFrameGetLTM(f);
        RwV3dTransformPoints(&a->worldBoundingSphere.center, &s->center, 1, m);
    }
    return &a->worldBoundingSphere;
}

RpInterpolator* RpAtomicGetInterpolator(RpAtomic* a) { return &a->interpolator; }
RpAtomic* RpAtomicSetFlags(RpAtomic* a, RwUInt32 flags) {
    // Replaces the whole flag set and keeps the low 8 bits: 0x104 is stored as 0x04.
    a->object.flags = static_cast<RwUInt8>(flags);
    return a;
}
RwUInt32 RpAtomicGetFlags(const RpAtomic* a) { return a->object.flags; }
RpAtomic* RpAtomicSetRenderCallBack(RpAtomic* a, RpAtomicCallBackRender cb) {
    // Null brings the default callback back.
    a->renderCallBack = cb ? cb : AtomicDefaultRenderCallBack;
    return a;
}
RpAtomicCallBackRender RpAtomicGetRenderCallBack(const RpAtomic* a) { return a->renderCallBack; }

RpAtomic* RpAtomicRender(RpAtomic* a) {
    if (!a || !(a->object.flags & rpATOMICRENDER)) return a;
    return a->renderCallBack ? a->renderCallBack(a) : AtomicDefaultRenderCallBack(a);
}

RpAtomic* RpAtomicSetPipeline(RpAtomic* a, RxPipeline* p) {
    a->pipeline = p;
    return a;
}

RpClump* RpClumpCreate() {
    RpClump* c = rwHostNew<RpClump>();
    if (!c) return nullptr;
    // Set field by field: clearing the whole record with memset, as for an atomic, would overwrite
    // the constructed vector.
    c->object = {rwOBJECTTYPECLUMP, 0, 0, 0, nullptr};
    c->world = nullptr;
    return c;
}

RwBool RpClumpDestroy(RpClump* c) {
    if (!c) return 0;
    // Read before the detach below, which unlinks the clump from its frame.
    RwFrame* root = c->object.parent;
    std::vector<RwFrame*> frames;
    // Walks a copy and notes each root before RpAtomicDestroy detaches the atomic from its frame.
    // Clearing a->clump keeps RpAtomicDestroy from editing this clump's list.
    for (RpAtomic* a : std::vector<RpAtomic*>(c->atomics)) {
        if (a->object.parent) frames.push_back(RwFrameGetRoot(a->object.parent));
        a->clump = nullptr;
        RpAtomicDestroy(a);
    }
    rwFrameDetach(&c->object);
    if (root) frames.push_back(RwFrameGetRoot(root));
    // Atomics often share a tree, and destroying a root twice would touch freed frames. Three
    // atomics and a clump under one root give four equal entries, reduced to one.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    // Destruction starts at the root, so a clump hung under a larger tree takes that whole tree
    // with it.
    for (RwFrame* f : frames) RwFrameDestroyHierarchy(f);
    rwHostDelete(c);
    return 1;
}

RpClump* RpClumpAddAtomic(RpClump* c, RpAtomic* a) {
    if (!c || !a) return nullptr;
    // An atomic moves from its old clump to this one; adding it to its own clump again just puts
    // it at the end of the list.
    if (a->clump) RpClumpRemoveAtomic(a->clump, a);
    a->clump = c;
    c->atomics.push_back(a);
    return c;
}

RpClump* RpClumpRemoveAtomic(RpClump* c, RpAtomic* a) {
    auto& v = c->atomics;
    v.erase(std::remove(v.begin(), v.end(), a), v.end());
    a->clump = nullptr;
    return c;
}

RpClump* RpClumpForAllAtomics(RpClump* c, RpAtomicCallBack cb, void* data) {
    // The copy lets the callback remove or destroy the atomic it is given. A null result stops the
    // walk.
    for (RpAtomic* a : std::vector<RpAtomic*>(c->atomics))
        if (!cb(a, data)) break;
    return c;
}

RwInt32 RpClumpGetNumAtomics(const RpClump* c) { return static_cast<RwInt32>(c->atomics.size()); }
RpClump* RpClumpSetFrame(RpClump* c, RwFrame* f) {
    rwFrameAttach(f, &c->object);
    return c;
}
RwFrame* RpClumpGetFrame(const RpClump* c) { return c->object.parent; }

RpClump* RpClumpRender(RpClump* c) {
    // Walks the live list, so a render callback must not add or remove atomics of this clump.
    for (RpAtomic* a : c->atomics) RpAtomicRender(a);
    return c;
}

namespace {
std::map<const RwFrame*, RpHAnimHierarchy*>& frameHierarchies() {
    static std::map<const RwFrame*, RpHAnimHierarchy*> m;
    return m;
}
}  // namespace

RpHAnimHierarchy* RpHAnimHierarchyCreate(RwInt32 numNodes, const RwUInt32* nodeFlags, const RwInt32* nodeIDs,
                                         RwInt32 flags, RwInt32 maxKeyFrameSize) {
    // Accepts 1 to 256 nodes.
    if (numNodes <= 0 || numNodes > 256) return nullptr;
    RpHAnimHierarchy* h = rwHostNew<RpHAnimHierarchy>();
    if (!h) return nullptr;
    h->flags = flags;
    h->numNodes = numNodes;
    h->maxKeyFrameSize = maxKeyFrameSize;
    h->parentFrame = nullptr;
    h->matrices.resize(static_cast<size_t>(numNodes));
    for (auto& m : h->matrices) RwMatrixSetIdentity(&m);
    // Points into the vector, so resizing matrices later would leave pMatrixArray dangling.
    h->pMatrixArray = h->matrices.data();
    h->nodes.resize(static_cast<size_t>(numNodes));
    // Without nodeIDs a node's index serves as its ID; without nodeFlags its flags are 0.
    for (RwInt32 i = 0; i < numNodes; ++i)
        h->nodes[static_cast<size_t>(i)] = {nodeIDs ? nodeIDs[i] : i, i,
                                            nodeFlags ? static_cast<RwInt32>(nodeFlags[i]) : 0, nullptr};
    return h;
}

RwBool RpHAnimHierarchyDestroy(RpHAnimHierarchy* h) {
    if (!h) return 0;
    auto& m = frameHierarchies();
    // Scans the whole map, because the same hierarchy may have been set on several frames.
    for (auto it = m.begin(); it != m.end();) it = it->second == h ? m.erase(it) : std::next(it);
    rwHostDelete(h);
    return 1;
}

RpHAnimHierarchy* RpHAnimHierarchySetFlags(RpHAnimHierarchy* h, RwInt32 flags) {
    h->flags = flags;
    return h;
}
RwInt32 RpHAnimHierarchyGetFlags(const RpHAnimHierarchy* h) { return h->flags; }

// A hierarchy belongs to the frame it is set on and goes with it.
static void destroyFrameHierarchy(RwFrame* f) {
    auto& m = frameHierarchies();
    auto it = m.find(f);
    if (it == m.end()) return;
    RpHAnimHierarchy* h = it->second;
    m.erase(it);
    RpHAnimHierarchyDestroy(h);
}

RwBool RpHAnimFrameSetHierarchy(RwFrame* f, RpHAnimHierarchy* h) {
    if (!f) return 0;
    // Installing the hook here is early enough, since the map gets its entries only through this
    // function.
    rwFrameDestroyHook = destroyFrameHierarchy;
    if (h) {
        // A hierarchy already set on the frame is unlinked, not destroyed. The same goes for the
        // null case below.
        frameHierarchies()[f] = h;
        h->parentFrame = f;
    } else {
        frameHierarchies().erase(f);
    }
    return 1;
}

RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* f) {
    // Uses find because operator[] would add a null entry for a frame that has none.
    auto it = frameHierarchies().find(f);
    return it == frameHierarchies().end() ? nullptr : it->second;
}

RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* a, RpHAnimHierarchy* h) {
    a->hierarchy = h;
    return a;
}
RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* a) { return a->hierarchy; }
RpAtomic* RpSkinAtomicSetType(RpAtomic* a, RpSkinType type) {
    a->skinType = type;
    return a;
}

RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* a) {
    a->matFXEnabled = 1;
    return a;
}
RwBool RpMatFXAtomicQueryEffects(const RpAtomic* a) { return a->matFXEnabled; }

RxPipeline* RpMatFXGetConsolePipeline(RwInt32 type) {
    // The three pipelines are shared and last as long as the program; types outside 0 to 2 give
    // null.
    static RxPipeline pipes[3] = {{0}, {1}, {2}};
    return type >= 0 && type < 3 ? &pipes[type] : nullptr;
}
