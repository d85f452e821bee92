/*
 * Builds small TGA files in memory and checks how they become textures in the console's tiled
 * layout. The fixture supplies the two memory areas this needs: a heap for the finished maps and a
 * scratch area for the conversion. Damaged or unsupported files must give null, and the scratch
 * area must be whole again afterwards. Other tests read single bytes of the texels to pin channel
 * order, padding and the place of the map record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/memx.h"

namespace {

// Writes an 18-byte header with width and height low byte first, then pixels and 27 more bytes,
// filled with 7. Type 2 is uncompressed true colour.
std::vector<u8> tga(int w, int h, int bpp, u8 type = 2) {
    std::vector<u8> f(18, 0);
    f[2] = type;
    f[12] = u8(w), f[13] = u8(w >> 8), f[14] = u8(h), f[15] = u8(h >> 8), f[16] = u8(bpp);
    f.resize(18 + size_t(w) * h * (bpp / 8) + 27, 7);
    return f;
}

std::vector<u8> prefix(std::vector<u8> v, size_t n) {
    v.resize(n);
    return v;
}

class Tga : public ::testing::Test {
protected:
    std::vector<u8> area, scratch;
    sMEMX heap{};
    void SetUp() override {
        area.resize(8u << 20);
        // Moves the start up to the next multiple of 32; the outer remainder makes that 0 when it
        // is aligned already. The shift is at most 31 bytes, so taking 64 off the size keeps the
        // heap inside the area.
        memxInitialize(&heap, area.data() + (32 - reinterpret_cast<uintptr_t>(area.data()) % 32) % 32,
                       (8u << 20) - 64, 32, "tga");
        pGCMemx = &heap;
        memxScratchDestroy();
        scratch.resize(1228800);
        memxScratchCreate(scratch.data(), u32(scratch.size()));
    }
    // The scratch area lies in a vector that dies with the fixture, so it has to be given up
    // first.
    void TearDown() override { memxScratchDestroy(); }
};

TEST_F(Tga, GoodAndBrokenImages) {
    // Most refusals differ from a good file in one thing. The 1000 x 400 image has 1,200,000 bytes
    // of pixels, which would fit the scratch area, but at four bytes a pixel it needs 1,600,000
    // and does not.
    const struct {
        const char* name;
        std::vector<u8> file;
        GFX_TGA_KIND kind;
        bool ok;
    } cases[] = {
        {"24-bit", tga(6, 5, 24), GFX_TGA_RGB, true},
        {"32-bit", tga(7, 3, 32), GFX_TGA_RGBA, true},
        {"grey", tga(4, 4, 24), GFX_TGA_I8, true},
        {"run-length type", tga(4, 4, 24, 10), GFX_TGA_RGB, false},
        {"palette type", tga(4, 4, 24, 1), GFX_TGA_RGB, false},
        {"wrong depth", tga(4, 4, 16), GFX_TGA_RGB, false},
        {"32-bit for a 24-bit loader", tga(4, 4, 32), GFX_TGA_RGB, false},
        {"zero width", tga(0, 4, 24), GFX_TGA_RGB, false},
        {"too tall", tga(2, 1025, 24), GFX_TGA_RGB, false},
        {"header only", prefix(tga(4, 4, 24), 18), GFX_TGA_RGB, false},
        {"truncated pixels", prefix(tga(8, 8, 24), 100), GFX_TGA_RGB, false},
        {"too big for the scratch area", tga(1000, 400, 24), GFX_TGA_RGB, false},
    };
    for (const auto& c : cases) {
        sGCMap* map = gfxCreateMapFromTGAFile(c.file.data(), u32(c.file.size()), c.kind);
        EXPECT_EQ(map != nullptr, c.ok) << c.name;
    }
    EXPECT_EQ(gfxCreateMapFromTGAFile(nullptr, 0, GFX_TGA_RGB), nullptr);
    EXPECT_EQ(memxScratchAvailable(), 1228800u);  // every conversion gave the scratch back
}

TEST_F(Tga, TexelsInTilesWithPaddedSize) {
    std::vector<u8> f = tga(6, 1, 32);
    const u8 px[4] = {10, 20, 30, 40};  // blue, green, red, alpha
    std::memcpy(&f[18], px, 4);
    sGCMap* map = gfxCreateMapFromTGAFile(f.data(), u32(f.size()), GFX_TGA_RGBA);
    ASSERT_NE(map, nullptr);
    // A 6 x 1 image takes two whole tiles (padded to 8 x 4): 128 bytes.
    EXPECT_GE(memxBlockSize(map->m_pTexels, &heap), 128u);
    const u8* t = static_cast<const u8*>(map->m_pTexels);
    // A tile holds 4 x 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green and
    // blue. One texel's channels are thus 32 bytes apart.
    EXPECT_EQ(t[0], 40);  // alpha, red
    EXPECT_EQ(t[1], 30);
    EXPECT_EQ(t[32], 20);  // green, blue
    EXPECT_EQ(t[33], 10);
    // The texture object keeps the image's own width, not the padded 8.
    EXPECT_EQ(map->m_TexObj.width, 6);
}

TEST_F(Tga, GreyAndWriters) {
    std::vector<u8> f = tga(1, 1, 24);
    // Stored as blue, green, red, so this is a pure red of 100. It becomes grey 29, repeated in
    // the colour channels with full alpha.
    const u8 px[3] = {0, 0, 100};
    std::memcpy(&f[18], px, 3);
    sGCMap* map = gfxCreateMapFromTGAFile(f.data(), u32(f.size()), GFX_TGA_I8);
    ASSERT_NE(map, nullptr);
    const u8* t = static_cast<const u8*>(map->m_pTexels);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 29);
    EXPECT_EQ(t[32], 29);
    // Texels past the image's edge keep what they held.
    u8 src[6 * 4];
    for (int i = 0; i < 24; ++i) src[i] = u8(i + 1);
    std::vector<u8> dst(128, 0xEE);
    gc_sys_WriteImage_RGBA8(src, 6, 1, dst.data());
    EXPECT_EQ(dst[64 + 2 * 2], 0xEE);  // third texel of the second tile
    // Source bytes count up from 1, so texel 5 starts at byte 20 with the value 21. It is the
    // second texel of the second tile, and red follows alpha.
    EXPECT_EQ(dst[64 + 2 * 1 + 1], 21);  // texel 5's red
    u8 a8[3] = {1, 2, 3};
    std::vector<u8> d8(32, 0);
    gc_sys_WriteImage_A8(a8, 3, 1, d8.data());
    EXPECT_EQ(d8[2], 3);
}

TEST_F(Tga, NativeMapLayout) {
    sGCMap* m = gfxCreateNativeMap(0, 100, 16);
    ASSERT_NE(m, nullptr);
    // One block holds the texels, the alpha texels and then the map record. The 100 bytes are
    // rounded up to 128 so that the alpha part starts on a multiple of 32.
    EXPECT_EQ(static_cast<u8*>(m->m_pAlphaTexels) - static_cast<u8*>(m->m_pTexels), 128);
    EXPECT_EQ(reinterpret_cast<u8*>(m) - static_cast<u8*>(m->m_pAlphaTexels), 16);
    sGCMap* n = gfxCreateNativeMap(0, 100, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_pAlphaTexels, nullptr);
}


}  // namespace
