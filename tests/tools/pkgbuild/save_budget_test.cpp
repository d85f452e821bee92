// pkgbuild refuses a scene whose persistent objects need more saved state
// than a scene's block holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/util/xString.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/scene_save_budget.h"
#include "tests/tools/tool_run.h"

namespace {
namespace fs = std::filesystem;

class SaveBudget : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        dir_ = fs::path(TEST_BUILD_DIR) / ("save_budget_test." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A package folder `name` of `count` counters with the base flags.
    fs::path scene(const std::string& name, int count, int flags) {
        fs::path d = dir_ / name;
        fs::create_directories(d);
        std::ofstream text(d / "scene.txt");
        for (int i = 0; i < count; ++i) text << "counter " << name << i << " " << flags << " 1\n";
        text.close();
        // The stream is closed first because objwrite is a separate process and must find every
        // counter line in the file.
        EXPECT_EQ(std::system((std::string(TEST_TOOLS_DIR) + "/objwrite " + (d / "scene.txt").string() + " " +
                               d.string() + " >/dev/null")
                                  .c_str()),
                  0);
        return d / "objects.manifest";
    }
    // Options go before the manifest on the command line, and the error output is joined to the
    // normal output so that a test can search r.out for the message.
    tooltest::Result build(const fs::path& manifest, const std::string& options = "") {
        return tooltest::RunCommand(std::string(TEST_TOOLS_DIR) + "/pkgbuild " + options + " " + manifest.string() +
                                    " " + (dir_ / "out.qav").string() + " 2>&1");
    }
    fs::path dir_;
};

// A counter saves 25 bits; the block's 3,200 hold the 65 of the client's
// header and 125 counters.
TEST_F(SaveBudget, AScenePastTheBlockIsRefused) {
    // 65 + 125 * 25 = 3190 bits fit in 3200, and one counter more makes 3215. Flags 3 differ from
    // the 1 of PLAIN by the bit that makes an object persistent.
    EXPECT_EQ(build(scene("FIT", 125, 3)).status, 0);
    tooltest::Result r = build(scene("OVER", 126, 3));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the scene's 126 persistent objects need 3215 bits of saved state, more than the 3200 a "
                         "scene's block holds"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(build(scene("PLAIN", 300, 1)).status, 0);  // not persistent: nothing saved
}

// Alone, the main package needs 65 + 100 * 25 = 2565 bits. The companion's 26 counters bring the
// scene to 3215, and a companion that cannot be read is refused too instead of counting as empty.
TEST_F(SaveBudget, TheOtherPackageOfTheSceneCounts) {
    const fs::path main = scene("MAIN", 100, 3), other = scene("OTHER", 26, 3);
    EXPECT_EQ(build(main).status, 0);
    EXPECT_EQ(build(main, "--companion " + other.string()).status, 1);
    EXPECT_EQ(build(main, "--companion " + (dir_ / "missing.manifest").string()).status, 1);
}

TEST(SaveBudgetBits, ByTypeAndDynamicType) {
    // Builds the least an object asset needs here: a four-byte id, the base type at byte 4, a
    // zero, and the flags big-endian at 6 and 7. A dynamic object's type hash follows at byte 8.
    auto asset = [](const char* type, uint8_t base, uint16_t flags, uint32_t hash = 0) {
        pkgtool::AssetSpec a;
        a.type = pkgtool::TypeCode(type);
        a.data = {0, 0, 0, 1, base, 0, uint8_t(flags >> 8), uint8_t(flags)};
        if (hash)
            for (int s = 24; s >= 0; s -= 8) a.data.push_back(uint8_t(hash >> s));
        return a;
    };
    pkgtool::PackageSpec spec;
    spec.assets = {asset("DYNA", 0, 2, xStrHash("game_object:Teleport")), asset("TIMR", 14, 3),
                   asset("DYNA", 0, 0, xStrHash("game_object:Taxi")), asset("TEXT", 0, 2),
                   asset("DYNA", 0, 2, xStrHash("no:such_type")), asset("VIL ", 43, 2)};
    pkgtool::SaveBudget b = pkgtool::SceneSaveBits(spec);
    // Header 65, teleport box 35, timer 41, taxi 1 (persistent by its type).
    EXPECT_EQ(b.bits, 65u + 35u + 41u + 1u);
    // The text, the dynamic object of unknown type and the VIL asset add neither bits nor objects,
    // although all three have the persistent bit set.
    EXPECT_EQ(b.objects, 3u);
    EXPECT_EQ(pkgtool::CheckSceneSaveBits(b), "");
}

}  // namespace
