/*
 * Checks how a texture asset name is built inside a bounded buffer, that names which cannot be
 * looked up give null, and how a loaded texture is accepted. Acceptance goes by the raster's depth
 * and format, and a texture takes its new names only once it has passed.
 */
#include "platform/system/iTextureRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A name needs its own length plus four for ".rw3" and one for the terminator: 59 + 5 = 64 just
// fits a room of 64, while 60 + 5 = 65 does not.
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
        // Holds for refused names too: the buffer was filled with '#', so a short string here
        // means a terminator was written inside the room.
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

namespace {

TEST(ITextureRead, OnlyCompressedRastersMayHaveFewerThanEightBits) {
    struct Case {
        bool raster;
        RwInt32 depth;
        bool extPresent;
        RwUInt32 format;
        bool accepted;
    };
    const Case cases[] = {
        {true, 4, true, 0x0, false},   {true, 4, false, GX_TF_CMPR, false}, {true, 4, true, GX_TF_CMPR, true},
        {true, 8, true, 0x9, true},    {true, 32, false, 0x6, true},        {false, 0, false, 0, true},
    };
    for (const Case& c : cases) {
        RwRaster raster{};
        raster.depth = c.depth;
        raster.ext.present = c.extPresent;
        raster.ext.gxFormat = c.format;
        RwTexture tex{};
        tex.raster = c.raster ? &raster : nullptr;
        std::strcpy(tex.name, "old");
        RwTexture* got = iTextureAccept(&tex, "new", "newmask");
        EXPECT_EQ(got != nullptr, c.accepted) << c.depth << " " << c.format;
        // A refused texture keeps its old name, so the check must come before the renaming.
        EXPECT_STREQ(tex.name, c.accepted ? "new" : "old");
    }
    EXPECT_EQ(iTextureAccept(nullptr, "a", "b"), nullptr);
}

TEST(ITextureRead, NamesAreCutToTheFields) {
    RwRaster raster{};
    raster.depth = 32;
    RwTexture tex{};
    tex.raster = &raster;
    // Fills the mask with no terminator, so the empty string expected below must have been written
    // by the call.
    std::memset(tex.mask, 'z', sizeof(tex.mask));
    const std::string longName(100, 'a');
    ASSERT_EQ(iTextureAccept(&tex, longName.c_str(), nullptr), &tex);
    EXPECT_EQ(std::string(tex.name), std::string(rwTEXTUREBASENAMELENGTH - 1, 'a'));
    EXPECT_STREQ(tex.mask, "");
}

}  // namespace
