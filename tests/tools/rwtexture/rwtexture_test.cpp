// A PNG file made into a texture and read back through the middleware; a
// generated texture's pixels written as a PNG that makes the same texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/gx/gx_texconv.h"
#include "sdk/host/host_video.h"
#include "sdk/rw/rw.h"
#include "tools/common/rw_shapes.h"

namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& args) {
    return std::system((std::string(TEST_TOOLS_DIR) + "/rwtexture " + args + " 2>/dev/null").c_str());
}

RwTexDictionary* ReadDictionary(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<RwUInt8> bytes{std::istreambuf_iterator<char>(in), {}};
    RwMemory mem{bytes.data(), static_cast<RwUInt32>(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RwTexDictionary* dict = RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr) ? RwTexDictionaryStreamRead(s)
                                                                                       : nullptr;
    RwStreamClose(s, nullptr);
    return dict;
}

TEST(RwTexturePng, PngBecomesATextureThatReadsBack) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test-out" / "rwtexture_png";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // 12 x 8 pixels, every one different, with partly transparent ones.
    const uint32_t w = 12, h = 8;
    std::vector<uint8_t> rgba(w * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        rgba[i * 4] = uint8_t(i * 20);
        rgba[i * 4 + 1] = uint8_t(255 - i * 3);
        rgba[i * 4 + 2] = uint8_t(i * 7 + 5);
        rgba[i * 4 + 3] = uint8_t(i % 3 == 0 ? 128 : 255);
    }
    ASSERT_TRUE(hostWritePng((dir / "art.png").string(), rgba.data(), w, h));
    ASSERT_EQ(RunTool((dir / "t.txd").string() + " art:rgba8:" + (dir / "art.png").string() + " paint:rgb565:" +
                  (dir / "art.png").string()),
              0);
    RwTexDictionary* dict = ReadDictionary(dir / "t.txd");
    ASSERT_NE(dict, nullptr);
    RwTexture* art = RwTexDictionaryFindNamedTexture(dict, "art");
    ASSERT_NE(art, nullptr);
    ASSERT_EQ(art->raster->width, int(w));
    ASSERT_EQ(art->raster->height, int(h));
    EXPECT_EQ(art->raster->ext.gxFormat, u32(GX_TF_RGBA8));
    std::vector<u32> back(w * h);
    ASSERT_TRUE(gxtex::decode(art->raster->texels.data(), w, h, GX_TF_RGBA8, nullptr, 0, 0, back.data()));
    for (uint32_t i = 0; i < w * h; ++i) {
        const u32 want = rgba[i * 4] | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2] << 16 | u32(rgba[i * 4 + 3]) << 24;
        ASSERT_EQ(back[i], want) << "texel " << i;
    }
    // The 16-bit form keeps the top bits of each channel.
    RwTexture* paint = RwTexDictionaryFindNamedTexture(dict, "paint");
    ASSERT_NE(paint, nullptr);
    ASSERT_TRUE(gxtex::decode(paint->raster->texels.data(), w, h, GX_TF_RGB565, nullptr, 0, 0, back.data()));
    for (uint32_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(back[i] & 0xF8, rgba[i * 4] & 0xF8u) << i;
        EXPECT_EQ(back[i] >> 8 & 0xFC, rgba[i * 4 + 1] & 0xFCu) << i;
    }
    RwTexDictionaryDestroy(dict);

    // What is not a PNG, or too large, is refused.
    std::ofstream(dir / "fake.png") << "not a picture";
    EXPECT_NE(RunTool((dir / "x.txd").string() + " x:rgba8:" + (dir / "fake.png").string()), 0);
    std::vector<uint8_t> wide(2048 * 4, 255);
    ASSERT_TRUE(hostWritePng((dir / "wide.png").string(), wide.data(), 2048, 1));
    EXPECT_NE(RunTool((dir / "x.txd").string() + " x:rgba8:" + (dir / "wide.png").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "x.txd"));
}

// The texels of the named rgba8 texture of a dictionary file.
std::vector<u32> Rgba8Texels(const fs::path& file, const char* name, int* w, int* h) {
    RwTexDictionary* dict = ReadDictionary(file);
    if (!dict) return {};
    RwTexture* t = RwTexDictionaryFindNamedTexture(dict, name);
    std::vector<u32> out;
    if (t) {
        *w = t->raster->width, *h = t->raster->height;
        out.resize(size_t(*w) * *h);
        if (!gxtex::decode(t->raster->texels.data(), *w, *h, GX_TF_RGBA8, nullptr, 0, 0, out.data())) out.clear();
    }
    RwTexDictionaryDestroy(dict);
    return out;
}

