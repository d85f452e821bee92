/*
 * Reads texture assets from memory and releases them again: a dictionary is built and serialized
 * with the rwshapes helpers, RWTX_Read turns the bytes into a texture, and TextureRW3_Unload gives
 * it back. Null and junk input must read as null.
 */
#include <gtest/gtest.h>

#include "game/asset/zAssetTypes.h"
#include "sdk/gx/gx_types.h"
#include "sdk/rw/rw.h"
#include "tools/common/rw_shapes.h"

namespace {

TEST(TextureAssets, TheFirstTextureOfTheDictionaryIsTheAsset) {
    RwTexDictionary* dict = RwTexDictionaryCreate();
    for (const char* name : {"first", "second", "third"})
        RwTexDictionaryAddTexture(dict, rwshapes::makeTexture(name, GX_TF_RGBA8, 4, 4, rwshapes::Pattern::Solid,
                                                              {1, 2, 3, 4}));
    std::vector<RwUInt8> bytes = rwshapes::texDictionaryStream(dict);
    RwTexDictionaryDestroy(dict);
    uint32_t size = 0;
    RwTexture* t = static_cast<RwTexture*>(RWTX_Read(nullptr, 1, bytes.data(), uint32_t(bytes.size()), &size));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "first");
    EXPECT_EQ(size, 88u);
    // The texture must have left its dictionary, because it is released on its own below.
    EXPECT_EQ(t->dict, nullptr);
    EXPECT_EQ(RwTextureGetFilterMode(t), rwFILTERLINEARMIPLINEAR);
    TextureRW3_Unload(t, 1);
}

TEST(TextureAssets, BytesWithoutATextureReadAsNothing) {
    // Starts nonzero, so the zero expected below has to be written by the call.
    uint32_t size = 7;
    EXPECT_EQ(RWTX_Read(nullptr, 1, nullptr, 0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    RwUInt8 junk[32] = {1, 2, 3};
    EXPECT_EQ(RWTX_Read(nullptr, 1, junk, sizeof junk, &size), nullptr);
    EXPECT_EQ(size, sizeof junk);
    TextureRW3_Unload(nullptr, 1);  // never loaded: nothing to do
}

}  // namespace
