#pragma once
// Graphics middleware: vectors, matrices, colours, bounds and the maths the
// callers use on them. Matrices are row-vector frames: a point p in the
// frame's space is p.x * right + p.y * up + p.z * at + pos.
#include "sdk/rw/rw_engine.h"

struct RwV2d {
    RwReal x, y;
};
struct RwV3d {
    RwReal x, y, z;
};
struct RwTexCoords {
    RwReal u, v;
};
struct RwRGBA {
    RwUInt8 red, green, blue, alpha;
};
struct RwRGBAReal {
    RwReal red, green, blue, alpha;
};
struct RwBBox {
    RwV3d sup, inf;
};
struct RwSphere {
    RwV3d center;
    RwReal radius;
};
struct RwLine {
    RwV3d start, end;
};
struct RwPlane {
    RwV3d normal;
    RwReal distance;
};

// The flags word records what is known about the rotation.
constexpr RwUInt32 rwMATRIXTYPENORMAL = 0x1;
constexpr RwUInt32 rwMATRIXTYPEORTHOGONAL = 0x2;
constexpr RwUInt32 rwMATRIXTYPEORTHONORMAL = 0x3;
constexpr RwUInt32 rwMATRIXINTERNALIDENTITY = 0x20000;
enum RwOpCombineType { rwCOMBINEREPLACE = 0, rwCOMBINEPRECONCAT = 1, rwCOMBINEPOSTCONCAT = 2 };

struct RwMatrixTag {
    RwV3d right;
    RwUInt32 flags;
    RwV3d up;
    RwUInt32 pad1;
    RwV3d at;
    RwUInt32 pad2;
    RwV3d pos;
    RwUInt32 pad3;
};
typedef RwMatrixTag RwMatrix;
static_assert(sizeof(RwMatrix) == 64, "four rows of four words");

// Packs colours the way the immediate-mode vertices hold them (0xAARRGGBB).
constexpr RwUInt32 RWRGBALONG(RwUInt32 r, RwUInt32 g, RwUInt32 b, RwUInt32 a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

RwMatrix* RwMatrixCreate();
RwBool RwMatrixDestroy(RwMatrix* m);
RwMatrix* RwMatrixSetIdentity(RwMatrix* m);
RwMatrix* RwMatrixCopy(RwMatrix* dst, const RwMatrix* src);
// dst = a then b (a point goes through a first).
RwMatrix* RwMatrixMultiply(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b);
// General inverse; falls back to the identity for a singular matrix.
RwMatrix* RwMatrixInvert(RwMatrix* dst, const RwMatrix* src);
// Marks the matrix as changed by hand (its flags no longer claim anything).
RwMatrix* RwMatrixUpdate(RwMatrix* m);
RwMatrix* RwMatrixOrthoNormalize(RwMatrix* dst, const RwMatrix* src);
RwMatrix* RwMatrixTranslate(RwMatrix* m, const RwV3d* t, RwOpCombineType op);
RwMatrix* RwMatrixScale(RwMatrix* m, const RwV3d* s, RwOpCombineType op);
RwMatrix* RwMatrixRotate(RwMatrix* m, const RwV3d* axis, RwReal angleDeg, RwOpCombineType op);
RwMatrix* RwMatrixTransform(RwMatrix* m, const RwMatrix* t, RwOpCombineType op);

RwV3d* RwV3dTransformPoints(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m);
RwV3d* RwV3dTransformVectors(RwV3d* out, const RwV3d* in, RwInt32 count, const RwMatrix* m);
RwReal RwV3dLength(const RwV3d* v);
RwReal RwV3dNormalize(RwV3d* out, const RwV3d* in);
RwReal RwV3dDotProduct(const RwV3d* a, const RwV3d* b);
void RwV3dCrossProduct(RwV3d* out, const RwV3d* a, const RwV3d* b);
void RwV3dAdd(RwV3d* out, const RwV3d* a, const RwV3d* b);
void RwV3dSub(RwV3d* out, const RwV3d* a, const RwV3d* b);
void RwV3dScale(RwV3d* out, const RwV3d* a, RwReal s);

// Allocation through the memory functions the engine was given (the C heap
// before the engine starts).
void* rwHostAlloc(size_t size);
void rwHostFree(void* p);

template <typename T, typename... Args>
T* rwHostNew(Args&&... args) {
    void* p = rwHostAlloc(sizeof(T));
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T>
void rwHostDelete(T* p) {
    if (!p) return;
    p->~T();
    rwHostFree(p);
}
