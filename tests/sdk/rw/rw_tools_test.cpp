/*
 * Runs the rwtexture and rwmodel command-line tools to write a texture dictionary, a clump and a
 * world, then loads each result from memory through the stream readers. Two more runs with an
 * unknown shape and an unknown texture format must exit with a non-zero status. The dictionary is
 * read first and stays current while the clump is read, because the clump's material finds its
 * texture there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/rw/rw.h"

namespace {

std::vector<RwUInt8> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The {} is an end-of-stream iterator. A file that could not be opened gives an empty vector,
    // so the failure shows up later, when no chunk is found.
    return {std::istreambuf_iterator<char>(in), {}};
}

int run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

// The tools' files read back through the stream readers.
TEST(RwTools, WrittenModelsAndTexturesReadBack) {
    const std::string dir = std::string(TEST_BUILD_DIR) + "/test-out";
    std::system(("mkdir -p " + dir).c_str());
    const std::string tools = TEST_TOOLS_DIR;
    ASSERT_EQ(run(tools + "/rwtexture " + dir + "/t.txd crate:cmpr:32x16:checker:C08040FF "
                  "sky:rgb565:8x8:gradient:4080FFFF"), 0);
    ASSERT_EQ(run(tools + "/rwmodel sphere " + dir + "/s.dff --segments 6 --texture crate"), 0);
    ASSERT_EQ(run(tools + "/rwmodel floor " + dir + "/f.bsp --size 20"), 0);
    EXPECT_NE(run(tools + "/rwmodel cone " + dir + "/x.dff"), 0);
    EXPECT_NE(run(tools + "/rwtexture " + dir + "/x.txd bad:rgba9:8x8:solid:FFFFFFFF"), 0);

    auto txd = readFile(dir + "/t.txd");
    // The stream reads straight from the vector's bytes, so txd must outlive it.
    RwMemory mem{txd.data(), static_cast<RwUInt32>(txd.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_TRUE(RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr));
    RwTexDictionary* dict = RwTexDictionaryStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(dict, nullptr);
    RwTexture* crate = RwTexDictionaryFindNamedTexture(dict, "crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->raster->ext.gxFormat, 0xEu);
    EXPECT_EQ(crate->raster->width, 32);

    RwTexDictionarySetCurrent(dict);
    auto dff = readFile(dir + "/s.dff");
    mem = {dff.data(), static_cast<RwUInt32>(dff.size())};
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_TRUE(RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr));
    RpClump* clump = RpClumpStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(clump, nullptr);
    RpGeometry* g = RpAtomicGetGeometry(clump->atomics[0]);
    // Six segments make 6 rings of 12 quads, two triangles each: 144.
    EXPECT_EQ(RpGeometryGetNumTriangles(g), 6 * 12 * 2);
    EXPECT_EQ(RpMaterialGetTexture(RpGeometryGetMaterial(g, 0)), crate);
    RpClumpDestroy(clump);
    // The dictionary stops being current before it is destroyed, so no later read looks in freed
    // memory.
    RwTexDictionarySetCurrent(nullptr);
    RwTexDictionaryDestroy(dict);

    auto bsp = readFile(dir + "/f.bsp");
    mem = {bsp.data(), static_cast<RwUInt32>(bsp.size())};
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_TRUE(RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr));
    RpWorld* world = RpWorldStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(RpWorldGetNumTriangles(world), 2);
    EXPECT_FLOAT_EQ(RpWorldGetBBox(world)->sup.x, 10.0f);
    RpWorldDestroy(world);
}

}  // namespace
