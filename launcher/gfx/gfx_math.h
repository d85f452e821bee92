#pragma once
// The graphics library's maths: row vectors on the left of row-major
// matrices (p' = p M); in a transform rows 0-2 are the axes and the last row
// the translation. The view is left-handed, looking along +z.
#include "sdk/os/os_types.h"

struct MTH_VECTOR2 {
    float x, y;
};
struct MTH_VECTOR3 {
    float x, y, z;
};
struct sMTHMATRIX32 {
    float m[6];  // x-axis (m0, m1), y-axis (m2, m3), translation (m4, m5)
};
struct sMTHMATRIX43 {
    float m[4][3];
};
struct sMTHMATRIX44 {
    float m[16];
    float& at(int r, int c) { return m[r * 4 + c]; }
    float at(int r, int c) const { return m[r * 4 + c]; }
};

extern u32 __mthrndseed[4];
extern u32 __mthrndseedidx;
extern float __sintable[1024];
extern float __asintable[1024];

void mthMat43_MulMatF(sMTHMATRIX43* out, const sMTHMATRIX43* a, const sMTHMATRIX43* b);
void mthMat32_ApplyV2(const sMTHMATRIX32* m, MTH_VECTOR2* v);
void mthMat44_To43(const sMTHMATRIX44* src, sMTHMATRIX43* dst);
void mthMat44_MulMatF(sMTHMATRIX44* out, const sMTHMATRIX44* a, const sMTHMATRIX44* b);
void mthMat44_ComputeView(sMTHMATRIX44* out, const MTH_VECTOR3* from, const MTH_VECTOR3* to, const MTH_VECTOR3* up,
                          float roll);
void mthMat44_ComputeRoll(sMTHMATRIX44* out, float angle);
void mthMat44_ComputePerspective(sMTHMATRIX44* out, float nearZ, float farZ, float fov);
// out null inverts src in place.
void mthMat44_ComputeInverse(sMTHMATRIX44* src, sMTHMATRIX44* out);
void mthInitializeModule();

void mthMat44_Identity(sMTHMATRIX44* m);
void mthMat43_Identity(sMTHMATRIX43* m);
// p (1 in the fourth place) times the affine matrix.
MTH_VECTOR3 mthMat43_Apply(const sMTHMATRIX43* m, const MTH_VECTOR3& p);