TEST(RwTexturePng, TheFirstTexturesPixelsWrittenAsAPngMakeTheSameTexture) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test-out" / "rwtexture_png_out";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string png = (dir / "crate.png").string();
    ASSERT_EQ(RunTool((dir / "a.txd").string() + " crate:rgba8:24x16:checker:C08040FF other:i8:4x4:solid:FFFFFFFF --png " +
                      png),
              0);
    ASSERT_EQ(RunTool((dir / "b.txd").string() + " crate:rgba8:" + png), 0);
    int aw = 0, ah = 0, bw = 0, bh = 0;
    const std::vector<u32> a = Rgba8Texels(dir / "a.txd", "crate", &aw, &ah);
    const std::vector<u32> b = Rgba8Texels(dir / "b.txd", "crate", &bw, &bh);
    ASSERT_EQ(a.size(), 24u * 16u);
    EXPECT_EQ(bw, 24);
    EXPECT_EQ(bh, 16);
    EXPECT_EQ(a, b);
    // The checker's dark squares are 96/255 of the colour, its light ones the colour.
    EXPECT_EQ(a[0], 0xFF183048u);
    EXPECT_EQ(a[8], 0xFF4080C0u);
    EXPECT_EQ(a[8 * 24], 0xFF4080C0u);
    EXPECT_EQ(a[8 * 24 + 8], 0xFF183048u);

    // A PNG given is written back as it was read; a PNG that cannot be
    // written fails the run.
    ASSERT_EQ(RunTool((dir / "c.txd").string() + " crate:rgba8:" + png + " --png=" + (dir / "again.png").string()), 0);
    ASSERT_EQ(RunTool((dir / "d.txd").string() + " crate:rgba8:" + (dir / "again.png").string()), 0);
    int dw = 0, dh = 0;
    EXPECT_EQ(Rgba8Texels(dir / "d.txd", "crate", &dw, &dh), a);
    EXPECT_NE(RunTool((dir / "e.txd").string() + " crate:rgba8:4x4:solid:FFFFFFFF --png " + (dir / "no" / "x.png").string()),
              0);
}

// The blob: the colour throughout, its alpha full within half the radius,
// falling straight to 0 at the circle that touches the edges, and 0 outside.
TEST(RwTextureBlob, AlphaFadesFromTheMiddleToTheCircle) {
    const std::vector<RwUInt32> t = rwshapes::patternTexels(8, 8, rwshapes::Pattern::Blob, {255, 255, 255, 200});
    ASSERT_EQ(t.size(), 64u);
    struct Case {
        int x, y;
        RwUInt32 alpha;
    };
    const Case cases[] = {
        {3, 3, 200}, {4, 4, 200}, {2, 3, 200},  // within half the radius
        {1, 3, 145}, {0, 3, 46},                // fading towards the circle
        {0, 0, 0},   {7, 7, 0},   {0, 7, 0},    // corners: outside the circle
    };
    for (const Case& c : cases) {
        const RwUInt32 texel = t[size_t(c.y * 8 + c.x)];
        EXPECT_EQ(texel >> 24, c.alpha) << c.x << "," << c.y;
        EXPECT_EQ(texel & 0xFFFFFFu, 0xFFFFFFu) << c.x << "," << c.y;
    }
    // Symmetric about the middle.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(t[size_t(y * 8 + x)], t[size_t((7 - y) * 8 + 7 - x)]) << x << "," << y;
    // The tool takes the pattern by name.
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test-out" / "rwtexture_blob";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(RunTool((dir / "s.txd").string() + " spot:rgba8:8x8:blob:FFFFFFC8"), 0);
    int w = 0, h = 0;
    EXPECT_EQ(Rgba8Texels(dir / "s.txd", "spot", &w, &h), std::vector<u32>(t.begin(), t.end()));
    EXPECT_NE(RunTool((dir / "t.txd").string() + " spot:rgba8:8x8:round:FFFFFFFF"), 0);
}

}  // namespace
