/*
 * Runs the built rwmodel and rwmorph tools as child processes, checks their exit codes, then loads
 * what they wrote through the engine's own model and morph code. Both tests write to one folder
 * from outDir(). The asset test depends on order: the model file is written first because the
 * morph targets are made from it, and the sequence names both assets, which the test later hands
 * over from memory by name hash.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/morph/xMorph.h"
#include "engine/util/xString.h"
#include "platform/model/iModel.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int run(const std::string& cmd)
{
    // system() gives a wait status, not an exit code, so the code has to be extracted. An abnormal
    // end becomes -1, which no case expects, and so fails the comparison.
    const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& outDir()
{
    // The static initialiser makes the folder on the first call only; mkdir -p also accepts one
    // left by an earlier run.
    static const std::string dir = [] {
        std::string d = std::string(TEST_BUILD_DIR) + "/test-out/model-tools";
        std::system(("mkdir -p " + d).c_str());
        return d;
    }();
    return dir;
}

TEST(ModelTools, OptionsAreCheckedWhole)
{
    const std::string tools = TEST_TOOLS_DIR;
    const std::string out = outDir() + "/x.dff";
    // The table separates three outcomes: 0 for success, 2 for a bad command line, 1 for a sound
    // command line whose input file cannot be read. 60 and 61 bones sit on either side of the
    // limit, and both option spellings, --bones=60 and --rings 3, must work.
    struct Case
    {
        std::string args;
        int status;
    } cases[] = {
        {"rwmodel --help", 0},
        {"rwmorph --help", 0},
        {"rwmodel character " + out + " --bones=60 --rings 3", 0},
        {"rwmodel character " + out + " --bones 61", 2},
        {"rwmodel character " + out + " --bones 6x", 2},
        {"rwmodel character " + out + " --sides", 2},
        {"rwmodel cone " + out, 2},
        {"rwmodel box", 2},
        {"rwmorph sequence " + out + " a b 0/0/1", 2},
        {"rwmorph sequence " + out + " a b 1/0/1/1 0/0/1/1", 2}, // times must rise
        {"rwmorph targets /nonexistent/m.dff " + out + " base", 1},
        {"rwmorph frobnicate", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(tools + "/" + c.args), c.status) << c.args;
}

// The character file is a skinned model with a hierarchy and authored tags;
// the morph files set up against it and draw.
TEST(ModelTools, CharacterAndMorphAssetsLoad)
{
    const std::string tools = TEST_TOOLS_DIR;
    const std::string dir = outDir();
    ASSERT_EQ(run(tools + "/rwmodel character " + dir + "/hero.dff --bones 30 --texture skin"), 0);
    ASSERT_EQ(run(tools + "/rwmorph targets " + dir + "/hero.dff " + dir + "/hero.mph --normals base "
                  "scale:1.2,0.8,1.2 offset:0,0.1,0"),
              0);
    ASSERT_EQ(run(tools + "/rwmorph sequence " + dir + "/hero.seq hero hero.mph 0/0,1/1,0/0,1 0.5/1,2/1,0/0,1 "
                  "1/2/1/1"),
              0);
    std::vector<uint8_t> modelBytes = readFile(dir + "/hero.dff");
    RpAtomic* hero = iModelFileNew(modelBytes.data(), unsigned(modelBytes.size()));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(iModelNumBones(hero), 30u);
    RpGeometry* g = RpAtomicGetGeometry(hero);
    ASSERT_NE(RpSkinGeometryGetSkin(g), nullptr);
    RpUserDataArray* tags = rpGeometryFindUserDataArray(g, "BW_Tags");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(RpUserDataArrayGetInt(tags, 0), 3);

    // These are static because the callbacks below have no captures and can reach only static or
    // global data.
    static std::vector<uint8_t> block;
    static RpAtomic* model;
    block = readFile(dir + "/hero.mph");
    model = hero;
    std::vector<uint8_t> seq = readFile(dir + "/hero.seq");
    ASSERT_TRUE(xMorphSeqIsSequence(seq.data()));
    auto resolve = [](unsigned int id, char*) -> void* {
        return id == xStrHash("hero") ? static_cast<void*>(model) : id == xStrHash("hero.mph") ? block.data() : nullptr;
    };
    auto size = [](unsigned int, const void* p, uint32_t* type) -> uint32_t {
        *type = 0;
        // Pointer identity tells the morph block from the model; only the block has a size to
        // report.
        return p == block.data() ? uint32_t(block.size()) : 0;
    };
    xMorphSeqSetup(seq.data(), uint32_t(seq.size()), resolve, size);
    // The duration is the time of the last key, 1.
    EXPECT_FLOAT_EQ(xMorphSeqDuration(reinterpret_cast<xMorphSeqFile*>(seq.data())), 1.0f);
    static int draws;
    static float firstY;
    draws = 0;
    // Replaces drawing: it counts the calls and notes the first vertex's height as it stands at
    // draw time.
    RpAtomicSetRenderCallBack(hero, [](RpAtomic* a) {
        ++draws;
        firstY = RpAtomicGetGeometry(a)->morphTargets[0].verts[0].y;
        return a;
    });
    // One matrix more than the model's 30 bones, all identity, so that the morph alone moves the
    // vertices.
    std::vector<RwMatrix> mat(31);
    for (RwMatrix& m : mat)
        RwMatrixSetIdentity(&m);
    const float own = g->morphTargets[0].verts[0].y;
    xMorphRender(reinterpret_cast<xMorphSeqFile*>(seq.data()), mat.data(), 0.75f); // half-way from target 1 to 2
    EXPECT_EQ(draws, 1);
    // Target 1 scales y by 0.8 and target 2 adds 0.1, and each counts for half here. For a vertex
    // at y = 1 that gives 0.5 * (0.8 + 1.1) = 0.95.
    EXPECT_NEAR(firstY, 0.5f * (own * 0.8f + own + 0.1f), 1e-3f);
    iModelUnload(hero);
}

} // namespace
