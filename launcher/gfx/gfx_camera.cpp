/*
 * Derives the view and projection matrices from a camera position, a target, a roll and a field of
 * view. SetCamera stores the camera, builds the library's own matrices and then the GX ones, and
 * loads both into the GPU. The gc_sys functions work on the shared system record, so the field of
 * view, near and far distances and clip scale must be in it before BuildProjections runs.
 */
#include <initializer_list>
#include <cmath>
#include <cstring>

#include "launcher/gfx/gfx_context.h"

namespace {
sGCCONTEXT* sys() { return pGCContext; }

MTH_VECTOR3 unit(const MTH_VECTOR3& a, const MTH_VECTOR3& b) {
    MTH_VECTOR3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l > 0) d = {d.x / l, d.y / l, d.z / l};
    return d;
}
}  // namespace

void gc_sys_DH_ComputeView(Mtx out, const MTH_VECTOR3* from, const MTH_VECTOR3* to, const MTH_VECTOR3* up, float roll) {
    sGCCONTEXT* s = sys();
    sMTHMATRIX44 m;
    mthMat44_ComputeView(&m, from, to, up, roll);
    float sx = 1.0f, sy = 1.0f;
    if (s && s->m_RenderEnviro == 1) {
        sx = s->m_AspectX * s->m_ScreenScaleX;
        sy = s->m_AspectY * s->m_ScreenScaleY;
    }
    for (int c = 0; c < 4; ++c) {
        // Swaps rows and columns, since the library multiplies row vectors and GX column vectors.
        // The z row is negated because GX looks down negative z.
        out[0][c] = m.at(c, 0) * sx;
        out[1][c] = m.at(c, 1) * sy;
        out[2][c] = -m.at(c, 2);
    }
}

void gc_sys_DH_MTXPerspective(Mtx44 out, float n, float f) {
    sGCCONTEXT* s = sys();
    s->m_FovX = s->m_Fov;
    // The vertical angle is taken as three quarters of the horizontal one, both in radians.
    s->m_FovY = 0.75f * s->m_Fov;
    std::memset(out, 0, sizeof(Mtx44));
    const float sc = s->m_ZClipScale;
    out[0][0] = 1.0f / std::tan(s->m_FovX / 2);
    out[1][1] = 1.0f / std::tan(s->m_FovY / 2);
    out[2][2] = -n / (sc * (f - n));
    out[2][3] = -f * n / (sc * (f - n));
    out[3][2] = -1.0f;
    if (s->m_ZBias != 0.0f) {
        const float k = s->m_ZBias / 1024.0f;
        out[2][0] += k * out[0][2];
        out[2][1] += k * out[1][2];
        out[2][2] += k * out[2][2];
        out[2][3] += k * out[3][2];
    }
}

void gc_sys_DH_MTXLightPerspective(Mtx out, float ss, float st, float ts, float tt) {
    sGCCONTEXT* s = sys();
    s->m_FovX = s->m_Fov;
    s->m_FovY = 0.75f * s->m_Fov;
    std::memset(out, 0, sizeof(Mtx));
    out[0][0] = ss / std::tan(s->m_FovX / 2);
    out[0][2] = -ts;
    out[1][1] = st / std::tan(s->m_FovY / 2);
    out[1][2] = -tt;
    out[2][2] = -1.0f;
}

void gc_sys_DH_BuildProjections() {
    sGCCONTEXT* s = sys();
    const float biases[3] = {0.0f, 8.0f, 16.0f};
    for (int i = 0; i < 3; ++i) {
        // MTXPerspective reads the bias from the record, so it is set before each build and put
        // back to 0 afterwards.
        s->m_ZBias = biases[i];
        gc_sys_DH_MTXPerspective(s->m_Proj[i], s->m_Near, s->m_Far);
    }
    s->m_ZBias = 0.0f;
    GXSetProjection(s->m_Proj[0], GX_PERSPECTIVE);
}

void gc_sys_DH_SetZBias(u8 bias) {
    sGCCONTEXT* s = sys();
    int which = 0;
    if (bias == 8) which = 1;
    else if (bias == 15) which = 2;
    s->m_ZBias = which == 1 ? 8.0f : which == 2 ? 16.0f : 0.0f;
    GXSetProjection(s->m_Proj[which], GX_PERSPECTIVE);
}

void cGFXCONTEXT_CONSOLE::SetCamera(MTH_VECTOR3* from, MTH_VECTOR3* to, float roll, float fov) {
    sGCCONTEXT* s = m_pSys;
    s->m_CameraSet = 1;
    s->m_CamFrom = *from;
    s->m_CamTo = *to;
    s->m_CamDir = unit(*from, *to);
    // This matrix has a fixed depth range of its own; m_Near and m_Far affect just the GX
    // projections.
    mthMat44_ComputePerspective(&s->m_ProjM, 1.0f, 819200.0f, fov);
    s->m_ProjM.m[5] *= s->m_Viewport[2] / s->m_Viewport[3];
    const MTH_VECTOR3 up{0, 0, 1};
    mthMat44_ComputeView(&s->m_View, from, to, &up, roll);
    mthMat44_ComputeInverse(&s->m_View, &s->m_ViewInv);
    s->m_Fov = s->m_FovX = fov;
    s->m_FovY = 0.75f * fov;
    s->m_CamRoll = roll;
    // The cotangent of half the angle: a 90 degree view gives 1, and narrower views give more.
    s->m_Focal = std::cos(fov / 2) / std::sin(fov / 2);
    gc_sys_DH_ComputeView(s->m_GXView, from, to, &up, roll);
    GXLoadPosMtxImm(s->m_GXView, GX_PNMTX0);
    gc_sys_DH_BuildProjections();
}

void cGFXCONTEXT_CONSOLE::GetCameraFrom(MTH_VECTOR3* p) {
    if (p) *p = m_pSys->m_CamFrom;
}
void cGFXCONTEXT_CONSOLE::GetCameraAt(MTH_VECTOR3* p) {
    if (p) *p = m_pSys->m_CamTo;
}
float cGFXCONTEXT_CONSOLE::GetCameraFov() { return m_pSys->m_Fov; }
void cGFXCONTEXT_CONSOLE::GetViewMatrix(sMTHMATRIX43* m) {
    if (m) mthMat44_To43(&m_pSys->m_View, m);
}
void cGFXCONTEXT_CONSOLE::SetNearFarClipping(float n, float f) {
    // Passing -1 selects the default, 1 for near and 8192 for far. The projections change when
    // they are next built.
    m_pSys->m_Near = n == -1.0f ? 1.0f : n;
    m_pSys->m_Far = f == -1.0f ? 8192.0f : f;
}
u32 cGFXCONTEXT_CONSOLE::IsPlayerCamera() { return m_pSys->m_CameraSet; }
void cGFXCONTEXT_CONSOLE::SetDevCamera(MTH_VECTOR3* from, MTH_VECTOR3* to, float, float) {
    m_pSys->m_DevCamera = 1;
    if (from) m_pSys->m_DevFrom = *from;
    if (to) m_pSys->m_DevTo = *to;
}
void cGFXCONTEXT_CONSOLE::ClearDevCamera() { m_pSys->m_DevCamera = 0; }
u32 cGFXCONTEXT_CONSOLE::IsRenderInMirror() { return m_pSys->m_RenderInMirror; }
