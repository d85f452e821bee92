/*
 * Keeps a tree of frames, each with a modelling matrix and a list of attached objects. Children
 * hang off their parent as a singly linked list, and objects point back at their frame, so both
 * ends of a link change together. The transform calls touch just the modelling matrix; the world
 * matrix is worked out afresh from the ancestors whenever RwFrameGetLTM is called.
 */
#include "sdk/rw/rw_frame.h"

#include <algorithm>

void (*rwFrameDestroyHook)(RwFrame* frame) = nullptr;

RwFrame* RwFrameCreate() {
    RwFrame* f = rwHostNew<RwFrame>();
    if (!f) return nullptr;
    RwMatrixSetIdentity(&f->modelling);
    RwMatrixSetIdentity(&f->ltm);
    return f;
}

// Detaches first, so an object sits in one frame's list at most; a null frame leaves it detached.
void rwFrameAttach(RwFrame* frame, RwObject* object) {
    rwFrameDetach(object);
    object->parent = frame;
    if (frame) frame->objects.push_back(object);
}

void rwFrameDetach(RwObject* object) {
    if (!object->parent) return;
    auto& v = object->parent->objects;
    v.erase(std::remove(v.begin(), v.end(), object), v.end());
    object->parent = nullptr;
}

RwFrame* RwFrameRemoveChild(RwFrame* child) {
    RwFrame* p = child->parent;
    if (!p) return child;
    // Follows the links and not the nodes, so a first child and a later one are unlinked the same
    // way.
    RwFrame** link = &p->child;
    while (*link && *link != child) link = &(*link)->next;
    if (*link) *link = child->next;
    child->parent = nullptr;
    child->next = nullptr;
    return child;
}

RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child) {
    if (!parent || !child || parent == child) return nullptr;
    for (RwFrame* a = parent; a; a = a->parent)
        if (a == child) return nullptr;  // would make a loop
    RwFrameRemoveChild(child);
    child->parent = parent;
    child->next = parent->child;
    parent->child = child;
    return parent;
}

RwBool RwFrameDestroy(RwFrame* frame) {
    if (!frame) return 0;
    // Runs while the frame still has its parent, children and objects.
    if (rwFrameDestroyHook) rwFrameDestroyHook(frame);
    RwFrame* parent = frame->parent;
    RwFrameRemoveChild(frame);
    while (frame->child) {
        // Children move up to the destroyed frame's parent, or become roots if there is none.
        // Their modelling matrices are kept, so this frame's transform drops out of their world
        // matrices.
        RwFrame* c = RwFrameRemoveChild(frame->child);
        if (parent) RwFrameAddChild(parent, c);
    }
    for (RwObject* o : std::vector<RwObject*>(frame->objects)) o->parent = nullptr;
    rwHostDelete(frame);
    return 1;
}

RwBool RwFrameDestroyHierarchy(RwFrame* frame) {
    if (!frame) return 0;
    while (frame->child) RwFrameDestroyHierarchy(frame->child);
    // The children are gone by now, so none is handed up to the parent.
    return RwFrameDestroy(frame);
}

RwFrame* RwFrameGetParent(const RwFrame* frame) { return frame ? frame->parent : nullptr; }

RwFrame* RwFrameGetRoot(RwFrame* frame) {
    while (frame && frame->parent) frame = frame->parent;
    return frame;
}

RwMatrix* RwFrameGetMatrix(RwFrame* frame) { return &frame->modelling; }

// Recurses to the root and refreshes each ancestor's ltm on the way back. The result points into
// the frame and goes stale once a modelling matrix in that chain changes, until the next call.
RwMatrix* RwFrameGetLTM(RwFrame* frame) {
    if (frame->parent) RwMatrixMultiply(&frame->ltm, &frame->modelling, RwFrameGetLTM(frame->parent));
    else RwMatrixCopy(&frame->ltm, &frame->modelling);
    return &frame->ltm;
}

RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* m, RwOpCombineType combine) {
    RwMatrixTransform(&frame->modelling, m, combine);
    return frame;
}

RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* v, RwOpCombineType combine) {
    RwMatrixTranslate(&frame->modelling, v, combine);
    return frame;
}

RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, RwReal angleDeg, RwOpCombineType combine) {
    RwMatrixRotate(&frame->modelling, axis, angleDeg, combine);
    return frame;
}

RwFrame* RwFrameSetIdentity(RwFrame* frame) {
    RwMatrixSetIdentity(&frame->modelling);
    return frame;
}

RwFrame* RwFrameOrthoNormalize(RwFrame* frame) {
    RwMatrixOrthoNormalize(&frame->modelling, &frame->modelling);
    return frame;
}

RwFrame* RwFrameUpdateObjects(RwFrame* frame) { return frame; }

RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack cb, void* data) {
    for (RwFrame* c = frame->child; c;) {
        // Saved first, so the callback may remove or destroy c.
        RwFrame* next = c->next;
        if (!cb(c, data)) break;
        c = next;
    }
    return frame;
}

RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack cb, void* data) {
    // Walks a copy, so the callback may detach objects from the frame.
    for (RwObject* o : std::vector<RwObject*>(frame->objects))
        if (!cb(o, data)) break;
    return frame;
}

RwInt32 RwFrameCount(RwFrame* root) {
    RwInt32 n = 1;
    for (RwFrame* c = root->child; c; c = c->next) n += RwFrameCount(c);
    return n;
}

// World matrices are rebuilt on request, so there is no dirty state to report or sync.
RwBool RwFrameDirty(const RwFrame*) { return 0; }
void _rwFrameSyncDirty() {}
