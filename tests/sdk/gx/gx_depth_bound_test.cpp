// The frame buffer's coarse depth bound: quads it leaves out must be exactly
// those whose every pixel fails the depth test, whatever wrote depth before.
// Each scene is drawn with the bound on and off and both frames compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/gx/gx_depth_tiles.h"
#include "tests/sdk/gx/gx_test_util.h"

using namespace gxtest;

namespace {

std::vector<u8> gTexels;
GXTexObj gTex;

// The 2D view of setup2D, its frame buffer cleared.
void depthView() {
    setup2D();
    patternTexture(&gTex, gTexels, 8, GX_REPEAT, true);
}

// Quads textured and modulated by their colour (on the caller's thread too
// drawn as quads, not as two triangles), or of their colour alone.
void textured(bool on) {
    if (on) {
        oneTextureStage(&gTex, GX_MODULATE);
    } else {
        GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }
}

// A grid of quads over [x0, x1) x [y0, y1), each w x h, at eye depth z; slope
// tilts each quad's depth along x and y (eye units over the quad), step
// varies it from quad to quad over eight depths as the benchmark's layers.
struct Layer {
    f32 x0, y0, x1, y1, w, h;
    f32 z, slope = 0, step = 0;
    GXCompare func = GX_LEQUAL;
    bool test = true, write = true;
    u32 colour = 0;
    bool textured = false;
};

// One quad of the corners (xs, ys) at eye depths zs, of one colour, textured by its positions or not.
void drawQuad(const f32 (&xs)[4], const f32 (&ys)[4], const f32 (&zs)[4], u32 colour, bool tex) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], zs[i]);
        GXColor1u32(__builtin_bswap32(colour));
        if (tex) GXTexCoord2f32(xs[i] / 5.0f, ys[i] / 7.0f);
    }
    GXEnd();
}

void drawLayer(const Layer& l) {
    GXSetZMode(l.test, l.func, l.write);
    textured(l.textured);
    int k = 0;
    for (f32 y = l.y0; y < l.y1; y += l.h)
        for (f32 x = l.x0; x < l.x1; x += l.w, ++k) {
            const f32 xs[4] = {x, x + l.w, x + l.w, x}, ys[4] = {y, y, y + l.h, y + l.h};
            const f32 z = l.z + l.step * static_cast<f32>(k % 8);
            const f32 zs[4] = {z, z - l.slope, z - 2 * l.slope, z - l.slope};
            drawQuad(xs, ys, zs, l.colour ? l.colour : rgba(k * 37 & 255, k * 11 & 255, 200), l.textured);
        }
}

