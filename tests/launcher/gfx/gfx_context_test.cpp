// The graphics context over a heap of its own: viewport, projections,
// render settings, map slots, vertex buffers, the alpha sorter, text layout
// and the plasma, against the numbers they are specified with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/gfx/gfx_context.h"
#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/gfx/gfx_plasma.h"
#include "launcher/memx.h"

namespace {

// Gives a test its own heap, scratch area and created context. The pointer s is borrowed from the
// context and must not be used after DestroyGfxContext.
class Gfx : public ::testing::Test {
protected:
    std::vector<u8> area;
    sMEMX heap{};
    std::vector<u8> scratch;
    cGFXCONTEXT_CONSOLE ctx;
    sGCCONTEXT* s = nullptr;
    void SetUp() override {
        area.resize(8u << 20);
        // The base is rounded up to 32 bytes: an address 16 past a boundary skips 16, an aligned
        // one skips (32 - 0) % 32 = 0. At most 31 bytes go, so 64 less stays inside area.
        memxInitialize(&heap, area.data() + (32 - reinterpret_cast<uintptr_t>(area.data()) % 32) % 32,
                       (8u << 20) - 64, 32, "test");
        // The scratch area is global, so one left by another test has to go before this one is
        // created.
        memxScratchDestroy();
        scratch.resize(1228800);
        memxScratchCreate(scratch.data(), u32(scratch.size()));
        pGCMemx = &heap;
        // When this assertion fails, gtest skips the test body, so no test runs with s still null.
        ASSERT_EQ(ctx.Create(&heap, 0, 640, 480, 0, 1, 0), 1);
        s = ctx.m_pSys;
    }
    void TearDown() override {
        ctx.DestroyGfxContext();
        memxScratchDestroy();
    }
};

TEST_F(Gfx, CreateOnNtsc) {
    EXPECT_EQ(ctx.GetVideoMode(), 0);
    EXPECT_EQ(s->m_DisplayWidth, 640);
    EXPECT_EQ(s->m_DisplayHeight, 480);
    // 614400 is 640 * 480 pixels of two bytes; a larger block is accepted too.
    EXPECT_EQ(memxBlockSize(s->m_pXfb[0], &heap) >= 614400u, true);
    EXPECT_FLOAT_EQ(s->m_ScreenScaleX, 1.15f);
    EXPECT_FLOAT_EQ(s->m_ScreenScaleY, 1.0f);
    // The screen copy has its own memory, not the scratch area's.
    EXPECT_NE(s->m_CopyMap.m_pTexels, memxScratchBase());
    EXPECT_TRUE(memxOwns(s->m_CopyMap.m_pTexels, &heap));
}

TEST_F(Gfx, ProjectionNumbers) {
    const Mtx44& a = s->m_Proj[0];
    EXPECT_NEAR(a[0][0], 2.07016f, 1e-4f);
    EXPECT_NEAR(a[1][1], 2.84960f, 1e-4f);
    // Near 1 and far 8192 give -1 / 8191 here and -8192 / 8191 in the next element. The second
    // projection fits the same far plane with a near plane of about 1.0078.
    EXPECT_NEAR(a[2][2], -0.00012209f, 1e-7f);
    EXPECT_NEAR(a[2][3], -1.00012209f, 1e-6f);
    EXPECT_NEAR(s->m_Proj[1][2][2], -0.00012304f, 1e-7f);
    EXPECT_NEAR(s->m_Proj[1][2][3], -1.00793459f, 1e-6f);
    MTH_VECTOR3 from{0, 0, 0}, to{0, 10, 0};
    ctx.SetCamera(&from, &to, 0.0f, 0.9f);
    // Half of the angle 0.9 is used: cos(0.45) = 0.90045, 4/3 of that is 1.20060, and the focal
    // value is 1 / tan(0.45) = 2.07016.
    EXPECT_NEAR(s->m_ProjM.m[0], 0.90045f, 1e-4f);
    EXPECT_NEAR(s->m_ProjM.m[5], 1.20060f, 1e-4f);
    EXPECT_NEAR(s->m_Focal, 2.07016f, 1e-4f);
    // TrsVector overwrites its argument, hence the copy. The target lies on the view axis, so it
    // lands on the screen centre with its distance, 10, in z.
    MTH_VECTOR3 p = to;
    ctx.TrsVector(&p);
    EXPECT_NEAR(p.x, 320.0f, 1e-3f);
    EXPECT_NEAR(p.y, 240.0f, 1e-3f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    MTH_VECTOR3 q{320, 240, 0};
    ctx.ITrsVector(&q);
    EXPECT_NEAR(q.y, s->m_Focal, 1e-4f);
    ctx.SetNearFarClipping(-1.0f, 500.0f);
    EXPECT_FLOAT_EQ(s->m_Near, 1.0f);
    EXPECT_FLOAT_EQ(s->m_Far, 500.0f);
}

TEST_F(Gfx, ViewportAndClipRectangle) {
    ctx.SetViewport(0, 0, 800, 600, 0);
    EXPECT_EQ(s->m_Clip[2], 640);
    EXPECT_FLOAT_EQ(s->m_ClipWindow[1], 0.75f);
    EXPECT_FLOAT_EQ(s->m_ClipWindow[3], 1.5f);
    // The corners come in reverse and are sorted. Both ends count: x from 10 to 100 is 91 pixels,
    // y from 20 to 50 is 31 lines.
    ctx.SetClipRect(100, 50, 10, 20);
    EXPECT_EQ(s->m_Clip[0], 10);
    EXPECT_EQ(s->m_Clip[1], 20);
    EXPECT_EQ(s->m_Clip[2], 91);
    EXPECT_EQ(s->m_Clip[3], 31);
    // Left is -1 + 10 * 2 / 640 and top is 0.75 - 20 * 2 / 640, as y points up; width and height
    // are 91 and 31 times 2 / 640.
    EXPECT_NEAR(s->m_ClipWindow[0], -0.96875f, 1e-6f);
    EXPECT_NEAR(s->m_ClipWindow[1], 0.6875f, 1e-6f);
    EXPECT_NEAR(s->m_ClipWindow[2], 0.284375f, 1e-6f);
    EXPECT_NEAR(s->m_ClipWindow[3], 0.096875f, 1e-6f);
    // A new viewport puts the clip rectangle back to the display's left edge, not to its own 100;
    // ResetClipRect is what takes over the viewport's corner.
    ctx.SetViewport(100, 50, 200, 100, 0);
    EXPECT_EQ(s->m_Clip[0], 0);
    ctx.ResetClipRect();
    EXPECT_EQ(s->m_Clip[0], 100);
    EXPECT_EQ(s->m_Clip[1], 50);
    ctx.SetViewport(0, 0, 640, 480, 0);
    sGFXVIEWPORT vp;
    ctx.GetViewport(&vp);
    EXPECT_EQ(vp.viewportWidth, 640);
    EXPECT_EQ(vp.clipHeight, 480);
    long h = 0;
    ctx.GetDisplaySize(nullptr, &h);
    EXPECT_EQ(h, 480);
}

TEST_F(Gfx, AspectBrightnessFogCullAndTimer) {
    ctx.SetAspectMode(0x0105);
    EXPECT_FLOAT_EQ(s->m_AspectX, 0.5f);
    EXPECT_EQ(ctx.GetAspectMode(), 0x0105u);
    // Wide screen narrows the factor by 3/4: 0.5 * 0.75 = 0.375.
    ctx.SetWideScreen(1);
    ctx.SetAspectMode(0x0105);
    EXPECT_FLOAT_EQ(s->m_AspectX, 0.375f);
    ctx.SetWideScreen(0);
    ctx.SetAspectMode(9);
    EXPECT_EQ(ctx.GetAspectMode(), 0u);
    ctx.SetBrightness(3.0f);
    EXPECT_FLOAT_EQ(ctx.GetBrightness(), 2.0f);
    ctx.SetBrightness(-1.0f);
    EXPECT_FLOAT_EQ(ctx.GetBrightness(), 0.0f);
    // Distances are stored ten times as large, so 0.5 becomes 5.0. The same factor makes 0.05 only
    // 0.5, which is raised to 1.0.
    ctx.SetFogState(1, 0.05f, 0.5f, 0x11223344);
    EXPECT_FLOAT_EQ(s->m_FogStart, 1.0f);
    EXPECT_FLOAT_EQ(s->m_FogEnd, 5.0f);
    const u32 mirror = s->m_RenderInMirror;
    ctx.SetCullMode(2);
    EXPECT_EQ(s->m_RenderInMirror, mirror);
    // A step shorter than a frame is raised to 1/60 s, so the frame count doesn't drop to 0.
    // Further down, 0.05 s gives 0.05 * 60 = 3 frames.
    ctx.SetTimeElapsed(0.001f);
    u32 frames = 0;
    float secs = 0;
    ctx.GetTimeElapsed(&secs, &frames, nullptr);
    EXPECT_NEAR(secs, 1 / 60.0f, 1e-6f);
    EXPECT_EQ(frames, 1u);
    ctx.SetTimeElapsed(0.05f);
    ctx.GetTimeElapsed(nullptr, &frames, nullptr);
    EXPECT_EQ(frames, 3u);
    ctx.SetPlayer(4);
    EXPECT_EQ(s->m_Player, 0);
    // The top byte goes first and the floats keep the 0 to 255 scale: 0x11 is 17, 0x44 is 68.
    ctx.Set2DColor(0x11223344);
    EXPECT_FLOAT_EQ(s->m_Color2D[0], 17.0f);
    EXPECT_FLOAT_EQ(s->m_Color2D[3], 68.0f);
}

TEST_F(Gfx, MapSlots) {
    // With a map in every slot the search gives -1; freeing slot 7 then leaves one possible
    // answer.
    for (int i = 0; i < kGfxMapSlots; ++i) s->m_MapSlots[i].m_pMap = gfxCreateNativeMap(0, 64, 0);
    EXPECT_EQ(ctx.GetFreeMapSlot(), -1);
    gc_sys_FreeMapSlot(&s->m_MapSlots[7]);
    EXPECT_EQ(ctx.GetFreeMapSlot(), 7);
    void* out = &ctx;
    long size = 0;
    ctx.GetMapSlotPtr(48, 1, &out, &size);
    EXPECT_EQ(out, &ctx);
    EXPECT_EQ(size, 32);
    s16 regions[4] = {0, 0, 63, 31};
    Def_GC_MAPSLOT& m = s->m_MapSlots[3];
    m.m_Width = 64;
    m.m_Height = 32;
    m.m_NumRegions = 1;
    m.m_pRegions = static_cast<s16*>(memxAllocate(8, "", "", 0, &heap));
    std::memcpy(m.m_pRegions, regions, 8);
    sGFXUV uv{1.0f, 0.0f};
    ctx.Region2UV(3, 1, &uv, 1);  // region number equal to the count: unchanged
    EXPECT_FLOAT_EQ(uv.u, 1.0f);
    // Region corners are inclusive texel numbers. u = 1 goes to the centre of the last texel, 63.5
    // / 64, and not to the map's edge, where filtering could reach past the region.
    ctx.Region2UV(3, 0, &uv, 1);
    EXPECT_NEAR(uv.u, 63.5f / 64, 1e-6f);
    // Bits run from the top of a byte: byte 1 starts at texel 8, and 0x04 is five places below its
    // top bit, 8 + 5 = 13.
    u8 mask[2] = {0x00, 0x04};  // texel 13 of a 16 x 1 map
    Def_GC_MAPSLOT& v = s->m_MapSlots[4];
    v.m_Width = 16;
    v.m_Height = 1;
    v.m_pVisMask = static_cast<u8*>(memxAllocate(2, "", "", 0, &heap));
    std::memcpy(v.m_pVisMask, mask, 2);
    // Texel 13 is the one bit set, so a hit at u = -0.25 means that the coordinate wraps round;
    // clamping would give texel 0, which the next check finds hidden.
    EXPECT_NE(ctx.CheckTexelVisible(4, -0.25f, 0.0f), 0);
    EXPECT_EQ(ctx.CheckTexelVisible(4, 0.0f, 0.0f), 0);
    EXPECT_EQ(ctx.CheckTexelVisible(255, 0.0f, 0.0f), 1);
}

TEST_F(Gfx, CleanCacheKeepsTheUpperSlotsAndBackgroundFlag) {
    sGCMap* low = gfxCreateNativeMap(0, 64, 0);
    sGCMap* high = gfxCreateNativeMap(0, 64, 0);
    // These two slots sit on either side of the limit up to which CleanCache empties slots.
    s->m_MapSlots[100].m_pMap = low;
    s->m_MapSlots[101].m_pMap = high;
    ctx.CleanCache();
    EXPECT_EQ(s->m_MapSlots[100].m_pMap, nullptr);
    EXPECT_EQ(s->m_MapSlots[101].m_pMap, high);
    EXPECT_TRUE(memxOwns(low->m_pTexels, &heap));  // cleared, not freed
    // The low byte, 0x40 and then 0x00, decides the flag; the other three bytes stay the same.
    ctx.SetBackgroundColor(0x10203040);
    EXPECT_EQ(s->m_BackgroundClear, 1);
    ctx.SetBackgroundColor(0x10203000);
    EXPECT_EQ(s->m_BackgroundClear, 0);
    ctx.SetPlayer(-1);
    EXPECT_EQ(s->m_Player, 0);
    sGFXBLURCTRL none{0, 255, 255, 255, 1, 1, 0, 0};
    EXPECT_EQ(ctx.RTT_RenderBlur(&none), 0);
    Def_GC_MAPSLOT& slot = s->m_MapSlots[5];
    slot.m_Width = 128;
    slot.m_Height = 64;
    ctx.RTT_PrepForRender(5, nullptr);
    EXPECT_FLOAT_EQ(s->m_Viewport[2], 128.0f);
    EXPECT_FLOAT_EQ(s->m_Viewport[3], 64.0f);
}

TEST_F(Gfx, PlasmaTransitionRunsItsCourse) {
    // A lambda without captures can reach a static but not a local. It is set to 0 again because a
    // static keeps its value when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    ctx.RTT_TriggerPlasma(5.0f, 7, 200, [](unsigned long a) { calls += int(a); }, 1);
    EXPECT_EQ(s->m_TintSuppress[0], 1u);
    s->m_FramesInStep = 1;
    int frames = 0;
    // The limit of 100 turns a transition that doesn't end into a failed count instead of a hang.
    while (s->m_Plasma[0].active && frames < 100) {
        ctx.RTT_RenderPlasma();
        ++frames;
        if (frames == 30) {
            EXPECT_EQ(s->m_TintSuppress[0], 0u);
        }
    }
    EXPECT_EQ(frames, 42);
    EXPECT_EQ(calls, 1);
}

TEST_F(Gfx, VertexBuffers) {
    // Twelve bytes of position, four of colour and four of texture coordinates make 20; 327680
    // bytes hold 16384 such vertices.
    const Def_VertexBuffer& vb = s->m_VB[0];
    EXPECT_EQ(vb.m_Stride, 20u);
    EXPECT_EQ(vb.m_OffClr, 12u);
    EXPECT_EQ(vb.m_OffTex0, 16u);
    EXPECT_EQ(vb.m_Size, 327680u);
    EXPECT_EQ(vbHowManyVerts(1000, 13, 7), 50u);
    EXPECT_EQ(vbHowManyVerts(1000, 0, 7), 0u);
    Def_VertexBuffer a{};
    // vbCreate returns 0 on success, while the context's Create returns 1. Format 13 takes 24
    // bytes with 1 as the next argument, against 20 with 7.
    ASSERT_EQ(vbCreate(&a, 10, 13, 1, &heap, nullptr, 0), 0);
    EXPECT_EQ(a.m_Stride, 24u);
    vbFree(&a);
    ASSERT_EQ(vbCreate(&a, 10, 0x23, 0, &heap, nullptr, 0), 0);
    EXPECT_EQ(a.m_Stride, 21u);
    vbFree(&a);
    // Memory handed in belongs to the caller: freeing the buffer leaves it alone.
    u8* mine = static_cast<u8*>(memxAllocate(1000, "", "", 0, &heap));
    // The size of the memory sets the capacity, 1000 / 20 = 50, whatever the 10 vertices asked
    // for.
    ASSERT_EQ(vbCreate(&a, 10, 13, 7, &heap, mine, 1000), 0);
    EXPECT_EQ(a.m_Capacity, 50u);
    EXPECT_EQ(a.m_Size, 1000u);
    EXPECT_EQ(vbFree(&a), 0);
    EXPECT_TRUE(memxOwns(mine, &heap));
    u8* out = reinterpret_cast<u8*>(&ctx);
    EXPECT_EQ(vbLock(&a, &out), 1);
    EXPECT_EQ(out, reinterpret_cast<u8*>(&ctx));
}

TEST_F(Gfx, AlphaSorterBucketsAndOrder) {
    // The bucket is the depth times 1.024, cut to a whole number and held between 1 and 1023: 500
    // gives 512, 0.5 gives 0 and is raised to 1, 5000 gives 5120 and is lowered to 1023.
    EXPECT_EQ(CAlphaSorter::BucketOf(0.5f), 1u);
    EXPECT_EQ(CAlphaSorter::BucketOf(1.0f), 1u);
    EXPECT_EQ(CAlphaSorter::BucketOf(500.0f), 512u);
    EXPECT_EQ(CAlphaSorter::BucketOf(999.9f), 1023u);
    EXPECT_EQ(CAlphaSorter::BucketOf(5000.0f), 1023u);
    static std::string order;
    order.clear();
    auto cb = [](unsigned long a, unsigned long) { order += char(a); };
    CAlphaSorter& sorter = s->m_Sorter[1];
    sorter.Clear();
    for (char c : {'A', 'B', 'C'}) sorter.AddItem(10.0f, cb, u32(c), 0);
    sorter.AddItem(900.0f, cb, 'F', 0);
    // Far buckets are drawn first, and within a bucket the last item added comes first, hence F
    // and then C, B, A. A last argument of 0 keeps the items for another pass; -1 empties the
    // sorter after drawing.
    sorter.Process(-1, -1, 0);
    EXPECT_EQ(order, "FCBA");
    sorter.Process(-1, -1, -1);
    EXPECT_EQ(order, "FCBAFCBA");
    sorter.Process(-1, -1, -1);  // cleared: nothing
    EXPECT_EQ(order, "FCBAFCBA");
}

TEST_F(Gfx, AlphaFacesAreStoredAndDropped) {
    MTH_VECTOR3 from{0, -10, 0}, to{0, 0, 0};
    ctx.SetCamera(&from, &to, 0, 0.9f);
    sGFXVECTORex v[5] = {};
    for (auto& x : v) x.y = 0, x.u = 0.5f, x.v = 0.25f;
    ctx.PushAlphaFace(v, 5, 0, 255, 0);
    EXPECT_EQ(s->m_NumFaces, 0u);
    ctx.PushAlphaFace(v, 4, 0, 255, 0);
    ASSERT_EQ(s->m_NumFaces, 1u);
    // Texture coordinates start at byte 16 of the vertex as 16-bit numbers with 1024 for 1.0: 0.5
    // is stored as 512 and 0.25 as 256.
    const s16* st = reinterpret_cast<const s16*>(s->m_VB[0].m_pData + 16);
    EXPECT_EQ(st[0], 512);
    EXPECT_EQ(st[1], 256);
    for (auto& x : v) x.y = -20;  // behind the eye
    ctx.PushAlphaFace(v, 3, 0, 255, 0x0002);
    EXPECT_EQ(s->m_NumFaces, 1u);
}

// A font of one page whose every character is w wide.
void makeFont(sGCCONTEXT* s, u8 w, u16 height) {
    sGFXFONT& f = s->m_Fonts[1];
    std::memset(&f, 0, sizeof f);
    f.m_Height = height;
    f.m_TexWidth = 256;
    // The table is indexed by character code less 32, so the glyph of 'A' is entry 33.
    for (int i = 0; i < 256; ++i) f.m_Glyphs[i] = sGFXGLYPH{0, w, u8(i), 0, 0};
    s->m_pFont = &f;
}

TEST_F(Gfx, WordWrapping) {
    makeFont(s, 5, 16);
    ctx.ResetFontParams();
    u8 buf[64];
    // A character takes 5 + 1 for spacing, so "ab" is 12 and fits in 13, but no further character
    // does. The result is the number of line breaks plus one, here 5 + 1.
    EXPECT_EQ(ctx.TextRectangleFormat(reinterpret_cast<const u8*>("ab cd ef"), buf, 13), 6u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "ab\n\ncd\n\nef\n");
    // A text of exactly the wrap width, 2 * 6 = 12, still fits.
    EXPECT_EQ(ctx.TextRectangleFormat(reinterpret_cast<const u8*>("AC"), buf, 12), 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "AC\n");
    EXPECT_EQ(ctx.TextRectangleFormat(reinterpret_cast<const u8*>("a\nb"), buf, 0), 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "a\nb");
    makeFont(s, 20, 16);
    // A character wider than the wrap width is left out, so the loop over the text still ends with
    // an empty result.
    EXPECT_EQ(ctx.TextRectangleFormat(reinterpret_cast<const u8*>("W"), buf, 13), 1u);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "");
    makeFont(s, 5, 16);
    EXPECT_EQ(ctx.TextPredictHeight("ab\ncd", 0), 34);
    sGFXFONTPARAM p{3, 2.0f};
    ctx.SetFontParams(&p);
    ctx.SetFontParams(nullptr);
    EXPECT_EQ(s->m_FontSpacing, 1);
    EXPECT_FLOAT_EQ(s->m_FontScale, 1.0f);
}

TEST_F(Gfx, Widths) {
    makeFont(s, 5, 16);
    s->m_Fonts[1].m_Glyphs['A' - 32].width = 7;
    s->m_Fonts[1].m_Glyphs['C' - 32].width = 6;
    ctx.ResetFontParams();
    // 7 + 6 plus a spacing of 1 for both characters is 15; a newline adds nothing. At scale 1.5
    // that is 22.5, returned as 22.
    EXPECT_EQ(ctx.GetWidth(reinterpret_cast<const u8*>("AC"), 2), 15u);
    EXPECT_EQ(ctx.GetWidth(reinterpret_cast<const u8*>("A\nC"), 3), 15u);
    sGFXFONTPARAM p{1, 1.5f};
    ctx.SetFontParams(&p);
    EXPECT_EQ(ctx.GetWidth(reinterpret_cast<const u8*>("AC"), 2), 22u);
}

// Records what the layout asks the context to draw.
class RecordingContext : public cGFXCONTEXT_CONSOLE {
public:
    struct Call {
        std::string text;
        long x, y;
    };
    std::vector<Call> calls;
    void textout(const char* text, long count, long x, long y) override {
        calls.push_back({std::string(text, size_t(count)), x, y});
    }
    // Ten a character, newlines included, lets the expected positions be worked out without a font
    // or a created context.
    u32 GetWidth(const u8*, unsigned long count) override { return u32(count * 10); }
};

TEST(TextLayout, LinesAndJustification) {
    RecordingContext c;
    c.comTextOutG("AB\nCD", 5, 100, GFX_JUSTIF_LEFT, GFX_TEXT_JUSTIF(0), 10, 2, 1.0f);
    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].text, "AB\n");
    EXPECT_EQ(c.calls[1].text, "CD");
    EXPECT_EQ(c.calls[1].y, 112);
    c.calls.clear();
    c.comTextOutG("AB\\nCD", 5, 100, GFX_JUSTIF_LEFT, GFX_TEXT_JUSTIF(0), 10, 2, 1.0f);
    ASSERT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].text, "AB\n");
    c.calls.clear();
    // A count of 0 takes the whole string. Three lines of 10 + 5 are 45 high: centring moves the
    // start up by 45 / 2 = 22, and the right setting, used vertically, by all 45.
    c.comTextOutG("a\nb\nc", 0, 100, GFX_JUSTIF_LEFT, GFX_JUSTIF_CENTER, 10, 5, 1.0f);
    EXPECT_EQ(c.calls[0].y, 100 - 22);
    c.calls.clear();
    c.comTextOutG("a\nb\nc", 0, 100, GFX_JUSTIF_LEFT, GFX_JUSTIF_RIGHT, 10, 5, 1.0f);
    EXPECT_EQ(c.calls[0].y, 100 - 45);
    c.calls.clear();
    // The newline stays in the line's text and is measured with it: 3 * 10 / 2 = 15 to the left.
    c.comTextOutG("ab\n", 0, 0, GFX_JUSTIF_CENTER, GFX_TEXT_JUSTIF(0), 10, 0, 1.0f);
    ASSERT_EQ(c.calls.size(), 1u);  // no empty last line
    EXPECT_EQ(c.calls[0].x, -15);
}

