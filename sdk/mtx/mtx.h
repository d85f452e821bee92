#pragma once
// Matrix helpers over row-major 3x4 and 4x4 matrices that act on column
// vectors (v' = M v), the form the graphics processor loads.
#include "sdk/gx/gx_types.h"

typedef f32 Mtx[3][4];
typedef f32 Mtx44[4][4];
typedef f32 (*MtxPtr)[4];

struct Vec {
    f32 x, y, z;
};

void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// ab = a * b; ab may alias a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// Returns 0 (and leaves inv untouched) when the matrix cannot be inverted.
u32 PSMTXInverse(const Mtx src, Mtx inv);
// Transposes the 3x3 part; the translation column of the result is zero.
void PSMTXTranspose(const Mtx src, Mtx xpose);
void PSMTXScale(Mtx m, f32 xS, f32 yS, f32 zS);
void PSMTXTrans(Mtx m, f32 xT, f32 yT, f32 zT);
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);

// Projections map the near plane to depth -1 and the far plane to depth 0.
void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void C_MTXFrustum(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void C_MTXPerspective(Mtx44 m, f32 fovYDeg, f32 aspect, f32 n, f32 f);
void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target);