// The eye depth (closer than z0, at most a few units of the depth buffer away)
// whose flat quad stores `target`, found by drawing probes.
f32 eyeZForDepth(f32 z0, u32 target) {
    auto depthAt = [](f32 z) {
        gxHostClearEfb(0, 0, 16, 16, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        textured(false);
        quad(0, 0, 16, 16, rgba(1, 2, 3), z);
        return gxHostEfbDepth(8, 8);
    };
    f32 z = z0;
    for (int i = 0; i < 4096 && depthAt(z) != target; ++i) z = depthAt(z) < target ? std::nextafter(z, -1e9f) : std::nextafter(z, 0.0f);
    EXPECT_EQ(depthAt(z), target);
    gxHostClearEfb(0, 0, 16, 16, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
    return z;
}

u32 depthOfEye(f32 z) {
    gxHostClearEfb(0, 0, 16, 16, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    textured(false);
    quad(0, 0, 16, 16, rgba(1, 2, 3), z);
    const u32 d = gxHostEfbDepth(8, 8);
    gxHostClearEfb(0, 0, 16, 16, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
    return d;
}

// A near layer of small quads at eight depths, over the whole frame and past its edges.
Layer nearLayer() {
    Layer l{-13.0f, -11.0f, 660.0f, 495.0f, 6.4f, 9.6f, -300.0f, 0.0f, -0.5f};
    l.textured = true;
    return l;
}
// A far layer that fails everywhere the near layer lies.
Layer farLayer(GXCompare func = GX_LEQUAL) {
    Layer l{-20.0f, -7.0f, 655.0f, 490.0f, 7.3f, 8.9f, -600.0f, 1.5f, -2.0f};
    l.func = func, l.textured = true;
    return l;
}

// The near layer, then the far one, which it hides but for cracks: the far
// layer's tests leave the bound worked out nearly everywhere, so a writer
// after it that fails to mark its tiles leaves them too low.
void nearThenHidden() {
    drawLayer(nearLayer());
    Layer far = farLayer();
    far.colour = rgba(250, 250, 0);
    drawLayer(far);
}

std::vector<u16> gXfb(640 * 528);
std::vector<u8> gTexCopy(640 * 528 * 4);

// The near and hidden layers, a texture copy of the box (x, y, w, h) in fmt
// that clears it, then the far layer again over the cleared depths.
void clearByTexCopyThenFar(u16 x, u16 y, u16 w, u16 h, u32 fmt) {
    nearThenHidden();
    GXSetCopyClear(GXColor{20, 20, 40, 255}, 0xFFFFFF);
    GXSetTexCopySrc(x, y, w, h);
    GXSetTexCopyDst(w, h, fmt, GX_FALSE);
    GXCopyTex(gTexCopy.data(), GX_TRUE);
    drawLayer(farLayer());
}

struct Case {
    const char* name;
    std::function<void()> draw;
    bool skips = true;  // the bound leaves quads out
};

// Raises the depth of a rectangle (not on tile edges) by each writer there is, between the layers.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"far behind, less-or-equal", [] { drawLayer(nearLayer()), drawLayer(farLayer()); }},
        {"far behind, less", [] { drawLayer(nearLayer()), drawLayer(farLayer(GX_LESS)); }},
        {"far behind, equal", [] { drawLayer(nearLayer()), drawLayer(farLayer(GX_EQUAL)); }},
        {"far behind, never", [] { drawLayer(nearLayer()), drawLayer(farLayer(GX_NEVER)); }},
        {"far behind, sloped near quads",
         [] {
             Layer n = nearLayer();
             n.slope = 40.0f;
             drawLayer(n), drawLayer(farLayer());
         }},
        {"same quads again at equal depths",
         [] {
             for (GXCompare f : {GX_LEQUAL, GX_EQUAL, GX_LESS}) {
                 Layer n = nearLayer();
                 n.slope = 3.0f;
                 drawLayer(n);
                 n.func = f, n.colour = rgba(9, 99, 199);
                 drawLayer(n);
                 gxHostClearEfb(0, 0, 640, 480, GXColor{0, 0, 0, 255}, 0xFFFFFF, true, true);
             }
             Layer n = nearLayer();
             drawLayer(n);
             n.func = GX_LEQUAL, n.colour = rgba(9, 99, 199);
             drawLayer(n);
         }},
        {"one unit behind, and equal",
         [] {
             // Depths whose stored units lie at all sorts of fractions of the exact ones.
             const f32 bases[] = {-400.0f, -401.3f, -402.7f, -123.45f, -777.7f, -55.5f, -900.1f, -250.25f};
             for (int b = 0; b < 8; ++b) {
                 const f32 same = bases[b], behind = eyeZForDepth(same, depthOfEye(same) + 1);
                 const f32 x0 = static_cast<f32>(b % 4) * 160.0f, y0 = static_cast<f32>(b / 4) * 120.0f;
                 for (GXCompare f : {GX_LEQUAL, GX_EQUAL, GX_LESS, GX_NEVER})
                     for (f32 z : {behind, same}) {
                         Layer n{x0, y0, x0 + 160.0f, y0 + 120.0f, 8.0f, 8.0f, same};
                         n.textured = true;
                         drawLayer(n);
                         Layer o{x0 - 3.0f, y0 - 5.0f, x0 + 163.0f, y0 + 125.0f, 5.0f, 7.0f, z};
                         o.func = f, o.textured = true, o.colour = rgba(f * 40, 200, z == same ? 50 : 150);
                         drawLayer(o);
                     }
             }
         }},
        {"raised by an always-passing layer",
         [] {
             nearThenHidden();
             drawLayer(Layer{101, 57, 203, 150, 10.0f, 9.0f, -800.0f, 0, 0, GX_ALWAYS});
             drawLayer(farLayer());
         }},
        {"raised by quads between pixel edges",
         [] {
             nearThenHidden();
             drawLayer(Layer{100.7f, 56.6f, 210.0f, 150.0f, 10.3f, 9.1f, -800.0f, 0, 0, GX_ALWAYS});
             drawLayer(farLayer());
         }},
        {"raised by narrow quads ending on a tile's first column",
         [] {
             nearThenHidden();
             for (int j = 1; j < 40; ++j) {
                 const f32 x = 16.0f * static_cast<f32>(j) - 1.4f;
                 drawLayer(Layer{x, 30.0f, x + 2.0f, 450.0f, 2.0f, 9.0f, -800.0f, 0, 0, GX_ALWAYS});
             }
             drawLayer(farLayer());
         }},
        {"raised by a greater layer",
         [] {
             nearThenHidden();
             drawLayer(Layer{301, 97, 403, 250, 11.0f, 7.0f, -800.0f, 0, 0, GX_GREATER});
             drawLayer(farLayer());
         }},
        {"raised by a not-equal layer, and by a greater-or-equal one",
         [] {
             nearThenHidden();
             drawLayer(Layer{33, 21, 101, 95, 11.0f, 7.0f, -800.0f, 0, 0, GX_NEQUAL});
             drawLayer(Layer{401, 301, 455, 389, 9.0f, 7.0f, -800.0f, 0, 0, GX_GEQUAL});
             drawLayer(farLayer());
         }},
        {"updated with the test off",
         [] {
             nearThenHidden();
             Layer l{101, 57, 203, 150, 10.0f, 9.0f, -800.0f};
             l.test = false;
             drawLayer(l);
             drawLayer(farLayer());
         }},
        {"raised by a host depth clear",
         [] {
             nearThenHidden();
             gxHostClearEfb(101, 57, 103, 93, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
             drawLayer(farLayer());
         }},
        {"a host colour clear leaves depth",
         [] {
             nearThenHidden();
             gxHostClearEfb(101, 57, 103, 93, GXColor{0, 90, 0, 255}, 0xFFFFFF, true, false);
             drawLayer(farLayer());
         }},
        {"raised by a host write",
         [] {
             nearThenHidden();
             std::vector<u32> colour(77 * 51, rgba(1, 2, 3)), depth(77 * 51);
             for (size_t i = 0; i < depth.size(); ++i) depth[i] = i % 3 ? 0xFFFFFF : 0x123456;
             gxHostWriteEfb(-5, 403, 77, 51, colour.data(), depth.data());
             gxHostWriteEfb(599, 141, 77, 51, colour.data(), depth.data());
             gxHostWriteEfb(250, 250, 77, 51, colour.data(), nullptr);
             drawLayer(farLayer());
         }},
        {"raised by a display copy's clear",
         [] {
             nearThenHidden();
             GXSetCopyClear(GXColor{20, 20, 40, 255}, 0xFFFFFF);
             GXSetDispCopySrc(96, 101, 322, 203);
             GXSetDispCopyDst(322, 203);
             GXCopyDisp(gXfb.data(), GX_TRUE);
             drawLayer(farLayer());
         }},
        {"raised by a filtered display copy's clear",
         [] {
             nearThenHidden();
             const u8 filter[7] = {4, 8, 12, 16, 12, 8, 4};
             u8 pattern[12][2] = {};
             GXSetCopyFilter(GX_FALSE, pattern, GX_TRUE, filter);
             GXSetCopyClear(GXColor{20, 20, 40, 255}, 0xFFF000);
             GXSetDispCopySrc(0, 37, 640, 203);
             GXSetDispCopyDst(640, 203);
             GXCopyDisp(gXfb.data(), GX_TRUE);
             drawLayer(farLayer());
         }},
        {"raised by the clear of a display copy filtered by heavy weights",
         [] {
             nearThenHidden();
             const u8 filter[7] = {63, 63, 63, 63, 63, 63, 63};
             u8 pattern[12][2] = {};
             GXSetCopyFilter(GX_FALSE, pattern, GX_TRUE, filter);
             GXSetCopyClear(GXColor{20, 20, 40, 255}, 0xFFFFFF);
             GXSetDispCopySrc(98, 41, 203, 131);
             GXSetDispCopyDst(203, 131);
             GXCopyDisp(gXfb.data(), GX_TRUE);
             drawLayer(farLayer());
         }},
        {"raised by an indexed texture copy's clear",
         [] { clearByTexCopyThenFar(198, 141, 64, 48, GX_TF_C8); }},
        {"raised by a texture copy's clear",
         [] { clearByTexCopyThenFar(98, 41, 128, 112, GX_TF_RGBA8); }},
        {"raised by a depth texture copy's clear",
         [] { clearByTexCopyThenFar(370, 203, 64, 96, GX_TF_Z24X8); }},
        {"raised by a reset",
         [] {
             nearThenHidden();
             depthView();
             drawLayer(farLayer());
         },
         false},
        {"a scissor box",
         [] {
             nearThenHidden();
             GXSetScissor(37, 59, 301, 211);
             drawLayer(Layer{101, 57, 403, 350, 10.0f, 9.0f, -800.0f, 0, 0, GX_ALWAYS});
             GXSetScissor(0, 0, 640, 480);
             drawLayer(farLayer());
         }},
        {"quads across band edges",
         [] {
             nearThenHidden();
             // Rows 58..62 and 118..122 (bands of 20, 40 and 60 rows) and the frame's last rows.
             for (f32 y : {18.5f, 38.5f, 58.5f, 118.5f, 238.5f, 476.5f})
                 drawLayer(Layer{3, y, 630, y + 4.0f, 23.0f, 4.0f, -800.0f, 0, 0, GX_ALWAYS});
             drawLayer(farLayer());
         }},
        {"tiny and degenerate quads",
         [] {
             nearThenHidden();
             drawLayer(Layer{101, 57, 203, 150, 0.3f, 0.7f, -800.0f, 0, 0, GX_ALWAYS});
             drawLayer(Layer{301, 57, 303, 150, 0.0f + 1e-3f, 3.0f, -800.0f, 0, 0, GX_ALWAYS});
             // Quads whose halves have no area: corners on one line, or all in one place.
             GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
             textured(false);
             for (f32 x = 401.0f; x < 460.0f; x += 3.5f) {
                 const f32 xs[4] = {x, x + 5.0f, x + 5.0f, x}, ys[4] = {60.5f, 60.5f, 60.5f, 60.5f};
                 const f32 ps[4] = {x, x, x, x}, qs[4] = {70.5f, 70.5f, 70.5f, 70.5f};
                 for (const f32* q : {xs, ps}) {
                     GXBegin(GX_QUADS, GX_VTXFMT0, 4);
                     for (int i = 0; i < 4; ++i) {
                         GXPosition3f32(q[i], q == xs ? ys[i] : qs[i], -800.0f);
                         GXColor1u32(__builtin_bswap32(rgba(255, 0, 0)));
                     }
                     GXEnd();
                 }
             }
             drawLayer(farLayer());
             Layer far = farLayer();
             far.colour = rgba(0, 255, 0);
             far.w = 0.6f, far.h = 0.9f, far.x0 = 95.0f, far.x1 = 210.0f, far.y0 = 50.0f, far.y1 = 120.0f;
             drawLayer(far);
             far.w = 1e-3f, far.h = 5.0f, far.x0 = 299.0f, far.x1 = 305.0f;
             drawLayer(far);
         }},
        {"quads crossing the near plane and off the frame",
         [] {
             nearThenHidden();
             Layer l{-80, -60, 720, 540, 160.0f, 120.0f, -0.5f, -5.0f, 0, GX_ALWAYS};
             drawLayer(l);
             drawLayer(farLayer());
         }},
        {"depth-only clear before the next frame",
         [] {
             for (int frame = 0; frame < 3; ++frame) {
                 gxHostClearEfb(0, 0, 640, 480, GXColor{0, 0, 0, 255}, 0xFFFFFF, false, true);
                 drawLayer(nearLayer());
                 drawLayer(farLayer());
             }
         }},
    };
    return all;
}

TEST(GxDepthBound, ScenesDrawTheSameWithTheBoundOnAndOff) {
    for (const Case& c : cases())
        for (int threads : {0, 1, 4, 3}) {
            gxHostSetRasterThreads(threads);
            std::vector<u32> frame[2];
            u64 skipped = 0;
            for (int on = 0; on < 2; ++on) {
                gxi::setDepthBound(on != 0);
                depthView();
                const u64 before = gxi::depthBoundSkips();
                c.draw();
                frame[on] = frameColourAndDepth();
                skipped = gxi::depthBoundSkips() - before;
            }
            EXPECT_TRUE(frame[0] == frame[1]) << c.name << ", " << threads << " workers";
            if (c.skips) {
                EXPECT_GT(skipped, 0u) << c.name << ", " << threads << " workers";
            }
        }
    gxi::setDepthBound(true);
    gxHostSetRasterThreads(4);
}

// A box of pixels a quad covers.
struct Box {
    f32 x0, y0, x1, y1;
};

// One textured quad over the box at eye depth z.
void drawTexturedBox(const Box& b, f32 z) {
    Layer l{b.x0, b.y0, b.x1, b.y1, b.x1 - b.x0, b.y1 - b.y0, z};
    l.textured = true;
    drawLayer(l);
}

// A far quad [8, 40) x [farTop, 72) under a nearer one over the rows [0,
// nearBottom) of the whole width: the rows of its halves above the first tile
// row not wholly behind the near quad are left out before they are walked,
// the rest drawn as before.
// Draws drawNear, then drawFar with the bound off and on, for each number of
// workers: the frames are the same either way and the same as the caller's
// thread's alone, and drawFar leaves out `quads` whole quads and `left` rows
// on the caller's thread (workers count the rows above their own bands too,
// and leave out a quad where their own rows of it all fail, so in these
// scenes at least as many; where `sliced` is given, its quads and rows
// exactly).
template <class Near, class Far>
void expectRowsLeftOut(const char* name, std::initializer_list<int> workers, u64 quads, u64 left, Near drawNear,
                       Far drawFar, std::optional<std::pair<u64, u64>> sliced = std::nullopt) {
    std::vector<u32> alone;  // the frame the caller's thread draws by itself
    for (int threads : workers) {
        gxHostSetRasterThreads(threads);
        std::vector<u32> frame[2];
        u64 counted = 0, skipped = 0;
        for (int on = 0; on < 2; ++on) {
            gxi::setDepthBound(on != 0);
            depthView();
            drawNear();
            const u64 before = gxi::depthBoundRowsLeft(), skipsBefore = gxi::depthBoundSkips();
            drawFar();
            frame[on] = frameColourAndDepth();
            counted = gxi::depthBoundRowsLeft() - before, skipped = gxi::depthBoundSkips() - skipsBefore;
        }
        EXPECT_TRUE(frame[0] == frame[1]) << name << ", " << threads << " workers";
        if (threads == 0) alone = frame[1];
        EXPECT_TRUE(frame[1] == alone) << name << ", " << threads << " workers";
        if (threads == 0) {
            EXPECT_EQ(skipped, quads) << name;
            EXPECT_EQ(counted, left) << name;
        } else if (sliced) {
            EXPECT_EQ(skipped, sliced->first) << name << ", " << threads << " workers";
            EXPECT_EQ(counted, sliced->second) << name << ", " << threads << " workers";
        } else {
            EXPECT_GE(skipped, quads) << name << ", " << threads << " workers";
            EXPECT_GE(counted, left) << name << ", " << threads << " workers";
        }
    }
    gxi::setDepthBound(true);
}

TEST(GxDepthBound, RowsAboveTheFirstOpenTileRowAreLeftOut) {
    struct Row {
        const char* name;
        f32 nearBottom, farTop, farZ;
        u64 left;  // rows left out on the caller's thread, both halves
    };
    const Row rows[] = {
        {"near over whole tile rows", 40.0f, 8.0f, -500.0f, 2 * 32},
        {"near ending inside a tile row", 42.0f, 8.0f, -500.0f, 2 * 32},
        {"near ending two rows short of a tile row", 38.0f, 8.0f, -500.0f, 2 * 28},
        {"far starting inside a tile row", 40.0f, 10.0f, -500.0f, 2 * 30},
        {"far at the near depth passes", 40.0f, 8.0f, -100.0f, 0},
        {"no near quad", 0.0f, 8.0f, -500.0f, 0},
    };
    for (const Row& r : rows) {
        expectRowsLeftOut(
            r.name, {0, 1, 2, 4}, 0, r.left,
            [&] {
                if (r.nearBottom > 0) drawLayer(Layer{0, 0, 640, r.nearBottom, 640, r.nearBottom, -100.0f});
            },
            [&] {
                drawTexturedBox({8, r.farTop, 40, 72}, r.farZ);
            });
    }
    gxHostSetRasterThreads(4);
}

// The near quad over the rows [0, 12), then one over each box given.
void drawNearBoxes(const std::vector<Box>& boxes) {
    drawLayer(Layer{0, 0, 640, 12, 640, 12, -100.0f});
    for (const Box& b : boxes) drawLayer(Layer{b.x0, b.y0, b.x1, b.y1, b.x1 - b.x0, b.y1 - b.y0, -100.0f});
}

// A narrow far quad [8, x1) x [8, 40) (its halves drawn by the lane routines)
// under nearer quads over the rows [0, 12) and the boxes given: its halves'
// rows above the first open tile row are left out before they are walked,
// and of the others those whose stored depths all lie in front of it after.
// The halves are split along the diagonal, so a one-pixel column left open
// keeps each half's rows that reach it. The frame is the one drawn without
// the bound, for any number of workers.
TEST(GxDepthBound, RowsWhoseDepthsAllLieInFrontAreLeftOut) {
    struct Row {
        const char* name;
        std::vector<Box> near;
        f32 farX1, farZ;
        u64 left;  // rows left out on the caller's thread, both halves
    };
    // The upper right half's box runs to row 40, whose pixels' centres lie below the quad: where rows
    // of the quad's last ones are open it is left out before the walk (the last + 1 of each count).
    const Row rows[] = {
        // Rows 8..11 above (four a half), then the rows 24..31 of both halves.
        {"a band of rows", {{0, 24, 640, 32}}, 16.0f, -500.0f, 8 + 16 + 1},
        // The rows from 24 down left out before they are walked, as many as each half's rows run:
        // to its box's last row 40 (the upper right one) and to the bottom edge (the lower left one).
        {"every row from the band down", {{0, 24, 640, 480}}, 16.0f, -500.0f, 8 + 17 + 16},
        // Column 13: the upper right half reaches it down to row 29, the lower left one from row 30.
        {"one column open", {{0, 12, 13, 480}, {14, 12, 640, 480}}, 16.0f, -500.0f, 8 + 8 + 18 + 1},
        {"rows wider than eight pixels", {{0, 24, 640, 32}}, 20.0f, -500.0f, 8 + 16 + 1},
        // Column 18, past a row's eighth pixel: the halves meet it at rows 35 and 36.
        {"one column open past eight pixels", {{0, 12, 18, 480}, {19, 12, 640, 480}}, 20.0f, -500.0f, 8 + 3 + 24 + 1},
        {"far at the near depth passes", {{0, 24, 640, 32}}, 16.0f, -100.0f, 0},
    };
    for (const Row& r : rows) {
        expectRowsLeftOut(
            r.name, {0, 2, 3, 4}, 0, r.left,
            [&] { drawNearBoxes(r.near); },
            [&] {
                drawTexturedBox({8, 8, r.farX1, 40}, r.farZ);
            });
    }
    gxHostSetRasterThreads(4);
}

// Narrow far quads whose halves' rows have two bounds on one side (diamonds
// and slanted ones, their rows' ends in every set of four) under the nearer
// quads over the rows [0, 12) and the boxes given: the rows whose stored
// depths all lie in front of a half's bound are left out, of halves of each
// shape, as for quads along the rows.
TEST(GxDepthBound, RowsInFrontAreLeftOutOfHalvesOfEveryShape) {
    struct Row {
        const char* name;
        std::vector<Box> near;
        u64 quads, left;  // left out on the caller's thread: whole quads, rows
    };
    const Row rows[] = {
        // (The rows of the halves' boxes past the quads' pixels' centres are left out before the walks.)
        {"a band of rows", {{0, 24, 640, 31}}, 0, 168},
        // Column 58: the second diamond's right half reaches it on three rows, past their eighth pixel;
        // the other quads' tiles all lie in front.
        {"one column open past eight pixels", {{0, 12, 58, 480}, {59, 12, 640, 480}}, 11, 51},
        // (The rows below the last open one counted as the halves' rows run, before they are walked.)
        {"every row from the band down", {{0, 23, 640, 480}}, 0, 276},
        {"nothing in front but the rows above", {}, 0, 42},
    };
    for (const Row& r : rows) {
        expectRowsLeftOut(
            r.name, {0, 2, 3, 4}, r.quads, r.left,
            [&] { drawNearBoxes(r.near); },
            [&] {
                GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
                textured(true);
                const f32 zs[4] = {-500.0f, -501.0f, -502.0f, -501.0f};
                for (int k = 0; k < 6; ++k) {
                    // Diamonds 28 pixels across (halves 14 wide), their middles a fifth of a pixel further on each time.
                    const f32 cx = 16.0f + 30.2f * static_cast<f32>(k), cy = 22.3f + 1.7f * static_cast<f32>(k);
                    const f32 dx[4] = {cx, cx + 14.0f, cx, cx - 14.0f}, dy[4] = {cy - 14.0f, cy, cy + 14.0f, cy};
                    drawQuad(dx, dy, zs, rgba(200, 40 * k, 90), true);
                    // Slanted quads 5 pixels wide, leaning 6 pixels over 25 rows.
                    const f32 x = 200.0f + 13.0f * static_cast<f32>(k), y = 9.5f + 0.25f * static_cast<f32>(k);
                    const f32 sx[4] = {x, x + 5.0f, x + 11.0f, x + 6.0f}, sy[4] = {y, y, y + 25.0f, y + 25.0f};
                    drawQuad(sx, sy, zs, rgba(40 * k, 200, 90), true);
                }
            });
    }
    gxHostSetRasterThreads(4);
}

// A narrow far quad (its pixels' centres at most 16 to a row) under nearer
// quads over the rows [0, 12) and the boxes given, whose tiles are open: the
// stored depths of the pixels whose centres lie in its corners' box are read
// row by row, and the rows above the first one with a depth not in front and
// below the last are left out before its halves are placed; where there is
// none the quad is left out whole. An open pixel outside it in a tile it
// shares keeps nothing. Wider quads keep to the tiles.
TEST(GxDepthBound, RowsOutsideTheOpenRowsOfANarrowBoxAreLeftOut) {
    struct Row {
        const char* name;
        std::vector<Box> near;
        Box far;
        u64 quads, left;  // left out on the caller's thread: whole quads, rows of both halves
    };
    // The far quads' right ends and bottoms lie on pixels' edges: the pixels' centres of [9, 16) x [16, 38)
    // are columns 9..15 and rows 16..37, and the upper right half's box runs to row 38.
    const Row rows[] = {
        {"a column open left of the box", {{0, 12, 8, 480}, {9, 12, 640, 480}}, {9, 16, 16, 38}, 1, 0},
        {"a column open right of the box", {{0, 12, 16, 480}, {17, 12, 640, 480}}, {9, 16, 16, 38}, 1, 0},
        {"a row open below the box", {{0, 12, 640, 38}, {0, 39, 640, 480}}, {9, 16, 16, 38}, 1, 0},
        // Rows 16..23 above (eight a half), rows 28..38 of the upper right half's and 28..37 of the lower left one's.
        {"rows open inside the box", {{0, 12, 640, 24}, {0, 28, 640, 480}}, {9, 16, 16, 38}, 0, 8 + 8 + 11 + 10},
        {"a column open left of a box wider than eight pixels", {{0, 12, 8, 480}, {9, 12, 640, 480}},
         {9, 16, 25, 38}, 1, 0},
        // The upper right half's row 38 below the last open row.
        {"a column open inside a box wider than eight pixels", {{0, 12, 22, 480}, {23, 12, 640, 480}},
         {9, 16, 25, 38}, 0, 1},
        {"rows open inside a box wider than eight pixels", {{0, 12, 640, 24}, {0, 28, 640, 480}}, {9, 16, 25, 38},
         0, 8 + 8 + 11 + 10},
        // Only the tiles: the rows above the first open tile row.
        {"a column open left of a box wider than a lane row", {{0, 12, 8, 480}, {9, 12, 640, 480}},
         {9, 16, 26, 38}, 0, 0},
        {"rows open inside a box wider than a lane row", {{0, 12, 640, 24}, {0, 28, 640, 480}}, {9, 16, 26, 38},
         0, 8 + 8},
    };
    for (const Row& r : rows) {
        expectRowsLeftOut(
            r.name, {0, 2, 3, 4}, r.quads, r.left,
            [&] { drawNearBoxes(r.near); },
            [&] { drawTexturedBox(r.far, -500.0f); });
    }
    gxHostSetRasterThreads(4);
}

// Workers draw a quad's rows in 20-row units, each of its slice (the same
// slices for any number of workers). A far quad [8, 16) x [y0, y1) under
// nearer quads over the rows [0, 12) and the boxes given: where its first
// rows lie in another slice's unit, a slice reads the depth bound's cheap
// sign on its own first rows, and leaves the quad in at once where that is
// open. The frames are the same for any number of workers.
TEST(GxDepthBound, ASliceReadsTheSignOnItsOwnFirstRows) {
    struct Row {
        const char* name;
        std::vector<Box> near;
        f32 y0, y1;
        u64 quads, left, slicedQuads, slicedLeft;  // left out: on the caller's thread alone, in slices
    };
    // Each count of rows left out by a quad ending at y1 holds its upper right half's last box row, y1.
    const Row rows[] = {
        // The caller's thread: rows 16..19 above. In slices the first unit's rows are all hidden, and the
        // second's sign (row 23) is open: nothing left out there.
        {"open from the second unit", {{0, 12, 640, 20}}, 16.0f, 30.0f, 0, 8 + 1, 1, 0},
        // The second unit's sign lies in front: its rows above the first open one, 24, left out as on the
        // caller's thread (rows 16..23 of both halves, those of the first unit too).
        {"open from inside the second unit", {{0, 12, 640, 24}}, 16.0f, 30.0f, 0, 16 + 1, 1, 16 + 1},
        // All in the second unit: its first rows are the quad's own.
        {"within one unit", {{0, 12, 640, 26}}, 22.0f, 34.0f, 0, 8 + 1, 0, 8 + 1},
    };
    for (const Row& r : rows)
        expectRowsLeftOut(
            r.name, {0, 2, 3, 4}, r.quads, r.left, [&] { drawNearBoxes(r.near); },
            [&] { drawTexturedBox({8, r.y0, 16, r.y1}, -500.0f); }, std::pair{r.slicedQuads, r.slicedLeft});
    gxHostSetRasterThreads(4);
}

// Rows under a compare that only lowers depths leave their tiles' bounds as
// they were, above the new depths but loose: a test must work each tile it
// finds above out again, so the far layer after a lowering layer leaves out
// exactly the quads and rows a bound worked out afresh does (and draws the
// frame drawn without the bound).
TEST(GxDepthBound, LoweredDepthsLeaveOutWhatAFreshBoundDoes) {
    struct Lowering {
        const char* name;
        GXCompare func;
        f32 x0, y0, x1, y1, z;
    };
    const Lowering cases[] = {
        {"less-or-equal over the middle", GX_LEQUAL, 101, 57, 403, 350, -250.0f},
        {"less at the right edge", GX_LESS, 590, 0, 660, 480, -250.0f},
        {"equal over the near depths", GX_EQUAL, 33, 21, 301, 211, -300.0f},
        {"never", GX_NEVER, 33, 21, 301, 211, -250.0f},
        {"less-or-equal, hidden itself", GX_LEQUAL, 101, 57, 403, 350, -500.0f},
    };
    for (const Lowering& c : cases)
        for (int threads : {0, 1, 4}) {
            gxHostSetRasterThreads(threads);
            auto draw = [&](bool on, bool fresh, u64* skips, u64* rows) {
                gxi::setDepthBound(on);
                depthView();
                drawLayer(nearLayer());
                Layer l{c.x0, c.y0, c.x1, c.y1, 10.3f, 9.1f, c.z, 0, 0, c.func};
                l.colour = rgba(40, 90, 140);
                drawLayer(l);
                if (fresh) {
                    gxi::depthBoundSkips();  // waits for the drawing
                    gxi::staleAllDepthTiles();
                }
                const u64 skipsBefore = gxi::depthBoundSkips(), rowsBefore = gxi::depthBoundRowsLeft();
                drawLayer(farLayer());
                *skips = gxi::depthBoundSkips() - skipsBefore, *rows = gxi::depthBoundRowsLeft() - rowsBefore;
                return frameColourAndDepth();
            };
            u64 skips[3], rows[3];
            const std::vector<u32> loose = draw(true, false, &skips[0], &rows[0]);
            const std::vector<u32> fresh = draw(true, true, &skips[1], &rows[1]);
            const std::vector<u32> off = draw(false, false, &skips[2], &rows[2]);
            EXPECT_TRUE(loose == off) << c.name << ", " << threads << " workers";
            EXPECT_TRUE(fresh == off) << c.name << ", " << threads << " workers";
            EXPECT_EQ(skips[0], skips[1]) << c.name << ", " << threads << " workers";
            EXPECT_EQ(rows[0], rows[1]) << c.name << ", " << threads << " workers";
            EXPECT_GT(skips[0], 1000u) << c.name << ", " << threads << " workers";
            EXPECT_EQ(skips[2], 0u) << c.name << ", " << threads << " workers";
        }
    gxi::setDepthBound(true);
    gxHostSetRasterThreads(4);
}

}  // namespace
