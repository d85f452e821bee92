#include "tools/common/objasset_scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ObjWriteText, TextAssetsHoldTheirLengthThenTheCharacters) {
    struct Case {
        const char* line;
        std::string text;
    } cases[] = {
        {"text T1 Hello,   world!", "Hello, world!"},  // words joined by single blanks
        {"text T2 a\\sb\\ts\\nc\\\\d", "a b\ts\nc\\d"},
        {"text T3 \\x23{color=FF0000}", "#{color=FF0000}"},
        {"text T4", ""},
    };
    for (const Case& c : cases) {
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        ASSERT_TRUE(objwrite::ParseScene(std::string(c.line) + "\n", &assets, &error)) << c.line << ": " << error;
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_EQ(assets[0].type, "TEXT");
        const auto& b = assets[0].bytes;
        ASSERT_EQ(b.size(), 4 + c.text.size() + 1) << c.line;
        EXPECT_EQ((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3], c.text.size());
        EXPECT_EQ(std::string(b.begin() + 4, b.end() - 1), c.text) << c.line;
        EXPECT_EQ(b.back(), 0);
    }
}

TEST(ObjWriteText, BadEscapesAreRefused) {
    for (const char* line : {"text T \\q", "text T \\x2", "text T \\x00", "text T a\\", "text"}) {
        std::vector<objwrite::SceneAsset> assets;
        std::string error;
        EXPECT_FALSE(objwrite::ParseScene(std::string(line) + "\n", &assets, &error)) << line;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

}  // namespace
