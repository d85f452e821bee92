// rawasset: fields in order, big-endian; a name's id as the package tools
// hash it; runs of zero bytes; fields it cannot read refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/xString.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

std::string Out(const char* name) {
    const fs::path dir = fs::path(TEST_BUILD_DIR) / "test-out" / "rawasset";
    fs::create_directories(dir);
    return (dir / name).string();
}

TEST(RawAsset, IdsAndPaddingGoInOrderBetweenTheNumbers) {
    const std::string out = Out("fields.bin");
    ASSERT_EQ(tooltest::ToolStatus("rawasset", out + " u16:0x1234 id:E_CRATE_SHRP pad:3 u8:7 f32:1"), 0);
    const uint32_t id = xStrHash("E_CRATE_SHRP");
    const std::vector<uint8_t> expected = {0x12, 0x34, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8),
                                           uint8_t(id), 0, 0, 0, 7, 0x3F, 0x80, 0, 0};
    EXPECT_EQ(tooltest::ReadBytes(out), expected);
    // A literal id is taken as it is.
    ASSERT_EQ(tooltest::ToolStatus("rawasset", out + " id:0x00ABCDEF pad:0"), 0);
    EXPECT_EQ(tooltest::ReadBytes(out), (std::vector<uint8_t>{0x00, 0xAB, 0xCD, 0xEF}));
}

TEST(RawAsset, FieldsItCannotReadAreRefused) {
    const std::string out = Out("refused.bin");
    for (const char* bad : {"pad:-1", "pad:x", "pad:", "pad:2000000", "id:", "u8:256", "s32:1"})
        EXPECT_EQ(tooltest::ToolStatus("rawasset", out + " " + bad), 2) << bad;
}

}  // namespace
