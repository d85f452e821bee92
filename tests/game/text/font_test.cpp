#include <gtest/gtest.h>

#include <cstring>

#include "game/font/xFont.h"
#include "game/font/xFontData.h"
#include "sdk/rw/rw.h"
#include "text_env.h"

namespace {

using namespace xfont_detail;

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { textenv::UseFonts(); }
};

xfont Font(uint32_t id, float w = 0.1f, float h = 0.1f, float space = 0.0f) {
    return xfont::create(id, w, h, space, iColor_tag{255, 255, 255, 255}, screen_bounds);
}

TEST_F(Fonts, EveryBuiltInFontIsBuiltFromItsSheet) {
    ASSERT_EQ(xfont_count(), 4u);
    // The sheet's glyphs, plus the space and newline glyphs added when a sheet has none.
    const uint32_t glyphs[4] = {71 + 2, 116 + 2, 54 + 2, 11 + 2};
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_NE(font(i), nullptr);
        EXPECT_EQ(font(i)->glyph_count, glyphs[i]) << i;
        EXPECT_NE(xfont_raster(i), nullptr);
    }
    EXPECT_EQ(xfont_raster(4), nullptr);
    // Measured at start-up: the baseline most glyphs share and each glyph's ink.
    EXPECT_GT(default_font_assets[1].baseline, 10);
    EXPECT_LE(default_font_assets[1].baseline, 22);
    const font_asset& a = default_font_assets[1];
    const int W = int(std::strchr(a.char_set, 'W') - a.char_set), I = int(std::strchr(a.char_set, 'l') - a.char_set);
    EXPECT_GT(a.char_pos[W].size, a.char_pos[I].size);
}

TEST_F(Fonts, AFixedWidthFontIgnoresTheInk) {
    // Font 2 is fixed width: every glyph is a full cell, whatever its ink.
    const xfont f = Font(2);
    EXPECT_FLOAT_EQ(f.bounds('I').w, 0.1f);
    EXPECT_FLOAT_EQ(f.bounds('W').w, 0.1f);
    EXPECT_FLOAT_EQ(f.bounds(' ').w, 0.1f);  // no space on the sheet: a full cell
    const xfont g = Font(1);
    EXPECT_LT(g.bounds('I').w, g.bounds('W').w);
}

TEST_F(Fonts, CaseFoldingAndAddedGlyphs) {
    struct Case {
        uint32_t font;
        char a, b;
    } same[] = {{0, 'a', 'A'}, {0, 'z', 'Z'}, {2, 'q', 'Q'}};
    for (const Case& c : same) {
        const font_data& f = *font(c.font);
        EXPECT_EQ(glyph(f, c.a), glyph(f, c.b)) << c.font << c.a;
        EXPECT_NE(glyph(f, c.a), kNoGlyph);
    }
    // Font 1 has both cases, each its own glyph.
    EXPECT_NE(glyph(*font(1), 'a'), glyph(*font(1), 'A'));
    // A space takes half a cell in a proportional font; a newline nothing.
    EXPECT_FLOAT_EQ(Font(1).bounds(' ').w, 0.05f);
    EXPECT_FLOAT_EQ(Font(1).bounds('\n').w, 0.0f);
    EXPECT_FLOAT_EQ(Font(1).bounds('\n').h, 0.1f);
    // A character the font lacks takes no room.
    const basic_rect<float> none = Font(3).bounds('A');
    EXPECT_EQ(none.w, 0.0f);
    EXPECT_EQ(none.h, 0.0f);
}

TEST_F(Fonts, MeasuringText) {
    const xfont f = Font(1, 0.1f, 0.1f, 0.01f);
    const basic_rect<float> empty = f.bounds("");
    EXPECT_EQ(empty.w, 0.0f);  // no trailing space taken off
    EXPECT_FLOAT_EQ(empty.h, 0.1f);
    const float a = f.bounds('A').w, b = f.bounds('B').w;
    EXPECT_FLOAT_EQ(f.bounds("AB").w, a + 0.01f + b);
    // Stops before the character that would pass the width.
    size_t n = 0;
    const basic_rect<float> cut = f.bounds("ABAB", 4, a + b + 0.015f, n);
    EXPECT_EQ(n, 2u);
    EXPECT_FLOAT_EQ(cut.w, a + 0.01f + b);
    // Counts stop at the count and at NUL.
    f.bounds("AB\0B", 10, 1e30f, n);
    EXPECT_EQ(n, 2u);
}

