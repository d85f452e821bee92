#pragma once
// Atomics (a geometry on a frame), clumps (atomics that belong together) and
// the hierarchical-animation and material-effects records on them.
#include <vector>

#include "sdk/rw/rp_geometry.h"
#include "sdk/rw/rw_frame.h"

struct RpClump;
struct RpAtomic;
struct RpWorld;

// Interpolator flag: the bounding sphere is taken from the geometry again.
constexpr RwUInt32 rpINTERPOLATORDIRTYSPHERE = 0x04;
struct RpInterpolator {
    RwInt32 flags;
    RwInt16 startMorphTarget, endMorphTarget;
    RwReal time, recipTime, position;
};

enum RpAtomicFlag { rpATOMICCOLLISIONTEST = 0x01, rpATOMICRENDER = 0x04 };

typedef RpAtomic* (*RpAtomicCallBackRender)(RpAtomic* atomic);
typedef RpAtomic* (*RpAtomicCallBack)(RpAtomic* atomic, void* data);

// A rendering pipeline choice: which one it is, and for a pipeline built
// over the console's all-in-one atomic node the callback that draws with it.
struct RxPipeline {
    RwInt32 id;
    RpAtomicCallBackRender allInOneRender = nullptr;
};

struct RpAtomic {
    RwObject object;
    RpGeometry* geometry;
    RpClump* clump;
    RwSphere boundingSphere;       // model space
    RwSphere worldBoundingSphere;  // set by whoever last placed the atomic
    RwBool worldSpherePlaced;      // worldBoundingSphere was placed: the getter keeps it
    RpInterpolator interpolator;
    RpAtomicCallBackRender renderCallBack;
    RxPipeline* pipeline;
    RwBool matFXEnabled;
    RwInt32 skinType;
    struct RpHAnimHierarchy* hierarchy;  // the skin's hierarchy
};

struct RpClump {
    RwObject object;
    std::vector<RpAtomic*> atomics;
    RpWorld* world;
};

RpAtomic* RpAtomicCreate();
RwBool RpAtomicDestroy(RpAtomic* atomic);
RpAtomic* RpAtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, RwUInt32 flags);
RpGeometry* RpAtomicGetGeometry(const RpAtomic* atomic);
RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame);
RwFrame* RpAtomicGetFrame(const RpAtomic* atomic);
RpClump* RpAtomicGetClump(const RpAtomic* atomic);
// The model-space sphere (from the geometry unless the interpolator says it was set).
RwSphere* RpAtomicGetBoundingSphere(RpAtomic* atomic);
// The world sphere the platform last placed; until one is placed, the
// model-space sphere moved by the atomic's frame.
RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* atomic);
RpInterpolator* RpAtomicGetInterpolator(RpAtomic* atomic);
RpAtomic* RpAtomicSetFlags(RpAtomic* atomic, RwUInt32 flags);
RwUInt32 RpAtomicGetFlags(const RpAtomic* atomic);
RpAtomic* RpAtomicSetRenderCallBack(RpAtomic* atomic, RpAtomicCallBackRender cb);
RpAtomicCallBackRender RpAtomicGetRenderCallBack(const RpAtomic* atomic);
// Draws through the current camera with the atomic's render callback.
RpAtomic* RpAtomicRender(RpAtomic* atomic);
// The default render callback.
RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* atomic);
RpAtomic* RpAtomicSetPipeline(RpAtomic* atomic, RxPipeline* pipeline);
RxPipeline* RpAtomicGetPipeline(const RpAtomic* atomic);
// Prepares an atomic for drawing (nothing to prepare in this renderer).
RwBool RpAtomicInstance(RpAtomic* atomic);
// Draws the atomic's geometry at its frame, lit by its world, whatever its
// pipeline (the body of the default render callback).
RpAtomic* rwAtomicRenderGeometry(RpAtomic* atomic);

// Pipelines: created, locked for building, given the all-in-one atomic node
// with its render callback, unlocked.
RxPipeline* RxPipelineCreate();
void RxPipelineDestroy(RxPipeline* pipeline);
RxPipeline* RxPipelineLock(RxPipeline* pipeline);
RxPipeline* RxPipelineUnlock(RxPipeline* pipeline);
RxPipeline* RxConsoleAllInOneSetRenderCallBack(RxPipeline* pipeline, RpAtomicCallBackRender cb);

RpClump* RpClumpCreate();
// Destroys the clump, its atomics and its frame hierarchy.
RwBool RpClumpDestroy(RpClump* clump);
RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpRemoveAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack cb, void* data);
RwInt32 RpClumpGetNumAtomics(const RpClump* clump);
RpClump* RpClumpSetFrame(RpClump* clump, RwFrame* frame);
RwFrame* RpClumpGetFrame(const RpClump* clump);
RpClump* RpClumpRender(RpClump* clump);

// Hierarchical animation: node flags and hierarchy flags.
enum RpHAnimHierarchyFlag {
    rpHANIMHIERARCHYSUBHIERARCHY = 0x01,
    rpHANIMHIERARCHYNOMATRICES = 0x02,
    rpHANIMHIERARCHYUPDATEMODELLINGMATRICES = 0x1000,
    rpHANIMHIERARCHYUPDATELTMS = 0x2000,
    rpHANIMHIERARCHYLOCALSPACEMATRICES = 0x4000,
};
constexpr RwInt32 rpHANIMPOPPARENTMATRIX = 0x01;
constexpr RwInt32 rpHANIMPUSHPARENTMATRIX = 0x02;

struct RpHAnimNodeInfo {
    RwInt32 nodeID;
    RwInt32 nodeIndex;
    RwInt32 flags;
    RwFrame* pFrame;
};

struct RpHAnimHierarchy {
    RwInt32 flags;
    RwInt32 numNodes;
    RwMatrix* pMatrixArray;  // one matrix a node
    std::vector<RwMatrix> matrices;
    std::vector<RpHAnimNodeInfo> nodes;
    RwFrame* parentFrame;
    RwInt32 maxKeyFrameSize;
};

RpHAnimHierarchy* RpHAnimHierarchyCreate(RwInt32 numNodes, const RwUInt32* nodeFlags, const RwInt32* nodeIDs,
                                         RwInt32 flags, RwInt32 maxKeyFrameSize);
RwBool RpHAnimHierarchyDestroy(RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimHierarchySetFlags(RpHAnimHierarchy* hierarchy, RwInt32 flags);
RwInt32 RpHAnimHierarchyGetFlags(const RpHAnimHierarchy* hierarchy);
RwBool RpHAnimFrameSetHierarchy(RwFrame* frame, RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame);
RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic);
enum RpSkinType { rpNASKINTYPE = 0, rpSKINTYPEGENERIC = 1, rpSKINTYPEMATFX = 2 };
RpAtomic* RpSkinAtomicSetType(RpAtomic* atomic, RpSkinType type);

// Material effects.
RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic);
RwBool RpMatFXAtomicQueryEffects(const RpAtomic* atomic);
RxPipeline* RpMatFXGetConsolePipeline(RwInt32 type);
