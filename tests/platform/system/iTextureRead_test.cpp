#include "platform/system/iTextureRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ITextureRead, AssetNamesAreBounded) {
    struct Case {
        size_t nameLength;
        size_t room;
        bool fits;
    };
    for (Case c : {Case{4, 64, true}, Case{59, 64, true}, Case{60, 64, false}, Case{500, 64, false},
                   Case{0, 5, true}, Case{1, 5, false}}) {
        const std::string name(c.nameLength, 'n');
        char out[80];
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(iTextureAssetName(name.c_str(), out, c.room), c.fits) << c.nameLength;
        EXPECT_LT(std::strlen(out), c.room);
        for (size_t i = c.room; i < sizeof(out); ++i) ASSERT_EQ(out[i], '#') << "written past the room";
        if (c.fits) {
            EXPECT_EQ(std::string(out), name + ".rw3");
        }
    }
    char out[8];
    EXPECT_FALSE(iTextureAssetName(nullptr, out, sizeof(out)));
}

TEST(ITextureRead, UnknownAndOverlongNamesGiveNull) {
    EXPECT_EQ(TextureRead("missing", "mask"), nullptr);
    EXPECT_EQ(TextureRead(std::string(300, 'x').c_str(), nullptr), nullptr);
    EXPECT_EQ(TextureRead(nullptr, nullptr), nullptr);
}

}  // namespace