TEST(FontClip, APartlyClippedGlyphKeepsItsTextureMapping) {
    const basic_rect<float> clip{0.0f, 0.0f, 0.5f, 0.5f};
    basic_rect<float> dst{0.4f, 0.3f, 0.2f, 0.4f}, src{0.0f, 0.0f, 1.0f, 1.0f};
    clip.clip(dst, src);
    EXPECT_FLOAT_EQ(dst.w, 0.1f);
    EXPECT_FLOAT_EQ(dst.h, 0.2f);
    EXPECT_FLOAT_EQ(src.w, 0.5f);
    EXPECT_FLOAT_EQ(src.h, 0.5f);
    basic_rect<float> left{-0.1f, 0.0f, 0.2f, 0.2f}, lsrc{0.2f, 0.0f, 0.4f, 1.0f};
    clip.clip(left, lsrc);
    EXPECT_FLOAT_EQ(left.x, 0.0f);
    EXPECT_FLOAT_EQ(lsrc.x, 0.4f);
    EXPECT_FLOAT_EQ(lsrc.w, 0.2f);
}

TEST_F(Fonts, TheBatchFlushesBeforeTheQuadThatWouldNotFit) {
    const xfont f = Font(1, 0.01f, 0.02f);
    f.start_render();
    uint32_t n = 0;
    f.irender("ABCDEFGHIJKLMNOPQRST", 0.1f, 0.1f);  // 20 glyphs: 120 vertices, still held
    xfont_pending_vertices(&n);
    EXPECT_EQ(n, 120u);
    f.irender("U", 0.5f, 0.1f);  // the 121st vertex: the full batch is drawn first
    const RwIm2DVertex* v = xfont_pending_vertices(&n);
    EXPECT_EQ(n, 6u);
    EXPECT_FLOAT_EQ(v[0].x, 0.5f * 640.0f);
    EXPECT_FLOAT_EQ(v[1].y - v[0].y, 0.02f * 528.0f * font(1)->dstfrac[glyph(*font(1), 'U')].y);
    f.stop_render();
    xfont_pending_vertices(&n);
    EXPECT_EQ(n, 0u);
}

TEST_F(Fonts, GlyphsOutsideTheClipAddNothing) {
    xfont f = Font(1, 0.05f, 0.05f);
    f.clip = {0.0f, 0.0f, 0.2f, 0.2f};
    f.start_render();
    f.irender("AB", 0.5f, 0.5f);
    uint32_t n = 0;
    xfont_pending_vertices(&n);
    EXPECT_EQ(n, 0u);
    f.irender("A", 0.19f, 0.1f);  // cut at the right edge
    const RwIm2DVertex* v = xfont_pending_vertices(&n);
    ASSERT_EQ(n, 6u);
    EXPECT_FLOAT_EQ(v[2].x, 0.2f * 640.0f);
    f.stop_render();
}

TEST_F(Fonts, TextRenderStatesAreRestored) {
    rwRenderStateReset();
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDONE));
    const xfont f = Font(1);
    f.start_render();
    RwInt32 v = -1;
    RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &v);
    EXPECT_EQ(v, 0);
    RwRenderStateGet(rwRENDERSTATESHADEMODE, &v);
    EXPECT_EQ(v, rwSHADEMODEFLAT);
    RwRaster* r = nullptr;
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &r);
    EXPECT_EQ(r, xfont_raster(1));
    f.stop_render();
    RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &v);
    EXPECT_EQ(v, 1);
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &v);
    EXPECT_EQ(v, rwBLENDONE);
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &r);
    EXPECT_EQ(r, nullptr);
    rwRenderStateReset();
}

}  // namespace
