/*
 * Builds the matrices that GX needs from the world transform, and converts points between model,
 * world and screen space. SetWorldTransform derives the whole chain from the world, override and
 * view matrices and loads it; SetWT_Override changes one input and runs it again. TrsVector uses
 * the resulting m_Combined, so the world transform must be set before it is called.
 */
#include <initializer_list>
#include "launcher/gfx/gfx_context.h"

void cGFXCONTEXT_CONSOLE::SetWorldTransform(sMTHMATRIX43* m) {
    sGCCONTEXT* s = m_pSys;
    if (m) s->m_World = *m;
    else mthMat43_Identity(&s->m_World);
    mthMat43_MulMatF(&s->m_Combined, &s->m_World, &s->m_Override);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) s->m_GXModel[r][c] = s->m_Combined.m[c][r];
    PSMTXConcat(s->m_GXView, s->m_GXModel, s->m_GXModelView);
    PSMTXInverse(s->m_GXModelView, s->m_GXModelViewInv);
    // The transposed inverse keeps normals perpendicular to their surfaces even under uneven
    // scaling.
    PSMTXTranspose(s->m_GXModelViewInv, s->m_GXNormal);
    const float* P = s->m_GXNormal[0];
    const float* Q = s->m_GXNormal[1];
    for (int c = 0; c < 4; ++c) {
        // Maps a normal component from -1..1 to a texture coordinate in 0..1: x = 1 gives 1 and x
        // = -1 gives 0. The mirror matrix flips both axes.
        s->m_EnvTex[0][c] = 0.5f * P[c] + (c == 3 ? 0.5f : 0.0f);
        s->m_EnvTex[1][c] = -0.5f * Q[c] + (c == 3 ? 0.5f : 0.0f);
        s->m_EnvTex[2][c] = 0.0f;
        s->m_EnvTexMirror[0][c] = -0.5f * P[c] + (c == 3 ? 0.5f : 0.0f);
        s->m_EnvTexMirror[1][c] = 0.5f * Q[c] + (c == 3 ? 0.5f : 0.0f);
        s->m_EnvTexMirror[2][c] = 0.0f;
    }
    GXLoadPosMtxImm(s->m_GXModelView, GX_PNMTX0);
    GXLoadNrmMtxImm(s->m_GXNormal, GX_PNMTX0);
    GXLoadTexMtxImm(s->m_EnvTexMirror, GX_TEXMTX8, GX_MTX2x4);
    GXLoadTexMtxImm(s->m_EnvTex, GX_TEXMTX9, GX_MTX2x4);
}

void cGFXCONTEXT_CONSOLE::SetWT_Override(sMTHMATRIX43* m) {
    sGCCONTEXT* s = m_pSys;
    if (m) s->m_Override = *m;
    else mthMat43_Identity(&s->m_Override);
    sMTHMATRIX43 world = s->m_World;
    SetWorldTransform(&world);
}

void cGFXCONTEXT_CONSOLE::TrsVector(MTH_VECTOR3* p) {
    sGCCONTEXT* s = m_pSys;
    const MTH_VECTOR3 w1 = mthMat43_Apply(&s->m_Combined, *p);
    const sMTHMATRIX44& V = s->m_View;
    const MTH_VECTOR3 v{w1.x * V.at(0, 0) + w1.y * V.at(1, 0) + w1.z * V.at(2, 0) + V.at(3, 0),
                        w1.x * V.at(0, 1) + w1.y * V.at(1, 1) + w1.z * V.at(2, 1) + V.at(3, 1),
                        w1.x * V.at(0, 2) + w1.y * V.at(1, 2) + w1.z * V.at(2, 2) + V.at(3, 2)};
    const sMTHMATRIX44& P = s->m_ProjM;
    const float cx = v.x * P.at(0, 0) + v.y * P.at(1, 0) + v.z * P.at(2, 0) + P.at(3, 0);
    const float cy = v.x * P.at(0, 1) + v.y * P.at(1, 1) + v.z * P.at(2, 1) + P.at(3, 1);
    const float w = v.x * P.at(0, 3) + v.y * P.at(1, 3) + v.z * P.at(2, 3) + P.at(3, 3);
    // A w of zero would divide by zero, so the point is then left undivided.
    const float q = w == 0.0f ? 1.0f : 1.0f / w;
    const float W = s->m_Viewport[2], H = s->m_Viewport[3], Cw = s->m_ClipWindow[2], Ch = s->m_ClipWindow[3];
    // With W = 640, Cw = 2 and a projected x of 0.5, the result is 320 + 0.5 * 640 / 2 = 480. y is
    // subtracted because screen y grows downwards.
    p->x = W / 2 + cx * q * W / Cw;
    p->y = H / 2 - cy * q * (H / Ch) * (H / W);
    p->z = v.z;
}

// Turns a screen position into a world-space point at depth m_Focal; the incoming p->z is not
// read.
void cGFXCONTEXT_CONSOLE::ITrsVector(MTH_VECTOR3* p) {
    sGCCONTEXT* s = m_pSys;
    const float W = s->m_Viewport[2], H = s->m_Viewport[3], Cw = s->m_ClipWindow[2], Ch = s->m_ClipWindow[3];
    const float z = s->m_Focal;
    const float x = (p->x - W / 2) / (W / Cw);
    const float y = (p->y - H / 2) / (-H / Ch);
    const sMTHMATRIX44& I = s->m_ViewInv;
    p->x = x * I.at(0, 0) + y * I.at(1, 0) + z * I.at(2, 0) + I.at(3, 0);
    p->y = x * I.at(0, 1) + y * I.at(1, 1) + z * I.at(2, 1) + I.at(3, 1);
    p->z = x * I.at(0, 2) + y * I.at(1, 2) + z * I.at(2, 2) + I.at(3, 2);
}
