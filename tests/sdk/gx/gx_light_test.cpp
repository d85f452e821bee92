/*
 * Checks per-vertex lighting through the pixel it leaves in the frame buffer. The helper sets up
 * the whole draw state afresh for each call, draws one quad and reads a pixel back, so the cases
 * share no state of their own and may run in any order. The test feeds it a table of light
 * directions, attenuation coefficients and attenuation modes with the red level due for each.
 */
#include <gtest/gtest.h>

#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// A small lit quad (so its corners light alike) facing +z at eye depth -10 under one white light at `pos`
// pointing along `dir`, with the given attenuation; returns the red channel
// drawn at the centre.
int litRed(const f32 pos[3], const f32 dir[3], const f32 a[3], const f32 k[3], GXAttnFn fn) {
    gxHostReset();
    Mtx44 proj;
    C_MTXOrtho(proj, 0.1f, -0.1f, -0.1f, 0.1f, 0, 100);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    fullFrameView();
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    // The vertices carry a position and a normal but no colour, so the channel has to take its
    // colours from the registers.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    GXLightObj lo = {};
    GXInitLightPos(&lo, pos[0], pos[1], pos[2]);
    GXInitLightDir(&lo, dir[0], dir[1], dir[2]);
    GXInitLightColor(&lo, GXColor{255, 255, 255, 255});
    GXInitLightAttn(&lo, a[0], a[1], a[2], k[0], k[1], k[2]);
    GXLoadLightObjImm(&lo, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, fn);
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
    // With black ambient, a white material and a white light along the normal, the red read back
    // is 255 times the attenuation.
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 xs[4] = {-0.01f, 0.01f, 0.01f, -0.01f}, ys[4] = {0.01f, 0.01f, -0.01f, -0.01f};
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], -10);
        GXNormal3f32(0, 0, 1);
    }
    GXEnd();
    return chan(gxHostEfbPixel(320, 240), 0);
}

TEST(GxLight, SpotAttenuationByAngleAndDistance) {
    const f32 above[3] = {0, 0, -6}, down[3] = {0, 0, -1}, sideways[3] = {1, 0, 0};
    // The cone's angle factor is 10 * cos - 9: 1 on the axis, 0 at a cosine of 0.9, and held at 0
    // beyond, as for the sideways light, whose cosine is near 0.
    const f32 none[3] = {1, 0, 0}, cone[3] = {-0.9f / 0.1f, 1.0f / 0.1f, 0};
    const f32 flat[3] = {1, 0, 0}, quarter[3] = {1, 0, 3.0f / 16.0f};  // 1 / (1 + 3/16 * 16) = 1/4 at d = 4
    struct Case {
        const f32* dir;
        const f32* a;
        const f32* k;
        GXAttnFn fn;
        int expect;
    } cases[] = {
        {down, none, flat, GX_AF_SPOT, 255},
        {down, none, quarter, GX_AF_SPOT, 64},
        {down, cone, flat, GX_AF_SPOT, 255},     // on the cone's axis
        {sideways, cone, flat, GX_AF_SPOT, 0},   // outside the cone
        {sideways, cone, quarter, GX_AF_NONE, 255},  // no attenuation asked for
    };
    // The tolerance of 1 allows for rounding: a quarter of 255 is 63.75.
    for (const auto& c : cases) EXPECT_NEAR(litRed(above, c.dir, c.a, c.k, c.fn), c.expect, 1) << c.expect;
}

}  // namespace
