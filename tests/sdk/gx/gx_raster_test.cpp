/*
 * Draws small scenes through the GX calls, reads pixels and depths back from the frame buffer, and
 * compares them with values worked out by hand or with a second rendering of the same scene. A
 * test begins with setup2D, or builds a scene object, then changes only the state it is about.
 * Draw state persists from call to call, so the order of the setters and the draws is part of what
 * is tested. The later tests render one scene through two drawing paths, or with several worker
 * counts, and need identical results; they end by setting four workers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

// Black is also what an undrawn pixel reads as after setup2D, so comparing with it shows that
// nothing was drawn there.
const u32 kBlack = rgba(0, 0, 0);
const u32 kRed = rgba(255, 0, 0);
const u32 kGreen = rgba(0, 255, 0);

TEST(GxRaster, QuadCoversExactlyItsPixels) {
    setup2D();
    quad(10, 20, 30, 25, kRed);
    // The right and bottom edges are exclusive: columns 10 to 29 and rows 20 to 24 are filled, 100
    // pixels. The four probes below sit just inside and just outside those limits.
    EXPECT_EQ(countPixels(kRed), 20 * 5);
    EXPECT_EQ(gxHostEfbPixel(10, 20), kRed);
    EXPECT_EQ(gxHostEfbPixel(29, 24), kRed);
    EXPECT_EQ(gxHostEfbPixel(30, 24), kBlack);
    EXPECT_EQ(gxHostEfbPixel(9, 20), kBlack);
}

// Adjacent triangles sharing edges (a fan around a centre) touch every pixel
// exactly once: additive drawing of value 1 leaves no 0 and no 2.
TEST(GxRaster, SharedEdgesAreDrawnOnce) {
    // With both factors one, a pixel drawn once goes from 0 to 1 and a pixel drawn twice reads 2.
    setup2D();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    const f32 cx = 100.3f, cy = 80.7f;
    const int n = 13;
    // 15 vertices: the centre, 13 points on the rim, and the first rim point again to close the
    // fan.
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, n + 2);
    GXPosition3f32(cx, cy, -1);
    GXColor4u8(1, 1, 1, 1);
    for (int i = 0; i <= n; ++i) {
        // The remainder gives the last vertex the angle of the first, so both are the same floats
        // and the closing edge is truly shared. An angle of a full turn could round to a slightly
        // different point.
        f32 a = 6.2831853f * static_cast<f32>(i % n) / n;
        GXPosition3f32(cx + 40.0f * std::cos(a), cy + 40.0f * std::sin(a), -1);
        GXColor4u8(1, 1, 1, 1);
    }
    GXEnd();
    // An overlap fails the assertion in the loop, while a gap reads 0 like the background and so
    // shows only in this count. The expected area is about 4833 pixels, with 60 allowed for the
    // jagged rim.
    int ones = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            u32 p = gxHostEfbPixel(x, y);
            ASSERT_TRUE(chan(p, 0) <= 1) << x << "," << y;
            ones += chan(p, 0) == 1;
        }
    // Close to the disc's area (a 13-gon of radius 40).
    EXPECT_NEAR(ones, 0.5 * n * 40 * 40 * std::sin(6.2831853 / n), 60);
}

// One cull mode and which of the two triangles, named by their winding on screen, should survive
// it.
struct CullCase {
    GXCullMode mode;
    bool clockwiseDrawn, counterDrawn;
};

TEST(GxRaster, CullModes) {
    const CullCase cases[] = {
        {GX_CULL_NONE, true, true},
        {GX_CULL_BACK, true, false},
        {GX_CULL_FRONT, false, true},
        {GX_CULL_ALL, false, false},
    };
    for (const auto& c : cases) {
        // Starting afresh for each mode keeps red pixels of the mode before from being counted as
        // drawn.
        setup2D();
        GXSetCullMode(c.mode);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        // Clockwise on screen (y down): left triangle.
        for (auto [x, y] : {std::pair{10.f, 10.f}, {50.f, 10.f}, {50.f, 50.f}}) {
            GXPosition3f32(x, y, -1);
            GXColor4u8(255, 0, 0, 255);
        }
        // Counter-clockwise: right triangle.
        for (auto [x, y] : {std::pair{110.f, 10.f}, {110.f, 50.f}, {150.f, 50.f}}) {
            GXPosition3f32(x, y, -1);
            GXColor4u8(255, 0, 0, 255);
        }
        GXEnd();
        // Each probe lies well inside its triangle: (45, 20) above the left one's diagonal, (115,
        // 45) below the right one's.
        EXPECT_EQ(gxHostEfbPixel(45, 20) == kRed, c.clockwiseDrawn) << c.mode;
        EXPECT_EQ(gxHostEfbPixel(115, 45) == kRed, c.counterDrawn) << c.mode;
    }
}

TEST(GxRaster, ScissorLimitsDrawing) {
    setup2D();
    // The arguments are left, top, width and height, so columns 100 to 129 and rows 50 to 69 stay
    // open although the quad covers the whole screen.
    GXSetScissor(100, 50, 30, 20);
    quad(0, 0, 640, 480, kGreen);
    EXPECT_EQ(countPixels(kGreen), 30 * 20);
    EXPECT_EQ(gxHostEfbPixel(100, 50), kGreen);
    EXPECT_EQ(gxHostEfbPixel(129, 69), kGreen);
    EXPECT_EQ(gxHostEfbPixel(130, 69), kBlack);
}

TEST(GxRaster, DepthTestKeepsNearest) {
    struct Case {
        GXCompare func;
        // Eye-space z, negative ahead of the eye: against the first quad's -400, -600 is farther
        // and -200 is nearer.
        f32 secondZ;
        u32 expect;
    } cases[] = {
        {GX_LEQUAL, -600.0f, kRed},   // green farther: hidden
        {GX_LEQUAL, -200.0f, kGreen}, // green nearer: drawn
        {GX_GREATER, -600.0f, kGreen},
        {GX_ALWAYS, -600.0f, kGreen},
    };
    for (const auto& c : cases) {
        setup2D();
        // The first quad must leave its depth whatever the case compares with, so it is drawn with
        // GX_ALWAYS and writing on; only the second uses the function under test.
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        quad(0, 0, 64, 64, kRed, -400.0f);
        GXSetZMode(GX_TRUE, c.func, GX_TRUE);
        quad(0, 0, 64, 64, kGreen, c.secondZ);
        EXPECT_EQ(gxHostEfbPixel(32, 32), c.expect) << c.func << " " << c.secondZ;
    }
}

TEST(GxRaster, DepthWriteCanBeOff) {
    setup2D();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    quad(0, 0, 8, 8, kRed, -100.0f);
    // The quad passes the depth test against the cleared buffer, yet the depth stays at the 24-bit
    // maximum because writing is off.
    EXPECT_EQ(gxHostEfbDepth(4, 4), 0xFFFFFFu);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    // This quad is farther than the first. Had the first stored its depth of 0.1, this one would
    // fail the test and 0.5 would never be written.
    quad(0, 0, 8, 8, kRed, -500.0f);
    // Depth 0..1 over eye distance 0..1000 of the orthographic view.
    EXPECT_NEAR(static_cast<double>(gxHostEfbDepth(4, 4)) / 0xFFFFFF, 0.5, 1e-4);
}

TEST(GxRaster, AlphaBlendHalf) {
    setup2D();
    // The blue ground goes down before blending is switched on, so the second quad has a known
    // colour to mix with.
    quad(0, 0, 16, 16, rgba(0, 0, 200));
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    quad(0, 0, 16, 16, rgba(255, 255, 255, 128));
    u32 p = gxHostEfbPixel(8, 8);
    EXPECT_NEAR(chan(p, 0), 128, 1);
    // Blue moves from 200 towards 255 by 128/255 of the gap: 55 * 128 / 255 is 27 in integers,
    // giving 227. The tolerance of 1 covers rounding.
    EXPECT_NEAR(chan(p, 2), 200 + (55 * 128) / 255, 1);
}

TEST(GxRaster, BlendSubtractAndLogic) {
    setup2D();
    quad(0, 0, 4, 4, rgba(100, 100, 100));
    // Subtract takes the source from the frame buffer and stops at zero: 100 - 30 is 70, 100 - 150
    // is held to 0, and 100 - 0 stays 100. The top byte is masked off on both sides of the
    // comparison.
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    quad(0, 0, 4, 4, rgba(30, 150, 0));
    EXPECT_EQ(gxHostEfbPixel(1, 1) & 0xFFFFFF, rgba(70, 0, 100) & 0xFFFFFF);
    // In logic mode the last argument decides: GX_LO_CLEAR writes zero to all four channels
    // whatever the source. The blend modes above pass the same value without effect.
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    quad(0, 0, 4, 4, rgba(30, 150, 0));
    EXPECT_EQ(gxHostEfbPixel(1, 1), 0u);
}

// Adding (both blend factors one) on the specialised path gives the pixels of
// the table-driven one, for each kind of stage it takes, long rows and short.
TEST(GxRaster, AdditiveBlendAsTheGeneralPathAddsIt) {
    std::vector<u32> img(32 * 32);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 7) & 255, (i * 13) & 255, (i * 29) & 255, (i * 3) & 255);
    std::vector<u8> tex;
    GXTexObj obj;
    // Draws the whole scene anew; `general` changes only how the combiner is set, so any
    // difference between two results comes from the drawing path.
    auto render = [&](bool general) {
        gxHostSetRasterThreads(0);
        setup2D();
        makeTexture(&obj, tex, img.data(), 32, 32, GX_CLAMP);
        GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        // Overlapping bands, drawn before blending is on, give the sums a varied destination. They
        // end at row 299, so the first two rows of quads blend over colour and the third over
        // black.
        for (int i = 0; i < 8; ++i) quad(f32(i * 70), 0, f32(i * 70 + 90), 300, rgba(i * 30, 200 - i * 20, 90, 40 * i));
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        // From here a vertex also carries a texture coordinate, which has to be sent after its
        // position and colour.
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        const GXTevMode modes[] = {GX_PASSCLR, GX_MODULATE, GX_REPLACE};
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < 3; ++k) {
                // This must come before the hand-set colour operation, since it sets that
                // operation too and would overwrite it.
                GXSetTevOp(GX_TEVSTAGE0, modes[m]);
                // The same combiner, set by hand: the table-driven path draws it.
                if (general) GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                // The mode picks the column (x 30, 220 or 410) and k the row (y 20, 160 or 300).
                // The last row's quads are 12 pixels wide instead of 150, for the short spans.
                const f32 x0 = f32(30 + 190 * m), y0 = f32(20 + 140 * k), w = k == 2 ? 12.0f : 150.0f;
                const f32 xs[4] = {x0, x0 + w, x0 + w, x0}, ys[4] = {y0, y0, y0 + 120, y0 + 120};
                GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                for (int v = 0; v < 4; ++v) {
                    GXPosition3f32(xs[v], ys[v], -1);
                    // Gouraud on the first row of quads, one colour on the others.
                    const u8 c = k == 0 ? u8(60 * v + 20) : 140;
                    // Alpha is opaque in the middle row and half of c elsewhere, so it runs from
                    // 10 to 100 over the corners of the first row.
                    GXColor4u8(c, u8(255 - c), 200, k == 1 ? 255 : u8(c / 2));
                    // The first coordinate runs from -0.1 to 1.2, past both sides of the texture,
                    // so the clamped edges are sampled too.
                    GXTexCoord2f32(f32(v == 1 || v == 2) * 1.3f - 0.1f, f32(v >= 2) * 0.9f);
                }
                GXEnd();
            }
        std::vector<u32> out(640 * 480);
        gxHostReadEfb(0, 0, 640, 480, out.data(), nullptr);
        return out;
    };
    // The whole frame is compared pixel for pixel with no tolerance: the two paths must agree in
    // their rounding as well.
    const std::vector<u32> fast = render(false);
    EXPECT_EQ(fast, render(true));
    gxHostSetRasterThreads(4);
}

// Turning a silhouette over (source factor the inverse of the frame buffer's
// colour, destination zero) on the specialised path gives the pixels of the
// table-driven one, for each kind of stage it takes, long rows and short.
TEST(GxRaster, InverseColourBlendsAsTheGeneralPathFormThem) {
    struct Case {
        GXBlendFactor src, dst;
    } cases[] = {
        {GX_BL_INVDSTCLR, GX_BL_ZERO},
    };
    std::vector<u32> img(32 * 32);
    for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 7) & 255, (i * 13) & 255, (i * 29) & 255, (i * 3) & 255);
    std::vector<u8> tex;
    GXTexObj obj;
    for (const Case& c : cases) {
        // With `blended` false only the background bands are drawn, which gives a picture to show
        // that the quads change something.
        auto render = [&](bool general, bool blended) {
            gxHostSetRasterThreads(0);
            setup2D();
            makeTexture(&obj, tex, img.data(), 32, 32, GX_CLAMP);
            GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
            for (int i = 0; i < 8; ++i)
                quad(f32(i * 70), 0, f32(i * 70 + 90), 300, rgba(i * 30, 200 - i * 20, 90, 40 * i));
            if (blended) {
                // The result is source * (255 - destination) / 255. Over the first band's green of
                // 200, a source green of 115 becomes about 25; over black the source stays as it
                // is.
                GXSetBlendMode(GX_BM_BLEND, c.src, c.dst, GX_LO_CLEAR);
                GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
                GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
                GXSetNumTexGens(1);
                GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
                GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
                GXLoadTexObj(&obj, GX_TEXMAP0);
                const GXTevMode modes[] = {GX_PASSCLR, GX_MODULATE, GX_REPLACE};
                // The same grid as in the additive test: combiner modes across, shading, alpha and
                // width changing down the rows.
                for (int m = 0; m < 3; ++m)
                    for (int k = 0; k < 3; ++k) {
                        GXSetTevOp(GX_TEVSTAGE0, modes[m]);
                        // The same combiner, set by hand: the table-driven path draws it.
                        if (general)
                            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
                        const f32 x0 = f32(30 + 190 * m), y0 = f32(20 + 140 * k), w = k == 2 ? 12.0f : 150.0f;
                        const f32 xs[4] = {x0, x0 + w, x0 + w, x0}, ys[4] = {y0, y0, y0 + 120, y0 + 120};
                        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                        for (int v = 0; v < 4; ++v) {
                            GXPosition3f32(xs[v], ys[v], -1);
                            // Gouraud on the first row of quads, one colour on the others.
                            const u8 col = k == 0 ? u8(60 * v + 20) : 140;
                            GXColor4u8(col, u8(255 - col), 200, k == 1 ? 255 : u8(col / 2));
                            GXTexCoord2f32(f32(v == 1 || v == 2) * 1.3f - 0.1f, f32(v >= 2) * 0.9f);
                        }
                        GXEnd();
                    }
            }
            std::vector<u32> out(640 * 480);
            gxHostReadEfb(0, 0, 640, 480, out.data(), nullptr);
            return out;
        };
        const std::vector<u32> fast = render(false, true);
        EXPECT_EQ(fast, render(true, true)) << c.src << " " << c.dst;
        // Equality alone would also hold if neither path drew the quads, so the result must differ
        // from the bare background.
        EXPECT_NE(fast, render(false, false)) << c.src << " " << c.dst;
    }
    gxHostSetRasterThreads(4);
}

TEST(GxRaster, AlphaCompareDiscardsAndKeepsDepth) {
    setup2D();
    // With GX_ALWAYS and writing on, the depth test holds nothing back, so the alpha test alone
    // decides whether depth changes.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // The two comparisons are joined by AND and the second always passes, which leaves "alpha
    // above 100": 50 is discarded, 150 is drawn.
    GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0);
    quad(0, 0, 8, 8, rgba(255, 0, 0, 50), -100.0f);
    EXPECT_EQ(gxHostEfbPixel(4, 4), kBlack);
    EXPECT_EQ(gxHostEfbDepth(4, 4), 0xFFFFFFu);
    quad(0, 0, 8, 8, rgba(255, 0, 0, 150), -100.0f);
    EXPECT_EQ(gxHostEfbPixel(4, 4), rgba(255, 0, 0, 150));
}

TEST(GxRaster, ColourAndAlphaUpdateMasks) {
    setup2D();
    // Only alpha may change here, so the white quad leaves black with alpha 7. The second half
    // swaps the masks and must keep that 7 while the colour changes.
    GXSetColorUpdate(GX_FALSE);
    quad(0, 0, 4, 4, rgba(255, 255, 255, 7));
    EXPECT_EQ(gxHostEfbPixel(1, 1), rgba(0, 0, 0, 7));
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    quad(0, 0, 4, 4, rgba(9, 9, 9, 200));
    EXPECT_EQ(gxHostEfbPixel(1, 1), rgba(9, 9, 9, 7));
}

TEST(GxRaster, GouraudInterpolatesColour) {
    setup2D();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0, 0, -1), GXColor4u8(0, 0, 0, 255);
    GXPosition3f32(256, 0, -1), GXColor4u8(255, 0, 0, 255);
    GXPosition3f32(256, 4, -1), GXColor4u8(255, 0, 0, 255);
    GXPosition3f32(0, 4, -1), GXColor4u8(0, 0, 0, 255);
    GXEnd();
    // Colour is taken at the pixel's centre, half a pixel in: at x = 64 that is 64.5 * 255 / 256,
    // about 64. The last pixel reaches 254.5, not quite the corner's 255.
    for (int x : {0, 64, 128, 255}) EXPECT_NEAR(chan(gxHostEfbPixel(x, 2), 0), (x + 0.5) * 255 / 256, 1) << x;
}

// Linear fog over a perspective view: the fog share grows with eye distance.
TEST(GxRaster, LinearFogByDistance) {
    setup2D();
    Mtx44 proj;
    // The arguments are top, bottom, left, right, near and far. With the near plane at 1 and sides
    // at 1, the view at distance d spans -d to d, so a quad scaled by its distance fills the
    // screen.
    C_MTXFrustum(proj, 1, -1, -1, 1, 1, 100);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetFog(GX_FOG_LIN, 10.0f, 30.0f, 1.0f, 100.0f, GXColor{0, 0, 255, 255});
    GXSetScissor(316, 236, 8, 8);  // only the middle is looked at
    // The distances grow and nothing is cleared between them, so each quad has to replace the
    // nearer one drawn before it.
    for (f32 dist : {5.0f, 15.0f, 20.0f, 25.0f, 40.0f}) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (auto [x, y] : {std::pair{-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}}) {
            GXPosition3f32(x * dist, y * dist, -dist);
            GXColor4u8(255, 0, 0, 255);
        }
        GXEnd();
        // No fog up to 10, full fog from 30: distance 15 gives 0.25, so red is about 191 and blue
        // about 64. Distances 5 and 40 check the clamped ends.
        f32 f = std::clamp((dist - 10.0f) / 20.0f, 0.0f, 1.0f);
        u32 p = gxHostEfbPixel(320, 240);
        EXPECT_NEAR(chan(p, 0), 255 * (1 - f), 2) << dist;
        EXPECT_NEAR(chan(p, 2), 255 * f, 2) << dist;
    }
}

TEST(GxRaster, NearPlaneClipsWithoutArtefacts) {
    setup2D();
    Mtx44 proj;
    C_MTXFrustum(proj, 1, -1, -1, 1, 1, 100);
    GXSetProjection(proj, GX_PERSPECTIVE);
    // A floor running from behind the eye to far ahead.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // Two corners lie behind the eye, where w is negative. Dividing by it without clipping would
    // throw those floor points above the horizon.
    for (auto [x, z] : {std::pair{-50.f, 20.f}, {50.f, 20.f}, {50.f, -90.f}, {-50.f, -90.f}}) {
        GXPosition3f32(x, -2, z);
        GXColor4u8(0, 255, 0, 255);
    }
    GXEnd();
    // Below the horizon is floor, above it nothing.
    EXPECT_EQ(gxHostEfbPixel(320, 470), kGreen);
    EXPECT_EQ(gxHostEfbPixel(320, 100), kBlack);
}

TEST(GxRaster, IndexedFixedPointPositions) {
    setup2D();
    static const s16 pos[] = {10 * 4, 10 * 4, 0, 30 * 4, 10 * 4, 0, 30 * 4, 20 * 4, 0, 10 * 4, 20 * 4, 0};
    static const u8 col[] = {0, 0, 255, 255};
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    // Two fraction bits mean the stored numbers are quarters: 10 * 4 stands for 10.0.
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 2);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    // The strides are in bytes: three s16 make 6, and four u8 make 4. The four vertices share
    // colour entry 0.
    GXSetArray(GX_VA_POS, pos, 6);
    GXSetArray(GX_VA_CLR0, col, 4);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (u16 i = 0; i < 4; ++i) {
        GXPosition1x16(i);
        GXColor1x8(0);
    }
    GXEnd();
    EXPECT_EQ(countPixels(rgba(0, 0, 255)), 20 * 10);
}

TEST(GxRaster, LinesAndPointsDrawThinShapes) {
    setup2D();
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    // At y 10.5 the line runs through the centres of row 10, so from x 10 to 50 it covers 40
    // pixels of one row. The point below likewise sits on a pixel centre and covers one pixel.
    GXPosition3f32(10, 10.5f, -1), GXColor4u8(255, 0, 0, 255);
    GXPosition3f32(50, 10.5f, -1), GXColor4u8(255, 0, 0, 255);
    GXEnd();
    EXPECT_EQ(countPixels(kRed), 40);
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(100.5f, 100.5f, -1), GXColor4u8(0, 255, 0, 255);
    GXEnd();
    EXPECT_EQ(countPixels(kGreen), 1);
}

}  // namespace

namespace {

// Overlapping blended, textured and depth-tested triangles give the same
// frame buffer with or without worker threads.
TEST(GxRaster, WorkerThreadsGiveTheSamePicture) {
    auto render = [](int threads) {
        gxHostSetRasterThreads(threads);
        setup2D();
        std::vector<u32> img(16 * 16);
        for (u32 i = 0; i < img.size(); ++i) img[i] = rgba((i * 7) & 255, (i * 13) & 255, (i * 29) & 255, (i * 3) & 255);
        std::vector<u8> tex;
        GXTexObj obj;
        makeTexture(&obj, tex, img.data(), 16, 16, GX_REPEAT);
        GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        // Blending and the depth test make the result depend on draw order, so workers that finish
        // overlapping triangles out of order change the picture.
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        u32 seed = 12345;
        // The seed restarts in each render, so the scenes are identical. The shift drops the low
        // bits, which repeat after short periods in a generator of this kind.
        auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        // Enough state changes to fill the workers' tables of draw state more than once.
        for (int i = 0; i < 700; ++i) {
            f32 x = f32(rnd() % 600), y = f32(rnd() % 440), z = -f32(rnd() % 900 + 1);
            // Some draws need the table-driven path: fog, alpha test, two stages.
            GXSetFog(i % 7 == 0 ? GX_FOG_LIN : GX_FOG_NONE, 0, 1000, 0, 1000, GXColor{0, 90, 200, 255});
            GXSetAlphaCompare(i % 5 == 0 ? GX_GREATER : GX_ALWAYS, 60, GX_AOP_AND, GX_ALWAYS, 0);
            // The three special settings change at different rates and coincide at i = 0 and 385.
            // Stage 1 is set up each time but takes part only when two stages are on.
            GXSetNumTevStages(i % 11 == 0 ? 2 : 1);
            GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
            GXSetTevOp(GX_TEVSTAGE1, GX_BLEND);
            // Width and height can come out as 0, which gives a quad that covers nothing.
            texturedQuad(&obj, x, y, x + f32(rnd() % 120), y + f32(rnd() % 90), i % 2 ? GX_MODULATE : GX_REPLACE,
                         0, 0, 2, 2);
            quad(x + 10, y + 5, x + 40, y + 30, rgba(rnd() & 255, rnd() & 255, 40, rnd() & 255), z);
        }
        // Each step multiplies before adding, so the sum depends on where a value stands as well
        // as on the value; it wraps at 64 bits. These reads also wait for the workers, before the
        // texture goes out of scope.
        u64 sum = 0;
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
        return sum;
    };
    const u64 single = render(0);
    EXPECT_EQ(render(4), single);
    EXPECT_EQ(render(3), single);
    gxHostSetRasterThreads(4);
}

// Runs of textured quads in one draw state, more of them than the workers'
// queue holds, some to be clipped, broken by reads of the frame buffer (which
// wait for the workers), by lines (queued under a draw state of their own) and
// by a change of the number of workers: the same frame buffer as drawn on one thread.
TEST(GxRaster, QuadRunsInOneDrawStateGiveTheSamePicture) {
    // Takes one worker count per run. The number of entries also fixes how much is drawn, so only
    // lists of equal length give comparable sums.
    auto render = [](const std::vector<int>& workersOfRun) {
        gxHostSetRasterThreads(workersOfRun[0]);
        // No draw state is set after this, so the quads share the state that building the scene
        // leaves.
        const TexturedQuadScene scene;
        u32 seed = 777;
        auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        auto quads = [&](int n) {
            // The vertex count is 16 bits wide: 2000 quads make 8000 vertices, and 16383 quads
            // would be the most that fit.
            GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<u16>(4 * n));
            for (int i = 0; i < n; ++i) {
                const f32 x = f32(rnd() % 640), y = f32(rnd() % 480), w = f32(rnd() % 9 + 1), h = f32(rnd() % 9 + 1);
                // Now and then far out past the sides or in front of the near plane; some turned away.
                const f32 out = i % 97 == 0 ? 4000.0f : 0.0f, z = i % 89 == 0 ? 5.0f : -f32(rnd() % 900 + 1);
                const f32 xs[4] = {x - out, x + w, x + w, x - out}, ys[4] = {y, y, y + h, y + h};
                const u8 r = u8(rnd()), g = u8(rnd());
                for (int k = 0; k < 4; ++k) {
                    // Sending the corners backwards turns the quad's winding round, while position
                    // and texture coordinate still belong to the same corner.
                    const int c = i % 13 == 0 ? 3 - k : k;
                    GXPosition3f32(xs[c], ys[c], z);
                    GXColor4u8(r, g, u8(40 * k), 255);
                    GXTexCoord2f32(xs[c] / 16.0f, ys[c] / 16.0f);
                }
            }
            GXEnd();
        };
        u64 sum = 0;
        for (int workers : workersOfRun) {
            gxHostSetRasterThreads(workers);
            quads(2000);
            // This single read makes the drawing thread wait in the middle of the quads, and its
            // value joins the sum, so a read that came too early would show.
            sum = sum * 31 + gxHostEfbPixel(rnd() % 640, rnd() % 480);
            quads(2000);
            GXBegin(GX_LINES, GX_VTXFMT0, 2);
            for (int k = 0; k < 2; ++k) {
                // At -0.5 the line is nearer than the quads ahead of the eye, which start at -1.
                GXPosition3f32(f32(rnd() % 640), f32(rnd() % 480), -0.5f);
                GXColor4u8(255, 255, 255, 255);
                // The vertex layout still includes a texture coordinate, so the line's vertices
                // must send one too.
                GXTexCoord2f32(0, 0);
            }
            GXEnd();
        }
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px) sum = sum * 1000003u + gxHostEfbPixel(px, py) + gxHostEfbDepth(px, py);
        return sum;
    };
    const u64 single = render({0, 0, 0, 0, 0});
    // The last list turns the workers off and on again between runs, so queued work must be
    // finished whenever the count changes.
    for (const std::vector<int>& workers : {std::vector<int>{4, 4, 4, 4, 4}, {2, 2, 2, 2, 2}, {4, 0, 2, 0, 3}})
        EXPECT_EQ(render(workers), single) << workers[0] << workers[1] << workers[2];
    gxHostSetRasterThreads(4);
}

}  // namespace
