#pragma once
// Frames: a tree of modelling matrices; each frame's world matrix (LTM) is
// its modelling matrix followed by its parent's world matrix.
#include <vector>

#include "sdk/rw/rw_types.h"

enum RwObjectType { rwOBJECTTYPEATOMIC = 1, rwOBJECTTYPECLUMP = 2, rwOBJECTTYPELIGHT = 3, rwOBJECTTYPECAMERA = 4 };

// Common head of every object a frame can carry.
struct RwObject {
    RwUInt8 type;
    RwUInt8 subType;
    RwUInt8 flags;
    RwUInt8 privateFlags;
    struct RwFrame* parent;  // the frame the object hangs on
};

struct RwFrame {
    RwMatrix modelling;
    RwMatrix ltm;
    RwFrame* parent = nullptr;
    RwFrame* child = nullptr;
    RwFrame* next = nullptr;
    std::vector<RwObject*> objects;
};

typedef RwFrame* (*RwFrameCallBack)(RwFrame* frame, void* data);
typedef RwObject* (*RwObjectCallBack)(RwObject* object, void* data);

RwFrame* RwFrameCreate();
// Detaches the frame from its parent and its objects; children go up to the parent.
RwBool RwFrameDestroy(RwFrame* frame);
// Destroys the frame and all frames below it.
RwBool RwFrameDestroyHierarchy(RwFrame* frame);
RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child);
RwFrame* RwFrameRemoveChild(RwFrame* child);
RwFrame* RwFrameGetParent(const RwFrame* frame);
RwFrame* RwFrameGetRoot(RwFrame* frame);
RwMatrix* RwFrameGetMatrix(RwFrame* frame);
RwMatrix* RwFrameGetLTM(RwFrame* frame);
RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* m, RwOpCombineType combine);
RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* v, RwOpCombineType combine);
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, RwReal angleDeg, RwOpCombineType combine);
RwFrame* RwFrameSetIdentity(RwFrame* frame);
RwFrame* RwFrameOrthoNormalize(RwFrame* frame);
// World matrices are worked out when asked for, so this only marks the frame.
RwFrame* RwFrameUpdateObjects(RwFrame* frame);
RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack cb, void* data);
RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectCallBack cb, void* data);
RwInt32 RwFrameCount(RwFrame* root);
RwBool RwFrameDirty(const RwFrame* frame);
// Brings every world matrix up to date (nothing is cached, so nothing to do).
void _rwFrameSyncDirty();

// Called for every frame about to be destroyed (plug-ins drop what they keep on it).
extern void (*rwFrameDestroyHook)(RwFrame* frame);

// Attaches or detaches an object (used by cameras, atomics and lights).
void rwFrameAttach(RwFrame* frame, RwObject* object);
void rwFrameDetach(RwObject* object);