TEST(TextLayout, CutAtSixteenLinesAndTheBuffer) {
    RecordingContext c;
    std::string many;
    for (int i = 0; i < 40; ++i) many += "x\n";
    c.comTextOutG(many.c_str(), 0, 0, GFX_JUSTIF_LEFT, GFX_TEXT_JUSTIF(0), 10, 0, 1.0f);
    EXPECT_EQ(c.calls.size(), 16u);
    c.calls.clear();
    const std::string longText(5000, 'y');
    c.comTextOutG(longText.c_str(), 0, 0, GFX_JUSTIF_LEFT, GFX_TEXT_JUSTIF(0), 10, 0, 1.0f);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0].text.size(), sizeof comBuff);
}

// Wraps as the narrowest wrap width does (a break after every character) or
// not at all (wrap 0), and notes when a text would not fit the layout buffer.
class WrappingContext : public RecordingContext {
public:
    bool overflow = false;
    u32 TextRectangleFormat(const u8* src, u8* buf, unsigned long wrap) override {
        size_t n = 0;
        u32 lines = 1;
        for (const u8* p = src; *p; ++p) {
            // One round may write a character and a break, and the closing zero follows the loop.
            // With n at the size less 3, these fill the last three bytes exactly.
            if (n + 2 >= sizeof comBuff) {
                overflow = true;
                break;
            }
            buf[n++] = *p;
            if (wrap == 1 && p[1]) {
                buf[n++] = '\n';
                ++lines;
            }
        }
        buf[n] = 0;
        return lines;
    }
};

