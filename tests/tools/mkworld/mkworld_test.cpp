// mkworld writes tree levels as several assets that read back, in order, as
// one level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/collision/xJSP.h"
#include "engine/memory/xMemMgr.h"
#include "game/asset/zAssetWorld.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/rw/rp_clump.h"

namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& args) {
    return std::system((std::string(TEST_TOOLS_DIR) + "/mkworld " + args + " >/dev/null 2>&1").c_str());
}

std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MkworldLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
    }
    void SetUp() override {
        dir_ = fs::path(TEST_BUILD_DIR) / "test-out" / ("mkworld_level." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(MkworldLevel, PartsReadBackAsOneLevel) {
    ASSERT_EQ(RunTool("level demo " + (dir_ / "lvl").string() + " --atomics=3 --texture glass_broken"), 0);
    std::vector<std::vector<uint8_t>> parts;
    for (int i = 1; fs::exists(dir_ / ("lvl." + std::to_string(i))); ++i)
        parts.push_back(Slurp(dir_ / ("lvl." + std::to_string(i))));
    ASSERT_EQ(parts.size(), 4u);
    xJSPHeader* level = nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        uint32_t size = 0;
        auto* h = static_cast<xJSPHeader*>(JSP_Read(nullptr, uint32_t(i), parts[i].data(), uint32_t(parts[i].size()), &size));
        if (i + 1 < parts.size()) {
            EXPECT_EQ(h, &sDummyEmptyJSP) << i;
        } else {
            level = h;
        }
    }
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level, &sDummyEmptyJSP);
    EXPECT_EQ(RpClumpGetNumAtomics(level->clump), 3);
    ASSERT_NE(level->collTree, nullptr);
    EXPECT_EQ(level->nodeCount, 3u);
    EXPECT_EQ(sTempJSP, nullptr);
    JSP_Unload(level, 0);
}

TEST_F(MkworldLevel, MoreAtomicsThanTrianglesIsRefused) {
    EXPECT_EQ(RunTool("level box " + (dir_ / "lvl").string() + " --atomics 13"), 1 << 8);
    EXPECT_FALSE(fs::exists(dir_ / "lvl.1"));
    EXPECT_EQ(RunTool("level box " + (dir_ / "lvl").string() + " --atomics 12"), 0);
    EXPECT_TRUE(fs::exists(dir_ / "lvl.13"));
}

}  // namespace