TEST(TextLayout, WrappedTextIsCutToFitTheBuffer) {
    const std::string longText(5000, 'y');
    WrappingContext c;
    EXPECT_EQ(c.comTextOutJ(longText.c_str(), 0, 0, GFX_JUSTIF_LEFT, 0, 10), 11);
    EXPECT_FALSE(c.overflow);
    ASSERT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(c.calls[0].text.size(), 1022u);
    // Even one character a line, every inserted break still fits.
    WrappingContext narrow;
    // The text is cut to 1022 characters before wrapping, which then writes 1022 + 1021 breaks and
    // a zero, 2044 bytes. All 1022 lines are drawn, so the limit of sixteen lines doesn't apply on
    // this path.
    narrow.comTextOutJ(longText.c_str(), 0, 0, GFX_JUSTIF_LEFT, 1, 10);
    EXPECT_FALSE(narrow.overflow);
    EXPECT_EQ(narrow.calls.size(), 1022u);
    EXPECT_EQ(narrow.comTextPredictLastLineWidth(longText.c_str(), 1), 20);  // the break and one character
    EXPECT_FALSE(narrow.overflow);
}

TEST(Plasma, GeneratorAndPalettes) {
    u8 b[9];
    plasmaBuild(b, 3, 3, 1, 16);
    EXPECT_EQ(std::vector<u8>(b, b + 9), (std::vector<u8>{53, 1, 55, 117, 123, 122, 255, 255, 255}));
    plasmaBuild(b, 3, 3, 230297, 255);
    EXPECT_EQ(std::vector<u8>(b, b + 9), (std::vector<u8>{1, 162, 249, 45, 179, 255, 255, 255, 255}));
    static u16 pal[6][768];
    plasmaBuildPalettes(pal);
    EXPECT_EQ(pal[0][260], 0x0300);
    EXPECT_EQ(pal[0][270], 0x0A00);
    EXPECT_EQ(pal[0][287], 0xFFE7);
    EXPECT_EQ(pal[0][288], 0xFFE8);
    EXPECT_EQ(pal[0][300], 0xFB45);
    EXPECT_EQ(pal[0][320], 0xD8E0);
    EXPECT_EQ(pal[2][0], 0x6A61);
    EXPECT_EQ(pal[3][0], 0x6E60);
    EXPECT_EQ(pal[5][0], 0x606E);
    EXPECT_EQ(pal[3][10], 0x4D40);
}

}  // namespace
